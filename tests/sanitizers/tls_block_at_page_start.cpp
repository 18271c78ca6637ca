// The leak check at exit survives a library's thread-local block that starts
// 16 bytes into a page.  Run with the allocator's quarantines off, so that
// the chunk freed last is the next one handed out: the block the loader
// allocates for the library is then the one placed at that offset here.
//
// Exit status 0 when the leak check passed; 3 when the block could not be
// placed (the check proved nothing).
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW);
  if (!library) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  using Touch = void* (*)();
  const auto touch = reinterpret_cast<Touch>(dlsym(library, "touchThreadBlock"));
  if (!touch) {
    std::fprintf(stderr, "touchThreadBlock is missing\n");
    return 2;
  }
  // Chunks of the block's size class until one starts 16 bytes into a page;
  // that one is given back for the loader to take.
  constexpr std::size_t kBlockSize = 40;
  std::vector<void*> held;
  held.reserve(1 << 16);
  bool placed = false;
  for (int i = 0; i < (1 << 16) && !placed; ++i) {
    void* chunk = std::malloc(kBlockSize);
    if (reinterpret_cast<std::uintptr_t>(chunk) % 4096 == 16) {
      std::free(chunk);
      placed = true;
    } else {
      held.push_back(chunk);
    }
  }
  const auto block = reinterpret_cast<std::uintptr_t>(touch());
  for (void* chunk : held) std::free(chunk);
  std::printf("thread-local block at %#lx, %lu bytes into its page\n", static_cast<unsigned long>(block),
              static_cast<unsigned long>(block % 4096));
  std::fflush(stdout);
  return placed && block % 4096 == 16 ? 0 : 3;
}
