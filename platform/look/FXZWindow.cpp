/*
 * Adds painting, message handling, help, context menus and saved layout to toolkit windows through
 * a chain of hook classes: FXZWindowHooks serves every window, FXZCompositeHooks adds windowless
 * children that it paints and routes mouse events to, FXZShellHooks adds owned-window hiding and
 * modal input blocking, and FXZTopWindowHooks adds hot keys, minimise tracking and placement. Each
 * handleAdded takes its own messages, sets result and returns true, and passes any other message
 * to its base's handleAdded. Every paint path goes through fxpaintdispatch, either straight onto
 * the window or into an off-screen image whose valid region records what needs no repainting.
 * Placement is read into `pending` by loadLayout and applied by applyPendingPlacement while the
 * window is still hidden, and `current` then tracks the normal rectangle and state for saveLayout.
 */
#include "platform/look/FXZWindow.h"

#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZApp.h"
#include "platform/oslayer/FXWinAPI.h"

#include <algorithm>
#include <limits>
#include <string>

#include <fxkeys.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Every paint path calls this pointer, so setting it to fxpaintthemed switches all windows to
// paintThemed at once; the base paintThemed falls back to paint.
FXZPaintFunction fxpaintdispatch = fxpaintclassic;

void fxpaintclassic(FXZWindowHooks* window, FXDCWindow* dc, const FX::FXRectangle& rect) { window->paint(dc, rect); }

void fxpaintthemed(FXZWindowHooks* window, FXDCWindow* dc, const FX::FXRectangle& rect) {
  window->paintThemed(dc, rect);
}

