// The hex view on the test X server, read back pixel by pixel at the cells
// the fixed font's metrics give: modified bytes green, an unreadable
// sector's "??" red, the block one blue band in both panes (the cursor's
// cell on it framed), the cursor cell inverted elsewhere, at
// 24 and at 8 bits per pixel; a 2 TiB image drive scrolled to its last
// sector; what a paint reads from the disk; the mouse marking a block with
// autoscroll; typed keys; and glyphs kept inside their rows.
#include "editor/core/qv_encodings.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/screenshot.h"
#include "editor/support/window_probes.h"
#include "editor/views/editor_font.h"
#include "editor/views/fx_qv_hex.h"
#include "platform/support/gui_harness.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <fxkeys.h>
#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr uint32_t sector_bytes = 512;

// What a rectangle of a window shows, as colours (palette screens too).
class grabbed_area {
 public:
  grabbed_area(FX::FXWindow* window, FXint x, FXint y, FXint w, FXint h) : w_(w), h_(h) {
    FX::FXApp* app = window->getApp();
    testgui::pump(app);
    Display* d = static_cast<Display*>(app->getDisplay());
    XImage* image = XGetImage(d, static_cast<Window>(window->id()), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) return;
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, static_cast<Window>(window->id()), &attributes);
    std::map<unsigned long, FX::FXColor> known;
    for (FXint j = 0; j < h; ++j) {
      for (FXint i = 0; i < w; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        auto it = known.find(p);
        if (it == known.end()) {
          XColor c{};
          c.pixel = p;
          XQueryColor(d, attributes.colormap, &c);
          it = known.emplace(p, FXRGB(c.red >> 8, c.green >> 8, c.blue >> 8)).first;
        }
        pixels_.push_back(it->second);
      }
    }
    XDestroyImage(image);
  }

  int count(const std::function<bool(FX::FXColor)>& kind) const {
    int n = 0;
    for (FX::FXColor c : pixels_) n += kind(c) ? 1 : 0;
    return n;
  }
  int size() const { return w_ * h_; }
  bool operator==(const grabbed_area& other) const { return pixels_ == other.pixels_; }

 private:
  FXint w_, h_;
  std::vector<FX::FXColor> pixels_;
};

bool isGreen(FX::FXColor c) { return FXGREENVAL(c) >= 120 && FXREDVAL(c) <= 100 && FXBLUEVAL(c) <= 100; }
bool isRed(FX::FXColor c) { return FXREDVAL(c) >= 180 && FXGREENVAL(c) <= 90 && FXBLUEVAL(c) <= 90; }
bool isBlue(FX::FXColor c) { return FXBLUEVAL(c) >= 180 && FXREDVAL(c) <= 80 && FXGREENVAL(c) <= 80; }
bool isDark(FX::FXColor c) { return FXREDVAL(c) + FXGREENVAL(c) + FXBLUEVAL(c) <= 150; }
bool isWhite(FX::FXColor c) { return FXREDVAL(c) >= 230 && FXGREENVAL(c) >= 230 && FXBLUEVAL(c) >= 230; }

// A hex view over an image drive in a window of its own, with a stand-in
// dispatcher: the host, its cursor and the cp437 code page.
class hex_window {
 public:
  hex_window(FX::FXApp* app, stddisk* disk, uint32_t first, uint32_t count, FXint w = 600, FXint h = 400) : app_(app) {
    qv_startEncodings();
    host.code_page = qv_encodingConverter(qv_findCharsetByName("cp437"));
    host.cursor = at(disk, first, 0);
    shell = new FX::FXMainWindow(app, "hex view", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h);
    view = new fx_qv_hex(shell, &host, disk, first, count, &host.cursor);
    // As the dispatcher does when it selects the view.
    qv_liveViews().append(view);
    shell->create();
    shell->show(FX::PLACEMENT_DEFAULT);
    testgui::pump(app);
  }
  ~hex_window() {
    delete shell;
    testgui::pump(app_);
    qv_stopEncodings();
    qv_closeEditorLists();
    fake_host::owner = nullptr;
  }

