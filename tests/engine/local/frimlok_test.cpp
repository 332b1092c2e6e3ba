#include "engine/local/frimlok.h"

#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/image_files.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Starts the layer over FRIMLOK_DISKS = disks and stops it when done; what
// the scan printed on stderr is kept.
class layer_session {
 public:
  explicit layer_session(const std::string& disks) : env_("FRIMLOK_DISKS", disks) {
    testing::internal::CaptureStderr();
    status_ = fkInitLib(&info_);
    messages_ = testing::internal::GetCapturedStderr();
  }
  ~layer_session() { fkDoneLib(); }

  fk_status status() const { return status_; }
  const fk_lib_info& info() const { return info_; }
  const std::string& messages() const { return messages_; }

  uint32_t drive_count() const {
    uint32_t n = 0;
    EXPECT_EQ(fkGetDrives(&n), FK_OK);
    return n;
  }

  fk_handle open(uint32_t index) const {
    fk_handle h = nullptr;
    EXPECT_EQ(fkOpenDrive(index, &h), FK_OK);
    EXPECT_NE(h, nullptr);
    return h;
  }

  fk_drive_info info_of(uint32_t index) const {
    fk_handle h = open(index);
    fk_drive_info info;
    EXPECT_EQ(fkGetDriveInfo(h, &info), FK_OK);
    fkClose(h);
    return info;
  }

 private:
  scoped_env env_;
  fk_lib_info info_;
  fk_status status_ = FK_ERR_NOT_STARTED;
  std::string messages_;
};

std::string utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

class frimlok_images : public testing::Test {
 protected:
  void SetUp() override {
    one_mib = dir.file("one.img");
    make_image(one_mib, 1 << 20);
  }
  tool_temp_dir dir;
  std::string one_mib;
};

// ------------------------------------------------------------ enumeration

struct option_case {
  const char* name;
  std::string options;  // after '?'
  uint64_t image_bytes;
  uint64_t sector_count;
  uint32_t sector_size;
  uint32_t heads;
  uint32_t sectors_per_track;
  uint32_t bios_number;
  uint32_t flags;
  bool writable;
};
void PrintTo(const option_case& c, std::ostream* os) { *os << c.name; }

class frimlok_options : public testing::TestWithParam<option_case> {};

TEST_P(frimlok_options, DriveInfoFollowsTheEntry) {
  const option_case& c = GetParam();
  tool_temp_dir dir;
  const std::string image = dir.file("drive.img");
  make_image(image, c.image_bytes);
  layer_session s(image + (c.options.empty() ? "" : "?" + c.options));
  ASSERT_EQ(s.status(), FK_OK);
  EXPECT_EQ(s.messages(), "");
  ASSERT_EQ(s.drive_count(), 1u);
  const fk_drive_info info = s.info_of(1);
  EXPECT_EQ(info.sector_count, c.sector_count);
  EXPECT_EQ(info.sector_size, c.sector_size);
  EXPECT_EQ(info.heads, c.heads);
  EXPECT_EQ(info.sectors_per_track, c.sectors_per_track);
  EXPECT_EQ(info.bios_number, c.bios_number);
  EXPECT_EQ(info.flags, c.flags);
  EXPECT_EQ(info.writable, c.writable);
  EXPECT_EQ(info.bus_type, FK_BUS_UNKNOWN);
  EXPECT_EQ(utf8(info.system_name), image);
  EXPECT_EQ(utf8(info.drive_text), "drive.img");
  EXPECT_EQ(info.model, "");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, frimlok_options,
    testing::Values(
        option_case{"Defaults", "", 1 << 20, 2048, 512, 255, 63, 0, FK_DRIVE_PRESENT, true},
        // A partial last sector is not a sector.
        option_case{"PartialTail", "", (1 << 20) + 100, 2048, 512, 255, 63, 0, FK_DRIVE_PRESENT, true},
        option_case{"SectorSize4096", "sector=4096", 1 << 20, 256, 4096, 255, 63, 0, FK_DRIVE_PRESENT, true},
        option_case{"Geometry", "heads=16&spt=32", 1 << 20, 2048, 512, 16, 32, 0, FK_DRIVE_PRESENT, true},
        option_case{"BiosHex", "bios=0x81", 1 << 20, 2048, 512, 255, 63, 0x81,
                    FK_DRIVE_PRESENT | FK_DRIVE_BIOS_GEOMETRY, true},
        option_case{"BiosDecimal", "bios=128", 1 << 20, 2048, 512, 255, 63, 0x80,
                    FK_DRIVE_PRESENT | FK_DRIVE_BIOS_GEOMETRY, true},
        option_case{"ReadOnly", "ro", 1 << 20, 2048, 512, 255, 63, 0, FK_DRIVE_PRESENT, false},
        option_case{"Combined", "ro&sector=1024&bad=1,5-6&heads=64", 1 << 20, 1024, 1024, 64, 63, 0, FK_DRIVE_PRESENT,
                    false},
        // The smallest and the largest sector size there is.
        option_case{"SectorSize512", "sector=512", 1 << 20, 2048, 512, 255, 63, 0, FK_DRIVE_PRESENT, true},
        option_case{"SectorSize65536", "sector=0x10000", 1 << 20, 16, 65536, 255, 63, 0, FK_DRIVE_PRESENT, true}),
    [](const testing::TestParamInfo<option_case>& i) { return std::string(i.param.name); });

TEST(frimlok_bios, GeometryWordsDescribeTheHighestCylinder) {
  // 16 heads x 63 sectors, 8 MiB = 16384 sectors = 16 whole cylinders.
  tool_temp_dir dir;
  const std::string image = dir.file("bios.img");
  make_image(image, 8 << 20);
  layer_session s(image + "?bios=0x80&heads=16&spt=63");
  const fk_drive_info info = s.info_of(1);
  EXPECT_EQ(info.bios_geometry.highest_head, 15);
  EXPECT_EQ(info.bios_geometry.sector_and_cylinder_high, 63);
  EXPECT_EQ(info.bios_geometry.cylinder_low, 15);
}

