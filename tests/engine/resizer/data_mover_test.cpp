// The data mover's interface: error texts, the factory of kinds, opening and
// detection, the driver's refusals, probes and the snapshot probe.
#include "engine/resizer/data_mover.h"

#include "engine/resizer/bit_array.h"
#include "engine/resizer/error.h"
#include "engine/resizer/fs_factory.h"
#include "engine/resizer/fs_none.h"
#include "engine/resizer/packed_array.h"
#include "engine/resizer/snapshot_device.h"
#include "engine/resizer/work_pipeline.h"
#include "engine/support/memory_disk.h"
#include "engine/support/snapshot_factory_guard.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using resizer::Error;

// Turns an error text into its message for string comparison; a null text, which means success,
// becomes "(none)" so expectations never dereference null and a failure prints something readable.
std::string message(const char* text) { return text ? resizer::error_message_of(text) : "(none)"; }

// ------------------------------------------------------------ error texts

struct code_case {
  // The code byte under test; the table covers 0 to 36 and 255, so gaps inside the range and codes
  // past its end are checked too.
  uint8_t code;
  const char* message;  // null: the code has no text
};

// Gives gtest a short label for a failing parameter instead of a byte dump of the struct.
void PrintTo(const code_case& c, std::ostream* os) { *os << "code " << int(c.code); }

// Codes 0, 12, 13, 16, 21, 36 and 255 must map to no text; every other listed code must round-trip
// to exactly this message.
const code_case code_cases[] = {
    {0, nullptr},
    {1, "Internal error: unhandled exception"},
    {2, "Not enough memory"},
    {3, "Read error"},
    {4, "Write error"},
    {5, "Invalid format"},
    {6, "Invalid partition size"},
    {7, "Format impossible"},
    {8, "Resize impossible"},
    {9, "Unable to set volume label"},
    {10, "Unsupported FS version"},
    {11, "FAT corrupted"},
    {12, nullptr},
    {13, nullptr},
    {14, "Directory corrupted"},
    {15, "Invalid file size"},
    {16, nullptr},
    {17, "Group descriptor corrupted"},
    {18, "I-node corrupted"},
    {19, "Inconsistent link count"},
    {20, "Invalid block list"},
    {21, nullptr},
    {22, "Block bitmap corrupted"},
    {23, "I-node bitmap corrupted"},
    {24, "MFT bitmap corrupted"},
    {25, "File record corrupted"},
    {26, "Invalid file reference"},
    {27, "Attribute list corrupted"},
    {28, "Runlist corrupted"},
    {29, "Node corrupted"},
    {30, "Journal contains unfinished transactions"},
    {31, "Unsupported image version"},
    {32, "Image corrupted"},
    {33, "Unable to create volume snapshot"},
    {34, "Operation canceled by user"},
    {35, "Unable to resize partition with bad blocks"},
    {36, nullptr},
    {255, nullptr},
};

class error_texts : public testing::TestWithParam<code_case> {};

// Round trip: the text found for a code must carry that same code and this message, so a text
// filed under the wrong code fails here.
TEST_P(error_texts, CodeMapsToItsText) {
  const code_case& c = GetParam();
  const char* text = resizer::error_text_of_code(c.code);
  if (!c.message) {
    EXPECT_EQ(text, nullptr);
    return;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(resizer::error_code_of(text), c.code);
  EXPECT_STREQ(resizer::error_message_of(text), c.message);
}

// The generator turns a code such as 3 into "code_3"; gtest accepts only letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(codes, error_texts, testing::ValuesIn(code_cases),
                         [](const auto& info) { return "code_" + std::to_string(info.param.code); });