  // The viewport rectangle of a position's cell: both digits of a byte for
  // `bothDigits`, else the cell of the position's nibble or character.
  FX::FXRectangle cellRect(uint32_t sector, uint32_t offset, uint8_t pane, uint8_t nibble = NIBBLE_HIGH) const {
    return window_probes::hexCellRect(view, at(view->disk, sector, offset, pane, nibble));
  }
  grabbed_area cell(uint32_t sector, uint32_t offset, uint8_t pane, uint8_t nibble = NIBBLE_HIGH) const {
    const FX::FXRectangle r = cellRect(sector, offset, pane, nibble);
    return grabbed_area(view, r.x, r.y, r.w, r.h);
  }
  // The blank cell after byte `offset` in the hex pane.
  grabbed_area blankAfter(uint32_t sector, uint32_t offset) const {
    const FX::FXRectangle r = cellRect(sector, offset, PANE_HEX, NIBBLE_LOW);
    return grabbed_area(view, r.x + r.w, r.y, r.w, r.h);
  }

  void moveCursor(uint32_t sector, uint32_t offset, uint8_t pane = PANE_HEX, uint8_t nibble = NIBBLE_HIGH) {
    host.cursor.moveTo(at(view->disk, sector, offset, pane, nibble));
    view->cursorMoved(nullptr);
    testgui::pump(app_);
  }