TEST(frimlok_bios, CylindersAbove1023AreCappedAndPackedInTheSectorByte) {
  // 4 heads x 32 sectors over 128 MiB: 2048 cylinders, BIOS sees 1024.
  tool_temp_dir dir;
  const std::string image = dir.file("bios.img");
  ASSERT_EQ(run_tool({"truncate", "-s", "128M", image}).exit_code, 0);
  layer_session s(image + "?bios=0x80&heads=4&spt=32");
  const fk_drive_info info = s.info_of(1);
  EXPECT_EQ(info.bios_geometry.highest_head, 3);
  EXPECT_EQ(info.bios_geometry.sector_and_cylinder_high, 32 | 0xC0);
  EXPECT_EQ(info.bios_geometry.cylinder_low, 0xFF);
}

TEST_F(frimlok_images, DrivesComeInListOrder) {
  const std::string second = dir.file("second.img");
  make_image(second, 2 << 20);
  layer_session s(second + ":" + one_mib);
  ASSERT_EQ(s.drive_count(), 2u);
  EXPECT_EQ(s.info_of(1).sector_count, 4096u);
  EXPECT_EQ(s.info_of(2).sector_count, 2048u);
}

TEST_F(frimlok_images, MissingFileIsNamedAndTheOthersStayListed) {
  const std::string missing = dir.file("missing.img");
  layer_session s(one_mib + ":" + missing + ":" + one_mib + "?ro");
  ASSERT_EQ(s.status(), FK_OK);
  EXPECT_NE(s.messages().find(missing), std::string::npos) << s.messages();
  EXPECT_NE(s.messages().find(std::strerror(ENOENT)), std::string::npos) << s.messages();
  ASSERT_EQ(s.drive_count(), 2u);
  EXPECT_TRUE(s.info_of(1).writable);
  EXPECT_FALSE(s.info_of(2).writable);
}

TEST_F(frimlok_images, BadOptionsSkipTheEntryWithAMessage) {
  const std::vector<std::string> bad_options = {"sector=0", "sector=abc", "heads=",     "bios=0x100",
                                                "bad=9-3",  "bad=",       "colour=red", "ro=1"};
  for (const std::string& option : bad_options) {
    SCOPED_TRACE(option);
    layer_session s(one_mib + "?" + option + ":" + one_mib);
    EXPECT_NE(s.messages().find(option), std::string::npos) << s.messages();
    EXPECT_EQ(s.drive_count(), 1u);
  }
}

// The engine reads whole 512-byte tables from a sector and sizes its
// buffers by powers of two: any other size is refused with a message that
// names the entry, and the drive beside it still works.
TEST_F(frimlok_images, SectorSizesOtherThanPowersOfTwoFrom512To64KAreRefused) {
  const std::string large = dir.file("large-sectors.img");
  make_image(large, 1 << 20);
  std::string expected(4096, '\0');
  {
    std::ifstream in(large, std::ios::binary);
    in.seekg(4096);
    in.read(expected.data(), 4096);
  }
  for (const std::string option :
       {"sector=256", "sector=1000", "sector=1", "sector=511", "sector=4097", "sector=131072"}) {
    SCOPED_TRACE(option);
    const std::string entry = one_mib + "?" + option;
    layer_session s(entry + ":" + large + "?sector=4096");
    EXPECT_NE(s.messages().find(entry + ": bad option '" + option + "'"), std::string::npos) << s.messages();
    EXPECT_NE(s.messages().find("power of two from 512 to 65536"), std::string::npos) << s.messages();
    ASSERT_EQ(s.drive_count(), 1u);
    const fk_drive_info info = s.info_of(1);
    EXPECT_EQ(utf8(info.system_name), large);
    EXPECT_EQ(info.sector_size, 4096u);
    EXPECT_EQ(info.sector_count, 256u);
    fk_handle h = s.open(1);
    std::string sector(4096, '\0');
    EXPECT_EQ(fkReadDrive(h, 1, 0, 1, sector.data()), FK_OK);
    EXPECT_EQ(sector, expected);
    fkClose(h);
  }
}

TEST_F(frimlok_images, InitLibRescansTheListEachTime) {
  {
    layer_session s(one_mib);
    EXPECT_EQ(s.drive_count(), 1u);
  }
  layer_session s(one_mib + ":" + one_mib + ":" + one_mib);
  EXPECT_EQ(s.drive_count(), 3u);
}

TEST_F(frimlok_images, NothingWorksBeforeStartOrAfterDone) {
  uint32_t n = 7;
  fk_handle h = nullptr;
  fk_handle stale = nullptr;
  {
    layer_session s(one_mib);
    stale = s.open(1);
  }
  EXPECT_EQ(fkGetDrives(&n), FK_ERR_NOT_STARTED);
  EXPECT_EQ(fkOpenDrive(1, &h), FK_ERR_NOT_STARTED);
  EXPECT_EQ(h, nullptr);
  fk_drive_info info;
  EXPECT_EQ(fkGetDriveInfo(stale, &info), FK_ERR_BAD_HANDLE);
  // A new session's handles are new: the old one stays refused.
  layer_session s(one_mib);
  s.open(1);
  uint8_t sector[512];
  EXPECT_EQ(fkReadDrive(stale, 0, 0, 1, sector), FK_ERR_BAD_HANDLE);
}

TEST_F(frimlok_images, OpenDriveRefusesIndexesOutsideTheList) {
  layer_session s(one_mib);
  for (uint32_t index : {0u, 2u, 0xFFFFFFFFu}) {
    fk_handle h = reinterpret_cast<fk_handle>(1);
    EXPECT_EQ(fkOpenDrive(index, &h), FK_ERR_BAD_INDEX) << index;
    EXPECT_EQ(h, nullptr);
  }
}

TEST_F(frimlok_images, ClosedHandleIsRefused) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  EXPECT_EQ(fkClose(h), FK_OK);
  EXPECT_EQ(fkClose(h), FK_ERR_BAD_HANDLE);
  uint8_t sector[512];
  EXPECT_EQ(fkReadDrive(h, 0, 0, 1, sector), FK_ERR_BAD_HANDLE);
}

// ------------------------------------------------------------ sector I/O

