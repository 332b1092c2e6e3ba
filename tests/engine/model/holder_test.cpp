/*
 * Tests for the holder model of an MBR disk image. Each test builds an image with sfdisk, walks it
 * into holders through walked_image, changes it through the holder API, and checks the result by
 * reading the file back with sfdisk or as raw bytes. The parameterised change cases pair one
 * operation on the model with the matching hand edit of an sfdisk table read before the change, so
 * sfdisk's later view can be compared exactly. Other tests cover changes kept only in memory,
 * volume handlers passed through a fake that logs its calls, boot manager restore, make_room slot
 * shifting, id counters, neutral answers, letters and removal marks.
 */
#include "engine/model/holder.h"

#include "engine/model/computer.h"
#include "engine/model/volume.h"
#include "engine/ptable/relayout.h"
#include "engine/ptable/table_walk.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory, so the fixed name disk.img never clashes between
// tests.
class holders : public testing::Test {
 protected:
  // Writes disk.img from an sfdisk script, standard_layout unless another is given, and returns
  // its path; a second call in the same test rewrites the same file.
  std::string make(const std::string& script = standard_layout) {
    const std::string path = dir.file("disk.img");
    sfdisk_make(path, 64, script);
    return path;
  }
  tool_temp_dir dir;
};

// ------------------------------------------------------------------ changes on the disk

struct change_case {
  // Used as the test name suffix and by PrintTo.
  const char* name;
  // Applies one operation to the walked image with writing on and returns whether it succeeded.
  std::function<bool(walked_image&)> change;
  // Turns the table read before the change into the table sfdisk should show after it.
  std::function<void(sfdisk_table&)> expect;
};

// Fields are passed in the member order of sfdisk_partition; the boot flag defaults to off.
sfdisk_partition part(uint32_t number, uint64_t start, uint64_t size, uint32_t type, bool boot = false) {
  return {number, start, size, type, boot};
}

// Keeps the list ordered by number: p goes before the first entry whose number is not lower, so a
// duplicate number lands in front of the existing entry.
void insert_sorted(sfdisk_table& t, const sfdisk_partition& p) {
  auto it = t.partitions.begin();
  while (it != t.partitions.end() && it->number < p.number) ++it;
  t.partitions.insert(it, p);
}

void erase(sfdisk_table& t, uint32_t number) {
  std::erase_if(t.partitions, [&](const sfdisk_partition& p) { return p.number == number; });
}

// A missing number only records a non-fatal failure and hands back the first partition, so the
// case goes on and reports every mismatch.
sfdisk_partition& at(sfdisk_table& t, uint32_t number) {
  for (sfdisk_partition& p : t.partitions)
    if (p.number == number) return p;
  ADD_FAILURE() << "no partition " << number;
  return t.partitions.front();
}

// Lets gtest print a case by its name instead of the bytes of its std::function members.
void PrintTo(const change_case& c, std::ostream* os) { *os << c.name; }

class holders_change : public holders, public testing::WithParamInterface<change_case> {};

