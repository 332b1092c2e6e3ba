// The rules every view follows, with stand-in windows on image drives:
// shared buffers, leaving a sector with the save prompt, the block's marking
// states and autoscrolling.
#include "editor/core/sector_view.h"

#include "editor/core/sector_runs.h"
#include "editor/support/editor_fixture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t S = 512;

// A dispatcher and its one view on a range of a disk, the cursor at
// (sector, offset).
struct window {
  window(stddisk* disk, uint32_t first, uint32_t count, uint32_t sector, uint32_t offset) {
    host.cursor.init(disk, sector, offset);
    view = std::make_unique<fake_view>(host, disk, first, count);
    view->show();
    view->cursorMoved(nullptr);
  }
  sector_buffer* buffer() { return view->bufferOfCursor(); }
  fake_host host;
  std::unique_ptr<fake_view> view;
};

void edit(sector_buffer* b, uint32_t offset) {
  disk_position cursor;
  cursor.init(b->disk(), b->sector(), offset);
  ASSERT_TRUE(b->setByte(cursor, offset, uint8_t(~b->data()[offset]), true));
}

class sector_views : public editor_test {
 protected:
  sector_views() : drives({"a.img", "b.img", "bad.img?bad=6", "ro.img?ro"}, 32 * S) {}
  disk_w* a() { return drives.disk(1); }
  disk_w* b() { return drives.disk(2); }
  disk_w* bad() { return drives.disk(3); }
  disk_w* ro() { return drives.disk(4); }
  image_drives drives;
};

TEST_F(sector_views, TwoViewsOnOneSectorShareOneBuffer) {
  window one(a(), 0, 32, 5, 0);
  window two(a(), 0, 32, 5, 100);
  ASSERT_EQ(one.buffer(), two.buffer());
  EXPECT_EQ(qv_sectorBuffers().count(), 1u);
  edit(one.buffer(), 3);
  EXPECT_TRUE(two.buffer()->isByteModified(3));
  const int before_one = one.view->redraws, before_two = two.view->redraws;
  qv_redrawAllViews();
  EXPECT_EQ(one.view->redraws, before_one + 1);
  EXPECT_EQ(two.view->redraws, before_two + 1);
  // Leaving the sector in one window neither asks nor releases the buffer.
  scripted_prompt prompt;
  sector_buffer* shared = one.buffer();
  one.view->moveTo(6, 0);
  EXPECT_EQ(one.host.cursor.sector, 6u);
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_EQ(qv_bufferAt(a(), 5), shared);
  EXPECT_TRUE(shared->isModified());
  EXPECT_GT(one.host.status_updates, 0);
}

TEST_F(sector_views, TheSameSectorOnTwoDrivesKeepsTwoBuffers) {
  window one(a(), 0, 32, 5, 0);
  window two(b(), 0, 32, 5, 0);
  ASSERT_NE(one.buffer(), two.buffer());
  sector_buffer* kept = two.buffer();
  one.view->moveTo(6, 0);
  EXPECT_EQ(qv_bufferAt(a(), 5), nullptr);
  EXPECT_EQ(qv_bufferAt(b(), 5), kept);
  EXPECT_NE(qv_bufferAt(a(), 6), nullptr);
}

// One image under two names (a hard link to it), a window on each at
// sector 5 and one more on the read-only name at sector 9: a save under
// the writable name drops the other name's copy of sector 5 and redraws its
// window, which then shows the saved bytes where it is; a block written
// over sectors 8 and 9 does the same for sector 9. A sector not written
// stays as it was read.
class sector_views_of_two_names : public editor_test {};

