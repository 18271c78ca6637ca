// saver.scr: the program entry of the Windows screen saver.
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/failure_text.h"
#include "app/main_window.h"
#include "platform/win32/host.h"
#include "platform/win32/message_box.h"
#include "platform/win32/registry_key_store.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args;
  for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
  std::string usageError;
  const app::CommandLine cmd = app::parseCommandLine(args, &usageError);
  if (!usageError.empty()) {
    std::fprintf(stderr, "saver.scr: %s\n\n%s", usageError.c_str(), app::windowsUsageText().c_str());
    return 2;
  }

  // One saver at a time: a second run ends at once and leaves the first
  // to put the display mode back.  The system closes the handle at exit.
  if (cmd.mode == app::Mode::Run) {
    HANDLE running = CreateMutexA(nullptr, FALSE, "Local\\Quenvold.ScreenSaver1.Run");
    if (running && GetLastError() == ERROR_ALREADY_EXISTS) return 0;
  }

  int status = 1;
  try {
    // The one settings store of this process: the saver's and the dialog's.
    win32::RegistryKeyStore store;
    // The main window and its viewer with the drawing context; a failure
    // here stops the start, as the saver cannot draw.
    win32::Win32Host host(instance, store);
    status = app::runProgram(host, store, cmd);
    host.destroyWindows();
  } catch (const std::exception& e) {
    win32::showMessageBox(nullptr, app::failureMessage(e, "running"));
  } catch (...) {
    win32::showMessageBox(nullptr, app::unknownFailureMessage("running"));
  }
  return status;
}