TEST_F(frimlok_images, ReadsMatchDd) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  struct range {
    uint32_t first, count;
  };
  for (const range r : {range{0, 1}, range{7, 3}, range{2047, 1}, range{100, 300}}) {
    std::string got(size_t(r.count) * 512, '\0');
    ASSERT_EQ(fkReadDrive(h, r.first, 0, r.count, got.data()), FK_OK) << r.first;
    EXPECT_EQ(got, dd_read(one_mib, 512, r.first, r.count)) << r.first;
  }
  fkClose(h);
}

TEST_F(frimlok_images, WritesLandWhereDdFindsThem) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  const std::string before = dd_read(one_mib, 512, 0, 2048);
  std::string data(3 * 512, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 31 + 7);
  ASSERT_EQ(fkWriteDrive(h, 10, 0, 3, data.data()), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 10, 3), data);
  std::string expected = before;
  expected.replace(10 * 512, data.size(), data);
  EXPECT_EQ(dd_read(one_mib, 512, 0, 2048), expected);
  fkClose(h);
}

TEST_F(frimlok_images, TransfersBeyondTheEndFailWithoutTouchingTheFile) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  std::string buf(2 * 512, 'x');
  EXPECT_EQ(fkReadDrive(h, 2047, 0, 2, buf.data()), FK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(fkReadDrive(h, 2048, 0, 1, buf.data()), FK_ERR_OUT_OF_RANGE);
  // lba_high counts: sector 2^32 + 0 is far beyond this drive.
  EXPECT_EQ(fkReadDrive(h, 0, 1, 1, buf.data()), FK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(fkWriteDrive(h, 0, 1, 1, buf.data()), FK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(fkWriteDrive(h, 2047, 0, 2, buf.data()), FK_ERR_OUT_OF_RANGE);
  EXPECT_EQ(fkReadDrive(h, 0, 0, 1, nullptr), FK_ERR_BAD_ARGUMENT);
  EXPECT_EQ(fkClose(h), FK_OK);
  struct stat st {};
  ASSERT_EQ(::stat(one_mib.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 1 << 20);
}

TEST_F(frimlok_images, BadSectorsFailReadsAndWritesThatTouchThem) {
  layer_session s(one_mib + "?bad=5,9-10");
  fk_handle h = s.open(1);
  const std::string before = dd_read(one_mib, 512, 0, 16);
  std::string buf(5 * 512, 'w');
  struct range {
    uint32_t first, count;
    bool fails;
  };
  for (const range r : {range{5, 1, true}, range{4, 2, true}, range{0, 5, false}, range{6, 3, false}, range{8, 4, true},
                        range{10, 1, true}, range{11, 4, false}}) {
    const fk_status want = r.fails ? FK_ERR_IO : FK_OK;
    EXPECT_EQ(fkReadDrive(h, r.first, 0, r.count, buf.data()), want) << r.first;
    if (r.fails) {
      EXPECT_EQ(fkWriteDrive(h, r.first, 0, r.count, buf.data()), want) << r.first;
    }
  }
  // Failed writes wrote nothing.
  EXPECT_EQ(dd_read(one_mib, 512, 0, 16), before);
  fkClose(h);
}

TEST_F(frimlok_images, ReadOnlyOptionRefusesWrites) {
  layer_session s(one_mib + "?ro");
  fk_handle h = s.open(1);
  const std::string before = dd_read(one_mib, 512, 0, 4);
  std::string buf(512, 'z');
  EXPECT_EQ(fkWriteDrive(h, 0, 0, 1, buf.data()), FK_ERR_READ_ONLY);
  EXPECT_EQ(dd_read(one_mib, 512, 0, 4), before);
  EXPECT_EQ(fkReadDrive(h, 0, 0, 1, buf.data()), FK_OK);
  EXPECT_EQ(buf, before.substr(0, 512));
  fkClose(h);
}

// Even root cannot open an immutable file for writing: the layer must fall
// back to reading and say so.
TEST_F(frimlok_images, FileThatCannotBeOpenedForWritingIsReadOnly) {
  if (run_tool({"chattr", "+i", one_mib}).exit_code != 0) GTEST_SKIP() << "chattr +i is not available here";
  struct undo_immutable {
    std::string path;
    ~undo_immutable() { run_tool({"chattr", "-i", path}); }
  } undo{one_mib};
  layer_session s(one_mib);
  ASSERT_EQ(s.drive_count(), 1u);
  EXPECT_FALSE(s.info_of(1).writable);
  fk_handle h = s.open(1);
  std::string buf(512, 'z');
  EXPECT_EQ(fkWriteDrive(h, 0, 0, 1, buf.data()), FK_ERR_READ_ONLY);
  EXPECT_EQ(fkReadDrive(h, 0, 0, 1, buf.data()), FK_OK);
  fkClose(h);
}

// An image file nobody may write is left alone even by root, who could open
// it for writing: its mode is the owner's word that it is not to be changed.
// Any write permission bit keeps it writable.
TEST_F(frimlok_images, FileWithoutWritePermissionIsReadOnlyEvenForRoot) {
  const struct {
    mode_t mode;
    bool writable;
  } cases[] = {{0444, false}, {0400, false}, {0555, false}, {0000, false}, {0644, true}, {0464, true}, {0446, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(::chmod(one_mib.c_str(), c.mode), 0);
    const std::string before = dd_read(one_mib, 512, 0, 1);
    {
      layer_session s(one_mib);
      ASSERT_EQ(s.drive_count(), 1u);
      EXPECT_EQ(s.info_of(1).writable, c.writable);
      if (!c.writable) {
        fk_handle h = s.open(1);
        std::string buf(512, 'z');
        EXPECT_EQ(fkWriteDrive(h, 0, 0, 1, buf.data()), FK_ERR_READ_ONLY);
        EXPECT_EQ(fkReadDrive(h, 0, 0, 1, buf.data()), FK_OK);
        fkClose(h);
      }
    }
    ASSERT_EQ(::chmod(one_mib.c_str(), 0644), 0);
    EXPECT_EQ(dd_read(one_mib, 512, 0, 1), before);
  }
}

// ------------------------------------------------------------ the write lock

// Another program that holds the image's lock (here `flock -x`) may write it
// at any time: the drive is opened read-only and says why. Once that
// program has gone, the next scan opens it for writing.
TEST_F(frimlok_images, ImageAnotherProgramHoldsOpensReadOnly) {
  const std::string before = dd_read(one_mib, 512, 0, 1);
  {
    flock_holder other(one_mib);
    ASSERT_TRUE(other.held());
    layer_session s(one_mib);
    ASSERT_EQ(s.drive_count(), 1u);
    const fk_drive_info info = s.info_of(1);
    EXPECT_FALSE(info.writable);
    EXPECT_TRUE(info.held_elsewhere);
    fk_handle h = s.open(1);
    std::string buf(512, 'z');
    EXPECT_EQ(fkWriteDrive(h, 0, 0, 1, buf.data()), FK_ERR_READ_ONLY);
    EXPECT_EQ(fkReadDrive(h, 0, 0, 1, buf.data()), FK_OK);
    EXPECT_EQ(buf, before);
    fkClose(h);
  }
  EXPECT_EQ(dd_read(one_mib, 512, 0, 1), before);
  layer_session s(one_mib);
  const fk_drive_info info = s.info_of(1);
  EXPECT_TRUE(info.writable);
  EXPECT_FALSE(info.held_elsewhere);
}

// The lock is held from the scan to the layer's stop, whatever handles come
// and go, and a rescan made while the first entries live shares it. Within
// one scan the file listed again is read-only. An entry opened read-only
// takes none.
TEST_F(frimlok_images, AWritableDriveHoldsTheLockAndSharesItWithinTheProcess) {
  {
    layer_session s(one_mib + ":" + one_mib);
    ASSERT_EQ(s.drive_count(), 2u);
    EXPECT_TRUE(s.info_of(1).writable);
    EXPECT_FALSE(s.info_of(2).writable);
    EXPECT_FALSE(file_lock_free(one_mib));
    fk_handle kept = s.open(1);
    fk_lib_info rescan;
    ASSERT_EQ(fkInitLib(&rescan), FK_OK);
    fk_drive_info stale;
    EXPECT_EQ(fkGetDriveInfo(kept, &stale), FK_ERR_BAD_HANDLE) << "the rescan let the first entries go";
    for (uint32_t index : {1u, 2u}) {
      const fk_drive_info info = s.info_of(index);
      EXPECT_EQ(info.writable, index == 1) << index;
      EXPECT_FALSE(info.held_elsewhere) << index;
      EXPECT_EQ(info.same_as, index == 1 ? 0u : 1u) << index;
    }
    EXPECT_FALSE(file_lock_free(one_mib)) << "the first entries' going left the lock to the new ones";
  }
  EXPECT_TRUE(file_lock_free(one_mib)) << "the lock goes with the drives";
  layer_session s(one_mib + "?ro");
  EXPECT_FALSE(s.info_of(1).writable);
  EXPECT_FALSE(s.info_of(1).held_elsewhere);
  EXPECT_TRUE(file_lock_free(one_mib));
}

// One file under other names in one scan: the first writable entry keeps
// it, and every other name of it opens read-only, naming that drive, so that
// no two drives write one file with sectors of their own. What the writer
// puts there is what the other name reads.
TEST_F(frimlok_images, OneFileUnderTwoNamesGivesOneWritableDrive) {
  const std::string link = dir.file("link.img"), hard = dir.file("hard.img"), other = dir.file("other.img");
  ASSERT_EQ(::symlink(one_mib.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(one_mib.c_str(), hard.c_str()), 0);
  make_image(other, 1 << 20);
  struct name_case {
    const char* name;
    std::string first, second;
  };
  const name_case cases[] = {{"the same path", one_mib, one_mib},
                             {"a symbolic link", one_mib, link},
                             {"a hard link", one_mib, hard},
                             {"the link first", link, one_mib},
                             {"with options", one_mib, hard + "?heads=16&spt=32"}};
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    layer_session s(c.first + ":" + other + ":" + c.second);
    ASSERT_EQ(s.drive_count(), 3u);
    const fk_drive_info writer = s.info_of(1), beside = s.info_of(2), again = s.info_of(3);
    EXPECT_TRUE(writer.writable);
    EXPECT_EQ(writer.same_as, 0u);
    EXPECT_TRUE(beside.writable) << "another file is another disk";
    EXPECT_FALSE(again.writable);
    EXPECT_FALSE(again.held_elsewhere);
    EXPECT_EQ(again.same_as, 1u);
    EXPECT_EQ(again.shared, (std::vector<fk_shared_drive>{{1, 0}}));
    EXPECT_TRUE(writer.shared.empty());
    EXPECT_TRUE(beside.shared.empty());
    fk_handle w = s.open(1), r = s.open(3);
    const std::string data(512, char(0x11 + (&c - cases)));
    EXPECT_EQ(fkWriteDrive(w, 0, 0, 1, data.data()), FK_OK);
    std::string seen(512, '\0');
    EXPECT_EQ(fkWriteDrive(r, 0, 0, 1, seen.data()), FK_ERR_READ_ONLY);
    EXPECT_EQ(fkReadDrive(r, 0, 0, 1, seen.data()), FK_OK);
    EXPECT_EQ(seen, data);
    EXPECT_EQ(dd_read(one_mib, 512, 0, 1), data);
    fkClose(w);
    fkClose(r);
  }
  // A name opened read-only as asked takes nothing from a later writer,
  // but knows it shows that writer's sectors.
  layer_session s(link + "?ro:" + one_mib);
  EXPECT_FALSE(s.info_of(1).writable);
  EXPECT_EQ(s.info_of(1).same_as, 0u);
  EXPECT_EQ(s.info_of(1).shared, (std::vector<fk_shared_drive>{{2, 0}}));
  EXPECT_TRUE(s.info_of(2).writable);
}

// An entry with no whole sector is left out with a line naming it and why,
// and the drives after it take the numbers it would have had; a partial last
// sector is not part of a drive.
TEST_F(frimlok_images, AnEntryWithoutAWholeSectorIsLeftOutWithAMessage) {
  const std::string empty = dir.file("empty.img"), tiny = dir.file("tiny.img"), odd = dir.file("odd.img");
  make_image(empty, 0);
  make_image(tiny, 100);
  make_image(odd, 1000);
  layer_session s(empty + ":" + tiny + ":" + odd + "?sector=4096:" + one_mib + ":" + odd);
  ASSERT_EQ(s.drive_count(), 2u);
  EXPECT_EQ(utf8(s.info_of(1).system_name), one_mib);
  EXPECT_EQ(utf8(s.info_of(2).system_name), odd);
  EXPECT_EQ(s.info_of(2).sector_count, 1u);
  const std::string& said = s.messages();
  for (const std::string& line : {"FRIMLOK_DISKS: " + empty + ": it holds 0 bytes, less than one sector of 512",
                                  "FRIMLOK_DISKS: " + tiny + ": it holds 100 bytes, less than one sector of 512",
                                  "FRIMLOK_DISKS: " + odd + ": it holds 1000 bytes, less than one sector of 4096"})
    EXPECT_NE(said.find(line + "; the entry is left out\n"), std::string::npos) << line << "\n" << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
}

// A socket's node, left in the file system once the socket is closed.
bool make_socket_node(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// An entry that is neither a file nor a block device is left out with a
// line that names it and says what it is, and nothing in the list makes the
// start wait: a FIFO opened for reading would wait for a writer, so the
// start must not open it at all. While the start runs, the test looks for a
// reader of the FIFO (a writer's open that cannot wait succeeds only when
// there is one); finding one both shows the fault and lets a waiting start
// go on.
TEST_F(frimlok_images, AnEntryThatIsNoFileOrBlockDeviceIsLeftOutAndNeverWaitedOn) {
  const std::string fifo = dir.file("fifo"), socket_node = dir.file("socket"), folder = dir.file("folder");
  const std::string second = dir.file("second.img"), null_device = "/dev/null";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(make_socket_node(socket_node)) << socket_node;
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  make_image(second, 2 << 20);
  const std::string list = fifo + ":" + one_mib + ":" + socket_node + ":" + null_device + ":" + folder + ":" + second;
  std::future<std::unique_ptr<layer_session>> start =
      std::async(std::launch::async, [&list] { return std::make_unique<layer_session>(list); });
  bool fifo_opened = false;
  while (start.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) continue;
    fifo_opened = true;
    start.wait();
    ::close(writer);
  }
  EXPECT_FALSE(fifo_opened) << "the start opened the FIFO";
  const std::unique_ptr<layer_session> s = start.get();
  ASSERT_EQ(s->status(), FK_OK);
  ASSERT_EQ(s->drive_count(), 2u);
  EXPECT_EQ(utf8(s->info_of(1).system_name), one_mib);
  EXPECT_TRUE(s->info_of(1).writable);
  EXPECT_EQ(utf8(s->info_of(2).system_name), second);
  EXPECT_TRUE(s->info_of(2).writable);
  const std::string& said = s->messages();
  const std::pair<std::string, const char*> left_out[] = {
      {fifo, "a FIFO"}, {socket_node, "a socket"}, {null_device, "a character device"}, {folder, "a folder"}};
  for (const auto& [path, kind] : left_out)
    EXPECT_NE(said.find("FRIMLOK_DISKS: " + path + ": it is " + kind +
                        ", not a file or block device; the entry is left out\n"),
              std::string::npos)
        << path << "\n"
        << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
}

// ------------------------------------------------------------ one disk, many nodes

// The layer started over disks in a process of its own, as another copy of
// the program starts it: it holds what its scan locked until the object
// goes.
class layer_in_another_process {
 public:
  explicit layer_in_another_process(const std::string& disks) {
    int ready[2], hold[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    if (::pipe2(hold, O_CLOEXEC) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      ::setenv("FRIMLOK_DISKS", disks.c_str(), 1);
      fk_lib_info info;
      char answer = '0';
      fk_handle h = nullptr;
      fk_drive_info drive;
      if (fkInitLib(&info) == FK_OK && fkOpenDrive(1, &h) == FK_OK && fkGetDriveInfo(h, &drive) == FK_OK &&
          drive.writable)
        answer = '1';
      (void)!::write(ready[1], &answer, 1);
      char c;
      while (::read(hold[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char answer = 0;
    if (pid_ > 0 && ::read(ready[0], &answer, 1) == 1) writes_ = answer == '1';
    ::close(ready[0]);
  }
  ~layer_in_another_process() {
    if (hold_ >= 0) ::close(hold_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  layer_in_another_process(const layer_in_another_process&) = delete;
  layer_in_another_process& operator=(const layer_in_another_process&) = delete;

  // Its first drive was opened for writing: it holds that drive's locks.
  bool writes() const { return writes_; }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
  bool writes_ = false;
};

// A scan of disks, one drive that another process holds: it opens
// read-only and says so.
void expect_held_elsewhere(const std::string& disks) {
  layer_session s(disks);
  ASSERT_EQ(s.drive_count(), 1u);
  const fk_drive_info info = s.info_of(1);
  EXPECT_FALSE(info.writable);
  EXPECT_TRUE(info.held_elsewhere);
}

// A loop device over a partitioned image, with the kernel's partition
// nodes when the machine makes them. Tests skip where no loop device can
// be made (not root, no loop support).
class frimlok_loop_devices : public testing::Test {
 protected:
  void SetUp() override {
    image = dir.file("looped.img");
    sfdisk_make(image, 16, "2048,8192,83\n10240,,c\n");
    loop = std::make_unique<loop_device>(image);
    if (!loop->ok()) GTEST_SKIP() << "no loop device here: " << loop->why();
  }
  bool has_partition_nodes() const {
    struct stat st {};
    return ::stat(loop->partition(2).c_str(), &st) == 0 && S_ISBLK(st.st_mode);
  }

  // One scan of list and which drives it makes writable.
  using shares = std::vector<fk_shared_drive>;
  struct scan_case {
    std::string list;
    std::vector<uint32_t> same_as;  // for each drive; 0: writable
    std::vector<shares> shared{};   // for each drive: the writers over it, and where (unchecked when empty)
  };
  static void expect_writers(const scan_case& c) {
    SCOPED_TRACE(c.list);
    layer_session s(c.list);
    ASSERT_EQ(s.drive_count(), c.same_as.size());
    for (uint32_t i = 0; i < c.same_as.size(); ++i) {
      const fk_drive_info info = s.info_of(i + 1);
      EXPECT_EQ(info.writable, c.same_as[i] == 0) << "drive " << i + 1;
      EXPECT_EQ(info.same_as, c.same_as[i]) << "drive " << i + 1;
      if (!c.shared.empty()) {
        EXPECT_EQ(info.shared, c.shared[i]) << "drive " << i + 1;
      }
      EXPECT_FALSE(info.held_elsewhere) << "drive " << i + 1;
    }
  }

  // The image kept by a hard link alone: the name the loop device was set
  // up with is deleted, as the kernel's backing_file then says.
  std::string keep_image_under_a_hard_link_only() {
    const std::string hard = dir.file("hard.img");
    EXPECT_EQ(::link(image.c_str(), hard.c_str()), 0);
    EXPECT_EQ(::unlink(image.c_str()), 0);
    const std::string name = loop->path().substr(loop->path().find_last_of('/') + 1);
    std::ifstream backing("/sys/block/" + name + "/loop/backing_file");
    std::string said;
    std::getline(backing, said);
    EXPECT_EQ(said, image + " (deleted)");
    return hard;
  }

  tool_temp_dir dir;
  std::string image;
  std::unique_ptr<loop_device> loop;
};

// A copy on the image holds its file; one on the loop device over it finds
// the backing file held and writes nothing, and so does one on a partition
// node of that loop device.
TEST_F(frimlok_loop_devices, ALoopDeviceOverAnImageAnotherProgramHoldsIsReadOnly) {
  flock_holder other(image);
  ASSERT_TRUE(other.held());
  std::vector<std::string> nodes = {loop->path()};
  if (has_partition_nodes()) nodes.push_back(loop->partition(1));
  for (const std::string& node : nodes) {
    SCOPED_TRACE(node);
    expect_held_elsewhere(node);
  }
}

// The other way round: a copy on the loop device holds the backing file
// too, so a copy on the image opens it read-only; and one holding the
// loop device's whole node (as partitioning tools lock it) keeps a copy on
// its partition node from writing.
TEST_F(frimlok_loop_devices, AnImageWhoseLoopDeviceAnotherCopyHoldsIsReadOnly) {
  {
    layer_in_another_process other(loop->path());
    ASSERT_TRUE(other.writes());
    expect_held_elsewhere(image);
  }
  {
    layer_session s(image);
    EXPECT_TRUE(s.info_of(1).writable) << "the other copy's going let the file go";
  }
  if (!has_partition_nodes()) GTEST_SKIP() << "the kernel made no partition nodes for " << loop->path();
  flock_holder tool(loop->path());
  ASSERT_TRUE(tool.held());
  expect_held_elsewhere(loop->partition(2));
}

// In one copy the image and its loop device, in either order, or the loop
// device and one of its partitions, give one writable drive; two
// partitions of one disk share no sector and are both writable.
TEST_F(frimlok_loop_devices, AnImageAndItsLoopDeviceInOneScanGiveOneWritableDrive) {
  constexpr int64_t p1_byte = 2048 * 512, p2_byte = 10240 * 512;
  std::vector<scan_case> cases = {{image + ":" + loop->path(), {0, 1}, {{}, {{1, 0}}}},
                                  {loop->path() + ":" + image, {0, 1}, {{}, {{1, 0}}}}};
  if (has_partition_nodes()) {
    const std::string p1 = loop->partition(1), p2 = loop->partition(2);
    cases.push_back({loop->path() + ":" + p1, {0, 1}, {{}, {{1, p1_byte}}}});
    // The image shows both partitions, each a writable drive of its own.
    cases.push_back({p2 + ":" + image + ":" + p1, {0, 1, 0}, {{}, {{1, -p2_byte}, {3, -p1_byte}}, {}}});
    cases.push_back({p1 + ":" + p2, {0, 0}, {{}, {}}});
  }
  for (const scan_case& c : cases) expect_writers(c);
  if (!has_partition_nodes()) GTEST_SKIP() << "the kernel made no partition nodes for " << loop->path();
}

// The loop device's file has lost the name it was set up with, and a hard
// link keeps it: the kernel still knows it by its device and inode, so in
// one copy the link and the loop device, or a partition of it, are one disk
// in either order.
TEST_F(frimlok_loop_devices, ALoopDeviceWhoseFileKeepsOnlyAHardLinkIsThatLinkInOneScan) {
  const std::string hard = keep_image_under_a_hard_link_only();
  std::vector<scan_case> cases = {{loop->path() + ":" + hard, {0, 1}, {{}, {{1, 0}}}},
                                  {hard + ":" + loop->path(), {0, 1}, {{}, {{1, 0}}}}};
  if (has_partition_nodes()) {
    cases.push_back({loop->partition(2) + ":" + hard, {0, 1}});
    cases.push_back({hard + ":" + loop->partition(1), {0, 1}});
  }
  for (const scan_case& c : cases) expect_writers(c);
  if (!has_partition_nodes()) GTEST_SKIP() << "the kernel made no partition nodes for " << loop->path();
}

// The same across copies: the deleted name cannot be locked, so a copy on
// the loop device holds its node, and a copy on the file holds the nodes of
// the loop devices over it as well. Whichever starts first writes, the
// other opens read-only, and once the first has gone the other writes.
TEST_F(frimlok_loop_devices, ALoopDeviceWhoseFileKeepsOnlyAHardLinkIsThatLinkAcrossCopies) {
  const std::string hard = keep_image_under_a_hard_link_only();
  std::vector<std::pair<std::string, std::string>> cases = {{loop->path(), hard}, {hard, loop->path()}};
  if (has_partition_nodes()) {
    cases.push_back({loop->partition(1), hard});
    cases.push_back({hard, loop->partition(2)});
  }
  for (const auto& [first, second] : cases) {
    SCOPED_TRACE(first + " then " + second);
    {
      layer_in_another_process other(first);
      ASSERT_TRUE(other.writes());
      expect_held_elsewhere(second);
    }
    layer_session s(second);
    EXPECT_TRUE(s.info_of(1).writable) << "the other copy's going let the disk go";
  }
  if (!has_partition_nodes()) GTEST_SKIP() << "the kernel made no partition nodes for " << loop->path();
}

// A loop device that begins 1 MiB into the image, listed after it: its
// sectors are the image's from sector 2048 on, and what is written through
// the image is what the loop device reads, though the kernel had kept the
// sector it read before.
TEST(frimlok_loop_offset, ALoopDeviceWithAnOffsetReadsWhatItsImageWrites) {
  tool_temp_dir dir;
  const std::string image = dir.file("offset.img");
  make_image(image, 4 << 20);
  constexpr uint64_t offset = 1 << 20;
  loop_device loop(image, false, 0, offset);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  layer_session s(image + ":" + loop.path());
  ASSERT_EQ(s.drive_count(), 2u);
  const fk_drive_info info = s.info_of(2);
  EXPECT_FALSE(info.writable);
  EXPECT_EQ(info.same_as, 1u);
  EXPECT_EQ(info.shared, (std::vector<fk_shared_drive>{{1, int64_t(offset)}}));
  fk_handle w = s.open(1), r = s.open(2);
  std::string seen(512, '\0');
  ASSERT_EQ(fkReadDrive(r, 1, 0, 1, seen.data()), FK_OK);
  EXPECT_EQ(seen, dd_read(image, 512, offset / 512 + 1, 1));
  const std::string data(512, '\x5A');
  ASSERT_EQ(fkWriteDrive(w, offset / 512 + 1, 0, 1, data.data()), FK_OK);
  ASSERT_EQ(fkReadDrive(r, 1, 0, 1, seen.data()), FK_OK);
  EXPECT_EQ(seen, data);
  fkClose(w);
  fkClose(r);
}

TEST_F(frimlok_images, InvalidateOfAnImageSucceeds) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  EXPECT_EQ(fkInvalidateDrive(h, nullptr), FK_OK);
  fkClose(h);
  EXPECT_EQ(fkInvalidateDrive(h, nullptr), FK_ERR_BAD_HANDLE);
}

// ------------------------------------------------------------ a write-back that fails

// The test hooks' failing write-back: each write reads back, and the flush
// after it fails and leaves the device as it was before the writes since
// the flush before it; a write after a good flush stays.
TEST_F(frimlok_images, AWriteBackTheHooksLoseLeavesTheDeviceAsTheLastGoodFlushLeftIt) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  const std::string kept(512, '\x22'), lost(2 * 512, '\x11');
  const std::string fourth = dd_read(one_mib, 512, 4, 1);
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 1, kept.data()), FK_OK);
  ASSERT_EQ(fkFlushDrive(h), FK_OK);
  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, true));
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 2, lost.data()), FK_OK);
  ASSERT_EQ(fkWriteDrive(h, 4, 0, 1, lost.data()), FK_OK);  // a sector written twice
  std::string seen(2 * 512, '\0');
  ASSERT_EQ(fkReadDrive(h, 3, 0, 2, seen.data()), FK_OK);
  EXPECT_EQ(seen, lost);
  EXPECT_EQ(fkFlushDrive(h), FK_ERR_IO);
  ASSERT_EQ(fkReadDrive(h, 3, 0, 2, seen.data()), FK_OK);
  EXPECT_EQ(seen, kept + fourth);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), seen);
  // Nothing written since: the next flush has nothing to lose.
  EXPECT_EQ(fkFlushDrive(h), FK_ERR_IO);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), seen);
  ASSERT_TRUE(fk_test_lose_unflushed_writes(1, false));
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 2, lost.data()), FK_OK);
  EXPECT_EQ(fkFlushDrive(h), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), lost);
  fkClose(h);
}