TEST_F(sector_views_of_two_names, AWriteUnderOneNameIsWhatTheOtherNamesWindowsShow) {
  image_drives drives({"a.img", "link.img"}, 32 * S, [](const tool_temp_dir& dir) {
    ::unlink(dir.file("link.img").c_str());
    ASSERT_EQ(::link(dir.file("a.img").c_str(), dir.file("link.img").c_str()), 0);
  });
  disk_w* writer = drives.disk(1);
  disk_w* reader = drives.disk(2);
  ASSERT_FALSE(reader->exclusive);
  ASSERT_EQ(reader->same_as_disk, writer->id);
  window saving(writer, 0, 32, 5, 0);
  window showing(reader, 0, 32, 5, 0);
  window apart(reader, 0, 32, 9, 0);
  window unwritten(reader, 0, 32, 12, 0);
  sector_buffer* shown = showing.buffer();
  ASSERT_NE(shown, saving.buffer());
  const std::string before = bytes_of(shown->data(), S);
  unwritten.buffer()->data();

  edit(saving.buffer(), 3);
  const std::string saved = bytes_of(saving.buffer()->data(), S);
  ASSERT_NE(saved, before);
  EXPECT_EQ(bytes_of(shown->data(), S), before) << "an unsaved edit is the writer's alone";
  const int redraws = showing.view->redraws;
  ASSERT_TRUE(saving.buffer()->commit());
  EXPECT_EQ(shown->diskData(), nullptr) << "the other name's copy was dropped";
  EXPECT_GT(showing.view->redraws, redraws);
  EXPECT_EQ(bytes_of(shown->data(), S), saved);
  EXPECT_NE(unwritten.buffer()->diskData(), nullptr) << "a sector not written is kept";

  apart.buffer()->data();
  const std::vector<uint8_t> block(2 * S, 0x3C);
  ASSERT_TRUE(qv_writeSectors(writer, 8, block.data(), 2));
  EXPECT_EQ(bytes_of(apart.buffer()->data(), S), std::string(S, '\x3C'));
  EXPECT_NE(unwritten.buffer()->diskData(), nullptr);
}

// Leaving a modified sector asks once; the answer decides.
TEST_F(sector_views, LeavingAModifiedSectorAsksOnce) {
  const int answers[] = {SAVE_ANSWER_CANCEL, SAVE_ANSWER_DISCARD, SAVE_ANSWER_SAVE};
  for (const int answer : answers) {
    SCOPED_TRACE(answer);
    const std::string original = drives.sector("a.img", S, 5);
    window w(a(), 0, 32, 5, 10);
    edit(w.buffer(), 10);
    const std::string edited = bytes_of(w.buffer()->data(), S);
    w.buffer()->viewState[2] = 7;
    scripted_prompt prompt;
    prompt.answers = {answer};
    w.view->log.clear();
    w.view->moveTo(6, 20);
    EXPECT_EQ(prompt.asked, std::vector<uint32_t>{5});
    // Pending field texts went into the old sector before the question.
    ASSERT_FALSE(w.view->log.empty());
    EXPECT_EQ(w.view->log.front(), "commitEdits");
    if (answer == SAVE_ANSWER_CANCEL) {
      // Back on the old position; the refused target is the previous one.
      EXPECT_EQ(w.host.cursor.sector, 5u);
      EXPECT_EQ(w.host.cursor.offset, 10u);
      EXPECT_EQ(w.host.cursor.previousSector, 6u);
      EXPECT_EQ(w.host.cursor.previousOffset, 20u);
      ASSERT_NE(qv_bufferAt(a(), 5), nullptr);
      EXPECT_EQ(bytes_of(qv_bufferAt(a(), 5)->data(), S), edited);
      EXPECT_EQ(drives.sector("a.img", S, 5), original);
      w.buffer()->revertAll();
      continue;
    }
    EXPECT_EQ(w.host.cursor.sector, 6u);
    EXPECT_EQ(qv_bufferAt(a(), 5), nullptr);
    EXPECT_EQ(drives.sector("a.img", S, 5), answer == SAVE_ANSWER_SAVE ? edited : original);
    // The view-state integers travel to the next sector's buffer.
    EXPECT_EQ(w.buffer()->viewState[2], 7);
    EXPECT_NE(std::find(w.view->log.begin(), w.view->log.end(), "reloadLayout"), w.view->log.end());
  }
}