  long key(FXuint code, FXuint state = 0, const char* text = "") {
    FX::FXEvent ev{};
    ev.type = FX::SEL_KEYPRESS;
    ev.code = code;
    ev.state = state;
    ev.text = text;
    const long handled = view->handle(view, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
    testgui::pump(app_);
    return handled;
  }

  // A mouse event at a viewport point; the event loop runs after it
  // unless `settle` is false.
  long mouse(FXuint type, FXint x, FXint y, bool settle = true) {
    FX::FXEvent ev = testgui::mouseEvent(type, x, y, type == FX::SEL_MOTION ? FXuint(FX::LEFTBUTTONMASK) : 0u);
    const long handled = view->handle(app_, FXSEL(type, 0), &ev);
    if (settle) testgui::pump(app_);
    return handled;
  }

  fake_host host;
  FX::FXMainWindow* shell = nullptr;
  fx_qv_hex* view = nullptr;

 private:
  FX::FXApp* app_;
};

// A drive of `sectors` sectors of random bytes, with options after '?'.
// The first 64 bytes are '.', so that what the cells show in colour does
// not hang on which glyphs random bytes make.
std::unique_ptr<image_drives> drive(uint32_t sectors, const std::string& options = "") {
  return std::make_unique<image_drives>(
      std::vector<std::string>{"disk.img" + options}, uint64_t(sectors) * sector_bytes,
      [](const tool_temp_dir& dir) { dd_write(dir.file("disk.img"), 1, 0, std::string(64, '.')); });
}

// The view's painting on each screen.
class HexView : public testgui::OnEachScreen {};

TEST_P(HexView, PaintsModifiedCursorAndBlockAtTheFontsCells) {
  GUI_APP(app, GetParam());
  auto drives = drive(8, "?bad=1");
  hex_window w(app, drives->disk(1), 0, 8);
  fx_qv_hex* view = w.view;
  const qv_editor_font* font = qv_editorFont();
  ASSERT_NE(font, nullptr);
  ASSERT_GT(font->cellWidth, 0);
  // The layout is the font's: B from the viewport's width in cells.
  const hex_layout l = view->currentLayout();
  EXPECT_EQ(l.cellWidth, font->cellWidth);
  EXPECT_EQ(l.rowHeight, font->rowHeight);
  EXPECT_EQ(l.bytesPerRow, hex_layout::bytesPerRowFor(view->getWidth() - view->getScrollbarWidth(), font->cellWidth));
  ASSERT_GE(l.bytesPerRow, 16u);

  // A byte that differs from the disk is green in both panes; its
  // neighbour is drawn in the foreground colour.
  sector_buffer* buffer = qv_bufferForPosition(w.host.cursor);
  const uint8_t value = buffer->data()[5] == 'M' ? 'N' : 'M';
  ASSERT_TRUE(buffer->setByte(w.host.cursor, 5, value, true));
  view->redraw();
  const grabbed_area modifiedHex = w.cell(0, 5, PANE_HEX);
  EXPECT_GT(modifiedHex.count(isGreen), 0);
  EXPECT_EQ(modifiedHex.count(isDark), 0);
  EXPECT_GT(w.cell(0, 5, PANE_CHAR).count(isGreen), 0);
  const grabbed_area plain = w.cell(0, 6, PANE_HEX);
  EXPECT_EQ(plain.count(isGreen), 0);
  EXPECT_GT(plain.count(isDark), 0);

  // The cursor's cell in its pane is inverted: the low digit of byte 40
  // on the foreground colour; its high digit and its character are not.
  w.moveCursor(0, 40, PANE_HEX, NIBBLE_LOW);
  const grabbed_area cursorDigit = w.cell(0, 40, PANE_HEX, NIBBLE_LOW);
  EXPECT_GT(cursorDigit.count(isDark), cursorDigit.size() / 2);
  const grabbed_area otherDigit = w.cell(0, 40, PANE_HEX, NIBBLE_HIGH);
  EXPECT_GT(otherDigit.count(isWhite), otherDigit.size() / 2);
  const grabbed_area cursorChar = w.cell(0, 40, PANE_CHAR);
  EXPECT_GT(cursorChar.count(isWhite), cursorChar.size() / 2);
  // Tab: the character is inverted now, the digit no longer.
  EXPECT_EQ(w.key(FX::KEY_Tab), 1);
  EXPECT_GT(w.cell(0, 40, PANE_CHAR).count(isDark), cursorChar.size() / 2);
  EXPECT_GT(w.cell(0, 40, PANE_HEX, NIBBLE_LOW).count(isWhite), cursorDigit.size() / 2);

  // A block from offset 18 to 21 (one row): a blue band over its bytes and
  // the blanks between them, not the blank after it.
  w.moveCursor(0, 64);
  view->anchor.moveTo(at(view->disk, 0, 18));
  w.host.cursor.moveTo(at(view->disk, 0, 21));
  view->beginMark();
  view->redraw();
  // (A glyph may reach a pixel into a blank beside it.)
  const grabbed_area between = w.blankAfter(0, 19);
  EXPECT_GT(between.count(isBlue), between.size() * 9 / 10);
  const grabbed_area after = w.blankAfter(0, 21);
  EXPECT_EQ(after.count(isBlue), 0);
  EXPECT_GT(after.count(isWhite), after.size() * 9 / 10);
  const grabbed_area before = w.blankAfter(0, 17);
  EXPECT_EQ(before.count(isBlue), 0);
  EXPECT_GT(before.count(isWhite), before.size() * 9 / 10);
  const grabbed_area blockByte = w.cell(0, 19, PANE_HEX);
  EXPECT_GT(blockByte.count(isBlue), blockByte.size() / 2);
  EXPECT_EQ(blockByte.count(isDark), 0) << "block bytes are drawn in the background colour";
  const grabbed_area blockChar = w.cell(0, 19, PANE_CHAR);
  EXPECT_GT(blockChar.count(isBlue), blockChar.size() / 2);

  // The unreadable sector 1, first painted with the cursor on it: "??" in
  // red in every hex cell, "?" in red in the character pane.
  ASSERT_TRUE(buffer->undoLast(w.host.cursor));
  view->clearBlock();
  w.moveCursor(1, 0, PANE_CHAR);
  ASSERT_FALSE(qv_bufferForPosition(w.host.cursor)->readable());
  for (uint32_t offset = 1; offset < l.bytesPerRow; ++offset) {
    const grabbed_area digits = w.cell(1, offset, PANE_HEX);
    EXPECT_GT(digits.count(isRed), 0) << offset;
    EXPECT_EQ(digits.count(isDark), 0) << offset;
    EXPECT_GT(w.cell(1, offset, PANE_CHAR).count(isRed), 0) << offset;
  }
  // The cursor cell is inverted on red.
  const grabbed_area cursorOnRed = w.cell(1, 0, PANE_CHAR);
  EXPECT_GT(cursorOnRed.count(isRed), cursorOnRed.size() / 2);
}

// A block of 11 bytes marked with Shift and an arrow key, forwards and
// backwards, in each pane: both panes draw the same 11 bytes on the blue
// band, the byte under the cursor among them, and neither draws the bytes
// beside it; the cursor's cell stands out from the block's other cells.
TEST_P(HexView, BothPanesMarkTheSameBlockWithTheCursorOnIt) {
  GUI_APP(app, GetParam());
  auto drives = drive(2);
  hex_window w(app, drives->disk(1), 0, 2);
  struct mark_case {
    const char* name;
    uint8_t pane;
    FXuint arrow;
    int presses;  // the hex pane's first press moves one digit, the others a byte
    uint32_t from, first, last;
  };
  const mark_case cases[] = {
      {"character pane forwards", PANE_CHAR, FX::KEY_Right, 10, 20, 20, 30},
      {"character pane backwards", PANE_CHAR, FX::KEY_Left, 10, 40, 30, 40},
      {"hex pane forwards", PANE_HEX, FX::KEY_Right, 11, 20, 20, 30},
      {"hex pane backwards", PANE_HEX, FX::KEY_Left, 10, 40, 30, 40},
  };
  auto blue = [](const grabbed_area& a) { return a.count(isBlue); };
  for (const mark_case& c : cases) {
    SCOPED_TRACE(c.name);
    w.moveCursor(0, c.from, c.pane);
    for (int i = 0; i < c.presses; ++i) ASSERT_EQ(w.key(c.arrow, FX::SHIFTMASK), 1);
    disk_position block;
    w.view->getBlock(&block);
    ASSERT_EQ(block.previousOffset, c.first);
    ASSERT_EQ(block.offset, c.last);
    const uint32_t cursorAt = w.host.cursor.offset;
    ASSERT_EQ(cursorAt, c.arrow == FX::KEY_Right ? c.last : c.first);
    w.view->redraw();
    for (uint32_t offset = c.first - 1; offset <= c.last + 1; ++offset) {
      SCOPED_TRACE(offset);
      const grabbed_area high = w.cell(0, offset, PANE_HEX, NIBBLE_HIGH), low = w.cell(0, offset, PANE_HEX, NIBBLE_LOW);
      const grabbed_area character = w.cell(0, offset, PANE_CHAR);
      if (offset < c.first || offset > c.last) {
        EXPECT_EQ(blue(high) + blue(low), 0);
        EXPECT_EQ(blue(character), 0);
        continue;
      }
      EXPECT_GT(blue(high) + blue(low), high.size()) << "marked in the hex pane";
      EXPECT_GT(blue(character), character.size() / 2) << "marked in the character pane";
    }
    // The cursor's cell against the same cell of its neighbour in the block.
    const uint32_t neighbour = cursorAt == c.last ? cursorAt - 1 : cursorAt + 1;
    const uint8_t nibble = w.host.cursor.nibble;
    const grabbed_area cursorCell = w.cell(0, cursorAt, c.pane, nibble);
    EXPECT_FALSE(cursorCell == w.cell(0, neighbour, c.pane, nibble)) << "the cursor is seen";
    screenshot(app, std::string("hex-block-") + (c.pane == PANE_CHAR ? "char-" : "hex-") +
                        (c.arrow == FX::KEY_Right ? "forwards-" : "backwards-") + testgui::depthBits(GetParam()));
    w.key(FX::KEY_Home);
    w.view->clearBlock();
  }
}

}  // namespace

