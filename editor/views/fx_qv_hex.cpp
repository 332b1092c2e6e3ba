#include "editor/views/fx_qv_hex.h"

#include "editor/core/buffer_list.h"
#include "editor/core/ptr_list.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/views/editor_font.h"
#include "engine/model/disk.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXDCWindow.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <unicode/utf8.h>

FXDEFMAP(fx_qv_hex) fx_qv_hexMap[] = {
    FXMAPFUNC(FX::SEL_MOTION, 0, fx_qv_hex::onMotion),
};

FXIMPLEMENT(fx_qv_hex, fx_qv_view, fx_qv_hexMap, ARRAYNUMBER(fx_qv_hexMap))

namespace {

// The default width, in cells: a row of 16 bytes.
constexpr FXint default_cells = 72;

// Cells of the row offset, "%04X:".
constexpr FXint offset_text_cells = 5;

// A character shown in place of U+00FF, which reads as noise in sectors
// full of 0xFF bytes.
constexpr UChar32 shown_as_dot = 0xFF;

// Keeps what is drawn while it lives inside the row from y, h pixels high,
// within the clip the paint was given, and gives that clip back at its end.
// Some glyphs reach past the font's ascent or descent (an accent over a
// capital, a taller application font in a header): kept inside their row,
// they look the same whether the row is drawn with the others or alone, and
// leave no trace in the next row that a repaint of their own row would not
// clear.
class row_clip {
 public:
  row_clip(FXDCWindow* dc, FXint y, FXint h) : dc_(dc) {
    dc_->getClipRegion(given_);
    const FX::FXRectangle b = given_.bounds();
    FX::FXRegion inside = given_ * FX::FXRegion(b.x, y, b.w, h);
    empty_ = inside.empty();
    if (!empty_) dc_->setClipRegion(inside);
  }
  ~row_clip() {
    if (!empty_) dc_->setClipRegion(given_);
  }
  row_clip(const row_clip&) = delete;
  row_clip& operator=(const row_clip&) = delete;

  // The row lies outside the clip: nothing of it can be drawn.
  bool empty() const { return empty_; }

 private:
  FXDCWindow* dc_;
  FX::FXRegion given_;
  bool empty_ = true;
};

}  // namespace

// One row of cells: their characters and colours, filled in and then drawn
// in two passes, backgrounds first and texts over them, so that a glyph
// that reaches into its neighbour is not cut by the neighbour's fill.
class fx_qv_hex::row_painter {
 public:
  struct cell {
    UChar32 ch = ' ';
    FX::FXColor fg = 0;
    FX::FXColor bg = 0;
    bool framed = false;  // a frame of the view's background colour inside the cell
  };

  row_painter(fx_qv_hex& view, FXDCWindow* dc, const hex_layout& layout)
      : view_(view), dc_(dc), layout_(layout), cells_(layout.bytesPerRow * 4 + hex_row_extra_cells) {}

  void reset(FX::FXColor back) {
    for (cell& c : cells_) c = cell{' ', back, back};
  }
  cell& at(std::size_t i) { return cells_[i]; }

  // Draws the row at viewport (x0, y) and fills from its end to `right`.
  void draw(FXint x0, FXint y, FXint right, FX::FXFont* font) {
    const FXint W = layout_.cellWidth, H = layout_.rowHeight;
    const row_clip inside(dc_, y, H);
    if (inside.empty()) return;
    const std::size_t n = cells_.size();
    for (std::size_t i = 0; i < n;) {
      std::size_t j = i + 1;
      while (j < n && cells_[j].bg == cells_[i].bg) ++j;
      dc_->setForeground(cells_[i].bg);
      dc_->fillRectangle(x0 + FXint(i) * W, y, FXint(j - i) * W, H);
      i = j;
    }
    for (std::size_t i = 0; i < n; ++i) {
      if (!cells_[i].framed) continue;
      dc_->setForeground(view_.getBackColor());
      dc_->drawRectangle(x0 + FXint(i) * W, y, W - 1, H - 1);
    }
    const FXint end = x0 + FXint(n) * W;
    if (end < right) {
      dc_->setForeground(view_.getBackColor());
      dc_->fillRectangle(end, y, right - end, H);
    }
    dc_->setFont(font);
    const FXint baseline = y + font->getFontAscent();
    std::string run;
    for (std::size_t i = 0; i < n;) {
      if (cells_[i].ch == ' ') {
        ++i;
        continue;
      }
      // A run of cells of one colour whose characters are one cell wide; a
      // character of another width is drawn alone, at its own cell.
      std::size_t last = i;
      if (fitsCell(cells_[i].ch, font)) {
        for (std::size_t j = i + 1; j < n && cells_[j].fg == cells_[i].fg && fitsCell(cells_[j].ch, font); ++j)
          if (cells_[j].ch != ' ') last = j;
      }
      run.clear();
      for (std::size_t j = i; j <= last; ++j) append(run, cells_[j].ch);
      dc_->setForeground(cells_[i].fg);
      dc_->drawText(x0 + FXint(i) * W, baseline, run.data(), static_cast<FXuint>(run.size()));
      i = last + 1;
    }
  }