// Yes at the prompt, but the write fails: the user is told, the edits and
// the cursor stay on the sector.
TEST_F(sector_views, ASaveThatFailsKeepsTheEditsAndTheCursor) {
  ro()->exclusive = 1;  // reads fine, writes fail below the editor
  const std::string original = drives.sector("ro.img", S, 5);
  window w(ro(), 0, 32, 5, 0);
  edit(w.buffer(), 0);
  const std::string edited = bytes_of(w.buffer()->data(), S);
  scripted_prompt prompt;
  prompt.answers = {SAVE_ANSWER_SAVE};
  w.view->moveTo(6, 0);
  EXPECT_EQ(prompt.asked, std::vector<uint32_t>{5});
  EXPECT_EQ(prompt.write_errors, std::vector<uint32_t>{5});
  EXPECT_EQ(w.host.cursor.sector, 5u);
  sector_buffer* kept = qv_bufferAt(ro(), 5);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->undoCount(), 1u);
  EXPECT_EQ(bytes_of(kept->data(), S), edited);
  EXPECT_EQ(drives.sector("ro.img", S, 5), original);
  EXPECT_EQ(w.view->askSaveSector(kept), SAVE_ANSWER_CANCEL);  // the script is empty: cancel
}

TEST_F(sector_views, WithoutAPromptNothingIsSavedOrDropped) {
  window w(a(), 0, 32, 5, 0);
  edit(w.buffer(), 0);
  w.view->moveTo(6, 0);
  EXPECT_EQ(w.host.cursor.sector, 5u);
  EXPECT_TRUE(w.buffer()->isModified());
}

// The prompt runs a modal loop: a second question meanwhile answers cancel
// without asking; the view lets the mouse go and stops autoscrolling first.
TEST_F(sector_views, ThePromptIsNeverAskedTwiceAtOnce) {
  window w(a(), 0, 32, 5, 0);
  edit(w.buffer(), 0);
  w.view->mouseDown = true;
  scripted_prompt prompt;
  prompt.answers = {SAVE_ANSWER_DISCARD};
  int nested = -1;
  prompt.on_ask = [&] { nested = w.view->askSaveSector(w.buffer()); };
  EXPECT_EQ(w.view->askSaveSector(w.buffer()), SAVE_ANSWER_DISCARD);
  EXPECT_EQ(nested, SAVE_ANSWER_CANCEL);
  EXPECT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(w.view->grab_releases, 1);
  EXPECT_FALSE(w.view->mouseDown);
  EXPECT_FALSE(w.buffer()->isModified());
  // An answer the prompt does not know counts as cancel.
  edit(w.buffer(), 0);
  prompt.on_ask = nullptr;
  prompt.answers = {7};
  EXPECT_EQ(w.view->askSaveSector(w.buffer()), SAVE_ANSWER_CANCEL);
  EXPECT_TRUE(w.buffer()->isModified());
}

// A block begun with Shift across a sector end, and a step onto an
// unreadable sector, leave the old sector like any other move.
TEST_F(sector_views, EveryWayOffAModifiedSectorAsks) {
  struct way {
    const char* what;
    stddisk* disk;
    bool shift;
  };
  const way ways[] = {{"shift move", a(), true}, {"onto an unreadable sector", bad(), false}};
  for (const way& w0 : ways) {
    SCOPED_TRACE(w0.what);
    window w(w0.disk, 0, 32, 5, S - 1);
    edit(w.buffer(), S - 1);
    scripted_prompt prompt;
    prompt.answers = {SAVE_ANSWER_CANCEL, SAVE_ANSWER_DISCARD};
    w.view->shiftHeld = w0.shift;
    w.view->moveTo(6, 0);
    EXPECT_EQ(prompt.asked, std::vector<uint32_t>{5});
    EXPECT_EQ(w.host.cursor.sector, 5u);
    EXPECT_FALSE(w.view->hasBlock());
    w.view->moveTo(6, 0);
    EXPECT_EQ(prompt.asked, (std::vector<uint32_t>{5, 5}));
    EXPECT_EQ(w.host.cursor.sector, 6u);
    EXPECT_EQ(qv_bufferAt(w0.disk, 5), nullptr);
    if (w0.shift) {
      EXPECT_TRUE(w.view->blockMarked);
      EXPECT_EQ(w.view->anchor.sector, 5u);
      EXPECT_EQ(w.view->anchor.offset, S - 1);
    }
  }
}

