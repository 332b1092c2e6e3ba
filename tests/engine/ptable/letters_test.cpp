// Drive letters under the eight letter schemes, over small sets of image
// drives whose BIOS numbers come from the drive options.
#include "engine/ptable/letters.h"

#include "engine/local/disk_w.h"
#include "engine/model/computer.h"
#include "engine/model/holder.h"
#include "engine/model/volume.h"
#include "engine/ptable/relayout.h"
#include "engine/support/image_computer.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct drive {
  const char* script;
  const char* options;  // FRIMLOK_DISKS options, e.g. "bios=0x80"
};

// The partitions lettered under a scheme, "disk.partition" in letter order
// (C first), and nothing else lettered.
struct letter_case {
  const char* name;
  std::vector<drive> drives;
  const char* by_scheme[letter_scheme_count];
};

void PrintTo(const letter_case& c, std::ostream* os) { *os << c.name; }

class letter_machine {
 public:
  explicit letter_machine(const std::vector<drive>& drives) {
    std::string list;
    for (size_t i = 0; i < drives.size(); ++i) {
      const std::string path = dir_.file("disk" + std::to_string(i + 1) + ".img");
      sfdisk_make(path, 64, drives[i].script);
      if (!list.empty()) list += ":";
      list += path;
      if (*drives[i].options) list += std::string("?") + drives[i].options;
    }
    machine_ = std::make_unique<image_machine>(list);
  }
  image_machine& machine() { return *machine_; }

  // "d.p" of every partition with a letter under scheme, in letter order;
  // the letters must run from C without a gap.
  std::string lettered(int scheme) const {
    std::map<uint8_t, std::string> by_letter;
    for (uint32_t d = 1; d <= machine_->count(); ++d)
      for (holder* h = machine_->disk(d)->first_holder; h; h = h->next) {
        if (!h->is_partition()) continue;
        const uint8_t l = h->letter(scheme);
        if (l == no_letter) continue;
        EXPECT_TRUE(l >= 'C' && l <= 'Z') << int(l);
        EXPECT_EQ(by_letter.count(l), 0u) << "letter " << char(l) << " given twice";
        by_letter[l] = std::to_string(d) + "." + std::to_string(h->number(0));
      }
    std::string out;
    uint8_t expected = 'C';
    for (const auto& [l, who] : by_letter) {
      EXPECT_EQ(l, expected) << "a gap before " << char(l);
      expected = uint8_t(l + 1);
      out += (out.empty() ? "" : " ") + who;
    }
    return out;
  }

  partition_holder* partition(uint32_t disk, uint32_t number) const {
    return partition_numbered(machine_->disk(disk), number);
  }

 private:
  tool_temp_dir dir_;
  std::unique_ptr<image_machine> machine_;
};

class letter_schemes : public testing::TestWithParam<letter_case> {};

TEST_P(letter_schemes, LetterEachSchemeItsOwnWay) {
  const letter_case& c = GetParam();
  letter_machine m(c.drives);
  ASSERT_EQ(m.machine().count(), c.drives.size());
  for (int scheme = 0; scheme < letter_scheme_count; ++scheme)
    EXPECT_EQ(m.lettered(scheme), c.by_scheme[scheme]) << "scheme " << scheme;
}

// A FAT16 primary, and one marked active.
#define FAT16 "type=6"
#define ACTIVE "type=6, bootable"

const char* const primary_logical_primary = "start=2048, size=8192, " ACTIVE
                                            "\n"
                                            "start=10240, size=8192, " FAT16
                                            "\n"
                                            "start=18432, size=20480, type=5\n"
                                            "start=20480, size=8192, " FAT16 "\n";

