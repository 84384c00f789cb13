// Storage of the item index: the scan's chunks become one vector in order,
// with the room asked for, and large blocks of the index allocator are
// whole huge pages that can be written.
#include <gtest/gtest.h>

#include <cstdint>

#include "item_chunks.h"
#include "item_vector.h"

namespace qvr {

namespace {

TEST(ItemStorage, ChunksMoveIntoOneVectorInOrder) {
  // Three chunks and a part, behind entries already in the vector.
  const size_t n = 3 * (indexmemory::kLargeBlock / sizeof(QVRItem)) + 77;
  ItemChunks chunks;
  for (size_t i = 0; i < n; ++i)
    chunks.emplace_back(static_cast<int64_t>(i), ITEM_SAMPLE, 1, 2 * i);
  EXPECT_EQ(chunks.size(), n);
  ItemVector out;
  out.emplace_back(7, ITEM_MESSAGE, 2, 0);
  chunks.moveInto(out, 1000);
  EXPECT_TRUE(chunks.empty());
  ASSERT_EQ(out.size(), n + 1);
  EXPECT_GE(out.capacity(), n + 1 + 1000);
  EXPECT_EQ(out[0].getType(), ITEM_MESSAGE);
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(out[i + 1].getFilePos(), static_cast<int64_t>(i));
    ASSERT_EQ(out[i + 1].getTimeStamp(), 2 * i);
  }
  chunks.moveInto(out, 5);  // nothing left: nothing changes
  EXPECT_EQ(out.size(), n + 1);
}

TEST(ItemStorage, LargeBlocksAreAlignedAndWritable) {
  for (size_t bytes :
       {indexmemory::kMappedFrom, indexmemory::kLargeBlock,
        indexmemory::kLargeBlock + 12, 5 * indexmemory::kLargeBlock - 48}) {
    void* block = indexmemory::allocateLarge(bytes);
    ASSERT_NE(block, nullptr);
#if defined(__linux__)
    EXPECT_EQ(
        reinterpret_cast<std::uintptr_t>(block) % indexmemory::kLargeBlock, 0u);
#endif
    auto* b = static_cast<unsigned char*>(block);
    b[0] = 1;
    b[bytes - 1] = 2;
    EXPECT_EQ(b[0] + b[bytes - 1], 3);
    indexmemory::releaseLarge(block, bytes);
  }
}

}  // namespace

}  // namespace qvr
