// A stand-in for the host's "password.cpl": VerifyScreenSavePwd accepts when
// the file password_verdict.txt beside the library says "accept" and refuses
// otherwise, and logs each call to password_calls.txt, so a test can change
// its answer while the saver runs.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE self = nullptr;

std::string besideSelf(const char* name) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(self, path, MAX_PATH);
  std::string s(path);
  return s.substr(0, s.find_last_of('\\') + 1) + name;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) self = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND window) {
  char verdict[16] = {};
  if (std::FILE* f = std::fopen(besideSelf("password_verdict.txt").c_str(), "r")) {
    std::fgets(verdict, sizeof verdict, f);
    std::fclose(f);
  }
  const bool accept = std::string(verdict).rfind("accept", 0) == 0;
  if (std::FILE* log = std::fopen(besideSelf("password_calls.txt").c_str(), "a")) {
    std::fprintf(log, "window=%d verdict=%s\n", IsWindow(window) ? 1 : 0, accept ? "accept" : "refuse");
    std::fclose(log);
  }
  return accept;
}