// The table is read before the change so that each case's expect edits a real listing rather than
// one built by hand.
TEST_P(holders_change, SfdiskSeesExactlyTheChange) {
  const std::string path = make();
  // A FAT filesystem over sectors 2048 to 34815 gives content whose bytes must come through every
  // change unchanged.
  mkfs_fat_at(path, 2048, 32768, 16);
  sfdisk_table expected = sfdisk_read(path);
  ASSERT_TRUE(expected.ok);
  // 32768 sectors of 512 bytes each, taken at byte offset 2048 * 512.
  const std::string fat = read_bytes(path, 2048 * 512ull, 32768 * 512ull);
  {
    // The image lives only in this scope, so it is destroyed before sfdisk reads the file again.
    walked_image image(path);
    ASSERT_TRUE(GetParam().change(image));
    // After a written change, every holder on the region list must be clean with no flags left
    // set.
    for (holder* h = image.disk->first_holder; h; h = h->next) {
      EXPECT_FALSE(h->is_dirty()) << h->first_sector;
      EXPECT_EQ(h->flags, 0u) << h->first_sector;
    }
  }
  GetParam().expect(expected);
  const sfdisk_table seen = sfdisk_read(path);
  EXPECT_EQ(seen, expected) << "sfdisk now:\n" << describe(seen) << "expected:\n" << describe(expected);
  std::string verify;
  // Beyond matching the expected listing, sfdisk must find the table itself consistent.
  EXPECT_TRUE(sfdisk_verify(path, &verify)) << verify;
  EXPECT_EQ(read_bytes(path, 2048 * 512ull, 32768 * 512ull), fat);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, holders_change,
    testing::Values(
        change_case{"CreatePrimary",
                    [](walked_image& im) {
                      // A new primary of 8192 sectors at sector 92160, which sfdisk lists as
                      // partition 4.
                      return create_partition(92160, 92160, 8192, true, im.disk, 0x83, nullptr, true, 4) != nullptr;
                    },
                    [](sfdisk_table& t) { insert_sorted(t, part(4, 92160, 8192, 0x83)); }},
        change_case{"CreateLogicalAfterTheLast",
                    [](walked_image& im) {
                      return create_partition(92160, 2048, 8192, false, im.disk, 0x0B, nullptr, true, 4) != nullptr;
                    },
                    [](sfdisk_table& t) {
                      // Extended partition 3 starts at 51200, so 92160 + 8192 - 51200 = 49152
                      // sectors makes it end at 100352, where the new logical ends.
                      at(t, 3).size = 92160 + 8192 - 51200;  // the extended partition grows
                      // Logical numbers follow the chain order, so a logical appended after 7
                      // becomes 8.
                      insert_sorted(t, part(8, 92160, 8192, 0x0B));
                    }},
        change_case{"CreateLogicalBetweenTwo",
                    [](walked_image& im) {
                      // Free space inside the extended partition is free space of
                      // the disk: shrink logical 6 and use the room behind it.
                      im.partition(6)->sector_count = 4096;
                      // Both the model size and the stored entry are shrunk, and the EBR is marked
                      // dirty, so the shrink is written out along with the new partition.
                      im.partition(6)->own_record()->entry.set_sector_count(4096);
                      im.partition(6)->parent->set_dirty(true);
                      // The new logical of 1024 sectors at 77824 falls in the room freed behind
                      // logical 6.
                      return create_partition(77824, 1024, 1024, false, im.disk, 0x83, nullptr, true, 4) != nullptr;
                    },
                    [](sfdisk_table& t) {
                      at(t, 6).size = 4096;
                      // The new partition comes before the old seventh on the chain, so it takes
                      // number 7 and the old seventh becomes 8.
                      const sfdisk_partition seventh = at(t, 7);
                      erase(t, 7);
                      insert_sorted(t, part(7, 77824, 1024, 0x83));
                      insert_sorted(t, part(8, seventh.start, seventh.size, seventh.type));
                    }},
        change_case{"DeleteMiddleLogical",
                    [](walked_image& im) { return im.partition(6)->delete_partition(true, false, nullptr); },
                    [](sfdisk_table& t) {
                      // With 6 gone, the old seventh moves up to number 6 and keeps its start,
                      // size and type.
                      const sfdisk_partition seventh = at(t, 7);
                      erase(t, 6);
                      erase(t, 7);
                      insert_sorted(t, part(6, seventh.start, seventh.size, seventh.type));
                    }},
        // The first EBR is left with its link only: it takes over the
        // second's entries, and the extended partition keeps its place.
        change_case{"DeleteFirstLogical",
                    [](walked_image& im) { return im.partition(5)->delete_partition(true, false, nullptr); },
                    [](sfdisk_table& t) {
                      // Both later logicals move down one number with their place and type
                      // unchanged.
                      const sfdisk_partition sixth = at(t, 6), seventh = at(t, 7);
                      erase(t, 5);
                      erase(t, 6);
                      erase(t, 7);
                      insert_sorted(t, part(5, sixth.start, sixth.size, sixth.type));
                      insert_sorted(t, part(6, seventh.start, seventh.size, seventh.type));
                    }},
        change_case{"DeleteLastLogical",
                    [](walked_image& im) { return im.partition(7)->delete_partition(true, false, nullptr); },
                    [](sfdisk_table& t) {
                      erase(t, 7);
                      // 71680 + 8192 - 51200 = 28672 makes the extended partition end at 79872,
                      // the end of logical 6.
                      at(t, 3).size = 71680 + 8192 - 51200;  // the extended partition shrinks
                    }},
        change_case{"DeletePrimary",
                    [](walked_image& im) { return im.partition(2)->delete_partition(true, false, nullptr); },
                    [](sfdisk_table& t) { erase(t, 2); }},
        change_case{"HideFat16Primary",
                    [](walked_image& im) { return im.partition(1)->set_hidden_state(HIDDEN_BY_TYPE, true); },
                    [](sfdisk_table& t) { at(t, 1).type = 0x16; }},
        change_case{"HideNtfsLogical",
                    [](walked_image& im) { return im.partition(7)->set_hidden_state(HIDDEN_BY_TYPE, true); },
                    [](sfdisk_table& t) { at(t, 7).type = 0x17; }},
        // Without a boot manager an MBR has nowhere to keep a real type.
        change_case{"HideLinuxPrimaryWithoutBootManager",
                    [](walked_image& im) { return im.partition(2)->set_hidden_state(HIDDEN_BY_TYPE, true); },
                    [](sfdisk_table& t) {}},
        change_case{"SetType", [](walked_image& im) { return im.partition(2)->set_type(0x82, true); },
                    [](sfdisk_table& t) { at(t, 2).type = 0x82; }},
        change_case{"MoveToSlot", [](walked_image& im) { return im.partition(2)->move_to_slot(3, true); },
                    [](sfdisk_table& t) {
                      // Slot index 3 is the fourth entry of the MBR, so sfdisk lists the moved
                      // partition as number 4.
                      sfdisk_partition moved = at(t, 2);
                      erase(t, 2);
                      moved.number = 4;
                      insert_sorted(t, moved);
                    }},
        change_case{"MakeActive", [](walked_image& im) { return im.partition(2)->make_active(true); },
                    [](sfdisk_table& t) {
                      // Only one partition may carry the boot flag: it leaves partition 1 as
                      // partition 2 gets it.
                      at(t, 1).bootable = false;
                      at(t, 2).bootable = true;
                    }}),
    [](const testing::TestParamInfo<change_case>& info) { return std::string(info.param.name); });

