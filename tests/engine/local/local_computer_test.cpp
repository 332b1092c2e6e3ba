// The local computer: its start through the disk-access layer, its drives,
// the volumes attached to its partitions, and its teardown.
#include "engine/local/local_computer.h"

#include "engine/local/disk_w.h"
#include "engine/local/frimlok.h"
#include "engine/local/vol_handler_w.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/ops/engine.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/layer_hooks.h"
#include "engine/support/loop_device.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Size of the partitioned image in MiB. At 2048 sectors of 512 bytes per MiB the image has 64 *
// 2048 = 131072 sectors, so its last sector is 131071, the value checked for its disk.
constexpr uint64_t standard_image_mib = 64;

// The local computer over FRIMLOK_DISKS = disks, destroyed with the object.
class local_machine {
 public:
  // env_ is declared before computer_, so FRIMLOK_DISKS is already set when local_computer::create
  // runs. The default flags 3 are the ones most tests start with.
  explicit local_machine(const std::string& disks, uint32_t start_flags = 3)
      : env_("FRIMLOK_DISKS", disks), computer_(local_computer::create(start_flags)) {}
  // The computer is deleted in the body, before env_ is destroyed and the variable restored. The
  // tests rely on this deletion to clear local_computer::get() and to stop the layer.
  ~local_machine() { delete computer_; }
  // Copying is barred because each copy would delete the same computer.
  local_machine(const local_machine&) = delete;
  local_machine& operator=(const local_machine&) = delete;

  local_computer* operator->() const { return computer_; }
  local_computer* get() const { return computer_; }
  // Disks are numbered from 1, as the drive loops show. The static_cast assumes every disk of the
  // local computer is a disk_w.
  disk_w* disk(uint32_t n) const { return static_cast<disk_w*>(computer_->disk_at(n)); }

 private:
  scoped_env env_;
  local_computer* computer_;
};

// Gives null both when no partition has that number and when its handler is not a vol_handler_w,
// so callers that expect a handler assert it is non-null.
vol_handler_w* volume_of(stddisk* disk, uint32_t number) {
  holder* p = partition_numbered(disk, number);
  return p ? dynamic_cast<vol_handler_w*>(p->vol_handler()) : nullptr;
}

class local_computer_images : public testing::Test {
 protected:
  // Each test gets a fresh 64 MiB image laid out by sfdisk, that image's table as sfdisk reads it
  // back (the expected engine view), and a 1 MiB image that sfdisk never touches.
  void SetUp() override {
    partitioned = dir.file("parts.img");
    sfdisk_make(partitioned, standard_image_mib, standard_layout);
    table = sfdisk_read(partitioned);
    // A fatal failure in SetUp keeps the test body from running, so no test works on an unread
    // table.
    ASSERT_TRUE(table.ok);
    blank = dir.file("blank.img");
    make_image(blank, 1 << 20);
  }
  // Dereferences find's result without a check, so the number must be in the table; the tests ask
  // only for 1, 2, 3, 5 and 6.
  uint64_t start_of(uint32_t number) const { return table.find(number)->start; }

  tool_temp_dir dir;
  std::string partitioned, blank;
  sfdisk_table table;
  layer_hooks hooks;
};

TEST_F(local_computer_images, ThereIsOneAndASecondCreateFindsIt) {
  EXPECT_EQ(local_computer::get(), nullptr);
  {
    local_machine machine(partitioned);
    ASSERT_NE(machine.get(), nullptr);
    EXPECT_EQ(local_computer::get(), machine.get());
    // A create with other flags while a computer lives makes no second one; it returns the live
    // computer, as make_local_computer does.
    EXPECT_EQ(local_computer::create(0), machine.get());
    EXPECT_EQ(make_local_computer(3), machine.get());
    EXPECT_TRUE(is_local_computer(machine.get()));
    EXPECT_TRUE(machine->is_live());
    EXPECT_EQ(machine->status, COMPUTER_STATUS_OK);
    // A computer of another type, to show is_local_computer tells the local one apart and also
    // accepts null.
    da_computer other;
    EXPECT_FALSE(is_local_computer(&other));
    EXPECT_FALSE(is_local_computer(nullptr));
  }
  EXPECT_EQ(local_computer::get(), nullptr);
}