TEST_F(sector_views, MarkBlockPressedTwiceMarksFromTheAnchorToTheCursor) {
  window w(a(), 0, 32, 5, 10);
  window other(b(), 0, 32, 5, 0);
  other.view->beginMark();
  ASSERT_TRUE(other.view->blockMarked);
  EXPECT_EQ(fake_host::owner, &other.host);

  w.view->onCmdMarkBlock();  // first press: marking starts at the cursor
  EXPECT_TRUE(w.view->markingStarted);
  EXPECT_FALSE(w.view->blockMarked);
  EXPECT_EQ(w.view->anchor.offset, 10u);
  EXPECT_FALSE(other.view->hasBlock());  // only one view holds a block
  EXPECT_EQ(fake_host::owner, &w.host);
  EXPECT_FALSE(w.view->canCopyText());

  w.view->moveTo(5, 40);  // a plain move while marking keeps the block going
  EXPECT_TRUE(w.view->markingStarted);
  w.view->onCmdMarkBlock();  // second press
  EXPECT_TRUE(w.view->blockMarked);
  EXPECT_FALSE(w.view->markingStarted);
  EXPECT_TRUE(w.view->canCopyBlock());
  disk_position block;
  w.view->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 10u);
  EXPECT_EQ(block.offset, 40u);
  EXPECT_EQ(block.byteCount(), 31u);

  w.view->moveTo(5, 41);  // a plain move drops the marked block
  EXPECT_FALSE(w.view->hasBlock());
  EXPECT_EQ(fake_host::owner, nullptr);
  EXPECT_FALSE(w.view->canCopyBlock());
  w.view->onCmdMarkBlock();  // and a press after that starts again at the cursor
  EXPECT_TRUE(w.view->markingStarted);
  EXPECT_EQ(w.view->anchor.offset, 41u);
  w.view->finishMark();
  EXPECT_TRUE(w.view->blockMarked);
  w.view->clearBlock();
  EXPECT_FALSE(w.view->hasBlock());
}

TEST_F(sector_views, ShiftMovesMarkFromWhereTheCursorWas) {
  window w(a(), 0, 32, 5, 10);
  w.view->shiftHeld = true;
  w.view->moveTo(5, 12);
  EXPECT_TRUE(w.view->blockMarked);
  EXPECT_EQ(w.view->anchor.offset, 10u);
  w.view->moveTo(5, 8);  // backwards past the anchor: getBlock orders it
  disk_position block;
  w.view->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 8u);
  EXPECT_EQ(block.offset, 10u);
  w.view->shiftHeld = false;
  w.view->moveTo(5, 9);
  EXPECT_FALSE(w.view->hasBlock());
}

// The Shift move that starts a block shows where the cursor went, in the
// status line and the position label, as every other move does.
TEST_F(sector_views, TheShiftMoveThatStartsABlockShowsTheNewPosition) {
  struct move {
    const char* what;
    uint32_t sector, offset;
  };
  const move moves[] = {{"within the sector", 5, 12}, {"into the next sector", 6, 3}};
  for (const move& m : moves) {
    SCOPED_TRACE(m.what);
    window w(a(), 0, 32, 5, 10);
    ASSERT_EQ(w.host.shown_offset, 10u);
    w.view->shiftHeld = true;
    w.view->moveTo(m.sector, m.offset);
    ASSERT_TRUE(w.view->blockMarked);
    EXPECT_EQ(w.host.shown_sector, m.sector);
    EXPECT_EQ(w.host.shown_offset, m.offset);
  }
}

TEST_F(sector_views, AnUnreadableSectorDropsTheBlockAndCannotBeMarked) {
  window w(bad(), 0, 32, 5, 10);
  w.view->onCmdMarkBlock();
  ASSERT_TRUE(w.view->markingStarted);
  w.view->moveTo(6, 0);
  // Painting reads the sector and finds it unreadable; the next move knows.
  qv_bufferAt(bad(), 6)->data();
  w.view->moveTo(6, 1);
  EXPECT_FALSE(w.view->hasBlock());
  EXPECT_EQ(fake_host::owner, nullptr);
  EXPECT_FALSE(w.view->cursorReadable());
  w.view->onCmdMarkBlock();
  EXPECT_FALSE(w.view->hasBlock());
}