GUI_ON_EACH_SCREEN(HexView);

TEST(HexView, A2TiBDriveScrollsToItsLastSectorAndPaintsIt) {
  GUI_APP(app, testgui::Screen::Depth24);
  constexpr uint64_t two_tib = uint64_t(1) << 41;
  constexpr uint32_t last = 0xFFFFFFFFu;
  // Sparse: only the first MiB holds data. The last sector is unreadable.
  image_drives drives({"big.img?bad=4294967295"}, uint64_t(1) << 20, [&](const tool_temp_dir& dir) {
    ASSERT_EQ(::truncate(dir.file("big.img").c_str(), off_t(two_tib)), 0);
  });
  stddisk* disk = drives.disk(1);
  ASSERT_NE(disk, nullptr);
  ASSERT_EQ(disk->last_sector, last);
  // Sectors 1 to 2^32 - 1: the whole range a 32-bit count can hold.
  hex_window w(app, disk, 1, last);
  fx_qv_hex* view = w.view;
  const hex_layout l = view->currentLayout();
  ASSERT_GT(l.contentHeight(), FXlong(1) << 40);

  EXPECT_EQ(w.key(FX::KEY_End, FX::CONTROLMASK), 1);
  EXPECT_EQ(w.host.cursor.sector, last);
  EXPECT_EQ(w.host.cursor.offset, sector_bytes - 1);
  // Scrolled to the very end; the scrollbar and the view agree to the pixel.
  const FXlong end = l.contentHeight() - view->viewportHeight();
  EXPECT_EQ(view->getYPosition(), -end);
  EXPECT_EQ(view->verticalScrollBar()->getPosition(), end);

  // The bottom rows are the last sector's: "??" in red in every hex cell
  // of its last row, the cursor on the last byte inverted (on red).
  const uint32_t rowStart = (sector_bytes - 1) / l.bytesPerRow * l.bytesPerRow;
  const FX::FXRectangle lastCell = w.cellRect(last, sector_bytes - 1, PANE_HEX);
  EXPECT_EQ(lastCell.y + l.rowHeight, view->viewportHeight());
  for (uint32_t offset = rowStart; offset < sector_bytes - 1; ++offset)
    EXPECT_GT(w.cell(last, offset, PANE_HEX).count(isRed), 0) << offset;
  const grabbed_area cursorCell = w.cell(last, sector_bytes - 1, PANE_HEX);
  EXPECT_GT(cursorCell.count(isRed), cursorCell.size() / 2);
  EXPECT_GT(w.cell(last, rowStart, PANE_CHAR).count(isRed), 0);

  // One page up is still the last sector, readable rows above it are not
  // red, and Ctrl+Home comes back to the start.
  EXPECT_EQ(w.key(FX::KEY_Page_Up), 1);
  EXPECT_EQ(w.host.cursor.sector, last);
  EXPECT_EQ(w.key(FX::KEY_Home, FX::CONTROLMASK), 1);
  EXPECT_EQ(w.host.cursor.sector, 1u);
  EXPECT_EQ(view->getYPosition(), 0);
  EXPECT_EQ(w.cell(1, 0, PANE_HEX).count(isRed), 0);
}

