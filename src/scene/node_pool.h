#pragma once
// Memory for scene nodes: slots of one size cut from large blocks, so that a
// tree of many thousands of nodes lies close together.  On Linux the large
// blocks ask for huge pages: a frame visits every node in distance order,
// which on ordinary pages misses the address cache at nearly every node.

#include <cstddef>
#include <mutex>
#include <vector>

namespace scene {

class SlotPool {
 public:
  // slot: the size of one slot, a multiple of the slots' alignment (blocks
  // are aligned to kBlock).
  explicit SlotPool(std::size_t slot) : slot_(slot) {}
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;
  ~SlotPool();

  void* take();
  void give(void* p);

  // The first block is small, for the usual scene; the following ones are
  // this size, aligned to it.
  static constexpr std::size_t kFirstBlock = 256 * 1024;
  static constexpr std::size_t kBlock = 2 * 1024 * 1024;

 private:
  struct Free {
    Free* next;
  };
  void grow();

  const std::size_t slot_;
  std::mutex mutex_;
  Free* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::vector<void*> blocks_;
};

}  // namespace scene