TEST(error_texts, InternalTextsCarryCodeOneAndTheirWholeMessage) {
  // A code byte written as one literal with its message would swallow a
  // leading hexadecimal letter; every internal message starts with 'I'.
  for (const char* text : {resizer::text_fs_none_invalid_info,
                           resizer::text_source_not_specified,
                           resizer::text_invalid_bitmap_size,
                           resizer::text_inconsistent_alignment,
                           resizer::text_backup_unchecked,
                           resizer::text_destination_not_specified,
                           resizer::text_unexpected_resize_required,
                           resizer::text_partition_larger_than_volume,
                           resizer::text_read_outside,
                           resizer::text_unaligned_read,
                           resizer::text_write_outside,
                           resizer::text_unaligned_write,
                           resizer::text_fs_invalid_info,
                           resizer::text_sector_size_not_specified,
                           resizer::text_sector_size_mismatch,
                           resizer::text_block_size_forced,
                           resizer::text_no_snapshot_support,
                           resizer::text_write_to_snapshot,
                           resizer::text_read_to_null_buffer,
                           resizer::text_snapshot_started_twice,
                           resizer::text_start_sector_too_big}) {
    // Streaming text + 1 skips the leading code byte, so a failure prints the readable message.
    EXPECT_EQ(resizer::error_code_of(text), ERR_INTERNAL) << text + 1;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(std::string(text + 1).rfind("Internal error: ", 0), 0u) << text + 1;
  }
  // The doubled backslash is one character in the string, so the expected message contains a
  // single backslash before "iface".
  EXPECT_STREQ(resizer::text_partition_larger_than_volume + 1,
               "Internal error: partition is larger then volume in generic\\iface");
  // Non-internal texts keep their own code and plain message, with no "Internal error: " prefix.
  EXPECT_STREQ(resizer::text_fs_version + 1, "Unsupported FS version");
  EXPECT_STREQ(resizer::text_block_bitmap + 1, "Block bitmap corrupted");
}

// ------------------------------------------------ fake kinds for the table

// What the open of a fake kind does.
enum class open_does { refuse, superblock, succeed, read_sector, no_memory, throw_int, resize };

std::vector<uint32_t> kinds_made;  // every kind the factory made, in order
// Indexed by kind number; SetUp resets every slot to refuse, so a kind opens only where a test
// says so.
open_does behaviour[resizer::fs_kind_count];
// Counts calls to the fake set_label, so a test can tell the driver reached it before copying.
uint32_t labels_set = 0;

// A file system whose open acts out behaviour[kind]; the remaining operations do nothing, except
// set_label, which counts and throws.
class fake_fs final : public resizer::fs_base {
 public:
  explicit fake_fs(uint32_t kind) : kind_(kind) {}
  uint32_t kind() const override { return kind_; }
  void open() override {
    switch (behaviour[kind_]) {
      case open_does::refuse: throw Error(resizer::text_invalid_format);
      case open_does::superblock: throw resizer::ErrorInSuperblock(resizer::text_fat_corrupted, 0);
      case open_does::succeed: return;
      // Reads sector 0 through the base class's guarded read, so the device's read count and the
      // cancel check both take part, and then refuses the kind anyway.
      case open_does::read_sector: {
        // Aligned to 512 because the base refuses unaligned buffers before any transfer; a
        // 512-byte buffer holds exactly the one sector read.
        auto* buffer = static_cast<uint8_t*>(std::aligned_alloc(512, 512));
        try {
          read_sectors(0, 1, buffer);
        } catch (...) {
          std::free(buffer);
          throw;
        }
        std::free(buffer);
        throw Error(resizer::text_invalid_format);  // not this kind after all
      }
      case open_does::no_memory: throw std::bad_alloc();
      case open_does::throw_int: throw 42;
      case open_does::resize: throw resizer::ResizeRequired();
    }
  }
  void check(bool, bool, const partition_info*) override {}
  void prepare_target(const fs_options&, fs_base*) override {}
  void copy_from(fs_base&) override {}
  void wipe() override {}
  void copy_through_snapshot(fs_base&, resizer::pipeline_lock*) override {}
  // Throws ResizeRequired after counting; LabelThatNeedsACopyIsCopied relies on the driver
  // answering this by copying sectors.
  void set_label(const fs_options&) override {
    ++labels_set;
    throw resizer::ResizeRequired();
  }

 private:
  uint32_t kind_;
};

// One instantiation per slot; each records its kind before building, which lets tests check the
// exact order in which kinds were tried.
template <uint32_t kind>
std::unique_ptr<resizer::fs_base> make_fake() {
  kinds_made.push_back(kind);
  return std::make_unique<fake_fs>(kind);
}

// Slot 0 builds the real raw file system but records 0, so tests can see whether and when
// detection fell back to it.
std::unique_ptr<resizer::fs_base> make_counted_none() {
  kinds_made.push_back(0);
  return std::make_unique<resizer::fs_none>();
}

