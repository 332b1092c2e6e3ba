// Volumes of this machine as the engine's handlers: each operation reaches
// the disk-access layer (test volumes here), a handler and its clones share
// one library handle, and a handler without a volume asks the layer nothing.
#include "engine/local/vol_handler_w.h"

#include "engine/local/disk_w.h"
#include "engine/model/callbacks.h"
#include "engine/model/holder.h"
#include "engine/model/opened_files.h"
#include "engine/support/image_computer.h"
#include "engine/support/image_files.h"
#include "engine/support/layer_hooks.h"
#include "engine/support/scripted_volume.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "engine/support/walked_image.h"

#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

class vol_handler_w_test : public testing::Test {
 protected:
  // Every test works on one 1 MiB image; the layer is started over it only when a test opens a
  // volume.
  void SetUp() override {
    image = dir.file("drive.img");
    make_image(image, 1 << 20);
  }

  // A handler over test volume id (the layer started over the image).
  std::unique_ptr<vol_handler_w> open(uint32_t index) {
    // The layer starts on the first open and serves later ones, so tests that open nothing never
    // start it.
    if (!layer) layer = std::make_unique<started_layer>(image);
    // Tests pass 1 and 2 for the volumes added first and second.
    fk_handle h = layer->open_volume(index);
    fk_volume_info info;
    // EXPECT, not ASSERT: gtest's fatal asserts only work in functions returning void. The handler
    // is then made from whatever info holds.
    EXPECT_EQ(fkGetVolumeInfo(h, &info), FK_OK);
    return std::make_unique<vol_handler_w>(h, info);
  }

  tool_temp_dir dir;
  std::string image;
  layer_hooks hooks;
  // Declared after hooks, so it is destroyed first, and the layer stops while the hooks are still
  // in place and the image still exists.
  std::unique_ptr<started_layer> layer;
};

TEST_F(vol_handler_w_test, WithoutAVolumeNothingReachesTheLayer) {
  vol_handler_w v;
  // A partition on no disk, for create_volume to refuse.
  partition_holder partition(nullptr, 63, 100, 0, nullptr, 2);
  // Calls are counted from here; every call below up to close must leave the count unchanged.
  const uint64_t calls = fk_test_call_count();
  EXPECT_EQ(v.lock_flags, uint32_t(VOLUME_LOCK_SHARED_2));
  EXPECT_EQ(v.handle(), nullptr);
  EXPECT_EQ(v.number(), 0u);
  EXPECT_EQ(v.letter(), 0);
  EXPECT_EQ(v.label(), nullptr);
  EXPECT_EQ(v.fresh_label(), nullptr);
  EXPECT_EQ(v.volume_flags(), 0u);
  EXPECT_EQ(v.usage(), 0u);
  EXPECT_EQ(v.opened_files(), nullptr);
  // Nothing to lock: every lock is had.
  EXPECT_TRUE(v.lock_mode1());
  EXPECT_TRUE(v.lock_mode2());
  EXPECT_TRUE(v.lock_mode4());
  // Unlock and the changing operations fail instead, having no volume to act on.
  EXPECT_FALSE(v.unlock());
  EXPECT_FALSE(v.dismount());
  EXPECT_FALSE(v.set_letter('E'));
  EXPECT_FALSE(v.extend_volume(10));
  EXPECT_FALSE(v.delete_volume());
  // Not on a drive of the layer.
  EXPECT_FALSE(v.create_volume(&partition));
  v.close();
  EXPECT_EQ(fk_test_call_count(), calls);
  // These come after the count is checked: setting the letter field and lock_volume on no volume
  // still work locally.
  v.set_letter_field('F');
  EXPECT_EQ(v.letter(), 'F');
  EXPECT_TRUE(v.lock_volume(VOLUME_LOCK_SHARED_1, 2, true));
}

TEST_F(vol_handler_w_test, TakesNumberLetterAndLabelFromTheVolume) {
  hooks.add_volume(test_volume(1, 63, 100, u"SYSTEM"));
  fk_test_volume unnamed = test_volume(1, 200, 100);
  // An explicit number, to check the handler copies it unchanged. This volume has no label, so
  // label() is null.
  unnamed.number = 0x700001;
  hooks.add_volume(unnamed);
  std::unique_ptr<vol_handler_w> v = open(1);
  EXPECT_NE(v->handle(), nullptr);
  EXPECT_EQ(v->lock_flags, 0u);
  EXPECT_EQ(v->letter(), 0);
  ASSERT_NE(v->label(), nullptr);
  EXPECT_EQ(std::u16string(v->label()), u"SYSTEM");
  std::unique_ptr<vol_handler_w> w = open(2);
  EXPECT_EQ(w->number(), 0x700001u);
  EXPECT_EQ(w->label(), nullptr);
}

