#pragma once
// SAVER_DIAGNOSTICS switched on for one scope, as a user's environment
// does, for tests of what the diagnostics write.

#include <cstdlib>

namespace testsupport {

struct DiagnosticsOn {
#ifdef _WIN32
  DiagnosticsOn() { _putenv_s("SAVER_DIAGNOSTICS", "1"); }
  ~DiagnosticsOn() { _putenv_s("SAVER_DIAGNOSTICS", ""); }
#else
  DiagnosticsOn() { setenv("SAVER_DIAGNOSTICS", "1", 1); }
  ~DiagnosticsOn() { unsetenv("SAVER_DIAGNOSTICS"); }
#endif
  DiagnosticsOn(const DiagnosticsOn&) = delete;
  DiagnosticsOn& operator=(const DiagnosticsOn&) = delete;
};

}  // namespace testsupport