 private:
  static void append(std::string& out, UChar32 c) {
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, c, error);
    if (error) {
      out += '?';
      return;
    }
    out.append(bytes, static_cast<std::size_t>(length));
  }

  // ASCII is one cell in the fixed font; anything else is measured, once.
  bool fitsCell(UChar32 c, FX::FXFont* font) {
    if (c < 0x80) return true;
    for (const auto& known : view_.measured)
      if (known.first == c) return known.second;
    std::string text;
    append(text, c);
    const bool fits = font->getTextWidth(text.data(), static_cast<FXuint>(text.size())) == layout_.cellWidth;
    view_.measured.emplace_back(c, fits);
    return fits;
  }

  fx_qv_hex& view_;
  FXDCWindow* dc_;
  const hex_layout& layout_;
  std::vector<cell> cells_;
};

fx_qv_hex::fx_qv_hex() = default;

fx_qv_hex::fx_qv_hex(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector,
                     uint32_t sectorCount, disk_position* cursor)
    : fx_qv_view(parent, host, disk, firstSector, sectorCount, cursor, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y) {
  qv_acquireEditorFont(getApp());
  holdsFont = true;
  vertical->setLine(rowHeight());
}

fx_qv_hex::~fx_qv_hex() {
  if (holdsFont) qv_releaseEditorFont();
}

void fx_qv_hex::create() {
  fx_qv_view::create();
  qv_createEditorFont(getApp());
  vertical->setLine(rowHeight());
}

FXint fx_qv_hex::cellWidth() const {
  const qv_editor_font* f = qv_editorFont();
  return f && f->cellWidth > 0 ? f->cellWidth : 1;
}

FXint fx_qv_hex::rowHeight() const {
  const qv_editor_font* f = qv_editorFont();
  return f && f->rowHeight > 0 ? f->rowHeight : 1;
}

uint32_t fx_qv_hex::bytesPerRow() {
  return hex_layout::bytesPerRowFor(getViewportWidth() - getScrollbarWidth(), cellWidth());
}

hex_layout fx_qv_hex::currentLayout() {
  hex_layout l;
  l.cellWidth = cellWidth();
  l.rowHeight = rowHeight();
  l.sectorSize = disk ? disk->sector_size : 512;
  l.bytesPerRow = bytesPerRow();
  l.firstSector = firstSector;
  l.lastSector = lastSector;
  return l;
}

hex_editing fx_qv_hex::editing() {
  return hex_editing(*this, currentLayout(), switcher ? switcher->converter() : nullptr);
}

void fx_qv_hex::layout() {
  // The rows' width depends on the vertical scrollbar, which the rows'
  // count decides: once more when showing or hiding it changed the rows.
  const uint32_t before = bytesPerRow();
  fx_qv_view::layout();
  if (bytesPerRow() != before) fx_qv_view::layout();
  if (layoutPending && id() && cursor) {
    layoutPending = false;
    cursorMoved(nullptr);
  }
}

FXint fx_qv_hex::getDefaultWidth() {
  return default_cells * cellWidth() + (vertical->shown() ? vertical->getDefaultWidth() : 0);
}

FXint fx_qv_hex::getContentWidth() { return currentLayout().contentWidth(); }

FXlong fx_qv_hex::getContentHeight() { return currentLayout().contentHeight(); }

// --- positions ---

void fx_qv_hex::positionAt(disk_position* out, bool* header, FXint x, FXlong y) {
  const hex_layout l = currentLayout();
  hex_hit hit = l.positionAt(x, y, out->pane, out->nibble);
  if (hit.sector > l.lastSector) {
    // The open rows below a short range stand for its last byte.
    hit.sector = l.lastSector;
    hit.offset = l.sectorSize - 1;
    hit.nibble = NIBBLE_LOW;
    hit.header = false;
  }
  out->disk = disk;
  out->sector = static_cast<uint32_t>(hit.sector);
  out->offset = hit.offset;
  out->pane = hit.pane;
  out->nibble = hit.nibble;
  if (header) *header = hit.header;
}