// Puts fake kinds into slots 1..8 (and a counting raw kind into slot 0) for
// one test, and the table back afterwards.
class fake_kinds : public testing::Test {
 protected:
  // Saves the factory table before any test changes it, and clears the shared globals so one
  // test's calls never show up in the next.
  void SetUp() override {
    saved_ = resizer::fs_factory_table();
    kinds_made.clear();
    labels_set = 0;
    for (auto& b : behaviour) b = open_does::refuse;
  }
  // Restores the saved table, so neither the fakes nor the real registration made by a test leaks
  // into later tests.
  void TearDown() override { resizer::fs_factory_table() = saved_; }

  // Nine entries, slot 0 raw and slots 1 to 8 fake, replacing the whole table.
  static void install() {
    auto& t = resizer::fs_factory_table();
    t = {make_counted_none, make_fake<1>, make_fake<2>, make_fake<3>, make_fake<4>,
         make_fake<5>,      make_fake<6>, make_fake<7>, make_fake<8>};
  }

  // A record of 512-byte sectors covering sectors first to first + count - 1 of the device; all
  // other fields keep their defaults.
  partition_info window(simpledisk* device, uint32_t first, uint32_t count) {
    partition_info info;
    info.device = device;
    info.sector_size = 512;
    info.first_sector = first;
    info.sector_count = count;
    return info;
  }

 private:
  resizer::fs_factory_slots saved_{};
};

// ------------------------------------------------------------------ create

TEST_F(fake_kinds, CreateOfAnUnknownKindIsInvalidFormat) {
  // Installs the real table, which TearDown later replaces with the saved one.
  resizer::register_file_systems();
  for (const uint32_t kind : {1u, 4u, 8u, 9u, 100u}) {
    try {
      resizer::fs_create(kind);
      // Reached only if fs_create returned instead of throwing.
      ADD_FAILURE() << kind;
    } catch (const resizer::InvalidFileSystem& e) {
      EXPECT_EQ(message(e.text()), "Invalid format") << kind;
    }
  }
  // Kind 0 is the one that builds.
  EXPECT_EQ(resizer::fs_create(0)->kind(), 0u);
  // Through the interface it is a plain error text.
  memory_disk disk(10);
  partition_info source = window(&disk, 0, 10);
  partition_info result = source;
  fs_options options;
  // Kind 3 with the real table must also come back from layout_new as "Invalid format".
  options.target_kind = 3;
  EXPECT_EQ(message(resizer::layout_new(&options, source, result, nullptr)), "Invalid format");
}

// ------------------------------------------------------------------ detect