namespace {

// The settings calls take char section names, so the FXString section is converted to a UTF-8
// std::string, whose c_str() stays valid while that string lives.
std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// A null string reads as empty, so a missing settings entry gives an empty FXString.
FXString fromUtf8(const char* s) { return FXString(icu::UnicodeString::fromUTF8(s ? s : "")); }

// Message data that carries an integer in the pointer, such as the change bits or the 0/1 shown
// flag, is read back with this.
FXival dataValue(void* ptr) { return reinterpret_cast<FXival>(ptr); }

Display* displayOf(FX::FXWindow* w) { return static_cast<Display*>(w->getApp()->getDisplay()); }

// The event types that a composite hands to the windowless child under the pointer, drag-and-drop
// ones included.
bool isMouseEvent(FXuint type) {
  switch (type) {
    case FX::SEL_MOTION:
    case FX::SEL_LEFTBUTTONPRESS:
    case FX::SEL_LEFTBUTTONRELEASE:
    case FX::SEL_MIDDLEBUTTONPRESS:
    case FX::SEL_MIDDLEBUTTONRELEASE:
    case FX::SEL_RIGHTBUTTONPRESS:
    case FX::SEL_RIGHTBUTTONRELEASE:
    case FX::SEL_MOUSEWHEEL:
    case FX::SEL_DND_ENTER:
    case FX::SEL_DND_MOTION:
    case FX::SEL_DND_DROP: return true;
    default: return false;
  }
}

// A window manager that follows the extended hints keeps the states of
// top-level windows; without one, this program's own record is the truth.
bool windowManagerKeepsState(FX::FXWindow* w) {
  // With no display the answer is false, and this program's own record of the state is used.
  Display* d = displayOf(w);
  if (!d) return false;
  // Asked once per display: window managers do not come and go under a
  // running program often enough to pay a round trip per question.
  static Display* askedDisplay = nullptr;
  static bool answer = false;
  if (askedDisplay == d) return answer;
  askedDisplay = d;
  answer = false;
  // With only_if_exists set to True, None means no client ever interned the atom, so no such
  // window manager can have set the property.
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // One 32-bit item of type WINDOW is read from the root window; answer stays false when the
  // property is absent or of another type.
  const int status =
      XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
  answer = status == Success && data && count == 1;
  if (data) XFree(data);
  return answer;
}

// `value` within low and high; where the two cross, high.
FXint within(FXint value, FXint low, FXint high) { return std::max(std::min(value, high), std::min(low, high)); }

// The size hints of a made window as the server holds them (flags 0 when
// it holds none), to be freed with XFree; null for a window not made.
XSizeHints* sizeHintsOf(FX::FXWindow* w) {
  if (!w->id()) return nullptr;
  XSizeHints* hints = XAllocSizeHints();
  if (!hints) return nullptr;
  long supplied = 0;
  // When the server holds no hints the call fails and flags become 0, so callers find no PMinSize
  // and keep their own minimum.
  if (!XGetWMNormalHints(displayOf(w), static_cast<Window>(w->id()), hints, &supplied)) hints->flags = 0;
  return hints;
}

// The smallest size the window manager is asked to allow: ours (given in
// width and height), or a larger one in the hints (the toolkit's, for a
// window that cannot shrink).
void smallestAllowed(const XSizeHints* hints, FXint& width, FXint& height) {
  if (!(hints->flags & PMinSize)) return;
  width = std::max(width, hints->min_width);
  height = std::max(height, hints->min_height);
}

// A coordinate or size read from the settings, in the placement's range.
FXshort placementValue(FXint value) {
  // Settings values are clamped to the FXshort range before the cast, so 40000 becomes 32767
  // rather than wrapping to a negative number.
  return static_cast<FXshort>(within(value, std::numeric_limits<FXshort>::min(), std::numeric_limits<FXshort>::max()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Every window

FXZWindowHooks::FXZWindowHooks(FX::FXWindow* s) : self(s) {}

FXZWindowHooks::~FXZWindowHooks() = default;

// dynamic_cast returns null for a window that does not carry the hooks, so callers fall back to
// the plain toolkit call.
FXZWindowHooks* FXZWindowHooks::of(FX::FXWindow* window) {
  return window ? dynamic_cast<FXZWindowHooks*>(window) : nullptr;
}

// The application's own settings when it is an FXZApp, else the toolkit's registry.
FX::FXSettings& FXZWindowHooks::settings() const {
  if (FXZApp* app = FXZApp::of(self->getApp())) return app->settings();
  return self->getApp()->reg();
}

// Climbs until the parent is the root window; a window with no parent, or whose parent is the
// root, is returned as it is.
FX::FXWindow* FXZWindowHooks::topLevelOf(FX::FXWindow* w) {
  if (!w) return nullptr;
  FX::FXWindow* root = w->getApp()->getRootWindow();
  while (w->getParent() && w->getParent() != root) w = w->getParent();
  return w;
}

// Windowless windows have no server id, so their offsets are added while climbing to the first
// made ancestor, whose position the server then turns into root coordinates; if no ancestor is
// made, x and y stay the summed offsets.
void FXZWindowHooks::toScreen(FX::FXWindow* w, FXint& x, FXint& y) {
  while (w && !w->id() && w->getParent()) {
    x += w->getX();
    y += w->getY();
    w = w->getParent();
  }
  if (!w || !w->id()) return;
  FX::FXWindow* root = w->getApp()->getRootWindow();
  if (w == root) return;
  FXint rx = 0, ry = 0;
  w->translateCoordinatesTo(rx, ry, root, x, y);
  x = rx;
  y = ry;
}

bool FXZWindowHooks::handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) {
  const FXuint type = FXSELTYPE(sel);
  const FXuint id = FXSELID(sel);
  switch (type) {
    case FX::SEL_PAINT:
      // A paint event with an event record is painted through paintArea with no context, so
      // paintArea makes its own.
      if (id == 0 && ptr) {
        paintArea(static_cast<FX::FXEvent*>(ptr)->rect, nullptr);
        result = 1;
        return true;
      }
      return false;
    case FX::SEL_UPDATE:
      // The toolkit's update pass: a window that does not ask its target
      // applies the change bits it collected, once per pass.
      if (id == 0 && hasLookFlag(FLAG_NOUPDATE)) {
        // While the window or its parent is hidden the bits stay in pendingChanges and are applied
        // on a later pass once it is visible; the pass is still taken (result 1) when nothing is
        // applied.
        if (pendingChanges && self->shown() && !hasLookFlag(FLAG_PARENTHIDDEN)) {
          const FXuint bits = pendingChanges;
          clearLookFlags(FLAG_NOUPDATE);
          applyPendingChanges(bits);
          pendingChanges = 0;
          setLookFlags(FLAG_NOUPDATE);
        }
        result = 1;
        return true;
      }
      return false;
    case FX::SEL_CHANGED:
      // Document notifications are only collected here; they are applied in the update pass above.
      if (id == ID_DOCUMENT_NOTIFY) {
        result = onDocumentChanged(sender, sel, ptr);
        return true;
      }
      return false;
    case FX::SEL_COMMAND:
      switch (id) {
        case ID_QUERY_HELPCONTEXT: result = onQueryHelpContext(sender, sel, ptr); return true;
        case ID_HELP: result = onCmdHelp(sender, sel, ptr); return true;
        case ID_CONTEXTMENU: result = onCmdContextMenu(sender, sel, ptr); return true;
        case ID_PARENTSHOWN: result = onCmdParentShown(sender, sel, ptr); return true;
        default: return false;
      }
    default:
      // SEL_DISPLAYCHANGED is not a case label of this switch, so it is tested under default.
      if (type == SEL_DISPLAYCHANGED && id == 0) {
        result = onDisplayChanged(sender, sel, ptr);
        return true;
      }
      return false;
  }
}

// `given` is true when the caller handed in the context; a context this window made itself simply
// gets the rectangle as its clip.
void FXZWindowHooks::clipTo(FXDCWindow* dc, const FX::FXRectangle& rect, bool given) {
  if (!given) {
    dc->setClipRectangle(rect);
    return;
  }
  // A parent hands its context clipped to the part this window may paint;
  // the rectangle must not widen that.
  FX::FXRegion area;
  dc->getClipRegion(area);
  // The intersection keeps only what both allow: a clip of (0,0,50,50) with a rectangle of
  // (40,40,20,20) leaves (40,40,10,10).
  area *= FX::FXRegion(rect);
  dc->setClipRegion(area);
}

// A buffered window needs a made window to copy onto; otherwise it paints directly, and a window
// without a server id can only paint into a context it is handed.
void FXZWindowHooks::paintArea(const FX::FXRectangle& rect, FXDCWindow* dc) {
  if (hasLookFlag(FLAG_BUFFERED) && self->id()) {
    paintThroughBuffer(rect, dc);
    return;
  }
  FXDCWindow* own = nullptr;
  if (!dc) {
    if (!self->id()) return;
    own = dc = new FXDCWindow(self);
  }
  // own is null exactly when the caller gave the context, which selects intersecting rather than
  // replacing its clip.
  clipTo(dc, rect, own == nullptr);
  fxpaintdispatch(this, dc, rect);
  // Only a context made here is deleted; a given one stays the caller's.
  delete own;
}

// The buffer is made on first use at the window's current size; a zero or negative size makes no
// buffer and the paint is skipped, and a new buffer starts with an empty valid region, so all of
// it is stale.
bool FXZWindowHooks::ensurePaintBuffer() {
  if (backDC) return true;
  const FXint w = self->getWidth(), h = self->getHeight();
  if (w <= 0 || h <= 0) return false;
  backImage = new FX::FXImage(self->getApp(), nullptr, 0, w, h);
  backImage->create();
  backDC = new FXDCWindow(backImage);
  validRegion = FX::FXRegion();
  return true;
}

// The context is deleted before the image it draws on.
void FXZWindowHooks::dropPaintBuffer() {
  delete backDC;
  backDC = nullptr;
  delete backImage;
  backImage = nullptr;
  validRegion = FX::FXRegion();
}

// The buffer matches the window pixel for pixel, so the same rectangle is copied to the same
// place.
void FXZWindowHooks::copyFromBuffer(const FX::FXRectangle& rect, FXDCWindow* dc) {
  FXDCWindow* own = nullptr;
  if (!dc) own = dc = new FXDCWindow(self);
  dc->drawImage(rect, backImage, rect.x, rect.y);
  delete own;
}

// The whole rectangle is repainted when any part of it is stale and is then marked valid; with
// (0,0,100,50) valid and a request for (0,0,100,100), all 100x100 is painted and becomes valid,
// and the copy to the window happens even when nothing was stale.
void FXZWindowHooks::paintThroughBuffer(const FX::FXRectangle& rect, FXDCWindow* dc) {
  if (!ensurePaintBuffer()) return;
  const FX::FXRegion stale = FX::FXRegion(rect) - validRegion;
  if (!stale.empty()) {
    backDC->setClipRectangle(rect);
    fxpaintdispatch(this, backDC, rect);
    backDC->clearClipRectangle();
    validRegion += FX::FXRegion(rect);
  }
  copyFromBuffer(rect, dc);
}

// After a size or display change the old buffer no longer fits: it is dropped and the whole window
// is marked for repainting.
void FXZWindowHooks::resetPaintBuffer() {
  if (hasLookFlag(FLAG_BUFFERED)) dropPaintBuffer();
  invalidate(0, 0, self->getWidth(), self->getHeight());
}

// The base draws nothing for a windowless window; only an override of paint can draw one.
void FXZWindowHooks::paint(FXDCWindow* dc, const FX::FXRectangle& rect) {
  if (hasLookFlag(FLAG_WINDOWLESS)) return;
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  // The toolkit can draw the wrapped class only onto its own window at origin 0,0; into a buffer
  // or a parent's shifted context, the rectangle is filled with the background colour instead.
  if (dc->getSurface() == self && ox == 0 && oy == 0) {
    // Straight onto the window: the wrapped class draws itself as the
    // toolkit does.
    FX::FXEvent ev{};
    ev.type = FX::SEL_PAINT;
    ev.rect = rect;
    toolkitHandle(self, FXSEL(FX::SEL_PAINT, 0), &ev);
    return;
  }
  dc->setForeground(self->getBackColor());
  dc->fillRectangle(rect.x, rect.y, rect.w, rect.h);
}

void FXZWindowHooks::paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect) { paint(dc, rect); }

// The base ignores the bits; composites hand them on to their children.
void FXZWindowHooks::applyPendingChanges(FXuint) {}

// A window without a server id can be repainted only by its parent: a windowless one passes the
// area up, shifted by its own position, and any other unmade window drops the request.
void FXZWindowHooks::invalidate(FXint x, FXint y, FXint w, FXint h) {
  if (!self->id()) {
    FX::FXWindow* parent = self->getParent();
    if (!hasLookFlag(FLAG_WINDOWLESS) || !parent) return;
    if (FXZWindowHooks* p = of(parent))
      p->invalidate(x + self->getX(), y + self->getY(), w, h);
    else
      parent->update(x + self->getX(), y + self->getY(), w, h);
    return;
  }
  // The area is clipped to the window: x = -10, w = 30 on a window 100 wide gives x0 = 0 and x1 =
  // 20, and an area lying wholly outside asks for nothing.
  const FXint x0 = std::max(x, 0), y0 = std::max(y, 0);
  const FXint x1 = std::min(x + w, self->getWidth()), y1 = std::min(y + h, self->getHeight());
  if (x1 <= x0 || y1 <= y0) return;
  // Removing the area from the valid region makes the next buffered paint draw it again rather
  // than copy old pixels.
  if (hasLookFlag(FLAG_BUFFERED)) validRegion -= FX::FXRegion(x0, y0, x1 - x0, y1 - y0);
  // The qualified call reaches the toolkit's update itself, not an override of it.
  self->FX::FXWindow::update(x0, y0, x1 - x0, y1 - y0);
}

// A move of a made window needs nothing here; a windowless window also leaves its old place in the
// parent to be repainted, and a resize throws away the buffer.
void FXZWindowHooks::geometryChanged(FXint oldX, FXint oldY, FXint oldW, FXint oldH) {
  const bool sized = oldW != self->getWidth() || oldH != self->getHeight();
  const bool moved = oldX != self->getX() || oldY != self->getY();
  if (!sized && !moved) return;
  if (hasLookFlag(FLAG_WINDOWLESS) && self->getParent()) {
    // The parent paints this window: where it was must be painted again.
    if (FXZWindowHooks* p = of(self->getParent())) p->invalidate(oldX, oldY, oldW, oldH);
  }
  if (sized)
    resetPaintBuffer();
  else if (hasLookFlag(FLAG_WINDOWLESS))
    invalidate(0, 0, self->getWidth(), self->getHeight());
}

void FXZWindowHooks::windowGoing() {
  if (FXZApp* app = FXZApp::of(self->getApp())) app->forgetWindow(self);
}

// The flag is cleared after saving, so a later call does nothing until the flag is set again.
void FXZWindowHooks::saveLayoutOnce() {
  if (!hasLookFlag(FLAG_SAVELAYOUT)) return;
  saveLayout();
  clearLookFlags(FLAG_SAVELAYOUT);
}

// With no section it reports false; entries that are missing default to the window's current
// values, so a partial section changes only what it holds.
FXbool FXZWindowHooks::loadLayout() {
  if (layoutSection.isEmpty()) return false;
  FX::FXSettings& s = settings();
  const std::string section = utf8(layoutSection);
  const char* sec = section.c_str();
  const FXint x = s.readIntEntry(sec, "X", self->getX());
  const FXint y = s.readIntEntry(sec, "Y", self->getY());
  const FXint w = s.readIntEntry(sec, "Width", self->getWidth());
  const FXint h = s.readIntEntry(sec, "Height", self->getHeight());
  setToolkitGeometry(x, y, w, h);
  setToolkitShown(s.readIntEntry(sec, "Shown", self->shown() ? 1 : 0) != 0);
  return true;
}

void FXZWindowHooks::saveLayout() {
  if (layoutSection.isEmpty()) return;
  FX::FXSettings& s = settings();
  const std::string section = utf8(layoutSection);
  const char* sec = section.c_str();
  s.writeIntEntry(sec, "X", self->getX());
  s.writeIntEntry(sec, "Y", self->getY());
  // A size the window would take by itself is not stored, so that a later
  // version's different default is not overridden.
  if (self->getWidth() != self->getDefaultWidth()) s.writeIntEntry(sec, "Width", self->getWidth());
  // The height is compared with the height the window takes for its current width, not with a
  // fixed default height.
  if (self->getHeight() != self->getHeightForWidth(self->getWidth())) s.writeIntEntry(sec, "Height", self->getHeight());
  s.writeIntEntry(sec, "Shown", self->shown() ? 1 : 0);
}

FX::FXWindow* FXZWindowHooks::findWindowAt(const FX::FXPoint&) { return self; }

// Children are converted first, then this window's server window is destroyed; a windowless window
// cannot use the buffer, which needs a made window, so the buffer and its flag go too.
void FXZWindowHooks::setCompositedTree() {
  for (FX::FXWindow* c = self->getFirst(); c; c = c->getNext()) {
    if (FXZWindowHooks* h = of(c)) h->setCompositedTree();
  }
  if (self->id()) self->destroy();
  setLookFlags(FLAG_WINDOWLESS | FLAG_COMPOSITE);
  if (hasLookFlag(FLAG_BUFFERED)) dropPaintBuffer();
  clearLookFlags(FLAG_BUFFERED);
}

// A context of 0 means the window has none; onCmdHelp then asks the parent.
long FXZWindowHooks::onQueryHelpContext(FX::FXObject*, FX::FXSelector, void*) { return helpContext; }

long FXZWindowHooks::onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Asked through handle, so a subclass that answers the query is heard.
  const long context = self->handle(self, FXSEL(FX::SEL_COMMAND, ID_QUERY_HELPCONTEXT), nullptr);
  if (context == 0) {
    FX::FXWindow* parent = self->getParent();
    // The same message is passed to the parent, so help climbs to the first window with a context,
    // and 0 comes back at the top.
    return parent ? parent->handle(sender, sel, ptr) : 0;
  }
  const FXString helpFile = fromUtf8(settings().readStringEntry("SETTINGS", "HelpFile", ""));
  if (!helpFile.isEmpty()) {
    FX::FXWindow* shell = self;
    while (shell && !shell->isShell()) shell = shell->getOwner();
    FX::FXWindow* top = topLevelOf(self);
    // In a dialog the help pops up at the window's screen origin, packed as x in the low 16 bits
    // and y in the next 16: x = 300, y = 200 gives 0x00C8012C, and negative values keep only their
    // low 16 bits.
    if (shell && dynamic_cast<FX::FXDialogBox*>(shell)) {
      FXint x = 0, y = 0;
      toScreen(self, x, y);
      const FXuval position = (static_cast<FXuval>(x) & 0xFFFF) | ((static_cast<FXuval>(y) & 0xFFFF) << 16);
      fxwinapi->winHelp(top, helpFile.text(), FXHELP_SETPOPUP_POS, position);
      fxwinapi->winHelp(top, helpFile.text(), FXHELP_CONTEXTPOPUP, static_cast<FXuval>(context));
    } else {
      fxwinapi->winHelp(top, helpFile.text(), FXHELP_CONTEXT, static_cast<FXuval>(context));
    }
  }
  // Reports handled once a context was found, even when no help file is set.
  return 1;
}

// The base offers no menu and returns 0, so the caller falls back to what it offers instead.
long FXZWindowHooks::onCmdContextMenu(FX::FXObject*, FX::FXSelector, void*) { return 0; }

long FXZWindowHooks::onDocumentChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
  // Bits accumulate until the update pass: 0x1 and then 0x4 leave 0x5 pending.
  pendingChanges |= static_cast<FXuint>(dataValue(ptr));
  return 0;
}

