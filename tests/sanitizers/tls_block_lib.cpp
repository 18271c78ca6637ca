// A library whose thread-local block the loader allocates when a thread
// first uses it (it is loaded with dlopen, so its block is not static).
#include <cstdlib>

namespace {
thread_local void* keptOnlyHere[5];
}

extern "C" void* touchThreadBlock() {
  // A heap block reachable only through the thread-local block: the leak
  // check must find it there and not call it leaked.
  if (!keptOnlyHere[0]) keptOnlyHere[0] = std::malloc(100);
  return keptOnlyHere;
}