TEST_F(local_computer_images, DrivesBecomeDisksInTheLayersOrderWithTheirTablesRead) {
  const std::string ro = dir.file("ro.img");
  make_image(ro, 2 << 20);
  // Entries are joined by ':' and options follow '?'. The blank image comes first, so the order of
  // the list, not the content, sets the numbering.
  local_machine machine(blank + ":" + partitioned + ":" + ro + "?ro");
  ASSERT_EQ(machine->disk_count(), 3u);
  for (uint32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(machine.disk(n)->drive_index, n);
    EXPECT_EQ(machine.disk(n)->computer, machine.get());
  }
  EXPECT_EQ(machine.disk(2)->last_sector, standard_image_mib * 2048 - 1);
  EXPECT_EQ(engine_view(machine.disk(2)), table) << describe(engine_view(machine.disk(2)));
  // Baselines were taken by the first layout.
  EXPECT_NE(*machine.disk(2)->saved_root_table_slot(), nullptr);
  // Only a drive opened for writing can be edited.
  EXPECT_EQ(machine.disk(1)->exclusive, 1);
  EXPECT_EQ(machine.disk(3)->exclusive, 0);
}

// A disk over sectors that a disk listed before it writes has no access
// flag and names that disk by its id; an entry without a sector is no disk,
// and the disks after it are numbered without it.
TEST_F(local_computer_images, ADiskUnderAnotherNameNamesTheDiskThatWritesIt) {
  // link is a symlink to the partitioned image, so it reaches the same sectors under another name.
  // empty has zero bytes and so no sector.
  const std::string link = dir.file("link.img"), empty = dir.file("empty.img");
  ASSERT_EQ(::symlink(partitioned.c_str(), link.c_str()), 0);
  make_image(empty, 0);
  // Five entries give four disks: empty is dropped, partitioned is disk 1, the first blank is disk
  // 2, link is disk 3 and the read-only blank is disk 4.
  local_machine machine(empty + ":" + partitioned + ":" + blank + ":" + link + ":" + blank + "?ro");
  ASSERT_EQ(machine->disk_count(), 4u);
  const disk_w* writer = machine.disk(1);
  disk_w* other = machine.disk(3);
  // Its position is 1 although empty was listed before it, since the dropped entry takes no
  // number.
  EXPECT_EQ(writer->position_in_computer(), 1u);
  EXPECT_EQ(writer->exclusive, 1);
  EXPECT_EQ(writer->same_as_disk, 0u);
  EXPECT_EQ(machine.disk(2)->exclusive, 1);
  EXPECT_EQ(other->exclusive, 0);
  EXPECT_EQ(other->held_elsewhere, 0);
  // The alias names the writer by its id, not by its position.
  EXPECT_EQ(other->same_as_disk, writer->id);
  EXPECT_EQ(engine_view(other), table) << "the other name reads the same tables";
  EXPECT_EQ(machine.disk(4)->exclusive, 0);
  // Disk 4 covers the same sectors as writable disk 2, but it asked for read-only itself and then
  // names no other disk.
  EXPECT_EQ(machine.disk(4)->same_as_disk, 0u) << "read-only as asked";
}

// The hook receives only the drive index and its record, so the drive to spoil is passed through
// this global. Setting its heads to 0 makes that drive unusable.
int drive_without_heads = 0;
void report_no_heads(uint32_t index, fk_drive_info* info) {
  if (int(index) == drive_without_heads) info->heads = 0;
}