TEST(HexView, APaintReadsEachVisibleUncachedSectorOnceAndCachesNone) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(16);
  stddisk* disk = drives->disk(1);
  hex_window w(app, disk, 0, 16);
  fx_qv_hex* view = w.view;
  const hex_layout l = view->currentLayout();
  const FXlong sectorHeight = FXlong(l.rowsPerSector()) * l.rowHeight;
  ASSERT_LT(view->viewportHeight(), sectorHeight) << "the viewport must show at most two sectors";

  // The viewport over the end of sector 3 and the start of sector 4; the
  // cursor's sector 0 is the only one cached.
  view->setPosition(0, -(4 * sectorHeight - view->viewportHeight() / 2));
  testgui::pump(app);
  const std::size_t cached = qv_sectorBuffers().count();
  const uint32_t readBefore = disk->sectors_read;
  view->update();
  testgui::pump(app);
  EXPECT_EQ(disk->sectors_read - readBefore, 2u) << "sectors 3 and 4, once each";
  EXPECT_EQ(qv_sectorBuffers().count(), cached) << "painting put a sector in the cache";

  // With the cursor (and its cached buffer) on sector 4, only 3 is read.
  w.moveCursor(4, 0);
  view->setPosition(0, -(4 * sectorHeight - view->viewportHeight() / 2));
  testgui::pump(app);
  const uint32_t readAgain = disk->sectors_read;
  view->update();
  testgui::pump(app);
  EXPECT_EQ(disk->sectors_read - readAgain, 1u);
}