// A write-back that fails once: the flushes before it keep what was written,
// the one that fails puts back what the writes since the flush before it
// went over (or, as the hook is told, leaves them), and the flushes after it
// work again.
TEST_F(frimlok_images, AWriteBackThatFailsOnceLosesOnlyTheWritesSinceTheFlushBeforeIt) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  const std::string first(512, '\x22'), lost(512, '\x11'), after(512, '\x33');
  const std::string fourth = dd_read(one_mib, 512, 4, 1);
  ASSERT_TRUE(fk_test_fail_one_flush(1, 1, true));
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 1, first.data()), FK_OK);
  EXPECT_EQ(fkFlushDrive(h), FK_OK);
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 1, lost.data()), FK_OK);
  ASSERT_EQ(fkWriteDrive(h, 4, 0, 1, lost.data()), FK_OK);
  EXPECT_EQ(fkFlushDrive(h), FK_ERR_IO);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), first + fourth);
  ASSERT_EQ(fkWriteDrive(h, 4, 0, 1, after.data()), FK_OK);
  EXPECT_EQ(fkFlushDrive(h), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), first + after);
  // Failing once while the writes reach the device all the same.
  ASSERT_TRUE(fk_test_fail_one_flush(1, 0, false));
  ASSERT_EQ(fkWriteDrive(h, 3, 0, 1, lost.data()), FK_OK);
  EXPECT_EQ(fkFlushDrive(h), FK_ERR_IO);
  EXPECT_EQ(fkFlushDrive(h), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 3, 2), lost + after);
  fkClose(h);
}