// Only a shown window records it; nonzero data means the parent is shown, zero that it is hidden.
long FXZWindowHooks::onCmdParentShown(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (self->shown()) {
    if (dataValue(ptr))
      clearLookFlags(FLAG_PARENTHIDDEN);
    else
      setLookFlags(FLAG_PARENTHIDDEN);
  }
  return 1;
}

long FXZWindowHooks::onDisplayChanged(FX::FXObject*, FX::FXSelector sel, void* ptr) {
  // Children hear of the change before this window rebuilds its buffer and recomputes its layout.
  for (FX::FXWindow* c = self->getFirst(); c; c = c->getNext()) c->handle(self, sel, ptr);
  resetPaintBuffer();
  self->recalc();
  return 1;
}

// ---------------------------------------------------------------------------
// Composites

bool FXZCompositeHooks::handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) {
  // Routing comes first, so a mouse event over a windowless child reaches that child before this
  // window's own handling.
  if (routeToWindowless(sender, sel, ptr, result)) return true;
  return FXZWindowHooks::handleAdded(sender, sel, ptr, result);
}

bool FXZCompositeHooks::routeToWindowless(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) {
  // Only a made composite with an event record routes mouse events; a windowless composite
  // receives its events from the made ancestor that routes them.
  if (!hasLookFlag(FLAG_COMPOSITE) || !window()->id() || !ptr || !isMouseEvent(FXSELTYPE(sel))) return false;
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  FX::FXWindow* target =
      findWindowAt(FX::FXPoint(static_cast<FXshort>(event->win_x), static_cast<FXshort>(event->win_y)));
  // When the pointer is over no windowless child, this window handles the event itself.
  if (!target || target == window()) return false;

  // The event in the coordinates of each window from the target up.
  auto eventFor = [&](FX::FXWindow* w) {
    FX::FXEvent e = *event;
    for (FX::FXWindow* p = w; p && p != window(); p = p->getParent()) {
      e.win_x -= p->getX();
      e.win_y -= p->getY();
      e.last_x -= p->getX();
      e.last_y -= p->getY();
      e.click_x -= p->getX();
      e.click_y -= p->getY();
    }
    return e;
  };

  // Each window on the way gets the event in its own coordinates.
  if (FXSELTYPE(sel) == FX::SEL_MOUSEWHEEL) {
    // The wheel goes up from the window under the pointer until one takes it.
    for (FX::FXWindow* w = target; w && w != window(); w = w->getParent()) {
      FX::FXEvent e = eventFor(w);
      if (w->handle(sender, sel, &e)) {
        result = 1;
        return true;
      }
    }
    // No window took the wheel, so this window handles it itself.
    return false;
  }
  FX::FXEvent e = eventFor(target);
  // The target's result is returned even when zero, so this window does not also handle the event.
  result = target->handle(sender, sel, &e);
  return true;
}