// With write set to false, each operation must change only the model and leave the file untouched.
TEST_F(holders, ChangesWithoutWriteNowStayInTheModel) {
  const std::string path = make();
  // The first 100 * 1024 sectors of 512 bytes are kept to compare at the end.
  const std::string before = read_bytes(path, 0, 100 * 1024 * 512ull);
  walked_image image(path);
  ASSERT_NE(create_partition(92160, 92160, 8192, true, image.disk, 0x83, nullptr, false, 4), nullptr);
  image.partition(1)->set_hidden_state(HIDDEN_BY_TYPE, false);
  image.partition(6)->delete_partition(false, false, nullptr);
  // The new primary sits in slot 3 of the root table of the model.
  EXPECT_EQ(image.disk->root_table()->slots[3].entry.type, 0x83);
  EXPECT_EQ(image.partition(1)->hidden_state(), HIDDEN_BY_TYPE);
  // The model renumbers at once: after 6 is deleted, partition 6 is the former seventh.
  EXPECT_EQ(image.partition(6)->first_sector, 81920u);  // the old seventh
  EXPECT_EQ(read_bytes(path, 0, 100 * 1024 * 512ull), before);
}

TEST_F(holders, HiddenByZeroTypeInAnEbrKeepsTheTypeInTheRecord) {
  const std::string path = make();
  {
    walked_image image(path);
    ASSERT_TRUE(image.partition(7)->set_hidden_state(HIDDEN_BY_ZERO_TYPE, true));
  }
  // Sector 79872 holds the EBR of logical 7, whose partition starts 2048 sectors later at 81920.
  const std::string ebr = read_bytes(path, 79872 * 512ull, 512);
  // The type byte of the first entry is at offset 4 of the entry table that starts at 0x1BE.
  EXPECT_EQ(uint8_t(ebr[0x1BE + 4]), 0);  // stored type
  EXPECT_EQ(uint8_t(ebr[0x1AE]), 0x07);   // saved type of slot 0
  // A fresh walk must read the saved type back, so the partition shows type 0x07 with its place
  // and size unchanged.
  walked_image again(path);
  partition_holder* p = again.partition(7);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type(), 0x07);
  EXPECT_EQ(p->hidden_state(), HIDDEN_BY_ZERO_TYPE);
  EXPECT_EQ(p->first_sector, 81920u);
  EXPECT_EQ(p->sector_count, 8192u);
}

