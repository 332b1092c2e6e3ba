// The snapshot disk over an in-memory snapshot library: its geometry, its
// construction and what it releases, reads before and after the start, the
// bitmap request, the start sector, and on this machine's layer the failure
// the engine lives with.
#include "engine/resizer/snapshot_disk.h"

#include "engine/model/callbacks.h"
#include "engine/resizer/data_mover.h"
#include "engine/resizer/error.h"
#include "engine/support/image_files.h"
#include "engine/support/layer_hooks.h"
#include "engine/support/memory_disk.h"
#include "engine/support/tool_run.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resizer::Error;
using resizer::snapshot_disk;

// The library's side: one volume and at most one snapshot, both in memory.
// The volume's sectors change after the snapshot was taken, so a read shows
// which of the two answered.
struct fake_library_state {
  // 200 sectors of 512 bytes match the buffer SetUp fills; the geometry tests change both before
  // constructing a disk.
  uint64_t sector_count = 200;
  uint32_t sector_size = 512;
  std::vector<uint8_t> live;    // the volume now
  std::vector<uint8_t> frozen;  // the volume when the snapshot was made
  // Each flag makes one library step return an error; tests set them through member pointers.
  bool fail_info = false, fail_create = false, fail_lock = false, fail_read_volume = false;
  bool fail_bitmap = false, fail_start = false, fail_unlock = false, fail_read_info = false;
  // fake_read then returns success without setting sectors_read, which exercises the disk's check
  // for a read that makes no progress.
  bool reads_nothing = false;
  // With 3, an 8-sector read takes three calls, so carrying on from where the last call stopped is
  // exercised.
  uint32_t max_per_read = 3;  // the snapshot hands out at most this many sectors a call
  // Copied out by fake_read_info even when that call reports failure.
  fk_snapshot_read_info read_info;
  fk_snapshot_bitmap bitmap_seen;
  // One entry per library call, holding handle names and arguments; tests compare the whole list
  // to pin down the call order and what was released.
  std::vector<std::string> calls;
};

// The fakes are plain functions with no context of their own, so they share this global, which the
// fixture's SetUp resets.
fake_library_state fake;

// Distinct handle values that are never dereferenced: the fakes only compare them in name_of to
// log which object a call received.
const fk_handle volume_handle = reinterpret_cast<fk_handle>(0x1000);
const fk_handle snapshot_handle = reinterpret_cast<fk_handle>(0x2000);
const fk_handle given_snapshot = reinterpret_cast<fk_handle>(0x3000);

std::string name_of(fk_handle h) {
  if (h == volume_handle) return "volume";
  if (h == snapshot_handle) return "snapshot";
  if (h == given_snapshot) return "given";
  return "?";
}

fk_status fake_info(fk_handle v, fk_volume_info* info) {
  fake.calls.push_back("info " + name_of(v));
  if (fake.fail_info) return FK_ERR_IO;
  info->sector_size = fake.sector_size;
  info->sector_count = fake.sector_count;
  return FK_OK;
}

// The sector number arrives split into low and high halves; the fake uses only low, and the tests
// expect high to be 0.
fk_status fake_read_volume(fk_handle v, uint32_t low, uint32_t high, uint32_t count, void* buffer) {
  fake.calls.push_back("read-volume " + name_of(v) + " " + std::to_string(low) + " " + std::to_string(high) + " " +
                       std::to_string(count));
  if (fake.fail_read_volume) return FK_ERR_IO;
  // Reads come from live, the volume as it is now.
  std::memcpy(buffer, fake.live.data() + size_t{low} * fake.sector_size, size_t{count} * fake.sector_size);
  return FK_OK;
}

fk_status fake_create(fk_handle v, fk_handle* s) {
  fake.calls.push_back("create " + name_of(v));
  if (fake.fail_create) return FK_ERR_NOT_SUPPORTED;
  // Freezes the current contents, so later changes to live tell snapshot reads apart from volume
  // reads.
  fake.frozen = fake.live;
  *s = snapshot_handle;
  return FK_OK;
}

fk_status logged(const char* what, fk_handle s, bool fail) {
  fake.calls.push_back(std::string(what) + " " + name_of(s));
  return fail ? FK_ERR_IO : FK_OK;
}