TEST(HexView, DraggingMarksABlockAndScrollsBeyondTheViewport) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(16);
  hex_window w(app, drives->disk(1), 0, 16);
  fx_qv_hex* view = w.view;

  // Press on the low digit of byte 5, drag to byte 9's character.
  const FX::FXRectangle press = w.cellRect(0, 5, PANE_HEX, NIBBLE_LOW);
  EXPECT_EQ(w.mouse(FX::SEL_LEFTBUTTONPRESS, press.x + 1, press.y + 1), 1);
  EXPECT_EQ(w.host.cursor.offset, 5u);
  EXPECT_EQ(w.host.cursor.nibble, NIBBLE_LOW);
  EXPECT_FALSE(view->hasBlock());
  const FX::FXRectangle drag = w.cellRect(0, 9, PANE_CHAR);
  EXPECT_EQ(w.mouse(FX::SEL_MOTION, drag.x + 1, drag.y + 1), 1);
  EXPECT_TRUE(view->blockMarked);
  EXPECT_EQ(fake_host::owner, &w.host) << "the block took the selection";
  disk_position block;
  view->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 5u);
  EXPECT_EQ(block.offset, 9u);
  EXPECT_EQ(w.host.cursor.pane, PANE_CHAR);

  // Below the viewport the view scrolls down, one row per timer step, and
  // waits for the idle chore first.
  EXPECT_EQ(w.mouse(FX::SEL_MOTION, drag.x, view->viewportHeight() + 20, false), 1);
  EXPECT_TRUE(view->autoScrollTimerPending());
  EXPECT_TRUE(view->autoScrollChorePending());
  const uint32_t before = w.host.cursor.offset;
  testgui::runChore(view, FX::FXWindow::ID_AUTOSCROLL);
  EXPECT_EQ(w.host.cursor.offset, before) << "the chore runs no step while the timer is pending";
  // The step is taken in the handler. No event loop runs until the button
  // is released: the timer it arms again would take steps of its own.
  testgui::fireTimer(view, fx_qv_view::ID_AUTOSCROLL_DOWN);
  EXPECT_EQ(w.host.cursor.offset, before + view->currentLayout().bytesPerRow);
  EXPECT_TRUE(view->autoScrollTimerPending()) << "armed again while the button is down";
  view->getBlock(&block);
  EXPECT_EQ(block.previousOffset, 5u);
  EXPECT_EQ(block.offset, w.host.cursor.offset);

  // Release: no more scrolling, the block stays.
  EXPECT_EQ(w.mouse(FX::SEL_LEFTBUTTONRELEASE, drag.x, drag.y), 1);
  EXPECT_FALSE(view->autoScrollTimerPending());
  EXPECT_FALSE(view->autoScrollChorePending());
  EXPECT_FALSE(view->mouseDown);
  EXPECT_TRUE(view->blockMarked);

  // A click on a header row: offset 0 of that sector, and the block is gone.
  view->setPosition(0, -FXlong(view->currentLayout().rowsPerSector()) * view->currentLayout().rowHeight);
  testgui::pump(app);
  EXPECT_EQ(w.mouse(FX::SEL_LEFTBUTTONPRESS, 300, 2), 1);
  w.mouse(FX::SEL_LEFTBUTTONRELEASE, 300, 2);
  EXPECT_EQ(w.host.cursor.sector, 1u);
  EXPECT_EQ(w.host.cursor.offset, 0u);
  EXPECT_FALSE(view->hasBlock());
}

