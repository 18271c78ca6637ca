#pragma once
// The host's screen-saver password routines, loaded at run time from the
// system directory: the check ("VerifyScreenSavePwd" in "password.cpl") and
// the change ("PwdChangePasswordA" in "mpr.dll").

#include <windows.h>

#include <string>

namespace win32 {

// The full path of a file in the system directory.
std::string SystemDirectoryPath(const char* fileName);

// Whether the desktop demands the screen-saver password: "ScreenSaveUsePassword"
// under HKEY_CURRENT_USER "Control Panel\Desktop" exists and is not 0.  The key
// is never created.  A value that is not a 32-bit integer throws
// std::runtime_error ("Invalid data type for '...'", or "Failed to get data
// for '...'" when its data are larger than 4 bytes).
bool DesktopDemandsPassword();

// Calls the host's check with the window's handle and returns its verdict;
// true when the library or the routine is missing.
bool VerifyScreenSavePassword(HWND window);

// Calls the host's password change for "SCRSAVE" with the parent window;
// a missing library or routine calls nothing.
void ChangeScreenSavePassword(HWND parent);

}  // namespace win32
