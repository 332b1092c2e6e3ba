// The structure form view and its field editors on the test X server, with
// a stand-in dispatcher: the focus the first layout gives, a field that
// takes the focus moving the cursor, typed values written (or refused)
// through the fields with one undo record each and none for untouched
// fields, a drag over rows marking exactly their fields, Return and the
// jump buttons sending the window's jumps, Page Down and Page Up between
// sectors, and an unreadable sector's fields showing "?" in red, at 24 and
// at 8 bits per pixel.
#include "common/little_endian.h"
#include "editor/core/block_clipboard.h"
#include "editor/core/fat_entry_fields.h"
#include "editor/core/field_numbers.h"
#include "editor/core/qv_encodings.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/form_host.h"
#include "editor/support/sample_form.h"
#include "editor/support/screenshot.h"
#include "editor/views/editor_font.h"
#include "editor/views/field_values.h"
#include "editor/views/fx_form_view.h"
#include "editor/views/fx_logic.h"
#include "editor/views/fx_partition_type.h"
#include "editor/views/fx_text.h"
#include "editor/views/qv_field_group.h"
#include "editor/views/qv_jump_button.h"
#include "editor/views/qv_number.h"
#include "editor/views/qv_number_fat.h"
#include "engine/ptable/partition_types.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXLabel.h"
#include "platform/support/gui_harness.h"
#include "platform/support/idle_cpu.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

using testgui::Screen;

namespace {

constexpr uint32_t S = 512;

// Records the commands the form's window would get.
class command_recorder : public FX::FXObject {
 public:
  long handle(FX::FXObject*, FX::FXSelector sel, void*) override {
    if (FXSELTYPE(sel) != FX::SEL_COMMAND) return 0;
    received.push_back(sel);
    return 1;
  }
  std::vector<FX::FXSelector> received;
};

constexpr FXuint jump_base = 4000;

// A sample form over an image drive in a window of its own.
class form_window {
 public:
  form_window(FX::FXApp* app, stddisk* disk, uint32_t first, uint32_t count, uint32_t sector, uint32_t offset,
              int viewIndex = 0, FXint w = 640, FXint h = 360)
      : app_(app) {
    qv_startEncodings();
    host.code_page = qv_encodingConverter(qv_findCharsetByName("cp437"));
    host.cursor = at(disk, sector, offset);
    host.view_index = viewIndex;
    host.command_target = &commands;
    host.jump_base = jump_base;
    // The dispatcher reads the sector to choose its view before it makes it.
    qv_bufferForPosition(host.cursor)->data();
    shell = new FX::FXMainWindow(app, "form view", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h);
    form = new sample_form(shell, &host, disk, first, count, &host.cursor);
    qv_liveViews().append(form);
    shell->create();
    shell->show(FX::PLACEMENT_DEFAULT);
    testgui::pump(app);
  }
  ~form_window() {
    delete shell;
    testgui::pump(app_);
    qv_stopEncodings();
    qv_closeEditorLists();
    fake_host::owner = nullptr;
  }

  // The window at the end of the focus chain.
  FX::FXWindow* focused() const {
    FX::FXWindow* w = shell;
    while (w->getFocus()) w = w->getFocus();
    return w;
  }