// A label that fills every unit of the library's record still ends.
TEST_F(vol_handler_w_test, LabelFillingTheWholeRecordEnds) {
  fk_volume_info info;
  // Every unit is 'L' with no terminator in the record; the handler's label must still end after
  // label_units units.
  std::fill(std::begin(info.label), std::end(info.label), u'L');
  info.volume_number = 9;
  info.letter = 'D';
  // No layer is started: a null handle and the record are enough here.
  const vol_handler_w v(nullptr, info);
  ASSERT_NE(v.label(), nullptr);
  EXPECT_EQ(std::u16string(v.label()), std::u16string(vol_handler_w::label_units, u'L'));
  EXPECT_EQ(v.number(), 9u);
  EXPECT_EQ(v.letter(), 'D');
}

TEST_F(vol_handler_w_test, CloneSharesTheHandleAndCloseClosesItForBoth) {
  const uint32_t id = hooks.add_volume(test_volume(1, 63, 100, u"SHARED"));
  std::unique_ptr<vol_handler_w> v = open(1);
  v->set_letter_field('G');
  // The clone and the original point at each other through linked and share the one handle, which
  // the volume counts once.
  std::unique_ptr<vol_handler> copy(v->clone());
  EXPECT_EQ(copy->handle(), v->handle());
  EXPECT_EQ(copy->number(), v->number());
  EXPECT_EQ(copy->letter(), 'G');
  EXPECT_EQ(std::u16string(copy->label()), u"SHARED");
  EXPECT_EQ(copy->linked, v.get());
  EXPECT_EQ(v->linked, copy.get());
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 1u);
  // Closing either one clears the handle in both and closes the volume.
  copy->close();
  EXPECT_EQ(copy->handle(), nullptr);
  EXPECT_EQ(v->handle(), nullptr);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
}

TEST_F(vol_handler_w_test, LastSharerToGoClosesTheHandle) {
  const uint32_t id = hooks.add_volume(test_volume(1, 63, 100));
  std::unique_ptr<vol_handler_w> v = open(1);
  std::unique_ptr<vol_handler> copy(v->clone());
  // This is the handler's own reset, through ->, not unique_ptr's. v forgets its handle and
  // number, but the copy keeps the volume open.
  v->reset();
  EXPECT_EQ(v->handle(), nullptr);
  EXPECT_EQ(v->number(), 0u);
  EXPECT_NE(copy->handle(), nullptr);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 1u);
  // unique_ptr::reset destroys the copy, the last sharer, and that closes the handle.
  copy.reset();
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
  // Destroying v afterwards closes nothing more.
  v.reset();
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
}

TEST_F(vol_handler_w_test, DeletedVolumeIsForgottenByBoth) {
  const uint32_t id = hooks.add_volume(test_volume(1, 63, 100));
  std::unique_ptr<vol_handler_w> v = open(1);
  std::unique_ptr<vol_handler> copy(v->clone());
  // Delete clears the handle and number in the clone too, through the link.
  EXPECT_TRUE(v->delete_volume());
  EXPECT_EQ(v->handle(), nullptr);
  EXPECT_EQ(copy->handle(), nullptr);
  EXPECT_EQ(copy->number(), 0u);
  EXPECT_EQ(fk_test_volume_state_of(id).open_handles, 0u);
}

TEST_F(vol_handler_w_test, LocksAndDismountGoThroughTheLayer) {
  fk_test_volume made = test_volume(1, 63, 100);
  made.mounted = true;
  const uint32_t id = hooks.add_volume(made);
  std::unique_ptr<vol_handler_w> v = open(1);
  // A mounted test volume reports mounted and can-dismount.
  EXPECT_EQ(v->volume_flags(), uint32_t(FK_VOLUME_MOUNTED | FK_VOLUME_CAN_DISMOUNT));
  // Every lock mode fails while the volume is mounted, and unlock fails with nothing locked.
  EXPECT_FALSE(v->lock_mode1());
  EXPECT_FALSE(v->lock_mode2());
  EXPECT_FALSE(v->lock_mode4());
  EXPECT_FALSE(v->unlock());
  EXPECT_TRUE(v->dismount());
  EXPECT_EQ(v->volume_flags(), 0u);
  // After dismount the flags are 0 and the lock goes through.
  EXPECT_TRUE(v->lock_mode4());
  EXPECT_TRUE(fk_test_volume_state_of(id).locked);
  EXPECT_TRUE(v->unlock());
  EXPECT_FALSE(fk_test_volume_state_of(id).locked);
  // Four attempts: the three failed lock modes and the successful mode 4. The two unlocks are not
  // counted.
  EXPECT_EQ(fk_test_volume_state_of(id).lock_calls, 4u);
  // A letter is taken without the layer doing anything with it.
  EXPECT_TRUE(v->set_letter('H'));
  EXPECT_FALSE(v->extend_volume(1000));
}