TEST_F(local_computer_images, UnusableDriveIsLeftOutAndItsHandleClosed) {
  drive_without_heads = 2;
  hooks.on_drive_info(report_no_heads);
  // Three drives with the middle one spoiled leave two disks.
  local_machine machine(partitioned + ":" + blank + ":" + blank);
  ASSERT_EQ(machine->disk_count(), 2u);
  EXPECT_EQ(machine.disk(1)->drive_index, 1u);
  // Kept disks keep the layer's drive indices, so the second disk reports index 3, not 2.
  EXPECT_EQ(machine.disk(2)->drive_index, 3u);
  // The two disks' handles; no partition has a volume on images.
  EXPECT_EQ(fk_test_open_handle_count(), 2u);
}

// ------------------------------------------------------------ the library's start

struct start_case {
  const char* name;
  // init_result, flags_a and flags_b are what the layer's start reports through the hook, and
  // start_flags goes to local_computer::create. Every later field is what the computer or its
  // first disk must then show.
  fk_status init_result;
  uint32_t flags_a;
  uint32_t flags_b;
  uint32_t start_flags;
  uint32_t status;
  uint32_t disks;
  uint8_t exclusive;
  uint32_t os_kind;
  uint32_t os_letter_scheme;
  uint8_t library_order;
  uint8_t layout_update;
  // True where bios_limit_sector is expected to reach last_sector instead of the CHS limit.
  bool bios_limit_option;
};
// Lets gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const start_case& c, std::ostream* os) { *os << c.name; }

// The lib-info hook takes no context, so each parameterised run copies its case here before
// installing the hook.
start_case current_start;
fk_status answer_current_start(fk_lib_info* info) {
  info->flags_a = current_start.flags_a;
  info->flags_b = current_start.flags_b;
  return current_start.init_result;
}

class local_computer_start : public local_computer_images, public testing::WithParamInterface<start_case> {};

TEST_P(local_computer_start, FollowsTheLibrarysAnswer) {
  const start_case& c = GetParam();
  current_start = c;
  hooks.on_lib_info(answer_current_start);
  {
    // The bios and heads options give a geometry whose CHS limit falls below the image's last
    // sector, which makes the two expected BIOS limits differ.
    local_machine machine(partitioned + "?bios=0x80&heads=16", c.start_flags);
    EXPECT_EQ(machine->status, c.status);
    ASSERT_EQ(machine->disk_count(), c.disks);
    EXPECT_EQ(machine->os_kind, c.os_kind);
    EXPECT_EQ(machine->os_letter_scheme, c.os_letter_scheme);
    EXPECT_EQ(machine->library_order, c.library_order);
    EXPECT_EQ(machine->layout_update, c.layout_update);
    // A refused or failed start leaves no disk, and disk(1) would then not exist.
    if (c.disks) {
      const disk_w* d = machine.disk(1);
      EXPECT_EQ(d->exclusive, c.exclusive);
      // With the BIOS-limit option a drive whose BIOS gave no extension
      // record is usable up to its last sector.
      EXPECT_EQ(d->bios_limit_sector, c.bios_limit_option ? d->last_sector : d->chs_sector_limit());
      EXPECT_LT(d->chs_sector_limit(), d->last_sector);
    }
  }
  // The layer is stopped with the computer, however far its start went.
  uint32_t n = 0;
  EXPECT_EQ(fkGetDrives(&n), FK_ERR_NOT_STARTED);
}