// A device that dies after some writes takes no more, while it still reads
// and flushes; mended, it takes writes again. Every write asked counts, and
// the log lists each.
TEST_F(frimlok_images, ADyingDeviceTakesNoWritePastItsLast) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  const std::string taken(512, '\x22'), refused(512, '\x11');
  const uint64_t writes = fk_test_write_count(1);
  ASSERT_TRUE(fk_test_die_after_writes(1, 2));
  EXPECT_EQ(fkWriteDrive(h, 3, 0, 1, taken.data()), FK_OK);
  EXPECT_EQ(fkWriteDrive(h, 4, 0, 1, taken.data()), FK_OK);
  EXPECT_EQ(fkWriteDrive(h, 5, 0, 1, refused.data()), FK_ERR_IO);
  EXPECT_EQ(fkWriteDrive(h, 3, 0, 1, refused.data()), FK_ERR_IO);
  EXPECT_EQ(fkFlushDrive(h), FK_OK);
  std::string seen(2 * 512, '\0');
  EXPECT_EQ(fkReadDrive(h, 3, 0, 2, seen.data()), FK_OK);
  EXPECT_EQ(seen, taken + taken);
  EXPECT_EQ(fk_test_write_count(1), writes + 4);
  const std::vector<fk_test_write> log = fk_test_write_log(1);
  ASSERT_EQ(log.size(), writes + 4);
  std::vector<uint64_t> firsts;
  for (size_t i = writes; i < log.size(); ++i) firsts.push_back(log[i].first);
  EXPECT_EQ(firsts, (std::vector<uint64_t>{3, 4, 5, 3}));
  ASSERT_TRUE(fk_test_mend_sectors(1));
  EXPECT_EQ(fkWriteDrive(h, 5, 0, 1, taken.data()), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 5, 1), taken);
  fkClose(h);
}