TEST_F(holders, LogicalFallsBackToTheNextLowerTable) {
  const std::string path = make();
  // The last EBR's other three slots hold one-sector partitions: no room.
  std::string entries;
  // Three one-sector entries for slots 1 to 3 of the last EBR.
  for (uint32_t i = 1; i <= 3; ++i) entries += entry_bytes(0, 0x83, i, 1);
  // The offset skips the 16-byte entry of slot 0, so only slots 1 to 3 are overwritten.
  write_bytes(path, 79872 * 512ull + 0x1BE + 16, entries);
  walked_image image(path);
  table_holder* last = image.partition(7)->parent;
  table_holder* before_last = last->parent;
  ASSERT_EQ(last->first_sector, 79872u);
  ASSERT_EQ(before_last->first_sector, 69632u);
  // The last EBR is full, so the new logical needs a fresh EBR placed 2048 sectors before it, at
  // 92160 - 2048 = 90112.
  partition_holder* p = create_partition(92160, 2048, 8192, false, image.disk, 0x83, nullptr, false, 4);
  ASSERT_NE(p, nullptr);
  table_holder* ebr = p->parent;
  EXPECT_EQ(ebr->first_sector, 90112u);
  // The new EBR hangs from the one before the full one and is linked in ahead of it.
  EXPECT_EQ(ebr->parent, before_last);
  EXPECT_EQ(p->slot, 0);
  // The full EBR is now reached through slot 1 of the new EBR.
  EXPECT_EQ(ebr->slots[1].region, last);
  EXPECT_EQ(last->parent, ebr);
  EXPECT_EQ(last->slot, 1);
}

// ------------------------------------------------------------------ volumes

struct fake_volume : vol_handler {
  // Logs create, delete and its own destruction into a log shared with every clone, so tests can
  // tell which handler calls happened and in what order.
  explicit fake_volume(std::vector<std::string>* log) : log(log) {}
  ~fake_volume() override { log->push_back("destroyed"); }
  // The clone writes to the same log.
  vol_handler* clone() override { return new fake_volume(log); }
  void* handle() const override { return nullptr; }
  uint32_t number() const override { return 0; }
  uint8_t letter() const override { return letter_field; }
  void set_letter_field(uint8_t l) override { letter_field = l; }
  uint32_t volume_flags() override { return 0; }
  void close() override {}
  bool create_volume(holder*) override {
    log->push_back("create");
    return true;
  }
  bool delete_volume() override {
    log->push_back("delete");
    return true;
  }
  bool extend_volume(uint32_t) override { return true; }
  uint64_t usage() override { return 0; }
  bool lock_mode2() override { return true; }
  bool lock_mode1() override { return true; }
  bool lock_mode4() override { return true; }
  bool set_letter(uint8_t) override { return true; }
  bool dismount() override { return true; }
  bool unlock() override { return true; }
  void reset() override {}
  std::vector<std::string>* log;
  uint8_t letter_field = 0;
};

TEST_F(holders, DeleteHandsIdAndVolumeToTheRequest) {
  std::vector<std::string> log;  // outlives the handlers
  walked_image image(make());
  // Runs once with the volume deleted and once with it kept, on the same image.
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    log.clear();
    partition_holder* p = image.partition(2);
    ASSERT_NE(p, nullptr);
    p->attach_vol_handler(new fake_volume(&log));
    const uint32_t id = p->unique_id();
    partition_request request;
    request.keep_volume = keep;
    // The delete is not written; the request collects the partition's id and handler so a later
    // create can reuse them.
    p->delete_partition(false, true, &request);
    EXPECT_EQ(request.unique_id, id);
    ASSERT_NE(request.handler, nullptr);
    // delete_volume runs only when the volume is not kept.
    EXPECT_EQ(log, keep ? std::vector<std::string>{} : std::vector<std::string>{"delete"});
    // Locked before it was deleted; a kept volume is left alone.
    EXPECT_EQ((request.handler->lock_flags & delete_lock_mode) != 0, !keep);
    // Created again in its new form, the partition keeps its id and volume.
    partition_holder* again = create_partition(34816, 34816, 16384, true, image.disk, 0x83, &request, false, 1);
    ASSERT_NE(again, nullptr);
    // Created again through the same request, the partition takes the id and the handler, and the
    // request lets go of its handler.
    EXPECT_EQ(again->unique_id(), id);
    EXPECT_NE(again->vol_handler(), nullptr);
    EXPECT_EQ(request.handler, nullptr);
    // Drops the handler so the second pass attaches a new one to a partition that has none.
    again->drop_vol_handler();
  }
}

