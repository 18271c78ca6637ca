/*
 * Reads the user's screen-saver password setting from the registry and hands password checking and
 * changing to system libraries loaded for a single call. Both of those build a path in the system
 * directory, load the library, look the routine up by name and call it while the local Library
 * object still holds the module.
 */
#include "platform/win32/host_password.h"

#include <stdexcept>

namespace win32 {
namespace {

constexpr const char* kDesktopKey = "Control Panel\\Desktop";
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
    // Null when the library did not load or lacks the export; the cast is unchecked, so Fn must
    // match the routine's real signature.
    return handle ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)))
                  : nullptr;
  }
};

}  // namespace

std::string SystemDirectoryPath(const char* fileName) {
  char dir[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(dir, MAX_PATH);
  // On success n excludes the terminator; a too-small buffer returns the size needed, which leaves
  // the path empty.
  std::string path(dir, n < MAX_PATH ? n : 0);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path + fileName;
}

bool DesktopDemandsPassword() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExA(key, kUsePassword, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  // The first query fetched only type and size. A string "1" (2 bytes) throws "Invalid data type",
  // an 8-byte value "Failed to get data".
  if (type != REG_DWORD || size != sizeof(DWORD)) {
    RegCloseKey(key);
    throw std::runtime_error(std::string(size <= sizeof(DWORD) ? "Invalid data type for '"
                                                                : "Failed to get data for '") +
                             kUsePassword + "'");
  }
  DWORD value = 0;
  size = sizeof value;
  rc = RegQueryValueExA(key, kUsePassword, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) throw std::runtime_error(std::string("Failed to get data for '") + kUsePassword + "'");
  return value != 0;
}

bool VerifyScreenSavePassword(HWND window) {
  Library cpl(SystemDirectoryPath("password.cpl"));
  auto verify = cpl.routine<VerifyScreenSavePwdFn>("VerifyScreenSavePwd");
  // Without the routine the answer is true, and no prompt appears.
  if (!verify) return true;
  return verify(window) != FALSE;
}

void ChangeScreenSavePassword(HWND parent) {
  Library mpr(SystemDirectoryPath("mpr.dll"));
  if (auto change = mpr.routine<PwdChangePasswordFn>("PwdChangePasswordA")) change("SCRSAVE", parent, 0, nullptr);
}

}  // namespace win32
