#include "platform/win32/registry_key_store.h"

#include <limits>

namespace win32 {

using settings::StoredValue;

bool RegistryKeyStore::openOrCreate(const std::string& keyPath) {
  close();
  HKEY key = nullptr;
  if (RegCreateKeyExA(root_, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  key_ = key;
  return true;
}

StoredValue RegistryKeyStore::read(const std::string& name) {
  if (!key_) return {};
  // Asked for exactly the 4 bytes of an integer: larger data report
  // ERROR_MORE_DATA with their size.
  BYTE data[4] = {};
  DWORD type = 0;
  DWORD size = sizeof data;
  const LONG r = RegQueryValueExA(key_, name.c_str(), nullptr, &type, data, &size);
  StoredValue out;
  if (r == ERROR_FILE_NOT_FOUND) return out;
  out.type = StoredValue::Type::Other;
  if (r == ERROR_MORE_DATA) {
    out.size = size;
  } else if (r != ERROR_SUCCESS) {
    // Unreadable: reported like data too large to read.
    out.size = std::numeric_limits<std::size_t>::max();
  } else if (type == REG_DWORD) {
    // A short REG_DWORD reads as an integer of the bytes there are.
    out.type = StoredValue::Type::Int32;
    out.value = std::int32_t(DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24);
  } else {
    out.size = size;
  }
  return out;
}

bool RegistryKeyStore::writeInt32(const std::string& name, std::int32_t value) {
  if (!key_) return false;
  const DWORD v = DWORD(value);
  return RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) ==
         ERROR_SUCCESS;
}

void RegistryKeyStore::close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

}  // namespace win32
