/*
 * Reads the screen-saver password flag from the registry and calls the system's password check and
 * change routines. The routines are looked up by name at run time, through a Library object that
 * keeps the DLL loaded just for the call. Nothing is cached here, so each call reads the registry
 * or loads the library anew.
 */
#include "platform/win32/password.h"

#include <cstdint>
#include <string_view>

namespace win32 {
namespace {

constexpr const char* kUsePassword = "ScreenSaveUsePassword";

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND);
using PwdChangePasswordFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

// Frees the library on every way out of the call site.
struct Library {
  HMODULE handle;
  explicit Library(const std::string& path) : handle(LoadLibraryA(path.c_str())) {}
  ~Library() {
    if (handle) FreeLibrary(handle);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <class Fn>
  Fn routine(const char* name) const {
    // A failed load gives nullptr just as a missing routine does, so callers test one pointer.
    return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
                  : nullptr;
  }
};

}  // namespace

std::string systemDirectoryPath(const char* fileName) {
  char dir[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  std::string path(dir, n < MAX_PATH ? n : 0);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + fileName;
}

// A key that cannot be opened and a value that does not exist both return the flag as
// default-built.
app::PasswordFlag readScreenSaveUsePassword(const char* keyPath) {
  app::PasswordFlag flag;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return flag;
  DWORD type = 0;
  // Room for a number written as text; anything longer is no flag.
  union {
    DWORD number;
    char text[64];
  } data{};
  // One byte is held back, so up to 63 bytes fit; a longer value gives ERROR_MORE_DATA and ends as
  // Type::Other. The query replaces size with the number of bytes stored.
  DWORD size = sizeof data.text - 1;
  const LONG rc = RegQueryValueExA(key, kUsePassword, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  // ERROR_MORE_DATA: the value exists but holds more than the buffer.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return flag;
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD)) {
    flag.type = app::PasswordFlag::Type::Int32;
    flag.value = static_cast<std::int32_t>(data.number);
  } else if (rc == ERROR_SUCCESS && type == REG_SZ) {
    // The stored text may or may not end in its terminator.
    std::string_view text(data.text, size);
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    flag = app::passwordFlagFromText(text);
  } else {
    flag.type = app::PasswordFlag::Type::Other;
  }
  return flag;
}

std::optional<bool> verifyScreenSavePassword(HWND window) {
  // cpl must outlive the call below, as its destructor unloads the code that verify points to.
  Library cpl(systemDirectoryPath("password.cpl"));
  auto verify = cpl.routine<VerifyScreenSavePwdFn>("VerifyScreenSavePwd");
  if (!verify) return std::nullopt;
  return verify(window) != FALSE;
}

void changeScreenSavePassword(HWND parent) {
  Library mpr(systemDirectoryPath("mpr.dll"));
  if (auto change = mpr.routine<PwdChangePasswordFn>("PwdChangePasswordA")) change("SCRSAVE", parent, 0, nullptr);
}

}  // namespace win32