void fx_qv_hex::pointOf(FXint* x, FXlong* y, const disk_position* position) {
  currentLayout().pointOf(*position, x, y);
}

void fx_qv_hex::onClick(const FX::FXEvent* event) {
  disk_position at = *cursor;
  at.pane = PANE_HEX;
  at.nibble = NIBBLE_HIGH;
  bool header = false;
  positionAt(&at, &header, contentX(event->win_x), contentY(event->win_y));
  cursor->moveTo(at);
  cursorMoved(nullptr);
}

// --- keys ---

void fx_qv_hex::cursorDown() { editing().cursorDown(); }
void fx_qv_hex::cursorUp() { editing().cursorUp(); }
void fx_qv_hex::cursorRight() { editing().cursorRight(); }
void fx_qv_hex::cursorLeft() { editing().cursorLeft(); }
void fx_qv_hex::switchPane() { editing().switchPane(); }
void fx_qv_hex::revertCursorByte() { editing().revertCursorByte(); }
void fx_qv_hex::sectorEnd() { editing().sectorEnd(); }
void fx_qv_hex::sectorStart() { editing().sectorStart(); }
void fx_qv_hex::pageDown() { editing().pageDown(viewport_h); }
void fx_qv_hex::rangeEnd() { editing().rangeEnd(); }
void fx_qv_hex::pageUp() { editing().pageUp(viewport_h); }
void fx_qv_hex::rangeStart() { editing().rangeStart(); }
void fx_qv_hex::typeChar(FXuchar c) { editing().typeChar(c); }
bool fx_qv_hex::typeKeyChar(UChar32 c) { return editing().typeKeyChar(c); }

long fx_qv_hex::onMotion(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (!isEnabled() || !ptr) return 0;
  dragTo(static_cast<const FX::FXEvent*>(ptr));
  return mouseDown ? 1 : 0;
}

// --- sector_view ---

void fx_qv_hex::redraw() { update(); }

void fx_qv_hex::redrawAt(const disk_position* position) {
  if (!position || position->disk != disk || position->sector < firstSector || position->sector > lastSector) return;
  const hex_layout l = currentLayout();
  FXint x = 0;
  FXlong y = 0;
  l.pointOf(*position, &x, &y);
  FXint w = l.cellWidth;
  if (position->pane == PANE_HEX) {
    x = l.cellOf(position->offset, PANE_HEX, NIBBLE_HIGH) * l.cellWidth;
    w = 2 * l.cellWidth;
  }
  const FXlong top = y + pos_y;
  if (top + l.rowHeight <= 0 || top >= getHeight()) return;
  update(x + pos_x, static_cast<FXint>(top), w, l.rowHeight);
}

void fx_qv_hex::redrawCursor(bool current) {
  disk_position at = *cursor;
  if (!current) at.swap();
  at.pane = PANE_HEX;
  redrawAt(&at);
  at.pane = PANE_CHAR;
  redrawAt(&at);
}

void fx_qv_hex::redrawCursorAll(bool current) {
  disk_position at = *cursor;
  if (!current) at.swap();
  for (ptr_list_iterator it(qv_liveViews()); it.valid(); it.next()) {
    auto* view = it.currentAs<sector_view>();
    if (view == static_cast<sector_view*>(this)) {
      redrawCursor(current);
      continue;
    }
    at.pane = PANE_HEX;
    view->redrawAt(&at);
    at.pane = PANE_CHAR;
    view->redrawAt(&at);
  }
  if (!qv_liveViews().first()) redrawCursor(current);
}

void fx_qv_hex::makeVisible(field_link*) {
  const hex_layout l = currentLayout();
  FXint x = 0;
  FXlong y = 0;
  l.pointOf(*cursor, &x, &y);
  const FXlong top = l.visibleTop(-pos_y, viewport_h, y, cursor->offset, cursor->sector);
  setPosition(pos_x, -top);
}

void fx_qv_hex::getBlock(disk_position* out) {
  qv_orderedBlock(anchor, *cursor, out);
  out->disk = disk;
}

// --- painting ---

namespace {

bool inBlock(const disk_position& block, uint32_t sector, uint32_t offset) {
  if (sector < block.previousSector || sector > block.sector) return false;
  if (sector == block.previousSector && offset < block.previousOffset) return false;
  if (sector == block.sector && offset > block.offset) return false;
  return true;
}

}  // namespace

