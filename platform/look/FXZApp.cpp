/*
 * Application object that owns the look (a painter chosen by screen depth), the settings registry,
 * lazily made ICU line-break and collation services, and a list of modal records. init makes the
 * registry and painter, create puts the painter's resources on the display before the toolkit
 * creates windows, and destroy takes them down and writes the settings. The modal wrappers keep
 * records beside the toolkit's modal loops, and dispatchEvent drops input and close requests for
 * top-level windows marked blocked.
 */
#include "platform/look/FXZApp.h"

#include "platform/app/FXZRegistry.h"
#include "platform/look/FXZPainter.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/FXZWindow.h"
#include "platform/look/image_options.h"
#include "platform/look/paint_dispatch.h"
#include "platform/look/pixel_blend.h"
#include "platform/look/queued_event_wake.h"

#include <algorithm>
#include <new>
#include <string_view>

#include <FXPNGIcon.h>
#include <FXPNGImage.h>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <X11/Xlib.h>

namespace {
// Answers for windows that paint before the look exists.
FXZPainter plainPainter;
}  // namespace

FXZApp::FXZApp(const FX::FXString& name, const FX::FXString& vendor) : FX::FXApp(name, vendor) {}

FXZApp::~FXZApp() {
  // Windows still made save their layouts while the settings are here.
  if (getRootWindow() && getRootWindow()->id()) destroy();
  qv_endQueuedEventWatch(queuedEvents);
  delete lineBreaks;
  delete collator;
  if (painter) {
    if (lookResourcesMade) painter->destroyResources();
    delete painter;
    // With the painter gone, painting goes back to the classic dispatch.
    fxpaintdispatch = fxpaintclassic;
  }
  delete registry;
}

// A window made by its class record's default constructor holds
// (FXApp*)-1 until it is loaded: that is no application either.
FXZApp* FXZApp::of(FX::FXApp* app) {
  // The (FXApp*)-1 marker is checked before dynamic_cast, which would otherwise read through it.
  if (!app || app == reinterpret_cast<FX::FXApp*>(-1)) return nullptr;
  return dynamic_cast<FXZApp*>(app);
}

FXint FXZApp::screenDepth() const {
  Display* d = static_cast<Display*>(getDisplay());
  // 0 without a display; createPainter then chooses the classic painter.
  return d ? DefaultDepth(d, DefaultScreen(d)) : 0;
}

void FXZApp::init(int& argc, char** argv, bool connect) {
  FX::FXApp::init(argc, argv, connect);
  // Each is made only once, so a second init keeps them; settings are read only when a registry
  // was made.
  if (!queuedEvents) queuedEvents = qv_watchQueuedEvents(this);
  if (!registry) {
    registry = createRegistry();
    if (registry) readSettings();
  }
  // The painter needs a display connection; without one create tries again.
  if (!painter && getDisplay()) {
    lookDepth = screenDepth();
    painter = createPainter(nullptr, nullptr, lookDepth);
  }
}

void FXZApp::create() {
  if (!painter && getDisplay()) {
    lookDepth = screenDepth();
    painter = createPainter(nullptr, nullptr, lookDepth);
  }
  if (painter && !lookResourcesMade && getDisplay()) {
    // The look's images go onto the display before any window is made.
    getDefaultVisual()->create();
    painter->createResources();
    lookResourcesMade = true;
  }
  FX::FXApp::create();
}

void FXZApp::destroy() {
  // Windows go first, then the look's resources, then the settings are written.
  FX::FXApp::destroy();
  if (painter && lookResourcesMade) {
    painter->destroyResources();
    lookResourcesMade = false;
  }
  writeSettings();
}

FX::FXSettings& FXZApp::settings() {
  if (registry) return *registry;
  // Without its own registry the toolkit's settings are used.
  return reg();
}

// nothrow: a failed allocation gives null, and settings() then falls back to the toolkit's.
FX::FXRegistry* FXZApp::createRegistry() { return new (std::nothrow) FX::FXRegistry(getAppName(), getVendorName()); }

bool FXZApp::readSettings() {
  if (!registry) return false;
  // The toolkit's read and write are not virtual; the system's settings
  // object has its own.
  if (auto* own = dynamic_cast<FXZRegistry*>(registry)) return own->read();
  return registry->read();
}

