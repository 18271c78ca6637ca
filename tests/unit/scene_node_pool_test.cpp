// The pool that scene nodes live in: slots never overlap, freed slots come
// back, and the pool keeps serving past its first block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene/node.h"
#include "scene/node_pool.h"

using scene::SlotPool;

TEST(SlotPool, SlotsAcrossBlocksAreDistinctAlignedAndKeepTheirContents) {
  constexpr std::size_t kSlot = 272;
  SlotPool pool(kSlot);
  // More than the first block and one large block hold.
  const std::size_t n = (SlotPool::kFirstBlock + SlotPool::kBlock) / kSlot + 50;
  std::vector<char*> slots;
  for (std::size_t i = 0; i < n; ++i) {
    char* p = static_cast<char*>(pool.take());
    ASSERT_NE(p, nullptr);
    std::memset(p, int(i & 0xFF), kSlot);
    slots.push_back(p);
  }
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots[i]) % 16, 0u) << i;
    ASSERT_EQ(slots[i][0], char(i & 0xFF)) << "slot " << i << " was overwritten";
    ASSERT_EQ(slots[i][kSlot - 1], char(i & 0xFF)) << "slot " << i << " was overwritten";
  }
  std::vector<char*> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], std::ptrdiff_t(kSlot));
}

TEST(SlotPool, AGivenSlotIsTakenAgain) {
  SlotPool pool(64);
  void* a = pool.take();
  void* b = pool.take();
  pool.give(a);
  pool.give(nullptr);  // nothing
  EXPECT_EQ(pool.take(), a);
  EXPECT_NE(pool.take(), b);
}

TEST(SlotPool, TreesOfNodesAreMadeAndFreedThroughIt) {
  // Each round frees the previous tree, so later rounds run on given-back
  // slots; every node must keep what was written into it.
  for (int round = 0; round < 3; ++round) {
    auto root = std::make_unique<scene::Node>(scene::Kind::TDummyCube, "root");
    for (int i = 0; i < 3000; ++i)
      root->AddChildOfKind(scene::Kind::TSprite, "n" + std::to_string(i)).setPosition(scene::point(float(i), 0, 0));
    for (int i = 0; i < 3000; ++i) {
      ASSERT_EQ(root->children()[size_t(i)]->Position().x, float(i));
      ASSERT_EQ(root->children()[size_t(i)]->name(), "n" + std::to_string(i));
    }
  }
}
