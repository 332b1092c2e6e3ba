// The sector cache: one buffer per (disk, sector), found first-come, counted
// references, and no buffer with unsaved edits dropped by a release.
#include "editor/core/buffer_list.h"

#include "editor/core/sector_buffer.h"
#include "editor/support/editor_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;

class buffer_list : public editor_test {
 protected:
  buffer_list() : drives({"a.img", "b.img"}, 32 * S) {}
  image_drives drives;
};

TEST_F(buffer_list, ABufferIsFoundByItsDiskAndSector) {
  disk_w* a = drives.disk(1);
  disk_w* b = drives.disk(2);
  ptr_list& list = qv_sectorBuffers();
  sector_buffer* a5 = qv_createSectorBuffer(list, at(a, 5, 100), true);
  EXPECT_EQ(a5->references, 1);
  EXPECT_EQ(a5->disk(), a);
  EXPECT_EQ(a5->sector(), 5u);
  EXPECT_EQ(qv_createSectorBuffer(list, at(a, 6, 0), false)->references, 0);
  // The same sector number on the other drive is another buffer.
  sector_buffer* b5 = qv_bufferForPosition(at(b, 5, 0));
  EXPECT_NE(b5, a5);
  EXPECT_EQ(b5->references, 1);
  EXPECT_EQ(list.count(), 3u);
  EXPECT_EQ(qv_findSectorBuffer(list, a, 5), a5);
  EXPECT_EQ(qv_findSectorBuffer(list, at(b, 5, 7)), b5);
  EXPECT_EQ(qv_bufferAt(a, 5), a5);
  EXPECT_EQ(qv_bufferAt(at(b, 5, 0)), b5);
  EXPECT_EQ(qv_bufferForPosition(at(a, 5, 3)), a5);
  EXPECT_EQ(qv_bufferAt(a, 7), nullptr);  // looking up never adds one
  EXPECT_EQ(list.count(), 3u);
  // A second buffer of the same sector is found only after the first.
  sector_buffer* again = qv_createSectorBuffer(list, at(a, 5, 0), true);
  EXPECT_EQ(qv_bufferAt(a, 5), a5);
  ASSERT_TRUE(qv_releaseSectorBuffer(list, at(a, 5, 0), false));
  EXPECT_EQ(qv_bufferAt(a, 5), again);
}

TEST_F(buffer_list, ReleaseCountsReferencesAndOnlyTouchesItsOwnDisk) {
  disk_w* a = drives.disk(1);
  disk_w* b = drives.disk(2);
  ptr_list& list = qv_sectorBuffers();
  sector_buffer* a5 = qv_bufferForPosition(at(a, 5, 0));
  sector_buffer* b5 = qv_bufferForPosition(at(b, 5, 0));
  ++a5->references;
  EXPECT_FALSE(qv_releaseSectorBuffer(list, at(a, 5, 0), true));
  EXPECT_EQ(qv_bufferAt(a, 5), a5);
  EXPECT_EQ(a5->references, 1);
  EXPECT_TRUE(qv_releaseSectorBuffer(list, at(a, 5, 0), true));
  EXPECT_EQ(qv_bufferAt(a, 5), nullptr);
  EXPECT_EQ(qv_bufferAt(b, 5), b5);
  EXPECT_FALSE(qv_releaseSectorBuffer(list, at(a, 5, 0), true));  // nothing left to release
  // Without release the buffer goes at once, whatever its count.
  b5->references = 4;
  EXPECT_TRUE(qv_releaseSectorBuffer(list, at(b, 5, 0), false));
  EXPECT_TRUE(list.empty());
}

TEST_F(buffer_list, AReleaseNeverDropsUnsavedEdits) {
  disk_w* a = drives.disk(1);
  ptr_list& list = qv_sectorBuffers();
  sector_buffer* a9 = qv_bufferForPosition(at(a, 9, 0));
  ASSERT_TRUE(a9->setByte(at(a, 9, 1), 1, uint8_t(~a9->data()[1]), true));
  const std::string edited = bytes_of(a9->data(), S);
  for (const bool release : {true, false}) {
    EXPECT_FALSE(qv_releaseSectorBuffer(list, at(a, 9, 0), release));
    ASSERT_EQ(qv_bufferAt(a, 9), a9);
    EXPECT_EQ(bytes_of(a9->data(), S), edited);
  }
  // Once the user's answer took the edits away, the buffer may go.
  a9->revertAll();
  EXPECT_TRUE(qv_releaseSectorBuffer(list, at(a, 9, 0), true));
  EXPECT_EQ(qv_bufferAt(a, 9), nullptr);
}

}  // namespace