  long key(FXuint code, FXuint state = 0) {
    FX::FXEvent ev{};
    ev.type = FX::SEL_KEYPRESS;
    ev.code = code;
    ev.state = state;
    const long handled = form->handle(form, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
    testgui::pump(app_);
    return handled;
  }

  // Types a text into a field as the keyboard does, in place of its text.
  void type(FX::FXTextField* field, const char* text) {
    field->setText("");
    field->setCursorPos(0);
    for (const char* c = text; *c; ++c) {
      FX::FXEvent ev{};
      ev.type = FX::SEL_KEYPRESS;
      ev.code = FXuint(*c);
      ev.text = FX::FXString(c, 1);
      field->handle(field, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
    }
  }

  // The middle of a window in the form's coordinates.
  FX::FXPoint middleOf(FX::FXWindow* w) const {
    FXint x = w->getWidth() / 2, y = w->getHeight() / 2;
    qv_offsetInAncestor(&x, &y, w, form);
    return FX::FXPoint(FXshort(x), FXshort(y));
  }

  // A press on a label, a drag to the middle of another window, a release.
  void drag(FX::FXWindow* from, FX::FXWindow* to) {
    FX::FXEvent press = mouse(FX::SEL_LEFTBUTTONPRESS, from->getWidth() / 2, from->getHeight() / 2);
    form->handle(from, FXSEL(FX::SEL_LEFTBUTTONPRESS, fx_form_view::ID_CONTENT), &press);
    const FX::FXPoint p = middleOf(to);
    FX::FXEvent motion = mouse(FX::SEL_MOTION, p.x, p.y);
    form->handle(app_, FXSEL(FX::SEL_MOTION, 0), &motion);
    FX::FXEvent release = mouse(FX::SEL_LEFTBUTTONRELEASE, p.x, p.y);
    form->handle(app_, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), &release);
    testgui::pump(app_);
  }

  static FX::FXEvent mouse(FXuint type, FXint x, FXint y) {
    return testgui::mouseEvent(type, x, y, type == FX::SEL_MOTION ? FXuint(FX::LEFTBUTTONMASK) : 0u);
  }

  sector_buffer* buffer() { return qv_bufferForPosition(host.cursor); }

  fake_host host;
  command_recorder commands;
  FX::FXMainWindow* shell = nullptr;
  sample_form* form = nullptr;

 private:
  FX::FXApp* app_;
};

std::string textOf(FX::FXTextField* field) { return field->getText().text(); }

// The label in front of a field's widget in its grid.
FX::FXWindow* labelBefore(FX::FXWindow* widget) { return form_host::cellBefore(widget); }

std::unique_ptr<image_drives> drive(uint32_t sectors, const std::string& options = "") {
  return std::make_unique<image_drives>(std::vector<std::string>{"disk.img" + options}, uint64_t(sectors) * S);
}

// --- the first layout ---

TEST(FormView, FirstLayoutFocusesTheFieldAtTheCursorWithoutMovingIt) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  // The cursor on the flags' byte: the first of the flags on it takes the
  // focus.
  {
    form_window w(app, drives->disk(1), 0, 4, 1, 435);
    EXPECT_TRUE(w.form->laidOut);
    EXPECT_EQ(w.focused(), w.form->flags[0]);
    EXPECT_EQ(w.host.cursor.offset, 435u);
    EXPECT_EQ(w.host.cursor.previousOffset, 435u);
    // The values are shown from the first layout on.
    EXPECT_EQ(textOf(w.form->bootDisk), FXNarrowBuffer(qv_hexText(w.buffer()->data()[434])).text());
    // The scroll steps are the fixed font's: three rows, one cell.
    const qv_editor_font* font = qv_editorFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(w.form->verticalScrollBar()->getLine(), 3 * font->rowHeight);
    EXPECT_EQ(w.form->horizontalScrollBar()->getLine(), font->cellWidth);
  }
  // In the partition-table view a cursor on no field (offset 0) scrolls the
  // form to its end and focuses the first entry's type.
  {
    form_window w(app, drives->disk(1), 0, 4, 1, 0, qv_partition_table_view_index, 640, 200);
    ASSERT_GT(w.form->getContentHeight(), w.form->getViewportHeight());
    EXPECT_EQ(w.focused(), w.form->entries[0].type->hexField());
    EXPECT_EQ(w.host.cursor.offset, 0u);
    EXPECT_GT(w.host.status_updates, 0);
    FXint x = 0, y = 0;
    qv_offsetInAncestor(&x, &y, w.form->entries[0].type, w.form);
    EXPECT_GE(y, 0);
    EXPECT_LE(y + w.form->entries[0].type->getHeight(), w.form->getViewportHeight());
    EXPECT_LT(w.form->getYPosition(), 0);
  }
}

// A field that takes the focus puts the cursor on itself: the extension at
// entry + 8, the long name at entry + 1, the cluster at entry + 20; a jump
// button only scrolls into view.
TEST(FormView, AFieldTakingTheFocusMovesTheCursorToIt) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435);
  const struct {
    FX::FXWindow* widget;
    uint32_t offset;
  } cases[] = {
      {w.form->extension, 64 + 8}, {w.form->longName, 96 + 1},     {w.form->cluster, 64 + 20},
      {w.form->name, 64},          {w.form->entries[1].head, 462}, {w.form->oemName, 3},
  };
  for (const auto& c : cases) {
    c.widget->handle(c.widget, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
    EXPECT_EQ(w.host.cursor.offset, c.offset);
  }
  w.form->bootJump->handle(w.form->bootJump, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  EXPECT_EQ(w.host.cursor.offset, 3u);
  // While the program moves the focus, the cursor stays.
  fx_form_view::focusFollowsCursor = false;
  w.form->name->handle(w.form->name, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  fx_form_view::focusFollowsCursor = true;
  EXPECT_EQ(w.host.cursor.offset, 3u);
}

// The window getting the focus after the first layout (as it does when the
// window manager gives it) hands it down to the field the form chose: the
// cursor stays. Tab and the arrow keys then move the focus between the
// fields, in the grid's rows and columns, and the cursor follows.
TEST(FormView, TabAndTheArrowsMoveBetweenFieldsAndTheCursorFollows) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 0, qv_partition_table_view_index, 640, 700);
  sample_form* f = w.form;
  ASSERT_EQ(w.focused(), f->entries[0].type->hexField());
  w.shell->handle(w.shell, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  testgui::pump(app);
  ASSERT_TRUE(f->entries[0].type->hexField()->hasFocus());
  EXPECT_EQ(w.host.cursor.offset, 0u);

  f->focusField(f->entries[0].head);
  ASSERT_TRUE(f->entries[0].head->hasFocus());
  EXPECT_EQ(w.host.cursor.offset, 0u);
  const struct {
    FXuint key;
    FX::FXWindow* focused;
    uint32_t offset;
  } steps[] = {
      {FX::KEY_Down, f->entries[1].head, 462},  // the same column of the next entry
      {FX::KEY_Up, f->entries[0].head, 446},
      {FX::KEY_Tab, f->entries[0].sector, 446},  // the next field of the row
      {FX::KEY_Tab, f->entries[0].start, 454},
  };
  for (const auto& step : steps) {
    w.key(step.key);
    EXPECT_TRUE(step.focused->hasFocus()) << step.offset;
    EXPECT_EQ(w.host.cursor.offset, step.offset);
  }
  // Up from the first row of the record's grid moves nothing.
  f->focusField(f->bootSector);
  w.key(FX::KEY_Up);
  EXPECT_TRUE(f->bootSector->hasFocus());
  EXPECT_EQ(w.host.cursor.offset, 454u);
}

// --- writing through the fields ---

TEST(FormView, TypedValuesAreWrittenOnceAndRefusedOnesShowTheStoredValue) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435);
  sample_form* f = w.form;
  sector_buffer* b = w.buffer();

  // Nothing typed: committing writes nothing, not even the CHS fields.
  f->commitEdits();
  EXPECT_EQ(b->undoCount(), 0u);

  // A byte field refuses 300 and shows its value again.
  const std::string diskByte = textOf(f->bootDisk);
  w.type(f->bootDisk, "300");
  f->bootDisk->handle(f->bootDisk, FXSEL(FX::SEL_FOCUSOUT, 0), nullptr);
  EXPECT_EQ(textOf(f->bootDisk), diskByte);
  EXPECT_EQ(b->undoCount(), 0u);

  // A word field takes 12Ch as 300, in one undo record, and shows it in
  // its own format.
  w.type(f->recordSize, "12Ch");
  f->commitEdits();
  EXPECT_EQ(read_le16(b->data() + 438), 300);
  EXPECT_EQ(b->undoCount(), 1u);
  EXPECT_EQ(textOf(f->recordSize), "300");
  // The checksum it should hold follows the record.
  EXPECT_EQ(textOf(f->computedChecksum), FXNarrowBuffer(qv_hexText(qv_bootManagerChecksum(b))).text());
  // The same value typed again adds no record.
  w.type(f->recordSize, "0x12c");
  f->commitEdits();
  EXPECT_EQ(b->undoCount(), 1u);
  // A text without a digit is no number: the field shows its value again
  // and 0 is not stored.
  for (const char* refused : {"h ", " h ", "0x ", " "}) {
    w.type(f->recordSize, refused);
    f->commitEdits();
    EXPECT_EQ(read_le16(b->data() + 438), 300) << '"' << refused << '"';
    EXPECT_EQ(textOf(f->recordSize), "300") << '"' << refused << '"';
  }
  EXPECT_EQ(b->undoCount(), 1u);

  // A dword refuses 2^32; a qword takes 2^64 - 1.
  w.type(f->serial, "4294967296");
  f->commitEdits();
  EXPECT_EQ(b->undoCount(), 1u);
  w.type(f->total, "18446744073709551615");
  f->commitEdits();
  EXPECT_EQ(read_le64(b->data() + 40), UINT64_MAX);
  EXPECT_EQ(b->undoCount(), 2u);

  // The byte and word of the other widths and bases: 0x10 is 16, a word
  // in hexadecimal shows its four digits.
  // (Other values where the random sector holds those.)
  const bool spc16 = b->data()[13] != 16, bps512 = read_le16(b->data() + 11) != 512;
  w.type(f->sectorsPerCluster, spc16 ? "0x10" : "0x11");
  w.type(f->bytesPerSector, bps512 ? "512" : "1024");
  f->commitEdits();
  EXPECT_EQ(b->data()[13], spc16 ? 16 : 17);
  EXPECT_EQ(read_le16(b->data() + 11), bps512 ? 512 : 1024);
  EXPECT_EQ(textOf(f->sectorsPerCluster), spc16 ? "16" : "17");
  EXPECT_EQ(textOf(f->bytesPerSector), bps512 ? "0200h" : "0400h");
  EXPECT_EQ(b->undoCount(), 4u);

  // A name is filled with blanks.
  w.type(f->oemName, "QV");
  f->commitEdits();
  EXPECT_EQ(bytes_of(b->data() + 3, 8), "QV      ");
  EXPECT_EQ(b->undoCount(), 5u);

  // A check button writes its bit at once.
  const uint8_t flagsByte = b->data()[435];
  f->flags[1]->setCheck(!(flagsByte & 0x80));
  f->flags[1]->handle(f->flags[1], FXSEL(FX::SEL_COMMAND, fx_logic::ID_CHECK), nullptr);
  EXPECT_EQ(b->data()[435], uint8_t(flagsByte ^ 0x80));
  EXPECT_EQ(b->undoCount(), 6u);

  // Choosing ShagOS swap puts 0afh in the type's hexadecimal field; the
  // byte changes when the fields are applied.
  const uint8_t type = b->data()[450];
  full_partition_type* t = f->entries[0].type;
  t->nameField()->setCurrentItem(t->nameField()->findItem("ShagOS swap"));
  t->handle(t->nameField(), FXSEL(FX::SEL_COMMAND, full_partition_type::ID_NAME), const_cast<char*>("ShagOS swap"));
  EXPECT_EQ(textOf(t->hexField()), "0afh");
  EXPECT_EQ(b->data()[450], type);
  // Another name chosen, then the first again: the number follows.
  t->nameField()->setCurrentItem(t->nameField()->findItem("Linux native"));
  t->handle(t->nameField(), FXSEL(FX::SEL_COMMAND, full_partition_type::ID_NAME), nullptr);
  EXPECT_EQ(textOf(t->hexField()), "083h");
  t->nameField()->setCurrentItem(t->nameField()->findItem("ShagOS swap"));
  t->handle(t->nameField(), FXSEL(FX::SEL_COMMAND, full_partition_type::ID_NAME), nullptr);
  f->commitEdits();
  EXPECT_EQ(b->data()[450], 0xAF);
  EXPECT_EQ(b->undoCount(), type == 0xAF ? 6u : 7u);
  EXPECT_EQ(std::string(t->nameField()->getText().text()), "ShagOS swap");
  // A typed number shows its name at once.
  w.type(t->hexField(), "83h");
  EXPECT_EQ(std::string(t->nameField()->getText().text()), "Linux native");

  // Every edit undoes back to the disk's bytes.
  f->commitEdits();
  while (b->undoLast(w.host.cursor)) {
  }
  EXPECT_EQ(bytes_of(b->data(), S), drives->sector("disk.img", S, 1));
}

