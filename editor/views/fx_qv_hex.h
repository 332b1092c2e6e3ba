// The hex view: the opened range as one tall scrolled document of sectors,
// each a header row ("Absolute sector ...") and rows of bytes, every row
// with its offset, the bytes in hexadecimal and the same bytes as
// characters of the chosen code page (hex_layout.h has the columns). The
// user moves a cursor with the keys and the mouse, types digits or
// characters, and marks blocks with Shift or by dragging.
//
// Colours: offsets and headers gray; bytes that differ from the disk green;
// an unreadable sector's "??" red; the block on blue; the cursor cell with
// foreground and background exchanged. Only the rows of the dirty
// rectangle are drawn, each clipped to itself; sectors not in the sector
// cache are read for the paint alone, each once, and never cached by it.
#pragma once

#include "editor/views/fx_qv_view.h"
#include "editor/views/hex_editing.h"
#include "editor/views/hex_layout.h"

#include <utility>
#include <vector>

class FXDCWindow;
class sector_buffer;

class fx_qv_hex : public fx_qv_view {
  FXDECLARE(fx_qv_hex)
 public:
  // The view's colours.
  static constexpr FX::FXColor GrayColor = FXRGB(150, 150, 150);
  static constexpr FX::FXColor ModifiedColor = FXRGB(0, 200, 0);
  static constexpr FX::FXColor UnreadableColor = FXRGB(255, 0, 0);
  static constexpr FX::FXColor BlockColor = FXRGB(0, 0, 255);

  // Fills its parent; host and cursor are the command dispatcher's.
  fx_qv_hex(FX::FXComposite* parent, sector_view_host* host, stddisk* disk, uint32_t firstSector, uint32_t sectorCount,
            disk_position* cursor);
  ~fx_qv_hex() override;

  void create() override;
  // Places the cursor at the first layout after creation.
  void layout() override;
  FXint getDefaultWidth() override;
  FXint getContentWidth() override;
  FXlong getContentHeight() override;
  void paint(FXDCWindow* dc, const FX::FXRectangle& rect) override;

  // The layout at the current window size.
  hex_layout currentLayout();
  FXint cellWidth() const;
  FXint rowHeight() const;
  FXint viewportHeight() const { return viewport_h; }

  // fx_qv_view
  void positionAt(disk_position* out, bool* header, FXint x, FXlong y) override;
  void pointOf(FXint* x, FXlong* y, const disk_position* position) override;
  void onClick(const FX::FXEvent* event) override;
  void cursorDown() override;
  void cursorUp() override;
  void cursorRight() override;
  void cursorLeft() override;
  void switchPane() override;
  void revertCursorByte() override;
  void sectorEnd() override;
  void sectorStart() override;
  void pageDown() override;
  void rangeEnd() override;
  void pageUp() override;
  void rangeStart() override;
  void typeChar(FXuchar c) override;
  bool typeKeyChar(UChar32 c) override;

  // sector_view
  void redraw() override;
  void redrawAt(const disk_position* position) override;
  void redrawCursor(bool current) override;
  void redrawCursorAll(bool current) override;
  void makeVisible(field_link* field) override;
  void getBlock(disk_position* out) override;

  long onMotion(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  fx_qv_hex();

 private:
  class row_painter;
  hex_editing editing();
  // The bytes per row for the viewport as it is now.
  uint32_t bytesPerRow();

  bool holdsFont = false;
  // Characters measured in the fixed font: whether each is one cell wide.
  std::vector<std::pair<UChar32, bool>> measured;
};