// With the library-order bit the computer shows os kind 3 (2 with the os-kind-2 bit), letter
// scheme 8 and library order on, and it ignores layout update. Without that bit it shows kind 7,
// scheme 7 and the BIOS-limit option. Any refused start shows kind 7, scheme 8 and no disk. Start
// flag 2 lets a start without exclusive access go on, its disk then not exclusive; start flag 1
// lets a start with missing modules go on.
INSTANTIATE_TEST_SUITE_P(
    Library, local_computer_start,
    testing::Values(
        start_case{"LibraryOrder", FK_OK, 0, FK_LIB_B_LIBRARY_ORDER, 3, COMPUTER_STATUS_OK, 1, 1, 3, 8, 1, 0, false},
        start_case{"LibraryOrderOsKind2", FK_OK, 0, FK_LIB_B_LIBRARY_ORDER | FK_LIB_B_OS_KIND_2, 3, COMPUTER_STATUS_OK,
                   1, 1, 2, 8, 1, 0, false},
        start_case{"OperatingSystemLetters", FK_OK, 0, 0, 3, COMPUTER_STATUS_OK, 1, 1, 7, 7, 0, 0, true},
        start_case{"LayoutUpdate", FK_OK, 0, FK_LIB_B_LAYOUT_UPDATE, 3, COMPUTER_STATUS_OK, 1, 1, 7, 7, 0, 1, true},
        // The layout-update bit counts only without the library's own order.
        start_case{"LayoutUpdateUnderLibraryOrder", FK_OK, 0, FK_LIB_B_LIBRARY_ORDER | FK_LIB_B_LAYOUT_UPDATE, 3,
                   COMPUTER_STATUS_OK, 1, 1, 3, 8, 1, 0, false},
        start_case{"LibraryFails", FK_ERR_IO, 0, FK_LIB_B_LIBRARY_ORDER, 3, COMPUTER_STATUS_LIBRARY_FAILED, 0, 0, 7, 8,
                   0, 0, false},
        start_case{"SharedAccessRefused", FK_OK, FK_LIB_A_NO_EXCLUSIVE_ACCESS, FK_LIB_B_LIBRARY_ORDER, 1,
                   COMPUTER_STATUS_NO_EXCLUSIVE_ACCESS, 0, 0, 7, 8, 0, 0, false},
        start_case{"SharedAccessAllowed", FK_OK, FK_LIB_A_NO_EXCLUSIVE_ACCESS, FK_LIB_B_LIBRARY_ORDER, 2,
                   COMPUTER_STATUS_OK, 1, 0, 3, 8, 1, 0, false},
        start_case{"MissingModulesRefused", FK_OK, FK_LIB_A_MODULES_MISSING, FK_LIB_B_LIBRARY_ORDER, 2,
                   COMPUTER_STATUS_MODULES_MISSING, 0, 0, 7, 8, 0, 0, false},
        start_case{"MissingModulesAllowed", FK_OK, FK_LIB_A_MODULES_MISSING, FK_LIB_B_LIBRARY_ORDER, 1,
                   COMPUTER_STATUS_OK, 1, 1, 3, 8, 1, 0, false}),
    [](const testing::TestParamInfo<start_case>& i) { return std::string(i.param.name); });

// The first machine is closed in its own scope, because a create while one lives returns that one
// and the extra flag would then never reach the layer.
TEST_F(local_computer_images, StartFlag4SetsTheLayersGlobalFlag) {
  {
    local_machine machine(blank, 3);
    EXPECT_EQ(fk_test_global_flags(), 0u);
  }
  local_machine machine(blank, 3 | LOCAL_START_GLOBAL_FLAG);
  EXPECT_EQ(fk_test_global_flags(), 1u);
}

// ------------------------------------------------------------ attaching volumes

struct attach_case {
  const char* name;
  uint32_t aimed_at;      // partition whose start the volume takes (sfdisk numbering)
  uint64_t start_offset;  // added to that start
  // How many extents the test volume reports; a volume with two attaches nowhere.
  uint32_t extent_count;
  // The drive the volume reports. The machine has drive 1 (partitioned) and drive 2 (blank), and
  // no drive 3.
  uint32_t drive_index;
  uint32_t attached_to;  // 0: closed
};
void PrintTo(const attach_case& c, std::ostream* os) { *os << c.name; }

class local_computer_attach : public local_computer_images, public testing::WithParamInterface<attach_case> {};