// The form's tests that look at what each screen shows.
class FormView : public testgui::OnEachScreen {};

// A date the word cannot hold (before 1980, after 2107) or no date at all
// writes nothing: the field keeps the typed text in red, and its tip, which
// the pointer over it shows, says why. A date it holds is then written and
// the field is itself again.
TEST_P(FormView, RefusedDatesStayAsTypedAndSayWhy) {
  GUI_APP(app, GetParam());
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 88, 0, 640, 600);
  sample_form* f = w.form;
  auto* date = dynamic_cast<qv_number_fat_stamp*>(f->date);
  ASSERT_NE(date, nullptr);
  sector_buffer* b = w.buffer();
  const std::string stored = bytes_of(b->data(), S);
  const FX::FXColor normal = date->getTextColor();
  auto* tip = new FX::FXToolTip(app);
  tip->create();
  struct Case {
    const char* typed;
    const char* why;
  };
  const Case cases[] = {
      {"3/3/1900", "A FAT date holds the years 1980 to 2107 only."},
      {"12/31/1979", "A FAT date holds the years 1980 to 2107 only."},
      {"1/1/2108", "A FAT date holds the years 1980 to 2107 only."},
      {"2/30/2020", "Invalid format"},
      {"6/15/1975", "A FAT date holds the years 1980 to 2107 only."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    w.type(date, c.typed);
    date->handle(date, FXSEL(FX::SEL_FOCUSOUT, 0), nullptr);
    f->commitEdits();
    EXPECT_EQ(b->undoCount(), 0u);
    EXPECT_EQ(bytes_of(b->data(), S), stored);
    EXPECT_EQ(textOf(date), c.typed);
    EXPECT_TRUE(date->isRefused());
    EXPECT_EQ(date->getTextColor(), FXRGB(255, 0, 0));
    EXPECT_EQ(std::string(date->getTipText().text()), c.why);
  }
  // The block's colours come and go; the refusal stays red.
  date->unhighlight();
  EXPECT_EQ(date->getTextColor(), FXRGB(255, 0, 0));

  testgui::warpPointer(date, date->getWidth() / 2, date->getHeight() / 2);
  ASSERT_TRUE(testgui::pumpUntil(app, [&] { return tip->shown(); })) << "the pointer over the field shows its tip";
  EXPECT_EQ(std::string(tip->getText().text()), "A FAT date holds the years 1980 to 2107 only.");
  screenshot(app, std::string("fat-date-refused-") + testgui::depthBits(GetParam()));
  testgui::warpPointer(w.shell, 4, 4);

  w.type(date, "6/15/1985");
  f->commitEdits();
  EXPECT_EQ(read_le16(b->data() + 88), qv_fatDatePack(15, 5, 1985));
  EXPECT_EQ(b->undoCount(), 1u);
  EXPECT_FALSE(date->isRefused());
  EXPECT_EQ(date->getTextColor(), normal);
  EXPECT_EQ(std::string(date->getTipText().text()), "");
  delete tip;
}

