#pragma once
// A per-user store of named values under a key path, shaped like the
// registry: the Windows build keeps the settings in the registry, other
// hosts in a per-user file.

#include <cstdint>
#include <optional>
#include <string>

namespace settings {

// What reading a value found.
struct StoredValue {
  enum class Type { Missing, Int32, Other };
  Type type = Type::Missing;
  std::int32_t value = 0;  // for Int32
  std::size_t size = 0;    // bytes of data, for Other
};

class KeyStore {
 public:
  virtual ~KeyStore() = default;
  // Opens the key for full access, creating it and any missing key above it.
  // False when it can neither be opened nor created.  A store whose data
  // cannot be understood at all (a malformed settings file) throws
  // SettingsError instead, with the key left closed.
  virtual bool openOrCreate(const std::string& keyPath) = 0;
  // Reads a value of the open key.
  virtual StoredValue read(const std::string& name) = 0;
  // Writes a 32-bit integer (4 bytes) into the open key; false on failure.
  virtual bool writeInt32(const std::string& name, std::int32_t value) = 0;
  virtual void close() = 0;
};

}  // namespace settings