void fx_qv_hex::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  const qv_editor_font* font = qv_editorFont();
  const hex_layout l = currentLayout();
  const FXint H = l.rowHeight;
  const FX::FXColor back = getBackColor();
  const FX::FXColor fore = getApp()->getForeColor();
  const FXint right = rect.x + rect.w;
  if (!font || !font->font || !cursor) {
    dc->setForeground(back);
    dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
    return;
  }

  const FXlong firstRow = (FXlong(rect.y) - pos_y) / H;
  const FXlong lastRow = (FXlong(rect.y) + rect.h - pos_y - 1) / H;
  disk_position block;
  const bool showBlock = hasBlock();
  if (showBlock) getBlock(&block);
  UConverter* converter = switcher ? switcher->converter() : nullptr;
  const uint32_t B = l.bytesPerRow, S = l.sectorSize;
  const std::size_t charStart = 3 * B + 8;
  const FXint x0 = pos_x;

  // A sector the cache does not hold is read for this paint only, once for
  // all of its rows.
  std::unique_ptr<sector_buffer> uncached;
  row_painter row(*this, dc, l);

  for (FXlong r = firstRow; r <= lastRow; ++r) {
    const FXint y = static_cast<FXint>(pos_y + r * H);
    const hex_hit hit = l.positionAt(0, r * H, PANE_HEX, NIBBLE_HIGH);
    if (hit.sector > l.lastSector) {
      dc->setForeground(back);
      dc->fillRectangle(rect.x, y, rect.w, H);
      continue;
    }
    const uint32_t sector = static_cast<uint32_t>(hit.sector);
    sector_buffer* buffer = qv_bufferAt(disk, sector);
    if (!buffer) {
      if (!uncached || uncached->sector() != sector) uncached = std::make_unique<sector_buffer>(disk, sector);
      buffer = uncached.get();
    }

    if (hit.header) {
      dc->setForeground(back);
      dc->fillRectangle(rect.x, y, rect.w, H);
      disk_position at;
      at.init(disk, sector, 0);
      FXString text;
      qv_absoluteSectorText(text, at);
      FX::FXFont* normal = getApp()->getNormalFont();
      // The application's font may be taller than the row: it stays inside.
      const row_clip inside(dc, y, H);
      if (!inside.empty()) {
        dc->setFont(normal);
        dc->setForeground(GrayColor);
        dc->drawText(x0, y + normal->getFontAscent(), text);
      }
      continue;
    }

    const uint32_t first = hit.offset;
    const uint32_t count = std::min(B, S - first);
    // Whether the sector is readable is known once it has been read.
    buffer->data();
    const bool readable = buffer->readable();
    row.reset(back);
    char offsetText[8];
    std::snprintf(offsetText, sizeof offsetText, "%04X:", first & 0xFFFFu);
    for (int i = 0; i < offset_text_cells; ++i) {
      row.at(std::size_t(i)).ch = static_cast<unsigned char>(offsetText[i]);
      row.at(std::size_t(i)).fg = GrayColor;
    }
    const bool cursorHere = cursor->sector == sector && cursor->offset >= first && cursor->offset < first + count;
    bool previousInBlock = false;
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t offset = first + k;
      const bool modified = buffer->isByteModified(offset);
      const bool marked = showBlock && inBlock(block, sector, offset);
      FX::FXColor fg = !readable ? UnreadableColor : modified ? ModifiedColor : fore;
      FX::FXColor bg = back;
      if (marked) {
        bg = BlockColor;
        if (readable && !modified) fg = back;
      }
      char16_t digits[3];
      buffer->hexCell(digits, offset);
      const std::size_t hexCell = hex_offset_cells + 3 * std::size_t(k);
      for (int d = 0; d < 2; ++d) {
        row_painter::cell& c = row.at(hexCell + std::size_t(d));
        c.ch = digits[d];
        c.fg = fg;
        c.bg = bg;
      }
      // A block is one band: the blank between two of its bytes is blue too.
      if (marked && previousInBlock) row.at(hexCell - 1).bg = BlockColor;
      previousInBlock = marked;

      row_painter::cell& ch = row.at(charStart + k);
      UChar32 shown = buffer->charCell(offset, converter);
      if (shown == shown_as_dot) shown = '.';
      ch.ch = shown;
      ch.fg = fg;
      ch.bg = bg;

      if (cursorHere && cursor->offset == offset) {
        row_painter::cell& c = cursor->pane == PANE_HEX ? row.at(hexCell + (cursor->nibble == NIBBLE_LOW ? 1 : 0)) : ch;
        // Inverted on the block, the cursor's cell would read as a byte
        // outside it (the character pane has no second digit to show the
        // band): there it keeps the block's colours, framed.
        if (marked)
          c.framed = true;
        else
          std::swap(c.fg, c.bg);
      }
    }
    row.draw(x0, y, right, font->font);
  }
}