INSTANTIATE_TEST_SUITE_P(
    Disks, letter_schemes,
    testing::Values(
        // Schemes:          0          1          2          3          4          5          6          7
        letter_case{
            "BiosDisk0x80BeforeDisk0x81",
            {{"start=2048, size=8192, " FAT16 "\n", "bios=0x81"}, {"start=2048, size=8192, " FAT16 "\n", "bios=0x80"}},
            {"2.1 1.1", "2.1 1.1", "2.1 1.1", "2.1 1.1", "2.1 1.1", "2.1 1.1", "2.1 1.1", "2.1 1.1"}},
        // The active primary, then the logical, then the second primary.
        letter_case{"PrimaryThenLogicalThenSecondPrimary",
                    {{primary_logical_primary, "bios=0x80"}},
                    {"1.1 1.2 1.5", "1.1 1.2 1.5", "1.1 1.5 1.2", "1.1 1.5 1.2", "1.1 1.5", "1.1 1.2 1.5",
                     "1.1 1.5 1.2", "1.1 1.5 1.2"}},
        // Second primaries wait for the logical partitions of every disk.
        letter_case{
            "SecondPrimariesAfterAllLogicals",
            {{primary_logical_primary, "bios=0x80"},
             {"start=2048, size=8192, " FAT16 "\n"
              "start=10240, size=8192, " FAT16 "\n"
              "start=18432, size=20480, type=5\n"
              "start=20480, size=8192, " FAT16 "\n",
              "bios=0x81"}},
            {"1.1 1.2 1.5 2.1 2.2 2.5", "1.1 1.2 2.1 2.2 1.5 2.5", "1.1 2.1 1.5 2.5 1.2 2.2", "1.1 2.1 1.5 2.5 1.2 2.2",
             "1.1 2.1 1.5 2.5", "1.1 1.2 1.5 2.1 2.2 2.5", "1.1 2.1 1.5 2.5 1.2 2.2", "1.1 2.1 1.5 2.5 1.2 2.2"}},
        // Hidden by type change (0x16): a letter only in scheme 0, which
        // letters every FAT partition.
        letter_case{"HiddenPartitionGetsNoLetter",
                    {{"start=2048, size=8192, type=16\n"
                      "start=10240, size=8192, " FAT16 "\n"
                      "start=18432, size=20480, type=5\n"
                      "start=20480, size=8192, type=16\n"
                      "start=30720, size=8192, " FAT16 "\n",
                      "bios=0x80"}},
                    {"1.1 1.2 1.5 1.6", "1.2 1.6", "1.2 1.6", "1.2 1.6", "1.2 1.6", "1.2 1.6", "1.2 1.6", "1.2 1.6"}},
        letter_case{"NtfsOnlyInTheSchemesThatKnowIt",
                    {{"start=2048, size=8192, type=7\n"
                      "start=10240, size=8192, " FAT16 "\n",
                      "bios=0x80"}},
                    {"1.2", "1.2", "1.2", "1.2", "1.1", "1.2", "1.1 1.2", "1.1 1.2"}},
        // A disk the BIOS does not number: lettered after the BIOS disks, and
        // only by the schemes that go on past them.
        letter_case{"DiskWithoutBiosNumber",
                    {{"start=2048, size=8192, " FAT16 "\n", ""}, {"start=2048, size=8192, " FAT16 "\n", "bios=0x80"}},
                    {"2.1 1.1", "2.1", "2.1 1.1", "2.1 1.1", "2.1", "2.1 1.1", "2.1 1.1", "2.1 1.1"}},
        // A chain entered by type 0x0F is followed by schemes 3 and 7 only.
        letter_case{"LbaChainOnlyForTheSchemesThatKnowIt",
                    {{"start=2048, size=8192, " FAT16 "\n"
                      "start=10240, size=20480, type=f\n"
                      "start=12288, size=8192, " FAT16 "\n",
                      "bios=0x80"}},
                    {"1.1 1.5", "1.1", "1.1", "1.1 1.5", "1.1", "1.1", "1.1", "1.1 1.5"}}),
    [](const testing::TestParamInfo<letter_case>& info) { return std::string(info.param.name); });

