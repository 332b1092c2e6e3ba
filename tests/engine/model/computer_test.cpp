// The global computer list and the engine-wide walks and lookups over it.
#include "engine/model/computer.h"

#include "engine/model/disk.h"
#include "engine/model/holder.h"
#include "engine/model/lookups.h"
#include "engine/model/volume.h"
#include "engine/support/scripted_volume.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A disk with no sectors behind it, for walks over the model alone.
struct model_disk : plain_disk {
  // Marked present so the walks count it as a member disk. raw_transfer refuses every request, so
  // these tests work on the in-memory model alone and never read sectors.
  model_disk() { present = 1; }
  bool raw_transfer(int, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
};

// Appends a free region over sectors [first, first + count) to the end of the disk's region list
// and hands the holder back so tests can compare pointers.
holder* add_free(stddisk* d, uint32_t first, uint32_t count) {
  auto* h = new holder(d, first, count);
  append_region(d->first_holder, d->last_holder, h);
  return h;
}

// The partition gets no slot and no parent table, so it sits in the region list only. Its number
// is set at index 0, and id is what holder_by_unique_id later matches.
partition_holder* add_partition(stddisk* d, uint32_t first, uint32_t count, uint32_t number, uint32_t id) {
  auto* p = new partition_holder(d, first, count, no_slot, nullptr, id);
  p->set_number(0, number);
  append_region(d->first_holder, d->last_holder, p);
  return p;
}

// Walks the global list from its head with no filter, so the ids come out in list order.
std::vector<uint32_t> ids_in_list() {
  std::vector<uint32_t> out;
  for (da_computer* c = next_computer(nullptr, nullptr); c; c = next_computer(c, nullptr)) out.push_back(c->id);
  return out;
}

// Shared filter state for is_doomed. Each test fills it before walking or destroying with that
// filter.
std::set<uint32_t> doomed;
bool is_doomed(const da_computer* c) { return doomed.count(c->id) != 0; }

TEST(computer_list, JoinsAtTheEndAndLeavesWhenDestroyed) {
  auto a = std::make_unique<da_computer>();
  auto b = std::make_unique<da_computer>();
  auto c = std::make_unique<da_computer>();
  // Constructing a computer is enough to join the list, and each new one joins at the end, in
  // creation order.
  EXPECT_EQ(ids_in_list(), (std::vector<uint32_t>{a->id, b->id, c->id}));
  EXPECT_EQ(find_computer_by_id(b->id), b.get());
  const uint32_t gone = b->id;
  b.reset();
  EXPECT_EQ(find_computer_by_id(gone), nullptr);
  EXPECT_EQ(ids_in_list(), (std::vector<uint32_t>{a->id, c->id}));
  EXPECT_EQ(next_computer(a.get(), nullptr), c.get());
}

TEST(computer_list, FiltersAndDestroyingThoseThatPass) {
  // Plain new, because destroy_computers is expected to delete these. A smart pointer owning them
  // would delete them a second time.
  da_computer* a = new da_computer;
  da_computer* b = new da_computer;
  da_computer* c = new da_computer;
  doomed = {a->id, c->id};
  // With a filter, next_computer skips b and returns only the computers that pass, then null after
  // the last one.
  EXPECT_EQ(next_computer(nullptr, is_doomed), a);
  EXPECT_EQ(next_computer(a, is_doomed), c);
  EXPECT_EQ(next_computer(c, is_doomed), nullptr);
  const uint32_t kept = b->id;
  destroy_computers(is_doomed);
  EXPECT_EQ(ids_in_list(), (std::vector<uint32_t>{kept}));
  // A null filter lets every remaining computer pass, so the list ends up empty.
  destroy_computers(nullptr);
  EXPECT_TRUE(ids_in_list().empty());
}

TEST(computer_list, CanCreateAndFreeLetterMasks) {
  da_computer a, b;
  // Neither computer has can_create set yet, so none is found.
  EXPECT_EQ(computer_that_can_create(), nullptr);
  b.can_create = 1;
  EXPECT_EQ(computer_that_can_create(), &b);
  a.free_letters = 0x0F;
  b.free_letters = 0xF0;
  // Saving copies each computer's free_letters into saved_free_letters. Zeroing them before the
  // restore shows that the restore copies the saved values back for both computers.
  save_free_letter_masks();
  a.free_letters = b.free_letters = 0;
  EXPECT_EQ(a.saved_free_letters, 0x0Fu);
  restore_free_letter_masks();
  EXPECT_EQ(a.free_letters, 0x0Fu);
  EXPECT_EQ(b.free_letters, 0xF0u);
}

// ------------------------------------------------------------------ walks and lookups

struct numbered_computer : da_computer {
  // A nonzero value v maps to v + 1000 and 0 stays 0. With this, asking computer one for volume 7
  // matches a volume whose number is 1007.
  uint32_t volume_number(uint32_t value) override { return value == 0 ? 0 : value + 1000; }
};

class lookups : public testing::Test {
 protected:
  // Computer one holds d1 then d2, and computer two holds d3. d1 has a partition over 63..162 and
  // a free region over 163..212, d2 has no holders, and d3 has one partition over 2048..2057. Only
  // d1 and d2 get valid BIOS numbers.
  void SetUp() override {
    d1 = new model_disk;
    d2 = new model_disk;
    d3 = new model_disk;
    one.append_disk(d1);
    one.append_disk(d2);
    two.append_disk(d3);
    d1->bios_number = 0x81;
    d1->bios_number_valid = 1;
    d2->bios_number = 0x80;
    d2->bios_number_valid = 1;
    h1 = add_partition(d1, 63, 100, 1, 10);
    h2 = add_free(d1, 163, 50);
    h3 = add_partition(d3, 2048, 10, 5, 12);
  }
  numbered_computer one;
  da_computer two;
  model_disk *d1, *d2, *d3;
  holder *h1, *h2, *h3;
};

TEST_F(lookups, WalksVisitComputersDisksAndHoldersInOrder) {
  EXPECT_EQ(next_disk_any(nullptr), d1);
  EXPECT_EQ(next_disk_any(d1), d2);
  EXPECT_EQ(next_disk_any(d2), d3);  // on to the next computer
  EXPECT_EQ(next_disk_any(d3), nullptr);
  EXPECT_EQ(next_holder(nullptr, nullptr), h1);
  EXPECT_EQ(next_holder(h1, nullptr), h2);
  EXPECT_EQ(next_holder(h2, nullptr), h3);  // d2 has none
  EXPECT_EQ(next_holder(h3, nullptr), nullptr);
  // Passing a computer bounds the walk to it. h2 is the last holder of computer one, so nothing
  // follows it there.
  EXPECT_EQ(next_holder(h2, &one), nullptr);  // not beyond the given computer
  EXPECT_EQ(next_holder(nullptr, &two), h3);
}

TEST_F(lookups, DisksById) {
  EXPECT_EQ(find_disk_by_id(0), nullptr);
  EXPECT_EQ(find_disk_by_id(d3->id), d3);
  EXPECT_EQ(find_disk_by_id(d3->id + 1000), nullptr);
  // d1's lookup finds d2, the disk that carries 0x80.
  EXPECT_EQ(bios_boot_disk(d1), d2);
  EXPECT_EQ(bios_boot_disk(d3), nullptr);  // no BIOS number of its own
  d2->bios_number = 0x82;
  // Once d2 no longer carries 0x80, nothing is found. The answer therefore follows d2's number,
  // not its place in the list.
  EXPECT_EQ(bios_boot_disk(d1), nullptr);
}

// Only the newest disk gives its id back. Deleting it also takes it out of two's list, and the
// next disk constructed gets the same id.
TEST_F(lookups, AfterTheNewestDiskGoesItsIdIsTakenAgain) {
  auto* newest = new model_disk;
  const uint32_t id = newest->id;
  two.append_disk(newest);
  delete newest;
  EXPECT_EQ(find_disk_by_id(id), nullptr);
  auto* again = new model_disk;
  EXPECT_EQ(again->id, id);
  two.append_disk(again);
  EXPECT_EQ(find_disk_by_id(id), again);
}

TEST_F(lookups, HoldersByNumberRangeIdAndVolume) {
  EXPECT_EQ(computer_of_holder(h3), &two);
  EXPECT_EQ(holder_by_number(d1, 1, 0), h1);
  // h2 is the free region; d1 holds no other holder numbered 0.
  EXPECT_EQ(holder_by_number(d1, 0, 0), nullptr);  // free regions answer 0
  EXPECT_EQ(holder_by_number(d1, no_number, 1), nullptr);
  // h1 covers 63..162, so 150..169 overlaps it. 163 is h2's first sector. 213 is one past h2's
  // last sector, so nothing overlaps there.
  EXPECT_EQ(holder_overlapping(d1, 150, 20), h1);
  EXPECT_EQ(holder_overlapping(d1, 163, 1), h2);
  EXPECT_EQ(holder_overlapping(d1, 213, 100), nullptr);
  EXPECT_EQ(holder_by_unique_id(12), h3);
  EXPECT_EQ(holder_by_unique_id(0), nullptr);
  // h3 covers 2048..2057. A range starting at 2057 still touches its last sector, but one starting
  // at 2058 does not. A different disk id fails even when the sectors overlap.
  EXPECT_TRUE(holder_overlaps_range(h3, d3->id, 2057, 5));
  EXPECT_FALSE(holder_overlaps_range(h3, d1->id, 2057, 5));
  EXPECT_FALSE(holder_overlaps_range(h3, d3->id, 2058, 5));

  std::vector<std::string> log;
  auto* v = new scripted_volume(&log, false);
  // 1007 is what numbered_computer::volume_number returns for 7, so a lookup of 7 on computer one
  // should find h1.
  v->volume_number = 1007;
  h1->attach_vol_handler(v);
  EXPECT_EQ(holder_by_volume_number(&one, 7), h1);
  // 8 maps to 1008, and no volume carries that number.
  EXPECT_EQ(holder_by_volume_number(&one, 8), nullptr);
  EXPECT_EQ(holder_by_volume_number(&one, 0), nullptr);  // the computer knows no such volume
  EXPECT_EQ(holder_by_volume_number(&two, 7), nullptr);  // base computers know none
  EXPECT_EQ(fresh_label_of(h1), nullptr);
}

TEST_F(lookups, MarkResetClearsHoldersAndDisks) {
  h1->scratch_mark = h3->scratch_mark = 1;
  d2->mark = 1;
  reset_marks();
  EXPECT_EQ(h1->scratch_mark, 0);
  EXPECT_EQ(h3->scratch_mark, 0);
  EXPECT_EQ(d2->mark, 0);
}

// ------------------------------------------------------------------ destroying a disk alone

struct counted_volume : scripted_volume {
  // Counts live handlers through a reference the test holds, so the handlers' destruction by the
  // disk shows up in alive.
  counted_volume(int& alive) : scripted_volume(nullptr, false), alive(alive) { ++alive; }
  ~counted_volume() override { --alive; }
  int& alive;
};

TEST(disk_destruction, ADiskDestroyedAloneTakesItsTreesWithIt) {
  int alive = 0;
  auto* disk = new model_disk;
  // A partition whose removal is pending is in the tree only, not in the
  // region list; the baseline tree is in no list at all.
  auto* root = new table_holder(disk, 0, no_slot, nullptr);
  // The pending partition is linked into root's slot 0. It never goes into the region list; only
  // root does, at the insert_region_sorted step.
  auto* pending = new partition_holder(disk, 63, 100, 0, root, 2);
  root->slots[0].entry.type = 0x83;
  root->slots[0].region = pending;
  pending->attach_vol_handler(new counted_volume(alive));
  pending->removal_mark = REMOVAL_REMOVED;
  disk->set_root_table(root);
  insert_region_sorted(disk, root);
  // The baseline tree mirrors the live one but hangs only from the saved root table slot.
  auto* saved = new table_holder(disk, 0, no_slot, nullptr);
  auto* baseline = new partition_holder(disk, 63, 100, 0, saved, 2);
  saved->slots[0].entry.type = 0x83;
  saved->slots[0].region = baseline;
  baseline->attach_vol_handler(new counted_volume(alive));
  *disk->saved_root_table_slot() = saved;
  ASSERT_EQ(alive, 2);
  // Deleting the disk alone must destroy both trees and their partitions, and with them both
  // volume handlers, bringing alive back to 0.
  delete disk;
  EXPECT_EQ(alive, 0);
}

}  // namespace