TEST_F(holders, FirstVolumeHandlerIsKeptAndLaterOnesDestroyed) {
  std::vector<std::string> log;  // outlives the handlers
  walked_image image(make());
  partition_holder* p = image.partition(1);
  auto* first = new fake_volume(&log);
  p->attach_vol_handler(first);
  // A holder that already has a handler keeps it and destroys the one offered.
  p->attach_vol_handler(new fake_volume(&log));
  EXPECT_EQ(p->vol_handler(), first);
  EXPECT_EQ(log, std::vector<std::string>{"destroyed"});
  // The offered handler is destroyed, the kept one takes the letter 'E', and create_volume runs
  // afterwards, as the log order shows.
  p->find_vol_handler(true, new fake_volume(&log), 'E');
  EXPECT_EQ(first->letter_field, 'E');
  EXPECT_EQ(log, (std::vector<std::string>{"destroyed", "destroyed", "create"}));
  // Tables take no handler; the offered one is not leaked.
  image.disk->root_table()->attach_vol_handler(new fake_volume(&log));
  EXPECT_EQ(log.back(), "destroyed");
}

// Hiding by zero type removes the volume, and showing the partition again brings it back.
TEST_F(holders, HidingByZeroTypeDeletesTheVolumeAndShowingCreatesIt) {
  std::vector<std::string> log;  // outlives the handlers
  walked_image image(make());
  partition_holder* p = image.partition(5);
  p->attach_vol_handler(new fake_volume(&log));
  ASSERT_TRUE(p->set_hidden_state(HIDDEN_BY_ZERO_TYPE, true));
  ASSERT_TRUE(p->set_hidden_state(HIDDEN_VISIBLE, true));
  EXPECT_EQ(log, (std::vector<std::string>{"delete", "create"}));
}

// ------------------------------------------------------------------ boot manager

TEST_F(holders, DeletingThePartitionOfTheBootManagerRestoresTheBootProgram) {
  // The record is placed at 0x1AA, so it ends just before the six bytes at 0x1B8 that must
  // survive.
  const std::string path = make();
  // Boot manager at sector 36000 (in partition 2) of BIOS disk 0x80.
  std::string record(14, '\0');
  // Bytes 0 and 1 hold the sector 36000, low byte first.
  record[0] = char(36000 & 0xFF);
  record[1] = char(36000 >> 8);
  record[8] = char(0x80);
  record[12] = 14;
  uint8_t sum = 0;
  for (char c : record) sum = uint8_t(sum + uint8_t(c));
  // The checksum is set so that all 14 bytes add up to zero modulo 256.
  record[11] = char(uint8_t(-sum));
  write_bytes(path, 0x1AA, record);
  const std::string signature = read_bytes(path, 0x1B8, 6);
  {
    // The BIOS number is given when the image is opened so it matches the one in the record.
    walked_image image(path, "bios=0x80");
    ASSERT_TRUE(image.disk->bios_number_valid);
    ASSERT_TRUE(pathvane_in_partition(image.partition(2)));
    EXPECT_FALSE(pathvane_in_partition(image.partition(1)));
    ASSERT_TRUE(image.partition(2)->delete_partition(true, false, nullptr));
    // Deleting the partition that holds the boot manager leaves a flag to put the boot program
    // back.
    EXPECT_EQ(image.disk->pathvane_info()->restore_boot_code, 1);
  }
  const std::string mbr = read_bytes(path, 0, 512);
  EXPECT_EQ(uint8_t(mbr[0]), 0xFA);
  // 426 is 0x1AA, so the message text must lie before the record area.
  EXPECT_NE(mbr.substr(0, 426).find("MBR Error "), std::string::npos);
  // An empty record: zeros, checksum, size 14.
  EXPECT_EQ(mbr.substr(0x1AA, 11), std::string(11, '\0'));
  // With only the size byte 14 set, the checksum is -14 modulo 256, which is 0xF2 at 0x1AA + 11.
  EXPECT_EQ(uint8_t(mbr[0x1B5]), 0xF2);
  // The size sits at 0x1AA + 12.
  EXPECT_EQ(uint8_t(mbr[0x1B6]), 14);
  EXPECT_EQ(mbr.substr(0x1B8, 6), signature);
  EXPECT_EQ(sfdisk_read(path).find(2), nullptr);
}