// A composite paints itself and then its windowless children into the same context; unlike the
// base path, the buffered path paints only the stale region and marks only that as valid.
void FXZCompositeHooks::paintArea(const FX::FXRectangle& rect, FXDCWindow* dc) {
  if (!hasLookFlag(FLAG_COMPOSITE)) {
    FXZWindowHooks::paintArea(rect, dc);
    return;
  }
  if (!hasLookFlag(FLAG_BUFFERED) || !window()->id()) {
    FXDCWindow* own = nullptr;
    if (!dc) {
      if (!window()->id()) return;
      own = dc = new FXDCWindow(window());
    }
    clipTo(dc, rect, own == nullptr);
    fxpaintdispatch(this, dc, rect);
    paintChildren(dc, rect);
    delete own;
    return;
  }
  if (!ensurePaintBuffer()) return;
  const FX::FXRegion stale = FX::FXRegion(rect) - validRegion;
  if (!stale.empty()) {
    const FX::FXRectangle bounds = stale.bounds();
    backDC->setClipRegion(stale);
    // The dispatch gets the bounding rectangle of the stale region, while the clip keeps drawing
    // inside the region itself.
    fxpaintdispatch(this, backDC, bounds);
    paintChildren(backDC, bounds);
    // paintChildren moves the origin for each child; it is set back before the clip is cleared for
    // the next use of the buffer.
    backDC->setOrigin(0, 0);
    backDC->clearClipRectangle();
    validRegion += stale;
  }
  copyFromBuffer(rect, dc);
}