TEST_P(local_computer_attach, VolumeGoesToThePartitionStartingWhereItsExtentStarts) {
  const attach_case& c = GetParam();
  // The volume is added before the machine is made, so it is already in the layer when the
  // computer starts and attaches volumes.
  fk_test_volume made = test_volume(c.drive_index, start_of(c.aimed_at) + c.start_offset, 100, u"VOL");
  made.extent_count = c.extent_count;
  const uint32_t id = hooks.add_volume(made);
  local_machine machine(partitioned + ":" + blank);
  // The number is the layer's, read after the start; the attached handler must show the same one.
  const uint32_t number = fk_test_volume_state_of(id).number;
  for (uint32_t p : {1u, 2u, 5u, 6u, 7u}) {
    SCOPED_TRACE(p);
    vol_handler_w* v = volume_of(machine.disk(1), p);
    // Every partition has a handler: its volume's, or an empty one.
    ASSERT_NE(v, nullptr);
    if (p == c.attached_to) {
      EXPECT_NE(v->handle(), nullptr);
      EXPECT_EQ(v->number(), number);
      EXPECT_EQ(v->lock_flags, 0u);
      ASSERT_NE(v->label(), nullptr);
      EXPECT_EQ(std::u16string(v->label()), u"VOL");
    } else {
      EXPECT_EQ(v->handle(), nullptr);
      EXPECT_EQ(v->number(), 0u);
      // A handler without a volume carries VOLUME_LOCK_SHARED_2, as a default-made vol_handler_w
      // does.
      EXPECT_EQ(v->lock_flags, uint32_t(VOLUME_LOCK_SHARED_2));
    }
  }
  // A volume nobody took was closed; a taken one is held once, also by the
  // baseline's copy of its partition.
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, c.attached_to ? 1u : 0u);
  // Letters are the engine's own: all of C..Z are free.
  EXPECT_EQ(machine->free_letters, 0x00FFFFFFu);
  EXPECT_EQ(machine->saved_free_letters, 0x00FFFFFFu);
}

// Each case moves the volume's start, its extent count or its drive. Only a single extent on drive
// 1 that starts exactly at an engine partition attaches. An offset of 1 lands inside partition 5,
// drive 2 is the blank image, and drive 3 does not exist.
INSTANTIATE_TEST_SUITE_P(
    Volumes, local_computer_attach,
    testing::Values(attach_case{"Primary", 1, 0, 1, 1, 1}, attach_case{"SecondPrimary", 2, 0, 1, 1, 2},
                    attach_case{"Logical", 6, 0, 1, 1, 6},
                    // The extended partition is no partition of the engine's: its volume
                    // has nowhere to go.
                    attach_case{"ExtendedContainer", 3, 0, 1, 1, 0}, attach_case{"TwoExtents", 1, 0, 2, 1, 0},
                    attach_case{"StartInsideAPartition", 5, 1, 1, 1, 0},
                    // 2^32 sectors further: the same low 32 bits, another place.
                    attach_case{"StartBeyond32Bits", 5, uint64_t(1) << 32, 1, 1, 0},
                    attach_case{"OtherDrive", 1, 0, 1, 2, 0}, attach_case{"NoSuchDrive", 1, 0, 1, 3, 0}),
    [](const testing::TestParamInfo<attach_case>& i) { return std::string(i.param.name); });

TEST_F(local_computer_images, SecondVolumeAtTheSameStartFindsThePartitionTaken) {
  // Both volumes start at partition 1. The one added first takes the partition, and the second,
  // finding it taken, is closed.
  const uint32_t first = hooks.add_volume(test_volume(1, start_of(1), 100, u"FIRST"));
  const uint32_t second = hooks.add_volume(test_volume(1, start_of(1), 100, u"SECOND"));
  local_machine machine(partitioned);
  EXPECT_EQ(std::u16string(volume_of(machine.disk(1), 1)->label()), u"FIRST");
  EXPECT_EQ(fk_test_volume_state_of(first).open_handles, 1u);
  EXPECT_EQ(fk_test_volume_state_of(second).open_handles, 0u);
}