bool FXZApp::writeSettings() {
  if (!registry) return false;
  if (auto* own = dynamic_cast<FXZRegistry*>(registry)) return own->write();
  return registry->write();
}

FXbool FXZApp::reservedHook21() { return false; }

FX::FXImage* FXZApp::createImage(const void* pngData, FXuint opts, FXbool) {
  // Alpha images keep their pixel data in memory so that it can be premultiplied over width times
  // height pixels after loading.
  if (opts & IMAGE_ALPHA) opts |= FX::IMAGE_KEEP;
  auto* image = new (std::nothrow) FX::FXPNGImage(this, pngData, opts, 1, 1);
  if (image && (opts & IMAGE_ALPHA) && image->getData())
    fxPremultiplyAlpha(image->getData(), image->getWidth() * image->getHeight());
  return image;
}

FX::FXIcon* FXZApp::createIcon(const void* pngData, FXuint opts, FX::FXColor transparent, FXbool) {
  if (opts & IMAGE_ALPHA) opts |= FX::IMAGE_KEEP;
  auto* icon = new (std::nothrow) FX::FXPNGIcon(this, pngData, transparent, opts, 1, 1);
  if (icon && (opts & IMAGE_ALPHA) && icon->getData())
    fxPremultiplyAlpha(icon->getData(), icon->getWidth() * icon->getHeight());
  return icon;
}

void FXZApp::releaseImage(FX::FXImage* image) {
  if (!image) return;
  // The display-side image is destroyed before the object is deleted.
  image->destroy();
  delete image;
}

FXZPainter* FXZApp::createPainter(void*, void*, FXint bitsPerPixel) {
  // Below 9 bits per pixel (an 8-bit screen, say) the classic painter is used; 16 or 24 bits get
  // the skin painter, and the paint dispatch is switched to match.
  if (bitsPerPixel < 9) {
    fxpaintdispatch = fxpaintclassic;
    return new (std::nothrow) FXZPainter;
  }
  fxpaintdispatch = fxpaintthemed;
  return new (std::nothrow) FXZSkinPainter(this);
}

FXZPainter* FXZApp::getPainter() const { return painter ? painter : &plainPainter; }

void FXZApp::displayChanged(FXint bitsPerPixel, FX::FXWindow* receiver) {
  // Only a missing painter or a depth change rebuilds the look; at the same depth the message is
  // only sent again.
  if (!painter || bitsPerPixel != lookDepth) {
    // The old look goes first: its images are shared with the new one's
    // when both are skins, and are made again.
    if (painter) {
      if (lookResourcesMade) painter->destroyResources();
      delete painter;
      painter = nullptr;
      lookResourcesMade = false;
    }
    lookDepth = bitsPerPixel;
    painter = createPainter(nullptr, nullptr, bitsPerPixel);
    // Resources are made now only if the root window exists; otherwise lookResourcesMade stays
    // false and create makes them.
    if (painter && getRootWindow() && getRootWindow()->id()) {
      painter->createResources();
      lookResourcesMade = true;
    }
  }
  // The depth travels as the message's data pointer.
  void* data = reinterpret_cast<void*>(static_cast<FXival>(bitsPerPixel));
  const FX::FXSelector sel = FXSEL(SEL_DISPLAYCHANGED, 0);
  if (receiver) {
    receiver->handle(this, sel, data);
    return;
  }
  if (!getRootWindow()) return;
  // Without a receiver every top-level window under the root gets the message.
  for (FX::FXWindow* t = getRootWindow()->getFirst(); t; t = t->getNext()) t->handle(this, sel, data);
}

icu::BreakIterator* FXZApp::getLineBreakIterator() {
  // Tried once: Failed stops retries, and callers then get null.
  if (lineBreakState == Lazy::NotTried) {
    UErrorCode status = U_ZERO_ERROR;
    lineBreaks = icu::BreakIterator::createLineInstance(icu::Locale::getDefault(), status);
    if (U_FAILURE(status) || !lineBreaks) {
      delete lineBreaks;
      lineBreaks = nullptr;
      lineBreakState = Lazy::Failed;
    } else {
      lineBreakState = Lazy::Made;
    }
  }
  return lineBreaks;
}