fk_status fake_lock(fk_handle s) { return logged("lock", s, fake.fail_lock); }
fk_status fake_unlock(fk_handle s) { return logged("unlock", s, fake.fail_unlock); }
fk_status fake_start(fk_handle s) { return logged("start", s, fake.fail_start); }
fk_status fake_close(fk_handle s) { return logged("close", s, false); }

fk_status fake_bitmap(fk_handle s, const fk_snapshot_bitmap* b) {
  // Keeps the request so the start test can check each field.
  fake.bitmap_seen = *b;
  return logged("bitmap", s, fake.fail_bitmap);
}

fk_status fake_read_info(fk_handle s, fk_snapshot_read_info* info) {
  *info = fake.read_info;
  return logged("read-info", s, fake.fail_read_info);
}

fk_status fake_read(fk_handle s, fk_snapshot_read* r) {
  fake.calls.push_back("read " + name_of(s) + " " + std::to_string(r->first_sector) + " " +
                       std::to_string(r->remaining));
  if (fake.reads_nothing) return FK_OK;
  // At most max_per_read sectors per call. A null buffer only counts sectors, and a buffer shorter
  // than n sectors is refused.
  const uint32_t n = std::min(r->remaining, fake.max_per_read);
  if (r->buffer) {
    if (r->buffer_size < n * fake.sector_size) return FK_ERR_BUFFER_TOO_SMALL;
    std::memcpy(r->buffer, fake.frozen.data() + r->first_sector * fake.sector_size, size_t{n} * fake.sector_size);
  }
  r->sectors_read = n;
  return FK_OK;
}

// Aggregate initialization, so this order must match the member order of snapshot_library.
const resizer::snapshot_library fake_library{fake_info,  fake_read_volume, fake_create,    fake_lock, fake_unlock,
                                             fake_start, fake_bitmap,      fake_read_info, fake_read, fake_close};

class snapshot_disks : public testing::Test {
 protected:
  void SetUp() override {
    fake = fake_library_state{};
    const size_t bytes = 200 * 512;
    fake.live.resize(bytes);
    // Every byte of sector k holds k (0 to 199), so a compared range shows exactly which sectors
    // came back.
    for (size_t i = 0; i < bytes; ++i) fake.live[i] = uint8_t(i / 512);
  }
  // Sectors [first, first + count) as the volume held them when the
  // snapshot was made (frozen) or as it holds them now.
  static std::string sectors(const std::vector<uint8_t>& from, uint32_t first, uint32_t count) {
    return std::string(reinterpret_cast<const char*>(from.data()) + size_t{first} * 512, size_t{count} * 512);
  }
};

std::string thrown_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.message();
  }
  return "(nothing thrown)";
}

// ------------------------------------------------------------------ construction

struct size_case {
  const char* name;
  uint64_t sector_count;
  uint32_t last_sector;
};

// googletest prints parameters through this overload, so a failure names the case instead of
// dumping its bytes.
void PrintTo(const size_case& c, std::ostream* os) { *os << c.name; }

class snapshot_disk_sizes : public snapshot_disks, public testing::WithParamInterface<size_case> {};

// Expected geometry: 63 sectors and head index 15, that is 16 heads, with cylinders equal to
// last_sector / 16 / 63. For 0xFFFFFFFE that comes to 4260880.
TEST_P(snapshot_disk_sizes, GeometryIsSixteenHeadsOfSixtyThreeSectors) {
  fake.sector_count = GetParam().sector_count;
  fake.sector_size = 4096;
  snapshot_disk d(volume_handle, nullptr, fake_library);
  EXPECT_EQ(d.sector_size, 4096u);
  EXPECT_EQ(d.last_sector, GetParam().last_sector);
  EXPECT_EQ(d.geometry.sector, 63);
  EXPECT_EQ(d.geometry.head, 15);
  EXPECT_EQ(d.geometry.cylinder, GetParam().last_sector / 16 / 63);
}

// last_sector is the count minus 1, held at 0xFFFFFFFE when the count needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(Counts, snapshot_disk_sizes,
                         testing::Values(size_case{"Small", 200, 199},
                                         size_case{"LargestOf32Bits", 0xFFFFFFFFu, 0xFFFFFFFEu},
                                         // The high 32 bits are not 0: the last sector is capped.
                                         size_case{"Beyond32Bits", 0x100000005ull, 0xFFFFFFFEu}),
                         [](const testing::TestParamInfo<size_case>& info) { return std::string(info.param.name); });