TEST(HexView, KeysTypeTheirUtf8TextInTheChosenCodePage) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(4);
  hex_window w(app, drives->disk(1), 0, 4);
  sector_buffer* buffer = qv_bufferForPosition(w.host.cursor);
  w.moveCursor(0, 10, PANE_CHAR);
  // é arrives as UTF-8 and is 0x82 in cp437.
  EXPECT_EQ(w.key(0xE9, 0, "\xC3\xA9"), 1);
  EXPECT_EQ(buffer->data()[10], 0x82);
  EXPECT_EQ(w.host.cursor.offset, 11u);
  // The euro sign has no cp437 form: the key is not the view's.
  EXPECT_EQ(w.key(0x20AC, 0, "\xE2\x82\xAC"), 0);
  EXPECT_EQ(w.host.cursor.offset, 11u);
  // With Alt, or a letter with Control, the key goes elsewhere.
  EXPECT_EQ(w.key('a', FX::ALTMASK, "a"), 0);
  EXPECT_EQ(w.key('a', FX::CONTROLMASK, "a"), 0);
  EXPECT_EQ(w.host.cursor.offset, 11u);
  // Hex digits in the hex pane; BackSpace takes the byte back.
  w.moveCursor(0, 20, PANE_HEX, NIBBLE_HIGH);
  const uint8_t disk20 = buffer->diskData()[20];
  EXPECT_EQ(w.key('a', 0, "a"), 1);
  EXPECT_EQ(w.key('5', 0, "5"), 1);
  EXPECT_EQ(buffer->data()[20], 0xA5);
  EXPECT_EQ(w.key(FX::KEY_BackSpace, 0, "\b"), 1);
  EXPECT_EQ(buffer->data()[20], disk20);
  // Releases of the view's keys stay with it.
  FX::FXEvent release{};
  release.code = 'a';
  EXPECT_EQ(w.view->handle(w.view, FXSEL(FX::SEL_KEYRELEASE, 0), &release), 1);
  release.state = FX::CONTROLMASK;
  EXPECT_EQ(w.view->handle(w.view, FXSEL(FX::SEL_KEYRELEASE, 0), &release), 0);
}

TEST(HexView, ACharacterThatReadsAsUFFShowsAsADot) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(2);
  dd_write(drives->path("disk.img"), 1, 64, "\xFF\xFF");
  hex_window w(app, drives->disk(1), 0, 2);
  // In ISO 8859-1 the byte 0xFF is U+00FF.
  w.host.code_page = qv_encodingConverter(qv_findCharsetByName("iso-8859-1"));
  w.moveCursor(1, 0);
  w.view->setPosition(0, 0);
  w.view->redraw();
  const grabbed_area ff = w.cell(0, 64, PANE_CHAR);
  const grabbed_area dot = w.cell(0, 1, PANE_CHAR);
  EXPECT_GT(dot.count(isDark), 0);
  EXPECT_TRUE(ff == dot) << "0xFF is drawn as '.' is";
}

// An accent over a capital reaches above the font's ascent, into the row
// above: it is kept inside its own row, so that the row above looks the
// same whatever stands below it, after a paint of the whole view as after
// the byte is typed over and only its own row is drawn again.
TEST(HexView, AGlyphStaysInsideItsRow) {
  GUI_APP(app, testgui::Screen::Depth24);
  auto drives = drive(1);
  hex_window w(app, drives->disk(1), 0, 1);
  const uint32_t B = w.view->currentLayout().bytesPerRow;
  ASSERT_LT(B + 3, 64u) << "two rows of '.'";
  // cp437 0x90 is 'É', under the '.' of byte 2; byte 1 has a '.' below.
  sector_buffer* buffer = qv_bufferForPosition(w.host.cursor);
  ASSERT_TRUE(buffer->setByte(w.host.cursor, B + 2, 0x90, true));
  w.view->redraw();
  const grabbed_area plain = w.cell(0, 1, PANE_CHAR);
  EXPECT_GT(plain.count(isDark), 0);
  EXPECT_TRUE(w.cell(0, 2, PANE_CHAR) == plain) << "the accent below reached into the row";
  w.moveCursor(0, B + 2, PANE_CHAR);
  EXPECT_EQ(w.key('.', 0, "."), 1);
  EXPECT_EQ(buffer->data()[B + 2], '.');
  EXPECT_TRUE(w.cell(0, 2, PANE_CHAR) == plain) << "the accent was left behind";
}