// A refused type number ("0C" wants its "h", 300 is no byte) leaves the
// number and the name beside it on the stored type, whether the keyboard
// leaves the field or a command applies it; the names typed on the way
// ("0" is Unused, 30 Hidden FAT16 LBA) do not stay. An accepted one shows
// its own name.
TEST(FormView, ARefusedTypeNumberLeavesNumberAndNameOnTheStoredType) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 450);
  sector_buffer* b = w.buffer();
  full_partition_type* t = w.form->entries[0].type;
  struct typing {
    const char* typed;
    bool leftByKeyboard;  // else applied by a command
    uint8_t stored;
    const char* hex;
    const char* name;
  };
  const typing typings[] = {
      {"0C", true, 0x0B, "0Bh", "FAT32"},
      {"0C", false, 0x0B, "0Bh", "FAT32"},
      {"300", true, 0x0B, "0Bh", "FAT32"},
      {"0Ch", false, 0x0C, "0Ch", "FAT32 LBA"},
  };
  for (const typing& c : typings) {
    SCOPED_TRACE(std::string(c.typed) + (c.leftByKeyboard ? " left" : " applied"));
    ASSERT_TRUE(b->setByte(w.host.cursor, 450, 0x0B, false) || b->data()[450] == 0x0B);
    w.form->redraw();
    ASSERT_EQ(std::string(t->nameField()->getText().text()), "FAT32");
    w.type(t->hexField(), c.typed);
    if (c.leftByKeyboard)
      t->hexField()->handle(t->hexField(), FXSEL(FX::SEL_FOCUSOUT, 0), nullptr);
    else
      w.form->commitEdits();
    EXPECT_EQ(b->data()[450], c.stored);
    EXPECT_EQ(textOf(t->hexField()), c.hex);
    EXPECT_EQ(std::string(t->nameField()->getText().text()), c.name);
  }
}

// Names of capitals fit their fields whole: a field of n bytes is as wide
// as n of the widest capital, the toolkit's own measure being the digit 8.
TEST(FormView, TextFieldsShowTheirWidestNamesWhole) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435, 0, 760, 700);
  sample_form* f = w.form;
  const struct {
    FX::FXTextField* field;
    int chars;
  } cases[] = {{f->oemName, 8}, {f->name, 8}, {f->extension, 3}, {f->longName, 13}};
  for (const auto& c : cases) {
    const std::string widest(std::size_t(c.chars), 'W');
    const FXint inside =
        c.field->getWidth() - c.field->getPadLeft() - c.field->getPadRight() - 2 * c.field->getBorderWidth();
    EXPECT_GE(inside, c.field->getFont()->getTextWidth(widest.c_str(), c.chars)) << c.chars;
  }
}

// Another window's view of the same sector shows what a field wrote; a view
// of another sector is left alone.
TEST(FormView, AWriteRedrawsTheOtherViewsOfTheSector) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 434);
  fake_host otherHost, elsewhereHost;
  otherHost.cursor = at(drives->disk(1), 1, 0);
  elsewhereHost.cursor = at(drives->disk(1), 2, 0);
  fake_view other(otherHost, drives->disk(1), 0, 4);
  fake_view elsewhere(elsewhereHost, drives->disk(1), 0, 4);
  other.show();
  elsewhere.show();
  w.type(w.form->bootDisk, w.buffer()->data()[434] == 0x11 ? "12h" : "11h");
  w.form->commitEdits();
  EXPECT_EQ(w.buffer()->undoCount(), 1u);
  EXPECT_EQ(other.redraws, 1);
  EXPECT_EQ(elsewhere.redraws, 0);
}

