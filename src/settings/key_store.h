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

  // Where keyPath's values are kept, for a message (a file's path); empty
  // when there is nothing to name.
  virtual std::string location(const std::string& keyPath) const {
    (void)keyPath;
    return {};
  }
  // Moves data under keyPath that cannot be understood (a malformed file)
  // out of the way, whole and under a new name beside it, so that the next
  // openOrCreate starts afresh.  The new name; nullopt when the store has
  // nothing to move.  Throws SettingsError when the data cannot be moved.
  virtual std::optional<std::string> setAside(const std::string& keyPath) {
    (void)keyPath;
    return std::nullopt;
  }
};

}  // namespace settings
