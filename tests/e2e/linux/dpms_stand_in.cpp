// The X server's DPMS answers as a test wants them, preloaded into the
// saver (LD_PRELOAD): none of the servers the tests start has the
// extension, so without this the saver's watch of the monitor's power never
// runs.  It takes libXext's three entry points the saver asks:
//
//   DPMSQueryExtension, DPMSCapable: yes, while DPMS_STAND_IN names a file;
//   DPMSInfo: the power level that file holds, read again at every call:
//     "on", "standby", "suspend" or "off", optionally followed by
//     "disabled" (DPMS turned off on the server: the monitor stays on).
//
// A file that cannot be read makes DPMSInfo fail, as a server's error does.
// Each call of DPMSInfo also adds a byte to that file's name + ".asked", so
// a test can wait for the saver to have looked again.
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/dpmsconst.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* statePath() {
  const char* path = std::getenv("DPMS_STAND_IN");
  return path && *path ? path : nullptr;
}

}  // namespace

extern "C" {

Bool DPMSQueryExtension(Display*, int* eventBase, int* errorBase) {
  if (eventBase) *eventBase = 0;
  if (errorBase) *errorBase = 0;
  return statePath() ? True : False;
}

Bool DPMSCapable(Display*) { return statePath() ? True : False; }

Status DPMSInfo(Display*, CARD16* level, BOOL* enabled) {
  const char* path = statePath();
  if (!path) return 0;
  if (std::FILE* asked = std::fopen((std::string(path) + ".asked").c_str(), "a")) {
    std::fputc('.', asked);
    std::fclose(asked);
  }
  std::FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  char word[16] = {}, second[16] = {};
  const int got = std::fscanf(f, "%15s %15s", word, second);
  std::fclose(f);
  if (got < 1) return 0;
  struct Level {
    const char* name;
    CARD16 value;
  };
  static const Level levels[] = {
      {"on", DPMSModeOn}, {"standby", DPMSModeStandby}, {"suspend", DPMSModeSuspend}, {"off", DPMSModeOff}};
  for (const Level& l : levels)
    if (std::strcmp(word, l.name) == 0) {
      *level = l.value;
      *enabled = got == 2 && std::strcmp(second, "disabled") == 0 ? False : True;
      return 1;
    }
  return 0;
}

}  // extern "C"