// ------------------------------------------------------------------ plain operations

// Slots as text: a letter per occupied slot, '.' for an empty one.
void fill(table_holder& t, const std::string& slots) {
  // Each slot is cleared first, so earlier contents never carry over.
  for (int i = 0; i < 4; ++i) {
    t.slots[i].clear();
    if (slots[i] == '.') continue;
    t.slots[i].entry.type = uint8_t(slots[i]);
    // The holder's first sector is the letter code and it records slot i, so slots_of can check
    // the index after a shift.
    t.slots[i].region = new holder(nullptr, uint32_t(slots[i]), 1, uint8_t(i), &t);
  }
}

// An entry type of 0 reads as '.', and any other type reads back as its letter.
std::string slots_of(const table_holder& t) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const slot_record& rec = t.slots[i];
    if (rec.entry.type == 0) {
      s += '.';
      continue;
    }
    s += char(rec.entry.type);
    // Catches a shift that moves entries without updating their holders' slot indexes.
    EXPECT_EQ(rec.region->slot, i) << "holder of slot " << i << " has a stale slot index";
  }
  return s;
}

// The slots before, the slot to free, whether room was made, and the slots after.
struct room_case {
  const char* before;
  uint8_t slot;
  bool made;
  const char* after;
};

// What ctest shows beside each case's name: the case, not the bytes of its
// pointers.
void PrintTo(const room_case& c, std::ostream* os) { *os << c.before << " at " << int(c.slot); }

class holders_make_room : public testing::TestWithParam<room_case> {};

TEST_P(holders_make_room, ShiftsTowardsTheNearestEmptySlot) {
  const room_case& c = GetParam();
  // A standalone table with no disk and no parent, enough for make_room.
  table_holder t(nullptr, 0, no_slot, nullptr);
  fill(t, c.before);
  EXPECT_EQ(make_room(&t, c.slot), c.made);
  EXPECT_EQ(slots_of(t), c.after);
  // The holders made by fill are deleted here; empty slots give null, which delete ignores.
  for (slot_record& rec : t.slots) delete rec.region;
}

// "ABC." at 1 shifts B and C right into the free slot 3, while "AB.C" at 0 shifts A and B right
// into slot 2. A slot that is already empty is left as it is, and a full table makes no room.
INSTANTIATE_TEST_SUITE_P(Tables, holders_make_room,
                         testing::Values(room_case{"ABC.", 1, true, "A.BC"}, room_case{".ABC", 2, true, "AB.C"},
                                         room_case{"A.BC", 3, true, "ABC."}, room_case{"AB.C", 0, true, ".ABC"},
                                         room_case{"A.B.", 0, true, ".AB."}, room_case{"A.B.", 1, true, "A.B."},
                                         room_case{"ABCD", 2, false, "ABCD"}),
                         [](const testing::TestParamInfo<room_case>& info) {
                           // "A.BC" at slot 3 -> A_BC_at3: empty slots as '_'.
                           std::string name = info.param.before;
                           // Dots would be awkward in a test name, so they become underscores.
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name + "_at" + std::to_string(info.param.slot);
                         });

// Partition and walker ids are drawn in turns, so any id shared by the two counters would show up
// as a duplicate after sorting.
TEST(holder_ids, CountersNeverMeetAndStayEven) {
  std::vector<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    seen.push_back(next_partition_id());
    seen.push_back(next_walker_id());
  }
  for (uint32_t id : seen) {
    EXPECT_EQ(id % 2, 0u);
    EXPECT_NE(id, 0u);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  // Saved and restored around a replay, the first counter repeats its ids.
  const uint32_t saved = partition_id_counter();
  const uint32_t a = next_partition_id();
  set_partition_id_counter(saved);
  EXPECT_EQ(next_partition_id(), a);
  // Near the top of its half the counter wraps within the half.
  set_partition_id_counter(0x7FFFFFFC);
  EXPECT_EQ(next_partition_id(), 0x7FFFFFFEu);
  EXPECT_EQ(next_partition_id(), 2u);
}