// The user answers the lock question with Dismount: the volume is
// unmounted and the lock taken on the next try.
TEST_F(vol_handler_w_test, DismountAnswerLetsTheLockThrough) {
  fk_test_volume made = test_volume(1, 63, 100);
  made.mounted = true;
  const uint32_t id = hooks.add_volume(made);
  std::unique_ptr<vol_handler_w> v = open(1);
  scripted_lock_user user({LOCK_DECISION_DISMOUNT});
  // The user is asked once, with the caller's 42 and the volume's flags at that moment.
  EXPECT_TRUE(v->lock_volume(VOLUME_LOCK_SHARED_1, 42, true));
  ASSERT_EQ(user.questions.size(), 1u);
  EXPECT_EQ(user.questions[0], "42 " + std::to_string(FK_VOLUME_MOUNTED | FK_VOLUME_CAN_DISMOUNT));
  EXPECT_TRUE(fk_test_volume_state_of(id).locked);
  // On success lock_flags records the mode asked for.
  EXPECT_EQ(v->lock_flags, uint32_t(VOLUME_LOCK_SHARED_1));
  v->unlock_volume(VOLUME_LOCK_SHARED_1);
  EXPECT_FALSE(fk_test_volume_state_of(id).locked);
}

// The root file system is never dismounted: the user's Dismount cannot
// make the lock succeed, and the next answer decides.
TEST_F(vol_handler_w_test, RootFileSystemStaysMountedWhateverTheAnswer) {
  fk_test_volume made = test_volume(1, 63, 100);
  made.mounted = true;
  made.root = true;
  const uint32_t id = hooks.add_volume(made);
  std::unique_ptr<vol_handler_w> v = open(1);
  // The first answer, Dismount, leaves the root mounted; the second, Fail, ends the tries.
  scripted_lock_user user({LOCK_DECISION_DISMOUNT, LOCK_DECISION_FAIL});
  EXPECT_FALSE(v->lock_volume(VOLUME_LOCK_SHARED_1, 7, true));
  ASSERT_EQ(user.questions.size(), 2u);
  // A root volume reports mounted without can-dismount.
  EXPECT_EQ(user.questions[0], "7 " + std::to_string(FK_VOLUME_MOUNTED));
  EXPECT_TRUE(fk_test_volume_state_of(id).mounted);
  // A failed lock leaves lock_flags at 0.
  EXPECT_EQ(v->lock_flags, 0u);
}

TEST_F(vol_handler_w_test, OpenedFilesAreTheLayersList) {
  fk_test_volume made = test_volume(1, 63, 100);
  // Two processes: 100 with two open paths and 200 with one.
  made.open_files = {{100, {u"/data/one", u"/data/two"}}, {200, {u"/data"}}};
  hooks.add_volume(made);
  std::unique_ptr<vol_handler_w> v = open(1);
  std::unique_ptr<opened_files_list> list(v->opened_files());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size() % 2, 0u);
  // read_opened_files parses the flat list back into processes and their paths for comparison.
  const opened_files_view view = read_opened_files(list->data(), list->size());
  ASSERT_TRUE(view.ok);
  EXPECT_EQ(view.processes, made.open_files) << describe(view.processes);
}

TEST_F(vol_handler_w_test, FreshLabelAndUsageAreReadAgain) {
  fk_test_volume made = test_volume(1, 63, 100, u"OLD");
  // A usage above 32 bits (0x123456789 > 0x100000000) checks that the value comes back whole.
  made.usage = 0x123456789ull;
  const uint32_t id = hooks.add_volume(made);
  std::unique_ptr<vol_handler_w> v = open(1);
  fk_test_set_volume_label(id, u"NEW NAME");
  // label() keeps the label read at open until fresh_label reads it again and replaces it.
  EXPECT_EQ(std::u16string(v->label()), u"OLD");
  ASSERT_NE(v->fresh_label(), nullptr);
  EXPECT_EQ(std::u16string(v->fresh_label()), u"NEW NAME");
  EXPECT_EQ(std::u16string(v->label()), u"NEW NAME");
  fk_test_set_volume_label(id, u"");
  // An empty label reads as null.
  EXPECT_EQ(v->fresh_label(), nullptr);
  EXPECT_EQ(v->usage(), 0x123456789ull);
}

// The kernel makes a partition's volume itself when it reads the new table:
// the layer has none to give, and the handler stays without one.
TEST_F(vol_handler_w_test, CreatingAVolumeIsLeftToTheKernel) {
  const std::string parts = dir.file("parts.img");
  // A partitioned image under image_machine gives a real partition holder for create_volume.
  sfdisk_make(parts, 64, standard_layout);
  image_machine machine(parts);
  holder* p = partition_numbered(machine.disk(1), 1);
  ASSERT_NE(p, nullptr);
  vol_handler_w v;
  // The layer has no volume to give, so create_volume fails and the handler keeps no handle or
  // number.
  EXPECT_FALSE(v.create_volume(p));
  EXPECT_EQ(v.handle(), nullptr);
  EXPECT_EQ(v.number(), 0u);
}

}  // namespace
