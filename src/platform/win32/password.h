#pragma once
// The host's screen-saver password routines, loaded at run time from the
// system directory: the check ("VerifyScreenSavePwd" in "password.cpl") and
// the change ("PwdChangePasswordA" in "mpr.dll").

#include <windows.h>

#include <optional>
#include <string>

#include "app/host.h"

namespace win32 {

// The full path of a file in the system directory.
std::string systemDirectoryPath(const char* fileName);

inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";

// "ScreenSaveUsePassword" under HKEY_CURRENT_USER "Control Panel\Desktop"
// (or another key, for tests), read without creating the key.
app::PasswordFlag readScreenSaveUsePassword(const char* keyPath = kDesktopKey);

// Calls the host's check with the window's handle and returns its verdict;
// nullopt when the library or the routine is missing.
std::optional<bool> verifyScreenSavePassword(HWND window);

// Calls the host's password change for "SCRSAVE" with the parent window;
// a missing library or routine calls nothing.
void changeScreenSavePassword(HWND parent);

}  // namespace win32