TEST_F(sector_views, TheCursorIsErasedScrolledIntoViewAndDrawnInThatOrder) {
  window w(a(), 0, 32, 5, 0);
  w.view->log.clear();
  w.view->moveTo(5, 1);
  const std::vector<std::string> tail = {"redrawCursorAll previous", "makeVisible", "redrawCursorAll current"};
  ASSERT_GE(w.view->log.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(w.view->log.end() - 3, w.view->log.end()), tail);
  EXPECT_GT(w.host.position_updates, 0);
}

// Focus changes inside makeVisible come back into cursorMoved; they must not
// leave the sector (no prompt, no release).
TEST_F(sector_views, ANestedMoveWhileScrollingDoesNotLeaveTheSector) {
  window w(a(), 0, 32, 5, 0);
  edit(w.buffer(), 0);
  scripted_prompt prompt;
  bool nested_done = false;
  w.view->on_make_visible = [&] {
    if (nested_done) return;
    nested_done = true;
    EXPECT_TRUE(w.view->cursorUpdating);
    w.view->moveTo(7, 0);
  };
  w.view->moveTo(5, 1);
  EXPECT_TRUE(nested_done);
  EXPECT_FALSE(w.view->cursorUpdating);
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_NE(qv_bufferAt(a(), 5), nullptr);
}

// A FAT folder field that moves the cursor does not leave the sector shown.
TEST_F(sector_views, AFatFolderFieldMovesWithoutLeaving) {
  window w(a(), 0, 32, 5, 0);
  edit(w.buffer(), 0);
  scripted_prompt prompt;
  w.host.view_index = qv_fat_folder_view_index;
  int field_stand_in = 0;
  disk_position target = w.host.cursor;
  target.sector = 6;
  w.host.cursor.moveTo(target);
  w.view->cursorMoved(reinterpret_cast<field_link*>(&field_stand_in));
  EXPECT_TRUE(prompt.asked.empty());
  EXPECT_NE(qv_bufferAt(a(), 5), nullptr);
  // Without a field the same move asks.
  w.host.cursor.moveTo(target);
  w.host.cursor.previousSector = 5;
  w.view->cursorMoved(nullptr);
  EXPECT_EQ(prompt.asked, std::vector<uint32_t>{5});
}

TEST_F(sector_views, AutoscrollKeepsOneTimerAndOneChore) {
  std::unique_ptr<FX::FXApp> app;
  if (!FX::FXApp::instance()) app = std::make_unique<FX::FXApp>("editor_tests", "tests");
  FX::FXApp* fx = FX::FXApp::instance();
  window w(a(), 0, 32, 5, 0);
  FX::FXObject target;
  w.view->startAutoScroll(20, &target, 59);
  EXPECT_TRUE(fx->hasTimeout(&target, 59));
  EXPECT_TRUE(fx->hasChore(&target, FX::FXWindow::ID_AUTOSCROLL));
  EXPECT_EQ(w.view->autoscrollMessage, FXSEL(FX::SEL_TIMEOUT, 59));
  w.view->startAutoScroll(20, &target, 60);  // one already runs
  EXPECT_FALSE(fx->hasTimeout(&target, 60));
  EXPECT_EQ(w.view->autoscrollMessage, FXSEL(FX::SEL_TIMEOUT, 59));
  w.view->stopAutoScroll();
  EXPECT_FALSE(fx->hasTimeout(&target, 59));
  EXPECT_FALSE(fx->hasChore(&target, FX::FXWindow::ID_AUTOSCROLL));
  EXPECT_FALSE(w.view->autoScrollTimerPending());
  w.view->startAutoScroll(20, &target, 60);
  EXPECT_TRUE(fx->hasTimeout(&target, 60));
  w.view.reset();  // a view that goes takes its timer and chore along
  EXPECT_FALSE(fx->hasTimeout(&target, 60));
  EXPECT_FALSE(fx->hasChore(&target, FX::FXWindow::ID_AUTOSCROLL));
}

}  // namespace
