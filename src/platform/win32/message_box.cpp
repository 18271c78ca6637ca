/*
 * Shows errors in a modal box and turns the thread's last Win32 error code into one line of text
 * fit for such a message.
 */
#include "platform/win32/message_box.h"

namespace win32 {

void showMessageBox(HWND owner, const std::string& text) {
  if (owner && !IsWindowVisible(owner)) owner = nullptr;
  MessageBoxA(owner, text.c_str(), "saver", MB_OK | MB_ICONERROR | (owner ? 0 : MB_TOPMOST));
}

std::string lastErrorText() {
  // Read first, since later API calls can overwrite the thread's error code.
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string s = n && text ? std::string(text, n) : "System Error.  Code: " + std::to_string(code) + ".";
  // FormatMessageA allocated this buffer, so it is freed here once copied.
  if (text) LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace win32