TEST_F(fake_kinds, DetectWithoutHintTriesEveryKindThenOpensRaw) {
  install();
  behaviour[3] = open_does::superblock;  // any failure just moves on
  behaviour[6] = open_does::no_memory;
  memory_disk disk(100);
  auto object = resizer::fs_detect(window(&disk, 0, 100), 0);
  EXPECT_EQ(object->kind(), 0u);
  // With no hint, kinds 1 to 8 are tried in slot order and the raw kind comes last, even after a
  // superblock error and an allocation failure.
  EXPECT_EQ(kinds_made, (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_EQ(disk.reads, 0u);  // the raw kind reads nothing to open
}

// With a hint, the hinted kind goes first and the rest follow in slot order without repeating it;
// when every kind refuses, the caller gets "Invalid format" rather than a raw object.
TEST_F(fake_kinds, DetectWithHintTriesItFirstAndNeverTheRawKind) {
  install();
  memory_disk disk(100);
  try {
    resizer::fs_detect(window(&disk, 0, 100), 4);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(message(e.text()), "Invalid format");
  }
  EXPECT_EQ(kinds_made, (std::vector<uint32_t>{4, 1, 2, 3, 5, 6, 7, 8}));
}

TEST_F(fake_kinds, DetectStopsAtTheFirstKindThatOpens) {
  install();
  behaviour[5] = open_does::succeed;
  memory_disk disk(100);
  EXPECT_EQ(resizer::fs_detect(window(&disk, 0, 100), 0)->kind(), 5u);
  // Kinds after the first one to open are never built.
  EXPECT_EQ(kinds_made, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  kinds_made.clear();
  EXPECT_EQ(resizer::fs_detect(window(&disk, 0, 100), 5)->kind(), 5u);
  // A hint that opens means no other kind is built at all.
  EXPECT_EQ(kinds_made, (std::vector<uint32_t>{5}));
}

TEST_F(fake_kinds, CancelDuringDetectionEndsIt) {
  // Moving on after a cancel would end in the raw kind and report figures
  // of a probe the user stopped.
  install();
  // The flag is already set, so the read by kind 2 completes and the cancel is then raised from
  // within open.
  behaviour[2] = open_does::read_sector;
  memory_disk disk(100);
  cancel_flag flag{1};
  partition_info info = window(&disk, 0, 100);
  info.cancel = &flag;
  try {
    resizer::fs_detect(info, 0);
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(message(e.text()), "Operation canceled by user");
  }
  // Kinds 3 to 8 and the raw kind are never built after the cancel.
  EXPECT_EQ(kinds_made, (std::vector<uint32_t>{1, 2}));
}

// ------------------------------------------------------------------- probe

TEST_F(fake_kinds, ProbeOfAnEmptyPartitionStoresInvalidSize) {
  memory_disk disk(100);
  // A window of zero sectors starting at sector 40.
  partition_info info = window(&disk, 40, 0);
  info.detect = 1;
  info.checked = 1;
  // The text is both returned and stored; detect and checked are cleared, while device and first
  // sector stay as given.
  EXPECT_EQ(message(resizer::probe_partition(info)), "Invalid partition size");
  EXPECT_EQ(message(info.error), "Invalid partition size");
  EXPECT_EQ(info.detect, 0);
  EXPECT_EQ(info.checked, 0);
  EXPECT_EQ(info.device, &disk);
  EXPECT_EQ(info.first_sector, 40u);
}

// Kind 1 does read one sector before the cancel, yet probe_and_mark must restore the whole record,
// label and block count included; the == comparison checks this.
TEST_F(fake_kinds, CancelledProbeLeavesTheRecordUntouched) {
  install();
  behaviour[1] = open_does::read_sector;
  memory_disk disk(100);
  cancel_flag flag{1};
  partition_info info = window(&disk, 10, 50);
  info.cancel = &flag;
  info.kind = 1;
  info.checked = 1;
  info.block_count = 1234;
  info.label[0] = 'X';
  const partition_info before = info;
  EXPECT_EQ(message(resizer::probe_and_mark(info)), "Operation canceled by user");
  EXPECT_TRUE(info == before);
  EXPECT_EQ(disk.reads, 1u);
}

// No install() here, so detection uses whatever table SetUp saved; the record must come out with
// the raw kind's figures: 500 blocks of one sector, no free blocks, the window unchanged, and the
// partition marked as checked.
TEST_F(fake_kinds, RawProbeReadsNothingAndMarksChecked) {
  memory_disk disk(1000);
  partition_info info = window(&disk, 10, 500);
  info.detect = 1;
  EXPECT_EQ(resizer::probe_and_mark(info), nullptr);
  EXPECT_EQ(info.error, nullptr);
  EXPECT_EQ(info.kind, 0u);
  EXPECT_EQ(info.checked, 1);
  EXPECT_EQ(info.size_in_sectors, 500u);
  EXPECT_EQ(info.block_count, 500u);
  EXPECT_EQ(info.sectors_per_block, 1u);
  EXPECT_EQ(info.free_blocks, 0u);
  EXPECT_EQ(info.first_sector, 10u);
  EXPECT_EQ(disk.reads + disk.writes, 0u);
  // A read-only probe does not mark.
  partition_info plain = window(&disk, 10, 500);
  EXPECT_EQ(resizer::probe_partition(plain), nullptr);
  EXPECT_EQ(plain.checked, 0);
}

// A superblock error keeps the hinted kind in the record next to the stored text, and clears
// checked.
TEST_F(fake_kinds, DamagedSuperblockIsStoredWithItsKind) {
  install();
  behaviour[3] = open_does::superblock;
  memory_disk disk(100);
  partition_info info = window(&disk, 0, 100);
  info.kind = 3;
  info.checked = 1;
  EXPECT_EQ(message(resizer::probe_partition(info)), "FAT corrupted");
  EXPECT_EQ(info.kind, 3u);
  EXPECT_EQ(message(info.error), "FAT corrupted");
  EXPECT_EQ(info.checked, 0);
}

struct escape_case {
  const char* name;
  open_does open;
  const char* message;
};

void PrintTo(const escape_case& c, std::ostream* os) { *os << c.name; }

// bad_alloc maps to code 2, a non-Error exception to the code-1 text, and a stray ResizeRequired
// to its own internal text.
const escape_case escape_cases[] = {
    {"allocation_failure", open_does::no_memory, "Not enough memory"},
    {"foreign_exception", open_does::throw_int, "Internal error: unhandled exception"},
    {"resize_required", open_does::resize, "Internal error: unexpected ResizeRequired exception in generic\\iface"},
};

// Derives from fake_kinds so the table is saved and restored around each parameter.
class escaping_exceptions : public fake_kinds, public testing::WithParamInterface<escape_case> {};

TEST_P(escaping_exceptions, BecomeErrorTexts) {
  install();
  behaviour[2] = GetParam().open;
  memory_disk disk(100);
  partition_info info = window(&disk, 0, 100);
  info.kind = 2;
  EXPECT_EQ(message(resizer::probe_partition(info)), GetParam().message);
  EXPECT_EQ(message(info.error), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(kinds, escaping_exceptions, testing::ValuesIn(escape_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// set_label on kind 1 throws ResizeRequired; the driver then copies the source's 50 sectors into
// the result window starting at sector 10 of the target, and describes the result as raw, checked
// and 50 sectors long, which is the source's size and not the window's 60.
TEST_F(fake_kinds, LabelThatNeedsACopyIsCopied) {
  install();
  behaviour[1] = open_does::succeed;
  memory_disk from(100);
  memory_disk to(100);
  partition_info source = window(&from, 0, 50);
  source.kind = 1;
  partition_info result = window(&to, 10, 60);
  fs_options options;
  std::memcpy(options.label, "NEW", 3);
  // Starts at 1 so the test shows the call resets it to 0.
  uint8_t partly = 1;
  EXPECT_EQ(resizer::set_label(&options, source, result, &partly), nullptr);
  EXPECT_EQ(labels_set, 1u);
  EXPECT_EQ(partly, 0);
  EXPECT_EQ(to.bytes(10, 50), from.bytes(0, 50));
  EXPECT_EQ(result.kind, 0u);
  EXPECT_EQ(result.checked, 1);
  EXPECT_EQ(result.size_in_sectors, 50u);
}

// ----------------------------------------------------- the driver refusals

struct refusal_case {
  const char* name;
  // The raw flag value passed to data_mover_run.
  uint32_t flags;
  uint32_t target_kind;
  uint8_t format_level;
  bool source_device;
  bool result_device;
  // When set, source.error holds the read-error text before the run.
  bool source_error;
  const char* message;  // null: success
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const refusal_case refusal_cases[] = {
    {"open_without_device", 0x1, 0, 0, false, true, false,
     "Internal error: source drive not specified in generic\\iface"},
    {"repair_without_device", 0x400, 0, 0, false, true, false,
     "Internal error: source drive not specified in generic\\iface"},
    {"wipe_without_destination", 0xC0, 0, 0, true, false, false,
     "Internal error: destination drive not specified in generic\\iface"},
    {"copy_without_source", 0x140, 0, 0, true, true, false,
     "Internal error: source drive not specified in generic\\iface"},
    {"format_level_too_high", 0x40, 0, 2, true, true, false, "Format impossible"},
    {"format_level_one", 0x40, 0, 1, true, true, false, nullptr},
    {"resize_of_a_source_in_error", 0x50, 4, 0, true, true, true, "Resize impossible"},
    {"backup_of_unchecked_source", 0x210, 4, 0, true, true, false,
     "Internal error: unable to backup unchecked filesystem in generic\\iface"},
    {"label_of_raw_sectors", 0x21, 0, 0, true, true, false, "Unable to set volume label"},
    {"snapshot_preparation_of_raw_sectors", 0x1001, 0, 0, true, true, false, nullptr},
    {"used_blocks_of_a_plain_disk", 0x801, 0, 0, true, true, false, "Unable to create volume snapshot"},
};

class driver_refusals : public testing::TestWithParam<refusal_case> {};

// Source and result share one 200-sector disk, sectors 0 to 99 and 100 to 199; every case,
// including the two that succeed, must leave partly at 0 and every byte of the disk unchanged.
TEST_P(driver_refusals, AnswerTheirText) {
  const refusal_case& c = GetParam();
  memory_disk disk(200);
  const std::string before = disk.bytes(0, 200);
  partition_info source;
  source.device = c.source_device ? &disk : nullptr;
  source.sector_size = 512;
  source.sector_count = 100;
  source.error = c.source_error ? resizer::text_read_error : nullptr;
  partition_info result;
  result.device = c.result_device ? &disk : nullptr;
  result.sector_size = 512;
  result.first_sector = 100;
  result.sector_count = 100;
  fs_options options;
  options.target_kind = c.target_kind;
  options.format_level = c.format_level;
  // Supplies the block map, used bits and block count for any case that takes the used-block path.
  resizer::bit_array used;
  resizer::packed_array map;
  uint32_t blocks = 0;
  resizer::snapshot_params params;
  params.block_map = &map;
  params.used_blocks = &used;
  params.block_count = &blocks;
  uint8_t partly = 0;
  const char* error = nullptr;
  // data_mover_run reports failure by throwing Error, not by returning a text.
  try {
    resizer::data_mover_run(c.flags, &options, source, result, &partly, &params);
  } catch (const Error& e) {
    error = e.text();
  }
  EXPECT_EQ(message(error), c.message ? c.message : "(none)");
  EXPECT_EQ(partly, 0);
  EXPECT_EQ(disk.bytes(0, 200), before);
}

INSTANTIATE_TEST_SUITE_P(flags, driver_refusals, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --------------------------------------------------------------- snapshots

uint32_t snapshot_sectors = 0;
// The arguments of one call to the fake snapshot's start, so a test can check them afterwards.
struct start_call {
  uint32_t first_block, block_size, bit_count;
  const uint8_t* bitmap;
};
std::vector<start_call> starts;

// A snapshot device backed by an in-memory disk; transfers go to that disk, and start only records
// its arguments.
class fake_snapshot final : public resizer::snapshot_device {
 public:
  explicit fake_snapshot(uint32_t sectors) : backing_(sectors) {
    sector_size = 512;
    // The last valid sector index; sectors must be nonzero, or this wraps around.
    last_sector = sectors - 1;
  }
  bool transfer(int operation, uint32_t first, void* buffer, uint32_t count, uint32_t* done) override {
    return backing_.transfer(operation, first, buffer, count, done);
  }
  void start(uint32_t first_block, uint32_t block_size, uint32_t bit_count, const uint8_t* bitmap) override {
    starts.push_back({first_block, block_size, bit_count, bitmap});
  }
  int64_t read_start() override { return -1; }

 private:
  memory_disk backing_;
};

// Ignores the handle and sizes the device from snapshot_sectors, so each test sets that value
// before the probe runs.
std::unique_ptr<resizer::snapshot_device> make_fake_snapshot(fk_handle) {
  return std::make_unique<fake_snapshot>(snapshot_sectors);
}

TEST(snapshot_probe, WithoutSnapshotsTheProbeCannotRun) {
  // No snapshot factory is installed, so the probe fails with the snapshot text.
  snapshot_factory_guard guard(nullptr);
  memory_disk disk(100);
  partition_info detail;
  detail.device = &disk;
  detail.sector_count = 100;
  partition_info result;
  EXPECT_EQ(message(resizer::data_mover_probe_snapshot(detail, result, nullptr)), "Unable to create volume snapshot");
}

TEST(snapshot_probe, PartitionLargerThanTheVolumeIsRefused) {
  snapshot_factory_guard guard(make_fake_snapshot);
  snapshot_sectors = 100;
  memory_disk disk(1000);
  partition_info detail;
  detail.device = &disk;
  detail.first_sector = 300;
  // One sector more than the 100-sector snapshot device; the refusal compares the count against
  // the snapshot's size, since the next test, which also starts at 300, passes with 100 sectors.
  detail.sector_count = 101;
  partition_info result;
  EXPECT_EQ(message(resizer::data_mover_probe_snapshot(detail, result, nullptr)),
            "Internal error: partition is larger then volume in generic\\iface");
}

TEST(snapshot_probe, ResultDescribesThePartitionNotTheSnapshot) {
  snapshot_factory_guard guard(make_fake_snapshot);
  snapshot_sectors = 100;
  memory_disk disk(1000);
  partition_info detail;
  detail.device = &disk;
  detail.first_sector = 300;
  detail.sector_count = 100;
  detail.detect = 1;
  partition_info result;
  EXPECT_EQ(resizer::data_mover_probe_snapshot(detail, result, nullptr), nullptr);
  // The snapshot device is gone by now; a record pointing at it would be read
  // by the next operation on the partition.
  EXPECT_EQ(result.device, &disk);
  EXPECT_EQ(result.first_sector, 300u);
  EXPECT_EQ(result.sector_count, 100u);
  EXPECT_EQ(result.size_in_sectors, 100u);
  EXPECT_EQ(result.checked, 1);
  EXPECT_EQ(result.error, nullptr);
  // Everything was read through the snapshot, so the partition's own disk saw no transfer.
  EXPECT_EQ(disk.reads + disk.writes, 0u);
}

TEST(snapshot_steps, UsedBlockMapMarksEverySectorAndStartsTheSnapshot) {
  starts.clear();
  fake_snapshot snapshot(300);
  partition_info source;
  source.device = &snapshot;
  source.sector_count = 300;
  partition_info result;
  resizer::bit_array used;
  resizer::packed_array map;
  // The map is filled before the run; it must come out empty.
  map.reset(10, 100);
  uint32_t blocks = 0;
  resizer::snapshot_params params;
  params.block_map = &map;
  params.used_blocks = &used;
  params.block_count = &blocks;
  resizer::data_mover_run(resizer::MOVER_OPEN | resizer::MOVER_USED_BLOCK_MAP, nullptr, source, result, nullptr,
                          &params);
  // A raw source counts one block per sector: 300 blocks, each marked used, and a single start
  // call with block size 1 over all 300 bits and no bitmap.
  EXPECT_EQ(blocks, 300u);
  EXPECT_EQ(map.size(), 0u);
  ASSERT_EQ(used.size(), 300u);
  for (uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(used.test(i)) << i;
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].first_block, 0u);
  EXPECT_EQ(starts[0].block_size, 1u);
  EXPECT_EQ(starts[0].bit_count, 300u);
  EXPECT_EQ(starts[0].bitmap, nullptr);
}

// Counts lock and unlock calls so the test can check they are balanced.
class counting_lock final : public resizer::pipeline_lock {
 public:
  void lock() override { ++locks; }
  void unlock() override { ++unlocks; }
  int locks = 0, unlocks = 0;
};

std::vector<std::pair<uint32_t, uint32_t>> progress_reports;
// Records every progress report in order, so the first and last can be checked.
void record_progress(uint32_t done, uint32_t total) { progress_reports.emplace_back(done, total); }

// Sectors 5 to 54 of the source disk land at sectors 0 to 49 of the backup device; sectors 50 to
// 59 must match those of a fresh 60-sector disk. Progress must run from (0, 50) to (50, 50), and
// every lock must be matched by an unlock.
TEST(snapshot_steps, BackupCopiesUnderTheLockToTheSnapshotDevice) {
  progress_reports.clear();
  memory_disk source_disk(200);
  memory_disk backup(60);
  partition_info source;
  source.device = &source_disk;
  source.first_sector = 5;
  source.sector_count = 50;
  partition_info result;
  counting_lock lock;
  resizer::snapshot_params params;
  params.device = &backup;
  params.lock = &lock;
  fs_options options;
  options.progress = record_progress;
  resizer::data_mover_run(resizer::MOVER_OPEN | resizer::MOVER_BACKUP, &options, source, result, nullptr, &params);
  EXPECT_EQ(backup.bytes(0, 50), source_disk.bytes(5, 50));
  EXPECT_EQ(backup.bytes(50, 10), memory_disk(60).bytes(50, 10));
  EXPECT_GE(lock.locks, 1);
  EXPECT_EQ(lock.locks, lock.unlocks);
  ASSERT_GE(progress_reports.size(), 2u);
  EXPECT_EQ(progress_reports.front(), std::make_pair(0u, 50u));
  EXPECT_EQ(progress_reports.back(), std::make_pair(50u, 50u));
}

}  // namespace
