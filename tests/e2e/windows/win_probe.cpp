// Looks at the windows of the Wine session for the e2e tests.
//
//   win_probe windows            visible top-level windows, one a line
//   win_probe children <hwnd>    every descendant, in z (tab) order
//   win_probe mode               the current display mode, WxHxBITS
//   win_probe modes              every listed mode and whether a test switch passes
//   win_probe close <hwnd>       posts WM_CLOSE
//   win_probe show <hwnd> <cmd>  ShowWindow with that command (0 hides, 5 shows,
//                                6 minimises, 9 restores), run by the window's thread
//   win_probe state <hwnd>       its owner, whether it is enabled, the system's pixels per inch
//   win_probe extent <hwnd> <face> <height at 96 ppi>
//                                the extent of its text in that font, scaled to the screen's ppi
//   win_probe monitors           every monitor's rectangle, primary flag and device, one a line
//   win_probe time               the system's UTC and local time (GetSystemTime,
//                                GetLocalTime), the user's time format and its
//                                designators before and after noon
//   win_probe idle               keeps the session up until killed
//   win_probe hold <file>        keeps the file open, shared for reading only (neither
//                                written, renamed nor deleted by others), until killed
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string text(HWND w) {
  char buf[512] = {};
  // WM_GETTEXT works across processes; a hung window is skipped.
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &n))
    return "";
  return std::string(buf, n);
}

std::string className(HWND w) {
  char buf[256] = {};
  GetClassNameA(w, buf, sizeof buf);
  return buf;
}

void printWindow(HWND w, HWND relativeTo) {
  RECT r;
  GetWindowRect(w, &r);
  const RECT screen = r;
  if (relativeTo) MapWindowPoints(HWND_DESKTOP, relativeTo, reinterpret_cast<POINT*>(&r), 2);
  RECT c;
  GetClientRect(w, &c);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  std::printf("hwnd=%llu pid=%lu parent=%llu class=\"%s\" text=\"%s\" rect=%ld,%ld,%ld,%ld client=%ld,%ld "
              "style=0x%08lx exstyle=0x%08lx visible=%d id=%ld screen=%ld,%ld,%ld,%ld check=%ld\n",
              reinterpret_cast<unsigned long long>(w), static_cast<unsigned long>(pid),
              reinterpret_cast<unsigned long long>(GetAncestor(w, GA_PARENT)), className(w).c_str(),
              text(w).c_str(), r.left, r.top, r.right, r.bottom, c.right, c.bottom,
              static_cast<unsigned long>(GetWindowLongA(w, GWL_STYLE)),
              static_cast<unsigned long>(GetWindowLongA(w, GWL_EXSTYLE)), IsWindowVisible(w) ? 1 : 0,
              static_cast<long>(GetDlgCtrlID(w)), screen.left, screen.top, screen.right, screen.bottom,
              className(w) == "Button" ? static_cast<long>(SendMessageA(w, BM_GETCHECK, 0, 0)) : -1L);
}

BOOL CALLBACK topLevel(HWND w, LPARAM) {
  if (IsWindowVisible(w)) printWindow(w, nullptr);
  return TRUE;
}

void children(HWND parent) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    printWindow(c, parent);
    children(c);
  }
}

BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFOEXA info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(monitor, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  std::printf("monitor=%ld,%ld,%ld,%ld primary=%d device=%s\n", r.left, r.top, r.right, r.bottom,
              (info.dwFlags & MONITORINFOF_PRIMARY) ? 1 : 0, info.szDevice);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  // Sizes as the screen has them, not scaled back to 96 pixels per inch.
  SetProcessDPIAware();
  if (argc >= 2 && !std::strcmp(argv[1], "windows")) {
    EnumWindows(topLevel, 0);
    return 0;
  }
  if (argc >= 3 && !std::strcmp(argv[1], "children")) {
    HWND w = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
    if (!IsWindow(w)) return 1;
    children(w);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "mode")) {
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &dm)) return 1;
    std::printf("%lux%lux%lu\n", dm.dmPelsWidth, dm.dmPelsHeight, dm.dmBitsPerPel);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "modes")) {
    DEVMODEA dm = {};
    dm.dmSize = sizeof dm;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &dm); ++i) {
      dm.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
      const LONG test = ChangeDisplaySettingsA(&dm, CDS_TEST | CDS_FULLSCREEN);
      std::printf("%lux%lux%lu test=%ld\n", dm.dmPelsWidth, dm.dmPelsHeight, dm.dmBitsPerPel, test);
      dm = {};
      dm.dmSize = sizeof dm;
    }
    return 0;
  }
  if (argc >= 3 && !std::strcmp(argv[1], "close")) {
    HWND w = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
    return PostMessageA(w, WM_CLOSE, 0, 0) ? 0 : 1;
  }
  if (argc >= 4 && !std::strcmp(argv[1], "show")) {
    HWND w = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
    if (!IsWindow(w)) return 1;
    ShowWindow(w, std::atoi(argv[3]));
    return 0;
  }
  if (argc >= 3 && !std::strcmp(argv[1], "state")) {
    HWND w = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
    if (!IsWindow(w)) return 1;
    HDC dc = GetDC(nullptr);
    std::printf("owner=%llu enabled=%d ppi=%d\n", reinterpret_cast<unsigned long long>(GetWindow(w, GW_OWNER)),
                IsWindowEnabled(w) ? 1 : 0, GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
    return 0;
  }
  if (argc >= 5 && !std::strcmp(argv[1], "extent")) {
    // Measured here, from the font the design names, not from the saver's.
    HWND w = reinterpret_cast<HWND>(std::strtoull(argv[2], nullptr, 10));
    if (!IsWindow(w)) return 1;
    HDC dc = GetDC(nullptr);
    const int height = MulDiv(std::atoi(argv[4]), GetDeviceCaps(dc, LOGPIXELSY), 96);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, argv[3]);
    HGDIOBJ old = SelectObject(dc, font);
    const std::string t = text(w);
    SIZE size = {};
    GetTextExtentPoint32A(dc, t.c_str(), int(t.size()), &size);
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    std::printf("%ld %ld\n", size.cx, tm.tmHeight);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "monitors")) {
    EnumDisplayMonitors(nullptr, nullptr, printMonitor, 0);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "time")) {
    SYSTEMTIME utc = {}, local = {};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    char format[128] = {}, am[32] = {}, pm[32] = {};
    if (!GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, sizeof format) ||
        !GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S1159, am, sizeof am) ||
        !GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S2359, pm, sizeof pm))
      return 1;
    const auto print = [](const char* name, const SYSTEMTIME& t) {
      std::printf("%s=%04u-%02u-%02u %02u:%02u:%02u.%03u\n", name, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond, t.wMilliseconds);
    };
    print("utc", utc);
    print("local", local);
    std::printf("format=%s\nam=%s\npm=%s\n", format, am, pm);
    return 0;
  }
  if (argc >= 2 && !std::strcmp(argv[1], "idle")) {
    std::printf("ready\n");
    std::fflush(stdout);
    Sleep(INFINITE);
  }
  if (argc >= 3 && !std::strcmp(argv[1], "hold")) {
    HANDLE file = CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      std::printf("open-failed=%lu\n", GetLastError());
      return 1;
    }
    std::printf("holding\n");
    std::fflush(stdout);
    Sleep(INFINITE);
  }
  std::fprintf(stderr, "usage: win_probe windows | children HWND | mode | close HWND | time | idle | hold FILE\n");
  return 2;
}