icu::Collator* FXZApp::createCollator(const icu::Locale& locale) {
  const std::string_view language = locale.getLanguage();
  icu::Locale chosen = locale;
  // No language, C or POSIX gives en_US collation; a POSIX variant is dropped, so de_DE_POSIX
  // becomes de_DE.
  if (language.empty() || language == "c" || language == "posix")
    chosen = icu::Locale("en_US");
  else if (std::string_view(locale.getVariant()) == "POSIX")
    chosen = icu::Locale(locale.getLanguage(), locale.getCountry());
  UErrorCode status = U_ZERO_ERROR;
  icu::Collator* made = icu::Collator::createInstance(chosen, status);
  // A failed collator is deleted and null returned; getCollator then marks the state Failed.
  if (U_FAILURE(status)) {
    delete made;
    return nullptr;
  }
  return made;
}

icu::Collator* FXZApp::getCollator() {
  if (collatorState == Lazy::NotTried) {
    collator = createCollator(icu::Locale::getDefault());
    collatorState = collator ? Lazy::Made : Lazy::Failed;
  }
  return collator;
}

void FXZApp::sendModalChanged(FX::FXWindow* window, bool starts) {
  // The data pointer is 1 when the modal state starts and 0 when it ends.
  window->handle(this, FXSEL(SEL_MODALCHANGED, 0), reinterpret_cast<void*>(static_cast<FXival>(starts ? 1 : 0)));
}

void FXZApp::pushRecord(FX::FXWindow* window, bool ownLoop) {
  if (!window) return;
  // Each record also notes the toolkit's window-modal window at push time, for getModalWindow.
  modalWindows.push_back({window, ownLoop, toolkitModalWindow()});
  sendModalChanged(window, true);
}

void FXZApp::pushModal(FX::FXWindow* window) { pushRecord(window, false); }

void FXZApp::popModal(FX::FXWindow* window) {
  const auto it = std::find_if(modalWindows.rbegin(), modalWindows.rend(),
                               [&](const ModalRecord& r) { return r.window == window; });
  if (it == modalWindows.rend()) return;  // deleted meanwhile, or never pushed
  // std::next(it).base() turns the reverse iterator into a forward one at the same element, so the
  // most recent record for the window is erased.
  modalWindows.erase(std::next(it).base());
  sendModalChanged(window, false);
}

FX::FXWindow* FXZApp::toolkitModalWindow() const {
  return FX::FXApp::getModality() == FX::MODAL_FOR_WINDOW ? FX::FXApp::getModalWindow() : nullptr;
}

const FXZApp::ModalRecord* FXZApp::recordOf(const FX::FXWindow* window) const {
  for (auto it = modalWindows.rbegin(); it != modalWindows.rend(); ++it)
    if (it->window == window) return &*it;
  return nullptr;
}

FX::FXWindow* FXZApp::getModalWindow() const {
  // With no records the toolkit's answer stands.
  if (modalWindows.empty()) return FX::FXApp::getModalWindow();
  const ModalRecord& last = modalWindows.back();
  FX::FXWindow* toolkit = toolkitModalWindow();
  // A toolkit modal window that differs from the one noted at the last push and has no record of
  // its own is the innermost; otherwise the last record's window is.
  if (toolkit && toolkit != last.toolkitLoop && !recordOf(toolkit)) return toolkit;
  return last.window;
}

FXint FXZApp::runModalFor(FX::FXWindow* window) {
  // Recorded with ownLoop true around the toolkit's loop and removed once it returns.
  pushRecord(window, true);
  const FXint code = FX::FXApp::runModalFor(window);
  popModal(window);
  return code;
}

FXint FXZApp::runModalWhileShown(FX::FXWindow* window) {
  pushRecord(window, true);
  const FXint code = FX::FXApp::runModalWhileShown(window);
  popModal(window);
  return code;
}