// A sector whose reads go bad after some that work: a read that reaches it
// fails from then on while writes keep working, and reads that do not reach
// it work; mended, it reads again. The log lists every read asked.
TEST_F(frimlok_images, ASectorWhoseReadsGoBadFailsThemFromThenOn) {
  layer_session s(one_mib);
  fk_handle h = s.open(1);
  const std::string taken(512, '\x22');
  const size_t reads = fk_test_read_log(1).size();
  ASSERT_TRUE(fk_test_fail_reads(1, 4, 4, 1));
  std::string seen(2 * 512, '\0');
  EXPECT_EQ(fkReadDrive(h, 3, 0, 2, seen.data()), FK_OK);
  EXPECT_EQ(fkReadDrive(h, 4, 0, 1, seen.data()), FK_ERR_IO);
  EXPECT_EQ(fkReadDrive(h, 3, 0, 2, seen.data()), FK_ERR_IO);
  EXPECT_EQ(fkReadDrive(h, 5, 0, 1, seen.data()), FK_OK);
  EXPECT_EQ(fkWriteDrive(h, 4, 0, 1, taken.data()), FK_OK);
  EXPECT_EQ(dd_read(one_mib, 512, 4, 1), taken);
  const std::vector<fk_test_write> log = fk_test_read_log(1);
  ASSERT_EQ(log.size(), reads + 4);
  std::vector<uint64_t> firsts;
  for (size_t i = reads; i < log.size(); ++i) firsts.push_back(log[i].first);
  EXPECT_EQ(firsts, (std::vector<uint64_t>{3, 4, 3, 5}));
  // The write came after the four reads, the logs tell.
  const std::vector<fk_test_write> writes = fk_test_write_log(1);
  ASSERT_FALSE(writes.empty());
  EXPECT_GT(writes.back().order, log.back().order);
  EXPECT_GT(log.back().order, log[reads].order);
  ASSERT_TRUE(fk_test_mend_sectors(1));
  EXPECT_EQ(fkReadDrive(h, 4, 0, 1, seen.data()), FK_OK);
  EXPECT_EQ(seen.substr(0, 512), taken);
  fkClose(h);
}