// Children are painted in list order, and each takes its part out of what remains, so where
// siblings overlap the earlier one is drawn; findWindowAt also returns the first child in list
// order.
void FXZCompositeHooks::paintChildren(FXDCWindow* dc, const FX::FXRectangle& rect) {
  FXint ox = 0, oy = 0;
  dc->getOrigin(ox, oy);
  // What may still be painted: the rectangle, within what the context may
  // draw on at all.
  FX::FXRegion remaining(rect);
  FX::FXRegion clip;
  dc->getClipRegion(clip);
  remaining *= clip;
  // Nothing of the rectangle may be drawn, so no child is visited.
  if (remaining.empty()) return;
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext()) {
    FXZWindowHooks* child = of(c);
    // Made children paint into their own windows; only shown windowless children with hooks are
    // drawn here.
    if (!child || !child->hasLookFlag(FLAG_WINDOWLESS) || !c->shown()) continue;
    FX::FXRegion part = FX::FXRegion(c->getX(), c->getY(), c->getWidth(), c->getHeight()) * remaining;
    if (!part.empty()) {
      remaining -= part;
      part.offset(-c->getX(), -c->getY());
      // The context is moved to the child's position, and its part is shifted by the same amount,
      // so the child paints in its own coordinates.
      dc->setOrigin(ox + c->getX(), oy + c->getY());
      dc->setClipRegion(part);
      child->paintArea(part.bounds(), dc);
    }
    if (remaining.empty()) break;
  }
  // The caller's origin is restored for whatever it draws next.
  dc->setOrigin(ox, oy);
}

// The first shown child that contains the point is searched further in its own coordinates when it
// has hooks, and is returned as it is otherwise; with no such child the point belongs to this
// window.
FX::FXWindow* FXZCompositeHooks::findWindowAt(const FX::FXPoint& p) {
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext()) {
    if (!c->shown() || !c->contains(p.x, p.y)) continue;
    if (FXZWindowHooks* h = of(c))
      return h->findWindowAt(FX::FXPoint(static_cast<FXshort>(p.x - c->getX()), static_cast<FXshort>(p.y - c->getY())));
    return c;
  }
  return window();
}

// The composite does not apply the bits to itself; each hooked child applies them and has them
// cleared from its own pending bits, so its next update pass does not apply them a second time.
void FXZCompositeHooks::applyPendingChanges(FXuint bits) {
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext()) {
    if (FXZWindowHooks* h = of(c)) {
      h->applyPendingChanges(bits);
      h->pendingChanges &= ~bits;
    }
  }
}

// The menu comes from the focused child; with none the result is 0.
long FXZCompositeHooks::onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  FX::FXWindow* focus = window()->getFocus();
  return focus ? focus->handle(sender, sel, ptr) : 0;
}

// A hidden composite returns 0 and does not pass the message on; a shown one records it and
// forwards it to every child, with hooks or not.
long FXZCompositeHooks::onCmdParentShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  if (!window()->shown()) return 0;
  if (dataValue(ptr))
    clearLookFlags(FLAG_PARENTHIDDEN);
  else
    setLookFlags(FLAG_PARENTHIDDEN);
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext()) c->handle(sender, sel, ptr);
  return 1;
}

void FXZCompositeHooks::tellChildrenShown(bool shown) {
  // The flag travels as 1 or 0 in the data pointer, read back by dataValue.
  void* data = reinterpret_cast<void*>(static_cast<FXival>(shown ? 1 : 0));
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext())
    c->handle(window(), FXSEL(FX::SEL_COMMAND, ID_PARENTSHOWN), data);
}

void FXZCompositeHooks::compositeChildren() {
  // Only a windowless or composite window makes its hooked children windowless, each with its
  // whole subtree.
  if (!hasLookFlag(FLAG_WINDOWLESS) && !hasLookFlag(FLAG_COMPOSITE)) return;
  for (FX::FXWindow* c = window()->getFirst(); c; c = c->getNext()) {
    if (FXZWindowHooks* h = of(c)) h->setCompositedTree();
  }
}