// The CHS head of a 255-head disk is the whole byte: an untouched field
// keeps a head above 63, and a head edit is one 32-bit record.
TEST(FormView, ChsFieldsWriteOnlyWhatTheUserChanged) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 446);
  sample_form* f = w.form;
  sector_buffer* b = w.buffer();
  ASSERT_TRUE(b->setBytes(reinterpret_cast<const uint8_t*>("\x80\xFE\xFF\xFF"), 4, w.host.cursor, 446, false));
  f->redraw();
  EXPECT_EQ(textOf(f->entries[0].head), "254");
  EXPECT_EQ(textOf(f->entries[0].cylinder), "1023");
  EXPECT_EQ(textOf(f->entries[0].sector), "63");
  f->commitEdits();
  EXPECT_EQ(b->undoCount(), 1u);
  w.type(f->entries[0].cylinder, "1024");  // more than ten bits
  f->commitEdits();
  EXPECT_EQ(textOf(f->entries[0].cylinder), "1023");
  EXPECT_EQ(b->undoCount(), 1u);
  w.type(f->entries[0].head, "7");
  f->commitEdits();
  EXPECT_EQ(bytes_of(b->data() + 446, 4), std::string("\x80\x07\xFF\xFF", 4));
  EXPECT_EQ(b->undoCount(), 2u);
}

// The cursor a command takes from a form starts its field's grid row; a
// byte changed elsewhere shows in the fields over it.
TEST(FormView, TheCursorOfARowAndTheFieldsOverAChangedByte) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 454);
  disk_position out;
  w.form->getCursor(&out);
  EXPECT_EQ(out.sector, 1u);
  EXPECT_EQ(out.offset, 446u);  // the entry's first byte, under its boot flag
  w.host.cursor.offset = 437;
  w.form->getCursor(&out);
  EXPECT_EQ(out.offset, 437u);
  w.host.cursor.offset = 0;  // on no field
  w.form->getCursor(&out);
  EXPECT_EQ(out.offset, 0u);

  sector_buffer* b = w.buffer();
  const std::string serialShown = textOf(w.form->serial);
  ASSERT_TRUE(b->setByte(w.host.cursor, 434, uint8_t(b->data()[434] ^ 0xFF), false));
  ASSERT_TRUE(b->setByte(w.host.cursor, 440, uint8_t(b->data()[440] ^ 0xFF), false));
  const disk_position changed = at(w.host.cursor.disk, 1, 434);
  w.form->redrawAt(&changed);
  EXPECT_EQ(textOf(w.form->bootDisk), FXNarrowBuffer(qv_hexText(b->data()[434])).text());
  EXPECT_EQ(textOf(w.form->serial), serialShown);
  // A position of another sector is none of the form's.
  ASSERT_TRUE(b->setByte(w.host.cursor, 434, uint8_t(b->data()[434] ^ 0xFF), false));
  const disk_position elsewhere = at(w.host.cursor.disk, 2, 434);
  w.form->redrawAt(&elsewhere);
  EXPECT_NE(textOf(w.form->bootDisk), FXNarrowBuffer(qv_hexText(b->data()[434])).text());
}

// --- blocks ---

TEST(FormView, ADragOverThreeRowsMarksExactlyTheirFields) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435, 0, 640, 600);
  sample_form* f = w.form;
  // From the label of the boot disk to the label of the checksum: three
  // rows of the record.
  w.drag(labelBefore(f->bootDisk), labelBefore(f->checksum));
  EXPECT_TRUE(f->blockMarked);
  field_link* first = nullptr;
  field_link* last = nullptr;
  ASSERT_TRUE(f->blockFields(&first, &last));
  EXPECT_EQ(first, static_cast<field_link*>(f->bootDisk));
  EXPECT_EQ(last, static_cast<field_link*>(f->computedChecksum));
  EXPECT_FALSE(f->isBlockUnusable());
  const FX::FXColor blue = field_link::HighlightColor;
  for (FX::FXTextField* in : {static_cast<FX::FXTextField*>(f->bootDisk), static_cast<FX::FXTextField*>(f->checksum),
                              static_cast<FX::FXTextField*>(f->computedChecksum)}) {
    EXPECT_EQ(in->getBackColor(), blue);
    EXPECT_EQ(in->getTextColor(), field_link::HighlightTextColor);
  }
  EXPECT_EQ(f->flags[0]->getBackColor(), blue);
  EXPECT_EQ(f->flags[1]->getBackColor(), blue);
  for (FX::FXTextField* out : {static_cast<FX::FXTextField*>(f->bootSector),
                               static_cast<FX::FXTextField*>(f->recordSize), static_cast<FX::FXTextField*>(f->serial)})
    EXPECT_EQ(out->getBackColor(), app->getBackColor());
  EXPECT_NE(f->hiddenType->hexField()->getBackColor(), blue);
  // The block runs from the boot disk's byte to the checksum's (the
  // computed checksum covers no bytes).
  disk_position block;
  f->getBlock(&block);
  EXPECT_EQ(block.sector, 1u);
  EXPECT_EQ(block.previousSector, 1u);
  EXPECT_EQ(block.previousOffset, 434u);
  EXPECT_EQ(block.offset, 437u);
  // On screen too: the fields inside are blue, those outside are not.
  const std::vector<FX::FXColor> inside = testgui::pixels(f->bootDisk, 2, 2, 4, 4);
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(inside[0], blue);
  EXPECT_NE(testgui::pixel(f->serial, 2, 2), blue);

  // A drag over the status line only meets no field: it marks no block,
  // and the pair getBlock gives is the cursor's byte, never a reversed one.
  w.drag(f->statusLabel(), f->statusLabel());
  EXPECT_FALSE(f->hasBlock());
  EXPECT_TRUE(f->isBlockUnusable());
  f->getBlock(&block);
  EXPECT_EQ(block.previousOffset, w.host.cursor.offset);
  EXPECT_EQ(block.offset, w.host.cursor.offset);
  EXPECT_EQ(block.byteCount(), 1u);
  EXPECT_EQ(f->bootDisk->getBackColor(), app->getBackColor());
  EXPECT_EQ(f->bootDisk->getTextColor(), app->getForeColor());

  // A text field that takes the toolkit's selection clears the block.
  w.drag(labelBefore(f->bootDisk), labelBefore(f->checksum));
  ASSERT_TRUE(f->blockMarked);
  f->serial->handle(f->serial, FXSEL(FX::SEL_SELECTION_GAINED, 0), nullptr);
  EXPECT_FALSE(f->hasBlock());
  EXPECT_EQ(f->bootDisk->getBackColor(), app->getBackColor());
}