// A loop device whose write-back fails for real: the kernel keeps the bytes
// it could not write back in the device node's cache, where a read finds
// them as if the device held them. After the failed flush a read gives
// what the device holds, for the sectors written and for the others of
// their page.
TEST(frimlok_write_back, AfterAFailedFlushReadsGiveWhatTheDeviceHolds) {
  tool_temp_dir dir;
  loop_device_out_of_room loop(dir.file("full"), 64 << 20);
  if (!loop.ok()) GTEST_SKIP() << loop.why();
  {
    layer_session s(loop.path());
    fk_handle h = s.open(1);
    const std::string typed(512, '\x11');
    ASSERT_EQ(fkWriteDrive(h, 1000, 0, 1, typed.data()), FK_OK);
    std::string seen(8 * 512, '\x55');
    ASSERT_EQ(fkReadDrive(h, 1000, 0, 1, seen.data()), FK_OK);
    ASSERT_EQ(seen.substr(0, 512), typed);
    EXPECT_EQ(fkFlushDrive(h), FK_ERR_IO);
    ASSERT_EQ(fkReadDrive(h, 1000, 0, 1, seen.data()), FK_OK);
    EXPECT_EQ(seen.substr(0, 512), std::string(512, '\0'));
    ASSERT_EQ(fkReadDrive(h, 1000, 0, 8, seen.data()), FK_OK);
    EXPECT_EQ(seen, std::string(8 * 512, '\0'));
    fkClose(h);
  }
  EXPECT_EQ(dd_read(loop.image(), 512, 1000, 1), std::string(512, '\0'));
}