// ---------------------------------------------------------------------------
// Shells

bool FXZShellHooks::handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) {
  // The whole selector is compared, so only these exact messages are taken here.
  if (sel == FXSEL(FX::SEL_COMMAND, ID_SHELLSTATE)) {
    result = onCmdShellState(sender, sel, ptr);
    return true;
  }
  if (sel == FXSEL(SEL_MODALCHANGED, 0)) {
    result = onModalChanged(sender, sel, ptr);
    return true;
  }
  return FXZCompositeHooks::handleAdded(sender, sel, ptr, result);
}

// Zero data means this window was minimised, nonzero that it is back; top-level windows with hooks
// owned from inside this one are hidden with it and shown again with it.
long FXZShellHooks::onCmdShellState(FX::FXObject*, FX::FXSelector, void* ptr) {
  const bool restored = dataValue(ptr) != 0;
  FX::FXWindow* mine = topLevelOf(window());
  FX::FXWindow* root = window()->getApp()->getRootWindow();
  for (FX::FXWindow* t = root->getFirst(); t; t = t->getNext()) {
    auto* top = dynamic_cast<FXZTopWindowHooks*>(t);
    if (!top || t == mine || !t->getOwner() || topLevelOf(t->getOwner()) != mine) continue;
    if (!restored) {
      // Only windows that were shown are hidden and marked, so a restore shows just those and not
      // windows the user had closed.
      if (t->shown()) {
        t->hide();
        top->setLookFlags(FLAG_OWNEDHIDDEN);
      }
    } else if (top->hasLookFlag(FLAG_OWNEDHIDDEN)) {
      top->clearLookFlags(FLAG_OWNEDHIDDEN);
      t->show();
    }
  }
  // Returns 0, so the message still counts as unhandled to a sender that asks.
  return 0;
}

