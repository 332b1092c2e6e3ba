/*
 * Asks the X server which window owns the PRIMARY selection or the CLIPBOARD. An owner's window id
 * is mapped back to a toolkit window of this application. Every query answers null or false while
 * the application has no open display.
 */
#include "editor/app/toolkit_selection.h"

#include <fx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Null when app is null or not initialized, which makes every query below answer null or false.
Display* displayOf(FX::FXApp* app) {
  return app && app->isInitialized() ? static_cast<Display*>(app->getDisplay()) : nullptr;
}

Window ownerOf(Display* display, Atom selection) { return display ? XGetSelectionOwner(display, selection) : 0; }

Atom clipboardAtom(Display* display) { return XInternAtom(display, "CLIPBOARD", False); }

}  // namespace

FX::FXWindow* qv_selectionOwner(FX::FXApp* app) {
  Display* display = displayOf(app);
  const Window owner = ownerOf(display, XA_PRIMARY);
  // Another client's window id finds no window of ours and yields null.
  FX::FXWindow* window = owner ? app->findWindowWithId(owner) : nullptr;
  // The window must also agree that it holds the selection.
  return window && window->hasSelection() ? window : nullptr;
}

FX::FXWindow* qv_clipboardOwner(FX::FXApp* app) {
  Display* display = displayOf(app);
  if (!display) return nullptr;
  const Window owner = ownerOf(display, clipboardAtom(display));
  FX::FXWindow* window = owner ? app->findWindowWithId(owner) : nullptr;
  return window && window->hasClipboard() ? window : nullptr;
}

bool qv_clipboardHasOwner(FX::FXApp* app) {
  Display* display = displayOf(app);
  // Counts owners in any client, this program included.
  return display && ownerOf(display, clipboardAtom(display)) != 0;
}

bool qv_selectionHeldElsewhere(FX::FXApp* app) {
  const Window owner = ownerOf(displayOf(app), XA_PRIMARY);
  // With no display, owner is 0, and the check stops before app is used.
  return owner != 0 && !app->findWindowWithId(owner);
}