void FXZApp::forgetWindow(FX::FXWindow* window) {
  // Every record of the window goes, not only the latest, along with its blocked mark.
  modalWindows.erase(std::remove_if(modalWindows.begin(), modalWindows.end(),
                                    [&](const ModalRecord& r) { return r.window == window; }),
                     modalWindows.end());
  blockedWindows.erase(window);
}

void FXZApp::setInputBlocked(FX::FXWindow* topLevel, bool blocked) {
  if (blocked)
    blockedWindows.insert(topLevel);
  else
    blockedWindows.erase(topLevel);
}

bool FXZApp::isInputBlocked(FX::FXWindow* topLevel) const { return blockedWindows.count(topLevel) != 0; }

bool FXZApp::isCloseRequest(const FX::FXRawEvent& ev) {
  // Only 32-bit client messages can be close requests.
  if (ev.type != ClientMessage || ev.xclient.format != 32) return false;
  Display* d = static_cast<Display*>(getDisplay());
  if (!d) return false;
  // The atoms are interned on the first close request and cached.
  if (!protocolsAtom) {
    protocolsAtom = static_cast<FX::FXID>(XInternAtom(d, "WM_PROTOCOLS", False));
    deleteWindowAtom = static_cast<FX::FXID>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  }
  return static_cast<FX::FXID>(ev.xclient.message_type) == protocolsAtom &&
         static_cast<FX::FXID>(ev.xclient.data.l[0]) == deleteWindowAtom;
}

// The toolkit passes a close request on to any window while no modal loop
// runs, which is the case under a modal window without a loop of its own:
// the window would go from under the work that keeps it from input. The
// window the work runs for (the modal window's owner) asks the modal
// window to end it, as the modal window's own close box does; any other
// window waits, so that closing a window the work does not belong to never
// cuts it short.
void FXZApp::holdBackClose(FX::FXWindow* topLevel) {
  FX::FXWindow* modal = getModalWindow();
  const ModalRecord* record = recordOf(modal);
  FX::FXWindow* owner = modal ? modal->getOwner() : nullptr;
  // The work owner is the top level that holds the modal window's owner, when the modal window is
  // not that top level itself.
  const bool workOwner = owner && modal != topLevel && FXZWindowHooks::topLevelOf(owner) == topLevel;
  // Only a modal window without its own loop is asked to close, and only for its work owner; if it
  // does not handle the request, or in any other case, the user hears a beep.
  if (record && !record->ownLoop && workOwner && modal->handle(this, FXSEL(FX::SEL_CLOSE, 0), nullptr)) return;
  beep();
}

bool FXZApp::dispatchEvent(FX::FXRawEvent& ev) {
  // Nothing is filtered while no window is blocked.
  if (!blockedWindows.empty()) {
    switch (ev.type) {
      case ClientMessage: {
        if (!isCloseRequest(ev)) break;
        FX::FXWindow* w = findWindowWithId(static_cast<FX::FXID>(ev.xclient.window));
        FX::FXWindow* top = w ? FXZWindowHooks::topLevelOf(w) : nullptr;
        if (top && blockedWindows.count(top)) {
          holdBackClose(top);
          // The close request is consumed whether it was passed on or refused.
          return true;
        }
        break;
      }
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case KeyPress:
      case KeyRelease: {
        FX::FXWindow* w = findWindowWithId(static_cast<FX::FXID>(ev.xany.window));
        if (w && blockedWindows.count(FXZWindowHooks::topLevelOf(w))) {
          // Presses beep; releases and motion are dropped silently.
          if (ev.type == ButtonPress || ev.type == KeyPress) beep();
          return true;
        }
        break;
      }
      default: break;
    }
  }
  // Everything not dropped above goes to the toolkit.
  return FX::FXApp::dispatchEvent(ev);
}

FXuint fxRunDialogModal(FX::FXDialogBox* dialog, FXuint placement) {
  dialog->create();
  dialog->show(placement);
  FX::FXApp* app = dialog->getApp();
  app->refresh();
  // An FXZApp runs the dialog through its own runModalFor so that a modal record exists for it;
  // any other application uses the toolkit's loop.
  if (FXZApp* own = FXZApp::of(app)) return static_cast<FXuint>(own->runModalFor(dialog));
  return static_cast<FXuint>(app->runModalFor(dialog));
}