TEST_F(local_computer_images, VolumeNumbersAreTheLayers) {
  const uint32_t id = hooks.add_volume(test_volume(1, start_of(5), 100));
  local_machine machine(partitioned);
  const uint32_t number = fk_test_volume_state_of(id).number;
  // volume_number answers only the numbers of attached volumes, and 0 for any other.
  EXPECT_EQ(machine->volume_number(number), number);
  EXPECT_EQ(machine->volume_number(number + 1), 0u);
  // The number leads back to the partition that holds the volume, here partition 5.
  EXPECT_EQ(holder_by_volume_number(machine.get(), number), partition_numbered(machine.disk(1), 5));
}

TEST_F(local_computer_images, VolumesAndDrivesAreClosedBeforeTheLayerStops) {
  const uint32_t id = hooks.add_volume(test_volume(1, start_of(1), 100));
  {
    local_machine machine(partitioned + ":" + blank);
    ASSERT_NE(volume_of(machine.disk(1), 1)->handle(), nullptr);
    // Two drives and one volume.
    EXPECT_EQ(fk_test_open_handle_count(), 3u);
  }
  EXPECT_EQ(fk_test_handles_left_at_done(), 0u);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
  uint32_t n = 0;
  EXPECT_EQ(fkGetDrives(&n), FK_ERR_NOT_STARTED);
}

TEST_F(local_computer_images, EngineStartsOverTheLocalComputerThroughItsFactory) {
  // FRIMLOK_DISKS must be set before engine_start, which makes the computer through the factory.
  scoped_env env("FRIMLOK_DISKS", partitioned);
  // The previous factory is kept and put back at the end, so later tests see the engine as before.
  const local_computer_factory previous = engine_set_computer_factory(make_local_computer);
  engine_start(3);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_IS_LOCAL), 1u);
  EXPECT_EQ(engine_query(QUERY_COMPUTER_STATUS), COMPUTER_STATUS_OK);
  EXPECT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  EXPECT_NE(local_computer::get(), nullptr);
  engine_stop();
  EXPECT_EQ(local_computer::get(), nullptr);
  engine_set_computer_factory(previous);
}

// ------------------------------------------------------------ the kernel's volumes

uint32_t kernel_number(const std::string& node) {
  struct stat st {};
  // A failed stat gives 0, which the loop-device test reads as no node.
  if (::stat(node.c_str(), &st) != 0) return 0;
  // The major number sits above bit 20 and the minor in the low 20 bits. For example, major 259
  // and minor 3 give (259 << 20) | 3 = 271581187, the form expected for a kernel volume number.
  return (uint32_t(major(st.st_rdev)) << 20) | uint32_t(minor(st.st_rdev));
}

TEST_F(local_computer_images, KernelPartitionsOfALoopDeviceAttachToTheirPartitions) {
  loop_device loop(partitioned);
  if (!loop.ok()) GTEST_SKIP() << "no loop device here: " << loop.why();
  // Only partition 7's node is probed before skipping.
  if (kernel_number(loop.partition(7)) == 0) GTEST_SKIP() << "the kernel made no partition nodes";
  // The machine runs over the loop device itself, so the kernel's partition nodes exist beside it.
  local_machine machine(loop.path());
  ASSERT_EQ(machine->disk_count(), 1u);
  for (uint32_t p : {1u, 2u, 5u, 6u, 7u}) {
    SCOPED_TRACE(p);
    vol_handler_w* v = volume_of(machine.disk(1), p);
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->handle(), nullptr);
    // Each partition's volume number is the kernel's device number of its node.
    EXPECT_EQ(v->number(), kernel_number(loop.partition(p)));
  }
  // The drive and five volumes; the kernel's node of the extended
  // partition matched no partition and was closed.
  EXPECT_EQ(fk_test_open_handle_count(), 6u);
}

}  // namespace
