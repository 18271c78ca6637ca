// A stand-in for the host's preview (or, with --configure, the Control
// Panel asking for the saver's settings): makes a window, starts the saver
// with "/p <handle>" ("/c:<handle>") and reports on standard output what
// became of it.
//
//   preview_host <saver.scr> [--bogus-handle | --configure | --die | --size=WxH]
//
// --size=WxH: a borderless host window of W x H pixels, as the preview
// pane of the Screen Saver Settings is, instead of a framed 320 x 260 one.
// --die: once the saver's window is inside the host's, the host prints
// "host-dying" and ends its process without destroying its window, as a
// host killed or ended by ExitProcess does.
//
// Prints "host=<handle>" once the saver is started, then "saver-exit=<code>"
// when it ends, and with --configure "host-enabled=<0|1>" after it.  A WM_CLOSE to the host window destroys it; the host then
// waits up to 15 s for the saver and prints "saver-still-running" (ending it
// itself) when it does not end.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool windowGone = false;

LRESULT CALLBACK hostProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      windowGone = true;
      return 0;
    case WM_ERASEBKGND: {
      // Grey, so a preview drawn inside stands out.
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wp), &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
      return 1;
    }
  }
  return DefWindowProcA(hwnd, message, wp, lp);
}

HWND reportedHost = nullptr;

int reportExit(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  std::printf("saver-exit=%lu\n", static_cast<unsigned long>(code));
  // A dialog owned by the host must give it back its input.
  if (reportedHost && IsWindow(reportedHost)) std::printf("host-enabled=%d\n", IsWindowEnabled(reportedHost) ? 1 : 0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: preview_host <saver.scr> [--bogus-handle | --configure | --die | --size=WxH]\n");
    return 2;
  }
  const bool bogus = argc > 2 && std::strcmp(argv[2], "--bogus-handle") == 0;
  const bool configure = argc > 2 && std::strcmp(argv[2], "--configure") == 0;
  const bool die = argc > 2 && std::strcmp(argv[2], "--die") == 0;
  int sizeW = 0, sizeH = 0;
  const bool sized = argc > 2 && std::sscanf(argv[2], "--size=%dx%d", &sizeW, &sizeH) == 2 && sizeW > 0 && sizeH > 0;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = hostProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "PreviewHost";
  RegisterClassA(&wc);
  // A window about the size of the host's preview, somewhere off the corner.
  HWND host = CreateWindowExA(0, "PreviewHost", "Preview Host",
                              sized ? WS_POPUP | WS_CLIPCHILDREN
                                    : WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                              100, 100, sized ? sizeW : 320, sized ? sizeH : 260, nullptr, nullptr, instance, nullptr);
  ShowWindow(host, SW_SHOW);
  UpdateWindow(host);

  const unsigned long long handle = bogus ? 12345678ull : reinterpret_cast<unsigned long long>(host);
  std::string cmd = "\"" + std::string(argv[1]) + (configure ? "\" /c:" : "\" /p ") + std::to_string(handle);
  if (configure) reportedHost = host;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::printf("start-failed=%lu\n", static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  CloseHandle(pi.hThread);
  std::printf("host=%llu\n", reinterpret_cast<unsigned long long>(host));
  std::fflush(stdout);

  for (;;) {
    if (die && GetWindow(host, GW_CHILD)) {
      std::printf("host-dying\n");
      std::fflush(stdout);
      ExitProcess(0);
    }
    const DWORD r = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, die ? 50 : INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) return reportExit(pi.hProcess);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (windowGone) break;
  }
  std::printf("host-window-destroyed\n");
  std::fflush(stdout);
  if (WaitForSingleObject(pi.hProcess, 15000) == WAIT_OBJECT_0) return reportExit(pi.hProcess);
  std::printf("saver-still-running\n");
  std::fflush(stdout);
  TerminateProcess(pi.hProcess, 99);
  return 1;
}