// A disk that makes its own snapshot issues three calls in order: volume info, create from the
// volume, and lock of the new snapshot. Destruction then adds only the close.
TEST_F(snapshot_disks, MakesAndLocksItsOwnSnapshotAndClosesItAtTheEnd) {
  {
    snapshot_disk d(volume_handle, nullptr, fake_library);
    EXPECT_TRUE(d.owns_snapshot());
    EXPECT_FALSE(d.started());
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"info volume", "create volume", "lock snapshot"}));
  }
  // The volume belongs to the caller: only the snapshot is closed.
  EXPECT_EQ(fake.calls.back(), "close snapshot");
  EXPECT_EQ(fake.calls.size(), 4u);
}

// With a snapshot passed in, no create is issued and destruction closes nothing, which leaves two
// calls.
TEST_F(snapshot_disks, AGivenSnapshotIsLockedButNeverClosed) {
  {
    snapshot_disk d(volume_handle, given_snapshot, fake_library);
    EXPECT_FALSE(d.owns_snapshot());
  }
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"info volume", "lock given"}));
}

struct failure_case {
  const char* name;
  // Member pointer to the one flag that fails; the test sets it through fake.*fails.
  bool fake_library_state::*fails;
  bool given;
  // The complete call log expected, ending with whatever construction released before throwing.
  std::vector<std::string> calls;
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.name; }

class snapshot_disk_failures : public snapshot_disks, public testing::WithParamInterface<failure_case> {};

// Every step's failure surfaces as the same message. A failed lock of the disk's own snapshot is
// followed by a close; a failed lock of a given one is not.
TEST_P(snapshot_disk_failures, ConstructionFailsAndReleasesWhatItTook) {
  const failure_case& c = GetParam();
  fake.*c.fails = true;
  EXPECT_EQ(thrown_message([&] { snapshot_disk d(volume_handle, c.given ? given_snapshot : nullptr, fake_library); }),
            "Unable to create volume snapshot");
  EXPECT_EQ(fake.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, snapshot_disk_failures,
    testing::Values(failure_case{"VolumeInfo", &fake_library_state::fail_info, false, {"info volume"}},
                    failure_case{"Create", &fake_library_state::fail_create, false, {"info volume", "create volume"}},
                    failure_case{"LockOfItsOwn",
                                 &fake_library_state::fail_lock,
                                 false,
                                 {"info volume", "create volume", "lock snapshot", "close snapshot"}},
                    failure_case{
                        "LockOfAGivenOne", &fake_library_state::fail_lock, true, {"info volume", "lock given"}}),
    [](const testing::TestParamInfo<failure_case>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ reads

TEST_F(snapshot_disks, BeforeTheStartReadsGoToTheLiveVolume) {
  // Constructed but not started, so transfers go to the live volume.
  snapshot_disk d(volume_handle, nullptr, fake_library);
  fake.live[10 * 512] = 0xAB;  // changes after the snapshot was made
  std::vector<uint8_t> buffer(4 * 512);
  uint32_t done = 99;
  // done starts at 99 to show that transfer overwrites it with the sector count.
  EXPECT_TRUE(d.transfer(IO_READ, 9, buffer.data(), 4, &done));
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), sectors(fake.live, 9, 4));
  // 9 is low, 0 is high and 4 is the count: a single volume read covers the whole request.
  EXPECT_EQ(fake.calls.back(), "read-volume volume 9 0 4");
}

TEST_F(snapshot_disks, AfterTheStartReadsGoThroughTheSnapshotPieceByPiece) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  fake.live[12 * 512] = 0xAB;
  // Block 0, block size 1, 200 bits and no bitmap: the whole volume.
  d.start(0, 1, 200, nullptr);
  EXPECT_TRUE(d.started());
  fake.calls.clear();
  std::vector<uint8_t> buffer(8 * 512);
  uint32_t done = 0;
  EXPECT_TRUE(d.transfer(IO_READ, 10, buffer.data(), 8, &done));
  EXPECT_EQ(done, 8u);
  // The snapshot's own image, not the changed volume; each call takes on
  // where the last one stopped.
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), sectors(fake.frozen, 10, 8));
  // At 3 sectors a call: the request 10 8 returns 3, 13 5 returns 3, and 16 2 returns the last 2,
  // eight in all.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"read snapshot 10 8", "read snapshot 13 5", "read snapshot 16 2"}));
}