// The same with the pointer: pressed on a label, moved over the rows and
// released on another label.
TEST(FormView, AMouseDragOverLabelsMarksTheFieldsOfTheirRows) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435, 0, 640, 600);
  sample_form* f = w.form;
  FX::FXWindow* from = labelBefore(f->bootDisk);
  FX::FXWindow* to = labelBefore(f->checksum);
  ASSERT_TRUE(testgui::drag(app, from, 4, from->getHeight() / 2, to, 4, to->getHeight() / 2));
  EXPECT_TRUE(f->blockMarked);
  EXPECT_FALSE(f->mouseDown);
  field_link* first = nullptr;
  field_link* last = nullptr;
  ASSERT_TRUE(f->blockFields(&first, &last));
  EXPECT_EQ(first, static_cast<field_link*>(f->bootDisk));
  EXPECT_EQ(last, static_cast<field_link*>(f->computedChecksum));
  EXPECT_EQ(testgui::pixel(f->checksum, 2, 2), field_link::HighlightColor);
  EXPECT_NE(testgui::pixel(f->recordSize, 2, 2), field_link::HighlightColor);
}

// The strip under the boot sector's number, beside its jump button, meets
// the button alone, which covers no bytes: a drag over it with the pointer
// marks no block, highlights nothing and offers nothing to copy. Going on
// from there over the number marks the number's four bytes, and back over
// the strip the block goes again.
TEST(FormView, ADragOverTheStripBesideAJumpButtonMarksNoBlock) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435, 0, 640, 600);
  sample_form* f = w.form;
  FX::FXWindow* field = f->bootSector;
  FX::FXWindow* row = field->getParent();
  ASSERT_EQ(f->bootJump->getParent(), row);
  ASSERT_GT(f->bootJump->getHeight(), field->getHeight()) << "the button reaches below the field beside it";
  const FXint x = field->getX() + 4, y = field->getY() + field->getHeight() + 1;
  ASSERT_TRUE(testgui::drag(app, row, x, y, row, x + 30, y));
  EXPECT_FALSE(f->hasBlock());
  EXPECT_TRUE(f->isBlockUnusable());
  EXPECT_FALSE(f->canCopyBlock());
  EXPECT_EQ(fake_host::owner, nullptr) << "no selection taken";
  EXPECT_NE(f->bootJump->getBackColor(), field_link::HighlightColor);
  disk_position block;
  f->getBlock(&block);
  EXPECT_EQ(block.byteCount(), 1u);

  FX::FXEvent press = form_window::mouse(FX::SEL_LEFTBUTTONPRESS, x, y);
  f->handle(row, FXSEL(FX::SEL_LEFTBUTTONPRESS, fx_form_view::ID_CONTENT), &press);
  const FX::FXPoint over = w.middleOf(field);
  FX::FXEvent motion = form_window::mouse(FX::SEL_MOTION, over.x, over.y);
  f->handle(app, FXSEL(FX::SEL_MOTION, 0), &motion);
  ASSERT_TRUE(f->blockMarked);
  EXPECT_TRUE(f->canCopyBlock());
  f->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 426u);
  EXPECT_EQ(block.offset, 429u);
  EXPECT_EQ(f->bootSector->getBackColor(), field_link::HighlightColor);
  // Back over the strip: no block again.
  const FX::FXPoint strip = w.middleOf(row);
  FX::FXEvent back = form_window::mouse(FX::SEL_MOTION, strip.x, strip.y - row->getHeight() / 2 + y);
  f->handle(app, FXSEL(FX::SEL_MOTION, 0), &back);
  EXPECT_FALSE(f->hasBlock());
  EXPECT_EQ(fake_host::owner, nullptr);
  EXPECT_NE(f->bootSector->getBackColor(), field_link::HighlightColor);
  FX::FXEvent release = form_window::mouse(FX::SEL_LEFTBUTTONRELEASE, 0, 0);
  f->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), &release);
}

namespace {

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility guidelines define them (at least 4.5 for text to read).
double luminance(FX::FXColor c) {
  auto channel = [](unsigned v) {
    const double x = v / 255.0;
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(FXREDVAL(c)) + 0.7152 * channel(FXGREENVAL(c)) + 0.0722 * channel(FXBLUEVAL(c));
}

double contrast(FX::FXColor a, FX::FXColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A jump button inside a block: its "Enter" stays readable. Inside the
// button's padding only its face and its text are drawn: the face (the
// commonest colour there) contrasts with the text's colour, and pixels of
// that colour are there.
TEST_P(FormView, AJumpButtonInABlockStaysReadable) {
  GUI_APP(app, GetParam());
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 435, 0, 640, 600);
  sample_form* f = w.form;
  // From the status line to the boot disk: the boot sector's row with its
  // button.
  w.drag(f->statusLabel(), labelBefore(f->bootDisk));
  ASSERT_TRUE(f->blockMarked);
  qv_jump_button* button = f->bootJump;
  ASSERT_EQ(button->getBackColor(), field_link::HighlightColor) << "inside the block";
  testgui::pump(app);
  const FXint x = button->getPadLeft(), y = button->getBorderWidth() + 1;
  const FXint cw = button->getWidth() - button->getPadLeft() - button->getPadRight();
  const FXint ch = button->getHeight() - 2 * y;
  const std::vector<FX::FXColor> inside = testgui::pixels(button, x, y, cw, ch);
  ASSERT_FALSE(inside.empty());
  std::map<FX::FXColor, int> counts;
  for (FX::FXColor c : inside) ++counts[c];
  const FX::FXColor face = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                           })->first;
  const FX::FXColor text = button->getTextColor();
  EXPECT_GE(contrast(face, text), 4.5) << std::hex << "face " << face << ", text " << text;
  int textPixels = 0;
  for (FX::FXColor c : inside) textPixels += contrast(c, text) < 1.5 ? 1 : 0;
  EXPECT_GT(textPixels, 10) << "the text is drawn";
  screenshot(app, std::string("form-block-with-jump-button-") + testgui::depthBits(GetParam()));

