/*
 * Sends the main window, its dispatcher and its widgets hand-built messages through their handle
 * methods. Finds widgets by walking a pane's or tool bar's children for a selector. Reads cursor
 * geometry from the hex view's layout. Grabs the root window into a flat row-major vector for
 * differingPixels to compare.
 */
#include "editor/support/window_probes.h"

#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/view_kinds.h"
#include "editor/core/disk_position.h"
#include "editor/views/fx_qv_hex.h"
#include "platform/look/FXMenuCommand.h"

#include <algorithm>
#include <cstring>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace window_probes {

long key(fx_qv_window* w, FXuint code, FXuint state) {
  FX::FXEvent ev{};
  ev.type = FX::SEL_KEYPRESS;
  ev.code = code;
  ev.state = state;
  return w->handle(w, FXSEL(FX::SEL_KEYPRESS, 0), &ev);
}

long command(qv_switcher* s, FXuint id, void* data) { return s->handle(nullptr, FXSEL(FX::SEL_COMMAND, id), data); }

void update(FX::FXWindow* widget) { widget->handle(widget->getApp(), FXSEL(FX::SEL_UPDATE, 0), nullptr); }

FXMenuCommand* entry(FX::FXMenuPane* pane, FXuint id) {
  for (FX::FXWindow* c = pane->getFirst(); c; c = c->getNext())
    if (c->getSelector() == id && dynamic_cast<FXMenuCommand*>(c)) return static_cast<FXMenuCommand*>(c);
  return nullptr;
}

FX::FXWindow* button(FX::FXToolBar* bar, FXuint id) {
  for (FX::FXWindow* c = bar->getFirst(); c; c = c->getNext())
    if (c->getSelector() == id && dynamic_cast<FX::FXButton*>(c)) return c;
  return nullptr;
}

std::vector<int> checkedViews(fx_qv_window* w) {
  std::vector<int> out;
  for (int index = 0; index < qv_view_count; ++index) {
    // View index k has the entry ID_VIEW_HEX + k; a view without an entry is skipped.
    FXMenuCommand* e = entry(w->viewMenu(), qv_switcher::ID_VIEW_HEX + FXuint(index));
    if (!e) continue;
    // The check is read only after the entry has had its update.
    update(e);
    if (e->getCheck()) out.push_back(index);
  }
  return out;
}

bool cursorShown(fx_qv_hex* hex, const disk_position& cursor) {
  const hex_layout l = hex->currentLayout();
  FXint x = 0;
  FXlong y = 0;
  l.pointOf(cursor, &x, &y);
  // In the sector's first byte row, the header row above must be in sight too, so the check starts
  // one row height higher.
  const FXlong from = cursor.offset < l.bytesPerRow ? y - l.rowHeight : y;
  // The scroll position is zero or negative, so its negation is the first content row in sight.
  const FXlong top = -hex->getYPosition();
  // With top 200, row height 20 and a viewport of 300, a row at y 480 fits (500 <= 500) and one at
  // 481 does not.
  return from >= top && y + l.rowHeight <= top + hex->viewportHeight();
}

FX::FXRectangle hexCellRect(fx_qv_hex* hex, const disk_position& position) {
  const hex_layout l = hex->currentLayout();
  FXint x = 0;
  FXlong y = 0;
  l.pointOf(position, &x, &y);
  // Content coordinates are shifted by the scroll positions into the viewport, then narrowed to
  // FXshort as FXRectangle holds them.
  return FX::FXRectangle(static_cast<FXshort>(x + hex->getXPosition()), static_cast<FXshort>(y + hex->getYPosition()),
                         static_cast<FXshort>(l.cellWidth), static_cast<FXshort>(l.rowHeight));
}

void searchFor(qv_switcher* s, const std::string& bytes, bool ignoreCase) {
  search_params& search = s->searchSettings();
  // setPatternBuffer sizes the pattern and gives where its bytes go; an empty string copies
  // nothing.
  std::memcpy(search.setPatternBuffer(uint32_t(bytes.size())), bytes.data(), bytes.size());
  search.ignoreCase = ignoreCase;
}

std::vector<unsigned long> screenAsItIs(FX::FXApp* app) {
  std::vector<unsigned long> out;
  auto* d = static_cast<Display*>(app->getDisplay());
  FX::FXWindow* root = app->getRootWindow();
  if (!d || !root) return out;
  const FXint w = root->getWidth(), h = root->getHeight();
  XImage* image = XGetImage(d, static_cast<Window>(root->id()), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) return out;
  // Pixel (x, y) is at y * width + x, the layout differingPixels reads.
  out.reserve(std::size_t(w) * h);
  for (FXint y = 0; y < h; ++y)
    for (FXint x = 0; x < w; ++x) out.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return out;
}

int differingPixels(FX::FXApp* app, const std::vector<unsigned long>& a, const std::vector<unsigned long>& b,
                    const FX::FXRectangle& r) {
  const FXint w = app->getRootWindow()->getWidth(), h = app->getRootWindow()->getHeight();
  // A picture of another size, an empty one included, gives -1.
  if (a.size() != std::size_t(w) * h || b.size() != a.size()) return -1;
  int differing = 0;
  // r is clipped to the screen, so any part of it outside the screen counts nothing.
  for (FXint y = std::max<FXint>(r.y, 0); y < std::min<FXint>(r.y + r.h, h); ++y)
    for (FXint x = std::max<FXint>(r.x, 0); x < std::min<FXint>(r.x + r.w, w); ++x)
      if (a[std::size_t(y) * w + x] != b[std::size_t(y) * w + x]) ++differing;
  return differing;
}

}  // namespace window_probes
