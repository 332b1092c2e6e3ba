/*
 * Tests that rebuild_ordered_list threads the holders of every disk into one list through
 * next_ordered, sorted and filtered by the global letter_settings record. Each check follows the
 * same steps: set fields of letter_settings, call rebuild_ordered_list, then walk the list with
 * ordered() and compare the resulting string. The fixture saves the global settings before a test
 * and restores them afterwards, because every test shares that record. The filter test also checks
 * that destroying the machine empties the list.
 */
#include "engine/ptable/ordered_list.h"

#include "engine/local/disk_w.h"
#include "engine/model/holder.h"
#include "engine/support/image_computer.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Checks run in this order, so a partition is named by its number before any table test applies.
// The root table is "mbr", other tables are "ebr@" plus their first sector, and anything else is
// "free@" plus its first sector.
std::string describe_holder(const holder* h) {
  if (h->is_partition()) return "p" + std::to_string(h->number(0));
  if (h->is_root_table()) return "mbr";
  return std::string(h->is_table() ? "ebr@" : "free@") + std::to_string(h->first_sector);
}

// Counts the holders while walking from first, so a list whose links disagree with its recorded
// length fails even when the names match.
std::string ordered() {
  std::string s;
  uint32_t n = 0;
  for (const holder* h = letter_settings().first; h; h = h->next_ordered, ++n)
    s += (s.empty() ? "" : " ") + describe_holder(h);
  EXPECT_EQ(n, letter_settings().length);
  return s;
}

struct list_case {
  const char* name;
  letter_settings_record settings;
  const char* expected;
};

// Makes gtest print only the case name for a failing parameter instead of dumping the whole
// record.
void PrintTo(const list_case& c, std::ostream* os) { *os << c.name; }

// Starts from a default record and applies one change; capture-less lambdas convert to the
// function pointer this takes.
letter_settings_record with(void (*change)(letter_settings_record&)) {
  letter_settings_record s;
  change(s);
  return s;
}

// The standard layout holds: mbr, p1, p2, the EBRs at 51200, 69632 and 79872,
// p5, p6, p7, and the free regions at 79873 (inside the extended partition)
// and 90112. p1 and p5 are lettered C and D under scheme 2.
class ordered_list : public testing::TestWithParam<list_case> {
 protected:
  // The global settings are saved before any test changes them, so TearDown can put them back.
  void SetUp() override {
    saved = letter_settings();
    path = dir.file("img");
    sfdisk_make(path, 64, standard_layout);
    machine = std::make_unique<image_machine>(path);
  }
  // The machine is reset first so its holders leave the list. Then the settings are restored and
  // the list rebuilt, so the next test starts from the saved ordering.
  void TearDown() override {
    machine.reset();
    letter_settings() = saved;
    rebuild_ordered_list();
  }
  letter_settings_record saved;
  tool_temp_dir dir;
  std::string path;
  std::unique_ptr<image_machine> machine;
};

TEST_P(ordered_list, SortsAndFiltersAsSet) {
  letter_settings() = GetParam().settings;
  rebuild_ordered_list();
  EXPECT_EQ(ordered(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ordered_list,
    testing::Values(list_case{"ByFirstSector", {}, "mbr p1 p2 p5 p6 free@79873 p7 free@90112"},
                    list_case{"ByFirstSectorDescending", with([](letter_settings_record& s) { s.descending = 1; }),
                              "free@90112 p7 free@79873 p6 p5 p2 p1 mbr"},
                    list_case{"WithTables", with([](letter_settings_record& s) { s.include_tables = 1; }),
                              "mbr p1 p2 ebr@51200 p5 ebr@69632 p6 ebr@79872 free@79873 p7 free@90112"},
                    list_case{"WithoutFree", with([](letter_settings_record& s) { s.exclude_free = 1; }),
                              "mbr p1 p2 p5 p6 p7"},
                    list_case{"BySequence", with([](letter_settings_record& s) {
                                // With free space excluded and tables included, each EBR comes
                                // just before the logical partition it describes.
                                s.sort_kind = LIST_SORT_BY_SEQUENCE;
                                s.exclude_free = 1;
                                s.include_tables = 1;
                              }),
                              "mbr p1 p2 ebr@51200 p5 ebr@69632 p6 ebr@79872 p7"},
                    list_case{"BySize", with([](letter_settings_record& s) { s.sort_kind = LIST_SORT_BY_SIZE; }),
                              "mbr free@79873 p6 p7 p2 p5 p1 free@90112"},
                    // Lettered partitions by letter, then the other partitions, then the
                    // other holders.
                    list_case{"ByLetter", with([](letter_settings_record& s) {
                                s.sort_kind = LIST_SORT_BY_LETTER;
                                s.letter_scheme = 2;
                              }),
                              "p1 p5 p2 p6 p7 mbr free@79873 free@90112"},
                    list_case{"ByLetterDescending", with([](letter_settings_record& s) {
                                // Descending reverses only the lettered partitions, giving p5
                                // before p1; the unlettered partitions and other holders keep
                                // their ascending places.
                                s.sort_kind = LIST_SORT_BY_LETTER;
                                s.letter_scheme = 2;
                                s.descending = 1;
                              }),
                              "p5 p1 p2 p6 p7 mbr free@79873 free@90112"},
                    list_case{"ByNumberDescending", with([](letter_settings_record& s) {
                                s.sort_kind = LIST_SORT_BY_LETTER;
                                s.by_number = 1;
                                s.descending = 1;
                                s.exclude_free = 1;
                              }),
                              "p7 p6 p5 p2 p1 mbr"}),
    [](const testing::TestParamInfo<list_case>& info) { return std::string(info.param.name); });

// Two images joined with ":" make one machine with two disks; disk 2 is image b, with two
// partitions.
TEST(ordered_list_filters, ByDiskAndByComputerId) {
  const letter_settings_record saved = letter_settings();
  tool_temp_dir dir;
  sfdisk_make(dir.file("a"), 64, "start=2048, size=8192, type=83\n");
  sfdisk_make(dir.file("b"), 64, "start=4096, size=8192, type=83\nstart=20480, size=8192, type=83\n");
  {
    image_machine machine(dir.file("a") + ":" + dir.file("b"));
    letter_settings() = letter_settings_record{};
    letter_settings().exclude_free = 1;
    rebuild_ordered_list();
    EXPECT_EQ(ordered(), "mbr p1 mbr p1 p2");
    letter_settings().disk_filter = machine.disk(2)->id;
    rebuild_ordered_list();
    EXPECT_EQ(ordered(), "mbr p1 p2");
    // A filter naming no disk filters nothing.
    letter_settings().disk_filter = machine.disk(2)->id + 100;
    rebuild_ordered_list();
    EXPECT_EQ(ordered(), "mbr p1 mbr p1 p2");
    letter_settings().disk_filter = 0;
    // Filtering by a computer that has no disks leaves nothing, so the list is empty.
    da_computer other;  // a computer without disks
    letter_settings().computer_filter = other.id;
    rebuild_ordered_list();
    EXPECT_EQ(ordered(), "");
    letter_settings().computer_filter = machine.computer().id;
    rebuild_ordered_list();
    EXPECT_EQ(ordered(), "mbr p1 mbr p1 p2");
  }
  // The machine is gone, and its holders with it from the list.
  EXPECT_EQ(letter_settings().first, nullptr);
  EXPECT_EQ(letter_settings().length, 0u);
  letter_settings() = saved;
}

}  // namespace
