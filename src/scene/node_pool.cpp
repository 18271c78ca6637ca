/*
 * Hands out fixed-size slots, reusing returned ones first, latest first, and otherwise cutting
 * from the newest block. A free slot stores the list link in its own memory. Blocks are released
 * only by the destructor.
 */
#include "scene/node_pool.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace scene {

SlotPool::~SlotPool() {
  for (void* b : blocks_) ::operator delete(b, std::align_val_t(kBlock));
}

void* SlotPool::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (free_) {
    Free* f = free_;
    free_ = f->next;
    return f;
  }
  if (std::size_t(end_ - next_) < slot_) grow();
  void* p = next_;
  next_ += slot_;
  return p;
}

void SlotPool::give(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> lock(mutex_);
  Free* f = static_cast<Free*>(p);
  f->next = free_;
  free_ = f;
}

// Called with mutex_ already held.
void SlotPool::grow() {
  const std::size_t size = blocks_.empty() ? kFirstBlock : kBlock;
  void* block = ::operator new(size, std::align_val_t(kBlock));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size == kBlock) madvise(block, size, MADV_HUGEPAGE);  // advice only: no error to handle
#endif
  blocks_.push_back(block);
  next_ = static_cast<char*>(block);
  // Only whole slots count: 1000-byte slots fit 262 times into 262144 bytes.
  end_ = next_ + size / slot_ * slot_;
}

}  // namespace scene