// With a BIOS of two heads and 8 sectors per track only the first 16384
// sectors are reachable by CHS.
TEST(letter_values, BeyondWhatTheBiosReaches) {
  letter_machine m(std::vector<drive>{{"start=2048, size=8192, " FAT16 "\n"
                                       "start=20480, size=8192, " FAT16 "\n"
                                       "start=40960, size=20480, type=5\n"
                                       "start=43008, size=8192, " FAT16 "\n",
                                       "bios=0x80&heads=2&spt=8"}});
  stddisk* disk = m.machine().disk(1);
  ASSERT_EQ(disk->chs_sector_limit(), 16383u);
  struct expected {
    int scheme;
    uint32_t partition;
    uint8_t letter;
    uint32_t value;
  };
  for (const expected& e : {
           // The EBR lies beyond the limit: the chain ends there, the second
           // primary comes after it and is marked beyond, the logical is
           // lettered by the unchecked run.
           expected{2, 1, 'C', LETTER_VALUE_CHECKED},
           expected{2, 2, 'D', LETTER_VALUE_CHECKED | LETTER_VALUE_BEYOND_BIOS},
           expected{2, 5, 'E', 0},
           expected{1, 1, 'C', LETTER_VALUE_CHECKED},
           expected{1, 2, 'D', LETTER_VALUE_CHECKED | LETTER_VALUE_BEYOND_BIOS},
           expected{1, 5, no_letter, 0},
           expected{6, 1, 'C', 0},
           expected{6, 5, 'D', 0},
           expected{6, 2, 'E', 0},
           expected{0, 2, 'D', LETTER_VALUE_CHECKED},
       }) {
    partition_holder* p = m.partition(1, e.partition);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->letter(e.scheme), e.letter) << "scheme " << e.scheme << " partition " << e.partition;
    EXPECT_EQ(p->scheme_value(e.scheme), e.value) << "scheme " << e.scheme << " partition " << e.partition;
  }
}

TEST(letter_standalone, ADiskWithStandaloneLettersIsLetteredAloneFromC) {
  letter_machine m(std::vector<drive>{{primary_logical_primary, "bios=0x80"}, {primary_logical_primary, "bios=0x81"}});
  m.machine().disk(2)->set_standalone_letters(true);
  relayout_computer(&m.machine().computer(), false);
  for (int scheme : {2, 3, 6, 7}) {
    SCOPED_TRACE(scheme);
    EXPECT_EQ(m.partition(2, 1)->letter(scheme), 'C');
    EXPECT_EQ(m.partition(2, 5)->letter(scheme), 'D');
    EXPECT_EQ(m.partition(2, 2)->letter(scheme), 'E');
    // The first disk keeps the letters of the run over both.
    EXPECT_EQ(m.partition(1, 1)->letter(scheme), 'C');
    EXPECT_EQ(m.partition(1, 5)->letter(scheme), 'E');
    EXPECT_EQ(m.partition(1, 2)->letter(scheme), 'G');
  }
}

struct lettered_volume : vol_handler {
  explicit lettered_volume(uint8_t l) : l(l) {}
  vol_handler* clone() override { return new lettered_volume(l); }
  void* handle() const override { return nullptr; }
  uint32_t number() const override { return 0; }
  uint8_t letter() const override { return l; }
  void set_letter_field(uint8_t v) override { l = v; }
  uint32_t volume_flags() override { return 0; }
  void close() override {}
  bool create_volume(holder*) override { return true; }
  bool delete_volume() override { return true; }
  bool extend_volume(uint32_t) override { return true; }
  uint64_t usage() override { return 0; }
  bool lock_mode2() override { return true; }
  bool lock_mode1() override { return true; }
  bool lock_mode4() override { return true; }
  bool set_letter(uint8_t) override { return true; }
  bool dismount() override { return true; }
  bool unlock() override { return true; }
  void reset() override {}
  uint8_t l;
};

TEST(letter_os_scheme, FixedLetterThenTheVolumesOwnThenNone) {
  letter_machine m(std::vector<drive>{{primary_logical_primary, "bios=0x80"}});
  da_computer& computer = m.machine().computer();
  m.partition(1, 1)->set_fixed_letter('S');
  m.partition(1, 1)->attach_vol_handler(new lettered_volume('K'));
  m.partition(1, 2)->attach_vol_handler(new lettered_volume('K'));
  m.partition(1, 5)->attach_vol_handler(new lettered_volume(0));
  relayout_computer(&computer, false);
  EXPECT_EQ(m.partition(1, 2)->letter(7), 'E');  // scheme 7 by its pass rules
  computer.os_letter_scheme = 7;
  relayout_computer(&computer, false);
  EXPECT_EQ(m.partition(1, 1)->letter(7), 'S');
  EXPECT_EQ(m.partition(1, 2)->letter(7), 'K');
  EXPECT_EQ(m.partition(1, 5)->letter(7), no_letter);
  EXPECT_EQ(m.partition(1, 5)->letter(2), 'D');  // the other schemes stay
}

}  // namespace