// ------------------------------------------------------------ image drives: no volumes

TEST_F(frimlok_images, VolumesSnapshotsAndLettersAreNotOffered) {
  layer_session s(one_mib);
  EXPECT_EQ(s.info().flags_a, 0u);
  uint32_t count = 99;
  EXPECT_EQ(fkGetVolumes(&count), FK_OK);
  EXPECT_EQ(count, 0u);
  fk_handle v = reinterpret_cast<fk_handle>(1);
  EXPECT_NE(fkOpenVolume(1, &v), FK_OK);
  EXPECT_EQ(v, nullptr);
  fk_handle drive = s.open(1);
  EXPECT_EQ(fkMakeDriveInvisible(drive), FK_ERR_NOT_SUPPORTED);
  EXPECT_EQ(fkSetVolumeLetterEx(drive, 0, 0, 100, 0, 'D'), FK_ERR_NOT_SUPPORTED);
  uint32_t number = 5;
  fk_handle created = reinterpret_cast<fk_handle>(1);
  EXPECT_NE(fkCreateVolume(drive, 63, 0, 100, 0, &number, 'D', 0, 0, &created), FK_OK);
  EXPECT_EQ(created, nullptr);
  EXPECT_NE(fkGetVolumeNumber(1, &number), FK_OK);
  fk_handle snap = reinterpret_cast<fk_handle>(1);
  EXPECT_NE(fkCreateSnapshot(drive, &snap), FK_OK);
  EXPECT_EQ(snap, nullptr);
  uint32_t size = 9;
  EXPECT_NE(fkGetVolumeOpenedFiles(drive, &size, nullptr), FK_OK);
  EXPECT_EQ(size, 0u);
  // No letter is taken by the operating system: C..Z are free.
  EXPECT_EQ(fkGetFreeLetters(), 0x03FFFFFCu);
  fkClose(drive);
}

}  // namespace