  // Out of the block it is the skin's or the plain look's button again.
  w.drag(labelBefore(f->serial), labelBefore(f->serial));
  EXPECT_NE(button->getBackColor(), field_link::HighlightColor);
  EXPECT_EQ(button->getTextColor(), app->getForeColor());
}

}  // namespace

// Dragging below the viewport scrolls the form by 20 pixels a step, and
// the block grows with it.
TEST(FormView, ADragBelowTheViewportScrollsAndExtendsTheBlock) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 426, 0, 640, 160);
  sample_form* f = w.form;
  ASSERT_EQ(f->getYPosition(), 0);
  FX::FXEvent press = form_window::mouse(FX::SEL_LEFTBUTTONPRESS, 2, 2);
  f->handle(labelBefore(f->bootSector), FXSEL(FX::SEL_LEFTBUTTONPRESS, fx_form_view::ID_CONTENT), &press);
  FX::FXEvent below = form_window::mouse(FX::SEL_MOTION, 20, f->getViewportHeight() + 30);
  f->handle(app, FXSEL(FX::SEL_MOTION, 0), &below);
  EXPECT_TRUE(app->hasTimeout(f, fx_form_view::ID_AUTOSCROLL_DOWN));
  const FXint bottom = f->dragBottom();
  // The idle task first, then the step; no event loop runs until the
  // release, as the timer, once due, would take steps of its own.
  testgui::runChore(f, FX::FXWindow::ID_AUTOSCROLL);
  EXPECT_EQ(f->getYPosition(), 0) << "the idle task takes no step while the timer is pending";
  testgui::fireTimer(f, fx_form_view::ID_AUTOSCROLL_DOWN);
  EXPECT_EQ(f->getYPosition(), -fx_form_view::AutoScrollStep);
  EXPECT_EQ(f->dragBottom(), bottom + fx_form_view::AutoScrollStep);
  EXPECT_TRUE(app->hasTimeout(f, fx_form_view::ID_AUTOSCROLL_DOWN));
  FX::FXEvent release = form_window::mouse(FX::SEL_LEFTBUTTONRELEASE, 20, 10);
  f->handle(app, FXSEL(FX::SEL_LEFTBUTTONRELEASE, 0), &release);
  EXPECT_FALSE(app->hasTimeout(f, fx_form_view::ID_AUTOSCROLL_DOWN));
  EXPECT_FALSE(f->mouseDown);
}

// --- keys ---

TEST(FormView, ReturnAndTheJumpButtonsSendTheWindowsJumps) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 450, 0, 640, 700);
  EXPECT_EQ(w.key(FX::KEY_Return), 1);
  ASSERT_EQ(w.commands.received.size(), 1u);
  EXPECT_EQ(w.commands.received[0], FXSEL(FX::SEL_COMMAND, jump_base + QV_JUMP_CURRENT_ENTRY));
  // With Control the key is the toolkit's.
  w.key(FX::KEY_Return, FX::CONTROLMASK);
  EXPECT_EQ(w.commands.received.size(), 1u);
  // The buttons send their own jumps.
  EXPECT_EQ(w.form->bootJump->getTarget(), &w.commands);
  EXPECT_EQ(w.form->bootJump->getSelector(), jump_base + QV_JUMP_BOOT_SECTOR);
  EXPECT_EQ(w.form->entries[1].jump->getSelector(), jump_base + QV_JUMP_ENTRY_1 + 1);
  w.form->makeVisible(w.form->entries[1].jump);
  testgui::pump(app);
  ASSERT_TRUE(testgui::click(app, w.form->entries[1].jump, 10, 5));
  ASSERT_EQ(w.commands.received.size(), 2u);
  EXPECT_EQ(w.commands.received[1], FXSEL(FX::SEL_COMMAND, jump_base + 1));
}

TEST(FormView, PageDownAndUpMoveBetweenSectorsAndStopAtTheRangesEnds) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 1, 2, 1, 434);
  const std::string sector1 = drives->sector("disk.img", S, 1);
  const std::string sector2 = drives->sector("disk.img", S, 2);
  EXPECT_EQ(w.key(FX::KEY_Page_Down), 1);
  EXPECT_EQ(w.host.cursor.sector, 2u);
  EXPECT_EQ(w.host.cursor.offset, 434u);
  EXPECT_EQ(textOf(w.form->bootDisk), FXNarrowBuffer(qv_hexText(uint8_t(sector2[434]))).text());
  // The last sector of the range: nothing happens.
  const int updates = w.host.status_updates;
  EXPECT_EQ(w.key(FX::KEY_Page_Down), 1);
  EXPECT_EQ(w.host.cursor.sector, 2u);
  EXPECT_EQ(w.host.cursor.previousSector, 1u);
  EXPECT_EQ(w.host.status_updates, updates);
  EXPECT_EQ(w.key(FX::KEY_Page_Up), 1);
  EXPECT_EQ(w.host.cursor.sector, 1u);
  EXPECT_EQ(textOf(w.form->bootDisk), FXNarrowBuffer(qv_hexText(uint8_t(sector1[434]))).text());
  EXPECT_EQ(w.key(FX::KEY_Page_Up), 1);
  EXPECT_EQ(w.host.cursor.sector, 1u);
}