TEST_F(snapshot_disks, ASnapshotReadWithoutABufferOnlyCountsSectors) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  d.start(0, 1, 200, nullptr);
  uint32_t done = 0;
  // The fake skips the copy when the buffer is null. After the start such a read is accepted,
  // while before the start the refusal test below rejects one.
  EXPECT_TRUE(d.transfer(IO_READ, 0, nullptr, 7, &done));
  EXPECT_EQ(done, 7u);
}

TEST_F(snapshot_disks, ASnapshotThatReadsNothingFailsInsteadOfLooping) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  d.start(0, 1, 200, nullptr);
  fake.reads_nothing = true;
  std::vector<uint8_t> buffer(2 * 512);
  // done is preset to 5 to show that a failed read resets it to 0.
  uint32_t done = 5;
  EXPECT_EQ(thrown_message([&] { d.transfer(IO_READ, 0, buffer.data(), 2, &done); }),
            "Unable to create volume snapshot");
  EXPECT_EQ(done, 0u);
  // A call that returns no sectors is not retried: there is one read call, then the error.
  EXPECT_EQ(fake.calls.back(), "read snapshot 0 2");
}

TEST_F(snapshot_disks, RefusalsComeBeforeAnyLibraryCall) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  fake.calls.clear();
  std::vector<uint8_t> buffer(512);
  uint32_t done = 0;
  EXPECT_EQ(thrown_message([&] { d.transfer(IO_WRITE, 0, buffer.data(), 1, &done); }),
            "Internal error: attempt to write to snapshot in generic\\frimlok");
  EXPECT_EQ(thrown_message([&] { d.transfer(IO_READ, 0, nullptr, 1, &done); }),
            "Internal error: attempt to read to null buffer in generic\\frimlok");
  // A zero count is accepted even with a null buffer, and it makes no call.
  EXPECT_TRUE(d.transfer(IO_READ, 0, nullptr, 0, &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(fake.calls.empty());
}

TEST_F(snapshot_disks, AFailedVolumeReadIsAReadError) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  fake.fail_read_volume = true;
  std::vector<uint8_t> buffer(512);
  // done may be null.
  EXPECT_EQ(thrown_message([&] { d.transfer(IO_READ, 0, buffer.data(), 1, nullptr); }), "Read error");
}

// ------------------------------------------------------------------ start and read start

TEST_F(snapshot_disks, TheStartHandsTheBitmapOverThenStartsAndUnlocks) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  fake.calls.clear();
  const uint8_t bitmap[2] = {0xFF, 0x1F};
  // First block 4, blocks of 8 sectors and 13 bits; 13 bits fit in 2 bytes, the bitmap_size
  // expected.
  d.start(4, 8, 13, bitmap);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"bitmap snapshot", "start snapshot", "unlock snapshot"}));
  EXPECT_EQ(fake.bitmap_seen.bitmap, bitmap);
  EXPECT_EQ(fake.bitmap_seen.first_block, 4u);
  EXPECT_EQ(fake.bitmap_seen.block_size, 8u);
  EXPECT_EQ(fake.bitmap_seen.bit_count, 13u);
  EXPECT_EQ(fake.bitmap_seen.bitmap_size, 2u);
  // The disk is started now, so a second start is refused.
  EXPECT_EQ(thrown_message([&] { d.start(0, 1, 200, nullptr); }),
            "Internal error: attempt to start snapshot twice in generic\\frimlok");
}

TEST_F(snapshot_disks, ABitmaplessStartKeepsEveryBlock) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  d.start(0, 1, 200, nullptr);
  EXPECT_EQ(fake.bitmap_seen.bitmap, nullptr);
  EXPECT_EQ(fake.bitmap_seen.bitmap_size, 0u);
}

TEST_F(snapshot_disks, AFailedStartStepLeavesTheDiskReadingTheVolume) {
  // Each flag is tried alone on a fresh fake. SetUp is called by hand because TEST_F runs it only
  // once.
  for (bool fake_library_state::*step :
       {&fake_library_state::fail_bitmap, &fake_library_state::fail_start, &fake_library_state::fail_unlock}) {
    SetUp();
    fake.*step = true;
    snapshot_disk d(volume_handle, nullptr, fake_library);
    EXPECT_EQ(thrown_message([&] { d.start(0, 1, 200, nullptr); }), "Unable to create volume snapshot");
    // Even when only the unlock after a successful start call fails, the disk still counts as not
    // started.
    EXPECT_FALSE(d.started());
  }
}