TEST_F(holders, NeutralAnswersOfEachKind) {
  walked_image image(make());
  table_holder* root = image.disk->root_table();
  // Slot 2 of the root table is the extended partition, a table holder.
  holder* extended = root->slots[2].region;
  ASSERT_TRUE(extended->is_table());
  // Scheme 0 gives the extended partition its slot number, 3, while scheme 1 gives it none.
  EXPECT_EQ(extended->number(0), 3u);
  EXPECT_EQ(extended->number(1), 0u);
  EXPECT_EQ(extended->letter(0), ' ');
  EXPECT_EQ(extended->unique_id(), 0u);
  EXPECT_EQ(extended->type(), 0x05);
  EXPECT_EQ(extended->vol_handler(), nullptr);
  EXPECT_EQ(root->number(0), 0u);
  // The root table reports the disk's LBA type mode as its type.
  EXPECT_EQ(root->type(), image.disk->lba_type_mode());
  EXPECT_TRUE(root->is_root_table());
  EXPECT_FALSE(extended->is_root_table());

  // A free holder built by hand over 40960 sectors from 90112, with no type, number, hidden state
  // or primary role.
  holder free_region(image.disk, 90112, 40960);
  EXPECT_TRUE(free_region.is_free());
  EXPECT_EQ(free_region.type(), 0);
  EXPECT_EQ(free_region.number(0), 0u);
  EXPECT_EQ(free_region.hidden_state(), 0u);
  EXPECT_FALSE(free_region.is_primary());

  partition_holder* logical = image.partition(5);
  EXPECT_FALSE(logical->is_primary());
  EXPECT_FALSE(logical->is_active());
  EXPECT_TRUE(image.partition(1)->is_primary());
  EXPECT_TRUE(image.partition(1)->is_active());
  EXPECT_EQ(logical->volume_state(), 2u);
  EXPECT_EQ(logical->number(2), 3u);  // counted after the two primaries
}

TEST(holder_letters, TakeNextLetterStopsAfterZ) {
  partition_holder p(nullptr, 0, 1, 0, nullptr, 2);
  uint8_t counter = 'Z';
  // 'Z' is still a valid letter, so it is taken and the counter moves one past it.
  p.take_next_letter(3, counter, 1);
  EXPECT_EQ(p.letter(3), 'Z');
  EXPECT_EQ(counter, 'Z' + 1);
  // With the counter past 'Z', no letter is given and the counter stays where it is.
  p.take_next_letter(4, counter, 1);
  EXPECT_EQ(p.letter(4), no_letter);
  EXPECT_EQ(counter, 'Z' + 1);
  // The scheme value of 1 is recorded even though no letter was given.
  EXPECT_EQ(p.scheme_value(4), 1u);
  // A reset clears letters, scheme values and numbers.
  p.reset_letters();
  EXPECT_EQ(p.letter(3), no_letter);
  EXPECT_EQ(p.scheme_value(4), 0u);
  EXPECT_EQ(p.number(0), no_number);
}

TEST_F(holders, RemovalMarksFollowTheEbr) {
  walked_image image(make());
  partition_holder* fifth = image.partition(5);
  partition_holder* seventh = image.partition(7);
  // Logical 5 is removed while its EBR still has to keep linking to the next one.
  fifth->set_removed(true);
  EXPECT_EQ(fifth->removal_mark, REMOVAL_REMOVED);
  EXPECT_EQ(fifth->parent->removal_mark, REMOVAL_PARTLY);  // its EBR still links on
  // Logical 7 is the only partition in its EBR, so removing it removes the whole EBR.
  seventh->set_removed(true);
  EXPECT_EQ(seventh->parent->removal_mark, REMOVAL_REMOVED);
  // Removed holders and fully removed EBRs leave the region list.
  for (holder* h = image.disk->first_holder; h; h = h->next) {
    EXPECT_NE(h, fifth);
    EXPECT_NE(h, seventh);
    EXPECT_NE(h, seventh->parent);
    EXPECT_NE(h, fifth->parent);
  }
  // Undoing the removal clears both marks and puts the partition back on the region list.
  seventh->set_removed(false);
  EXPECT_EQ(seventh->removal_mark, REMOVAL_NONE);
  EXPECT_EQ(seventh->parent->removal_mark, REMOVAL_NONE);
  EXPECT_TRUE(in_region_list(image.disk, seventh));
}

}  // namespace