// --- an unreadable sector ---

bool isRed(FX::FXColor c) { return FXREDVAL(c) >= 180 && FXGREENVAL(c) <= 90 && FXBLUEVAL(c) <= 90; }

TEST_P(FormView, AnUnreadableSectorShowsQuestionMarksInRed) {
  GUI_APP(app, GetParam());
  auto drives = drive(4, "?bad=1");
  // The form is made on the unreadable sector: its type lists stay empty
  // until a readable sector shows.
  form_window w(app, drives->disk(1), 0, 4, 1, 434);
  sample_form* f = w.form;
  ASSERT_FALSE(w.buffer()->readable());
  for (FX::FXTextField* field :
       {static_cast<FX::FXTextField*>(f->bootDisk), static_cast<FX::FXTextField*>(f->oemName),
        static_cast<FX::FXTextField*>(f->date), static_cast<FX::FXTextField*>(f->entries[0].head)}) {
    EXPECT_EQ(textOf(field), "?");
    EXPECT_EQ(field->getTextColor(), field_link::UnreadableColor);
  }
  EXPECT_EQ(f->flags[0]->getCheck(), FALSE);
  EXPECT_EQ(std::string(f->entries[0].type->nameField()->getText().text()), "?");
  EXPECT_EQ(f->entries[0].type->nameField()->getNumItems(), 0);
  const FXint emptyWidth = f->entries[0].type->nameField()->getWidth();
  // The keys that step through a type list choose nothing in an empty one.
  w.shell->handle(w.shell, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  f->focusField(f->entries[0].type->nameField());
  EXPECT_TRUE(f->entries[0].type->nameField()->hasFocus());
  for (FXuint code : {FX::KEY_Up, FX::KEY_Down, FX::KEY_Home, FX::KEY_End}) w.key(code);
  EXPECT_EQ(f->entries[0].type->nameField()->getNumItems(), 0);
  EXPECT_EQ(std::string(f->entries[0].type->nameField()->getText().text()), "?");
  // The jump buttons show no bytes: their text is not red.
  EXPECT_EQ(f->entries[0].jump->getTextColor(), app->getForeColor());
  // The "?" is drawn in red.
  const std::vector<FX::FXColor> shown =
      testgui::pixels(f->bootDisk, 0, 0, f->bootDisk->getWidth(), f->bootDisk->getHeight());
  int red = 0;
  for (FX::FXColor c : shown) red += isRed(c) ? 1 : 0;
  EXPECT_GT(red, 0);
  // A drag marks nothing there.
  w.drag(labelBefore(f->bootDisk), labelBefore(f->checksum));
  EXPECT_FALSE(f->hasBlock());
  EXPECT_EQ(f->bootDisk->getBackColor(), app->getBackColor());
  // Typing into it writes nothing.
  w.type(f->bootDisk, "12");
  f->commitEdits();
  EXPECT_EQ(w.buffer()->undoCount(), 0u);
  EXPECT_EQ(textOf(f->bootDisk), "?");

  // To the readable sector 0: the type shows its name (the list is filled
  // now), the texts are no longer red.
  EXPECT_EQ(w.key(FX::KEY_Page_Up), 1);
  ASSERT_EQ(w.host.cursor.sector, 0u);
  const std::string sector0 = drives->sector("disk.img", S, 0);
  fx_partition_type* names = f->entries[0].type->nameField();
  EXPECT_GT(names->getNumItems(), 100);
  testgui::pump(app);
  EXPECT_EQ(names->getWidth(), emptyWidth);
  const char* name = partition_type_name(uint8_t(sector0[450]));
  EXPECT_EQ(std::string(names->getText().text()), name ? std::string(name) : std::string("Unknown"));
  EXPECT_EQ(f->bootDisk->getTextColor(), app->getForeColor());
  EXPECT_EQ(textOf(f->bootDisk), FXNarrowBuffer(qv_hexText(uint8_t(sector0[434]))).text());
}

GUI_ON_EACH_SCREEN(FormView);

// A form waiting for input, over a readable and over an unreadable sector
// (whose type lists are empty), leaves the processor alone.
TEST(FormView, WaitsForInputWithoutUsingTheProcessor) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4, "?bad=2");
  form_window w(app, drives->disk(1), 0, 4, 1, 434);
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit);
  EXPECT_EQ(w.key(FX::KEY_Page_Down), 1);
  ASSERT_EQ(w.host.cursor.sector, 2u);
  ASSERT_FALSE(w.buffer()->readable());
  EXPECT_LT(testgui::idleCpuShare(app), testgui::idleCpuLimit);
}

// A type the engine names no type shows "Unknown" with no item chosen.
TEST(FormView, AnUnnamedTypeShowsUnknown) {
  GUI_APP(app, Screen::Depth24);
  auto drives = drive(4);
  form_window w(app, drives->disk(1), 0, 4, 1, 450);
  sector_buffer* b = w.buffer();
  // The image's bytes are random: the type may be 0Dh already.
  ASSERT_TRUE(b->setByte(w.host.cursor, 450, 0x0D, true));
  w.form->redraw();
  fx_partition_type* names = w.form->entries[0].type->nameField();
  EXPECT_EQ(std::string(names->getText().text()), "Unknown");
  EXPECT_EQ(names->getCurrentItem(), -1);
  EXPECT_EQ(textOf(w.form->entries[0].type->hexField()), "0Dh");
  // Stepping from no item at all chooses one of the list, never a bad one.
  w.shell->handle(w.shell, FXSEL(FX::SEL_FOCUSIN, 0), nullptr);
  w.form->focusField(names);
  ASSERT_TRUE(names->hasFocus());
  w.key(FX::KEY_Up);
  EXPECT_GE(names->getCurrentItem(), -1);
  EXPECT_LT(names->getCurrentItem(), names->getNumItems());
}

}  // namespace