struct read_start_case {
  const char* name;
  uint32_t flags;
  uint64_t start_sector;
  int64_t expected;
  const char* error;  // null: expected is returned
};

void PrintTo(const read_start_case& c, std::ostream* os) { *os << c.name; }

class snapshot_read_start : public snapshot_disks, public testing::WithParamInterface<read_start_case> {};

TEST_P(snapshot_read_start, AnswersTheLibrarysValidStartSector) {
  const read_start_case& c = GetParam();
  snapshot_disk d(volume_handle, nullptr, fake_library);
  EXPECT_EQ(d.read_start(), -1);  // before the start
  d.start(0, 1, 200, nullptr);
  // Set after the start; fake_read_info copies these out on the next read_start.
  fake.read_info.flags = c.flags;
  fake.read_info.start_sector = c.start_sector;
  if (c.error)
    EXPECT_EQ(thrown_message([&] { d.read_start(); }), c.error);
  else
    EXPECT_EQ(d.read_start(), c.expected);
}

// A valid start sector at or below last_sector 199 is returned, and without the valid flag the
// answer is -1. A sector of 200, or one beyond 32 bits, is refused as too big.
INSTANTIATE_TEST_SUITE_P(
    Infos, snapshot_read_start,
    testing::Values(read_start_case{"Valid", FK_READ_INFO_START_VALID, 150, 150, nullptr},
                    read_start_case{"LastSector", FK_READ_INFO_START_VALID, 199, 199, nullptr},
                    read_start_case{"NotValid", 0, 150, -1, nullptr},
                    read_start_case{"PastTheLastSector", FK_READ_INFO_START_VALID, 200, 0,
                                    "Internal error: start sector is too big in generic\\frimlok"},
                    read_start_case{"Beyond32Bits", FK_READ_INFO_START_VALID, 0x100000000ull, 0,
                                    "Internal error: start sector is too big in generic\\frimlok"}),
    [](const testing::TestParamInfo<read_start_case>& info) { return std::string(info.param.name); });

TEST_F(snapshot_disks, AFailedReadInfoIsASnapshotError) {
  snapshot_disk d(volume_handle, nullptr, fake_library);
  d.start(0, 1, 200, nullptr);
  fake.fail_read_info = true;
  // A failed read-info call maps to the snapshot message, not to an internal error.
  EXPECT_EQ(thrown_message([&] { d.read_start(); }), "Unable to create volume snapshot");
}

// ------------------------------------------------------------------ this machine

TEST(snapshot_disk_here, TheLayerMakesNoSnapshotsSoAMountedVolumeIsNotProbed) {
  // Runs on this machine's layer with no fake library installed.
  tool_temp_dir dir;
  const std::string image = dir.file("drive.img");
  make_image(image, 1 << 20);
  layer_hooks hooks;
  hooks.add_volume(test_volume(1, 63, 1000));
  started_layer layer(image);
  fk_handle volume = layer.open_volume(1);
  ASSERT_NE(volume, nullptr);
  // make_disk_access_snapshot fails with the snapshot message here.
  EXPECT_EQ(thrown_message([&] { resizer::make_disk_access_snapshot(volume); }), "Unable to create volume snapshot");
  // The data mover's snapshot probe goes through the same factory unless a
  // test installs another, and reports the same.
  memory_disk disk(2000);
  // A partition at sector 63 spanning 1000 sectors on a 2000-sector in-memory disk, for the probe.
  partition_info detail;
  detail.device = &disk;
  detail.first_sector = 63;
  detail.sector_count = 1000;
  partition_info result;
  // The probe returns an error text instead of throwing, and its code is checked to be
  // ERR_SNAPSHOT.
  const char* error = resizer::data_mover_probe_snapshot(detail, result, volume);
  EXPECT_EQ(resizer::error_code_of(error), ERR_SNAPSHOT);
  // The volume was opened by this test, so the test closes it.
  fkClose(volume);
}

}  // namespace