// Nonzero data means a modal window opened and blocks the owner's top-level window; an unmade
// top-level or the root window is left alone, and the result is always 1.
long FXZShellHooks::onModalChanged(FX::FXObject*, FX::FXSelector, void* ptr) {
  FX::FXWindow* owner = window()->getOwner();
  FXZApp* app = FXZApp::of(window()->getApp());
  if (!owner || !app) return 1;
  FX::FXWindow* top = topLevelOf(owner);
  if (!top || !top->id() || top == app->getRootWindow()) return 1;
  if (dataValue(ptr)) {
    app->setInputBlocked(top, true);
    return 1;
  }
  // The owner takes input again unless a modal window outside it still
  // runs.  (This block stands beside the toolkit's own enabled state, which
  // stays in force by itself; the toolkit does not count its top-level
  // windows as enabled, so that state is not asked here.)
  FX::FXWindow* modal = app->getModalWindow();
  // A modal window inside the same top-level window does not keep it blocked.
  if (!modal || topLevelOf(modal) == top) {
    app->setInputBlocked(top, false);
    if (top->shown()) {
      // To the top of the stacking order, without taking the focus.
      Display* d = displayOf(top);
      // The flush sends the raise at once rather than with the next request.
      XRaiseWindow(d, static_cast<Window>(top->id()));
      XFlush(d);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Top-level windows

void FXZTopWindowHooks::initTopWindow() {
  FX::FXWindow* w = window();
  pending.state = FXZWindowPlacement::Unset;
  // The casts keep only what fits in FXshort.
  pending.x = static_cast<FXshort>(w->getX());
  pending.y = static_cast<FXshort>(w->getY());
  pending.w = static_cast<FXshort>(w->getWidth());
  pending.h = static_cast<FXshort>(w->getHeight());
  current = pending;
  current.state = FXZWindowPlacement::Normal;
  w->addHotKey(FX::KEY_F1);
  // Owned windows also take the menu key and Alt+Space, which onHotKey turns into a context menu
  // request.
  if (w->getOwner()) {
    w->addHotKey(FX::KEY_Menu);
    w->addHotKey(MKUINT(FX::KEY_space, FX::ALTMASK));
  }
}

bool FXZTopWindowHooks::handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) {
  const FXuint type = FXSELTYPE(sel);
  const FXuint id = FXSELID(sel);
  if (id == ID_HOTKEY && type == FX::SEL_KEYPRESS) {
    result = onHotKey(sender, sel, ptr);
    return true;
  }
  // The release of a hot key is swallowed, so it reaches no window.
  if (id == ID_HOTKEY && type == FX::SEL_KEYRELEASE) {
    result = 1;
    return true;
  }
  if (type == FX::SEL_KEYPRESS && id == 0 && ptr) {
    // The keyboard's context-menu keys, when nothing in the window took
    // them, ask the focus for its context menu (position unknown: -1).
    result = toolkitHandle(sender, sel, ptr);
    const auto* event = static_cast<const FX::FXEvent*>(ptr);
    const bool menuKey = event->code == FX::KEY_Menu || (event->code == FX::KEY_F10 && (event->state & FX::SHIFTMASK));
    if (!result && menuKey)
      result = window()->handle(window()->getApp(), FXSEL(FX::SEL_COMMAND, ID_CONTEXTMENU),
                                reinterpret_cast<void*>(static_cast<FXival>(-1)));
    return true;
  }
  if (id == 0 && (type == FX::SEL_FOCUSIN || type == FX::SEL_FOCUSOUT)) {
    // The window becomes active or stops being it: its default button,
    // whose look says so, is drawn again, also when it has no focus to be
    // told of the change.
    result = toolkitHandle(sender, sel, ptr);
    repaintDefaultWindows(window());
    return true;
  }
  if (type == FX::SEL_COMMAND && id == ID_WINDOWHELP) {
    result = onCmdWindowHelp(sender, sel, ptr);
    return true;
  }
  if (type == FX::SEL_COMMAND && id == ID_HELP) {
    // Help asked of a window inside ends here unanswered, so that the hot
    // key falls back to the top-level window's own help.
    result = 0;
    return true;
  }
  // The toolkit handles the event first, and its result is returned after the state below is
  // recorded.
  if (id == 0 && (type == FX::SEL_UNMAP || type == FX::SEL_MAP || type == FX::SEL_CONFIGURE)) {
    // The window manager minimising the window unmaps it while the toolkit
    // still counts it as shown.
    const long r = toolkitHandle(sender, sel, ptr);
    if (type == FX::SEL_UNMAP && window()->shown()) {
      // Only the first unmap of a shown window records the minimise and hides owned windows, so
      // repeated unmaps do nothing more.
      if (!minimisedByUnmap) {
        minimisedByUnmap = true;
        noteState(FXZWindowPlacement::Minimized);
        window()->handle(window(), FXSEL(FX::SEL_COMMAND, ID_SHELLSTATE), reinterpret_cast<void*>(0));
      }
    } else if (type == FX::SEL_MAP || type == FX::SEL_CONFIGURE) {
      if (type == FX::SEL_MAP && minimisedByUnmap) {
        minimisedByUnmap = false;
        if (current.state == FXZWindowPlacement::Minimized) noteState(FXZWindowPlacement::Normal);
      }
      // While minimised, a configure leaves the normal rectangle and the owned windows alone;
      // every other map or configure records the rectangle and shows again the owned windows that
      // were hidden with it.
      if (!minimisedByUnmap) {
        noteNormalRectangle();
        window()->handle(window(), FXSEL(FX::SEL_COMMAND, ID_SHELLSTATE), reinterpret_cast<void*>(1));
      }
    }
    result = r;
    return true;
  }
  return FXZShellHooks::handleAdded(sender, sel, ptr, result);
}

// Only windows flagged as default are repainted, through their hooks when they have them and by
// the toolkit otherwise.
void FXZTopWindowHooks::repaintDefaultWindows(FX::FXWindow* w) {
  for (FX::FXWindow* c = w->getFirst(); c; c = c->getNext()) {
    if (c->isDefault()) {
      if (FXZWindowHooks* h = of(c))
        h->invalidate(0, 0, c->getWidth(), c->getHeight());
      else
        c->update();
    }
    // Windows of their own (owned dialogs) are not inside this one.
    if (!c->isShell()) repaintDefaultWindows(c);
  }
}

// F1 asks the deepest focused window for help, falling back to the window's own help; any other
// hot key asks for a context menu with no position.
long FXZTopWindowHooks::onHotKey(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* event = static_cast<const FX::FXEvent*>(ptr);
  FX::FXWindow* w = window();
  if (event && event->code == FX::KEY_F1) {
    FX::FXWindow* focus = w->getFocus();
    while (focus && focus->getFocus()) focus = focus->getFocus();
    const long handled = focus ? focus->handle(w, FXSEL(FX::SEL_COMMAND, ID_HELP), nullptr) : 0;
    if (!handled) w->handle(w, FXSEL(FX::SEL_COMMAND, ID_WINDOWHELP), nullptr);
    return 1;
  }
  w->handle(w, FXSEL(FX::SEL_COMMAND, ID_CONTEXTMENU), nullptr);
  return 1;
}

// Returns 0 when the window has no help context, and 1 otherwise, even with no help file.
long FXZTopWindowHooks::onCmdWindowHelp(FX::FXObject*, FX::FXSelector, void*) {
  FX::FXWindow* w = window();
  const long context = w->handle(w, FXSEL(FX::SEL_COMMAND, ID_QUERY_HELPCONTEXT), nullptr);
  if (context == 0) return 0;
  const FXString helpFile = fromUtf8(settings().readStringEntry("SETTINGS", "HelpFile", ""));
  if (!helpFile.isEmpty()) fxwinapi->winHelp(w, helpFile.text(), FXHELP_CONTEXT, static_cast<FXuval>(context));
  return 1;
}

// A request from elsewhere goes to the focused child first; one sent by the window itself, as from
// a hot key, goes straight to the window menu, and so does one the focus declined.
long FXZTopWindowHooks::onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  FX::FXWindow* w = window();
  if (sender != w) {
    if (const long r = FXZShellHooks::onCmdContextMenu(sender, sel, ptr)) return r;
  }
  // The window menu, as the window manager offers it (where it does).
  if (w->id()) {
    Display* d = displayOf(w);
    const Atom menu = XInternAtom(d, "_GTK_SHOW_WINDOW_MENU", False);
    FXint x = 0, y = 0;
    toScreen(w, x, y);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(w->id());
    e.xclient.message_type = menu;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 0;
    e.xclient.data.l[1] = x;
    e.xclient.data.l[2] = y;
    // The message goes to the root window, where a window manager that supports it shows its menu
    // at the window's screen origin; the result is 1 even when the window is not made.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
    XFlush(d);
  }
  return 1;
}

// Only `current` changes; the window itself is not touched.
void FXZTopWindowHooks::noteState(FXint state) { current.state = state; }

// Only a normal window records its geometry, so a maximised size never replaces the rectangle a
// restore returns to.
void FXZTopWindowHooks::noteNormalRectangle() {
  FXZWindowPlacement now;
  getPlacement(&now);
  if (now.state != FXZWindowPlacement::Normal) return;
  FX::FXWindow* w = window();
  current.x = static_cast<FXshort>(w->getX());
  current.y = static_cast<FXshort>(w->getY());
  current.w = static_cast<FXshort>(w->getWidth());
  current.h = static_cast<FXshort>(w->getHeight());
}

// `current` holds the normal rectangle; its state is replaced by the window manager's when one
// keeps states, and Unset is reported as Normal.
void FXZTopWindowHooks::getPlacement(FXZWindowPlacement* out) {
  if (!out) return;
  *out = current;
  auto* top = static_cast<FX::FXTopWindow*>(window());
  if (top->id() && windowManagerKeepsState(top)) {
    out->state = top->isMinimized()   ? FXZWindowPlacement::Minimized
                 : top->isMaximized() ? FXZWindowPlacement::Maximized
                                      : FXZWindowPlacement::Normal;
  }
  if (out->state == FXZWindowPlacement::Unset) out->state = FXZWindowPlacement::Normal;
}

// A hidden window only stores the placement unless forced; applyPendingPlacement applies it later.
void FXZTopWindowHooks::setPlacement(const FXZWindowPlacement& p, FXbool force) {
  FX::FXWindow* w = window();
  if (!w->shown() && !force) {
    pending = p;
    return;
  }
  current.x = p.x;
  current.y = p.y;
  current.w = p.w;
  current.h = p.h;
  noteState(FXZWindowPlacement::Normal);
  // The normal rectangle is set before showing and before any maximise or minimise, so restoring
  // returns to it.
  w->position(p.x, p.y, p.w, p.h);
  toolkitShow();
  if (p.state == FXZWindowPlacement::Maximized) {
    noteState(FXZWindowPlacement::Maximized);
    toolkitMaximize();
  } else if (p.state == FXZWindowPlacement::Minimized) {
    noteState(FXZWindowPlacement::Minimized);
    toolkitMinimize();
  } else {
    toolkitRestore();
  }
}

void FXZTopWindowHooks::applyPendingPlacement() {
  // Only a hidden window with a stored placement takes it; pending is cleared before applying, so
  // it is applied once.
  if (window()->shown() || pending.state == FXZWindowPlacement::Unset) return;
  const FXZWindowPlacement p = fittedToScreen(pending);
  pending.state = FXZWindowPlacement::Unset;
  setPlacement(p, true);
}

// A width below the smallest allowed is replaced by the largest of that minimum, the current width
// and the default width; the size is then capped to the screen and the position clamped: on a
// 1920x1080 screen, x = 1800 with width 400 becomes x = 1520.
FXZWindowPlacement FXZTopWindowHooks::fittedToScreen(const FXZWindowPlacement& p) {
  FX::FXWindow* w = window();
  FXint smallestWidth = getMinWidth(), smallestHeight = getMinHeight();
  if (XSizeHints* hints = sizeHintsOf(w)) {
    smallestAllowed(hints, smallestWidth, smallestHeight);
    XFree(hints);
  }
  // A size smaller than the window manager lets a user make is no size the
  // window had: it stands for none, and the window keeps the size its code
  // gave it, or takes its default size where that is larger.
  const FXint storedWidth = p.w < smallestWidth ? std::max({smallestWidth, w->getWidth(), w->getDefaultWidth()}) : p.w;
  const FXint storedHeight =
      p.h < smallestHeight ? std::max({smallestHeight, w->getHeight(), w->getDefaultHeight()}) : p.h;
  // At least 1, so a root window reporting no size still gives a usable range.
  const FXint screenWidth = std::max(1, w->getRoot()->getWidth());
  const FXint screenHeight = std::max(1, w->getRoot()->getHeight());
  const FXint width = std::min(storedWidth, screenWidth);
  const FXint height = std::min(storedHeight, screenHeight);
  FXZWindowPlacement out = p;
  out.w = static_cast<FXshort>(width);
  out.h = static_cast<FXshort>(height);
  // within keeps x between 0 and the space left; a window as wide as the screen gets x = 0.
  out.x = static_cast<FXshort>(within(p.x, 0, screenWidth - width));
  out.y = static_cast<FXshort>(within(p.y, 0, screenHeight - height));
  return out;
}

// Our own smallest size; a larger minimum already in the hints wins over it.
FXint FXZTopWindowHooks::getMinWidth() { return 50; }
FXint FXZTopWindowHooks::getMinHeight() { return 20; }

// Nothing happens for an unmade window; the hints are written only when the minimum differs, and
// an existing larger minimum is never lowered.
void FXZTopWindowHooks::applyMinimumSize() {
  FX::FXWindow* w = window();
  XSizeHints* hints = sizeHintsOf(w);
  if (!hints) return;
  FXint minW = getMinWidth(), minH = getMinHeight();
  smallestAllowed(hints, minW, minH);
  if (!(hints->flags & PMinSize) || hints->min_width != minW || hints->min_height != minH) {
    hints->flags |= PMinSize;
    hints->min_width = minW;
    hints->min_height = minH;
    XSetWMNormalHints(displayOf(w), static_cast<Window>(w->id()), hints);
  }
  XFree(hints);
}

// Values go to `pending` only and are applied by applyPendingPlacement; without a TopState entry
// the state stays Unset, so nothing is applied later.
FXbool FXZTopWindowHooks::loadLayout() {
  if (layoutSection.isEmpty()) return false;
  FX::FXSettings& s = settings();
  const std::string section = utf8(layoutSection);
  const char* sec = section.c_str();
  FX::FXWindow* w = window();
  pending.state = s.readIntEntry(sec, "TopState", FXZWindowPlacement::Unset);
  pending.x = placementValue(s.readIntEntry(sec, "Xnormal", w->getX()));
  pending.y = placementValue(s.readIntEntry(sec, "Ynormal", w->getY()));
  pending.w = placementValue(s.readIntEntry(sec, "Widthnormal", w->getWidth()));
  pending.h = placementValue(s.readIntEntry(sec, "Heightnormal", w->getHeight()));
  return true;
}

// The normal rectangle is stored, not the present geometry, so a window saved while maximised
// keeps the size it restores to.
void FXZTopWindowHooks::saveLayout() {
  if (layoutSection.isEmpty()) return;
  FX::FXSettings& s = settings();
  const std::string section = utf8(layoutSection);
  const char* sec = section.c_str();
  FXZWindowPlacement p;
  getPlacement(&p);
  s.writeIntEntry(sec, "Xnormal", p.x);
  s.writeIntEntry(sec, "Ynormal", p.y);
  s.writeIntEntry(sec, "Widthnormal", p.w);
  s.writeIntEntry(sec, "Heightnormal", p.h);
  // A window closed while minimised comes back restored.
  s.writeIntEntry(sec, "TopState", p.state == FXZWindowPlacement::Minimized ? 0 : p.state);
}
