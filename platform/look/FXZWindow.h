// What every window of the system adds to the toolkit's windows, and the
// wrapper templates that put it on any toolkit window class:
//
//   FXZWindow<FX::FXSomeWidget>          any window
//   FXZComposite<FX::FXSomeComposite>    composites (windowless children)
//   FXZShell<FX::FXSomeShell>            shells (owned windows, modal loops)
//   FXZTopWindow<FX::FXSomeTopWindow>    top-level windows (placement, help)
//   FXZDialogBox<FX::FXDialogBox>        dialogs (modal runs through FXZApp)
//
// Every window of the system is made from one of these, so that all of them
// - paint through paintArea: directly or through a back image
//   (FLAG_BUFFERED), with the classic or the skinned look chosen once for the
//   program (paint_dispatch.h); the toolkit's own paint message is only the
//   trigger;
// - may be windowless (FLAG_WINDOWLESS): no X window of their own, painted by
//   their composite parent (FLAG_COMPOSITE) into its drawing context, with
//   mouse input routed to them at their own coordinates;
// - read their layout from the application's settings when created and
//   write it when destroyed, while they have a layoutSection;
// - answer the added messages: context help, context menu, parent
//   visibility, deferred document notifications, display changes.
//
// A class with a message map of its own uses the toolkit's macros with the
// wrapper as its base (through an alias when the wrapper has two arguments,
// which a macro argument cannot hold):
//
//   class FXZSomething : public FXZWindow<FX::FXFrame> {
//     FXDECLARE(FXZSomething)
//     ...
//   };
//   FXIMPLEMENT(FXZSomething, FXZWindow<FX::FXFrame>, map, ARRAYNUMBER(map))
//
// The generated handle() passes what the map does not take to the
// wrapper's, which takes the paint message and the added messages before
// the toolkit class sees them.  Such a class does not write handle() itself.
// The added messages' handlers (onCmdHelp, ...) are virtual functions of the
// hooks classes below: override them, do not map them.
//
// The toolkit's update() is not virtual.  Code of the system calls the
// wrapper's update(), which also keeps back images and windowless children
// right; what the toolkit itself invalidates reaches native windows only.
//
// The toolkit's ~FXWindow destroys the window without asking the class
// below it, so a window deleted while created saves its layout in the
// wrapper's own destructor, where only the wrappers' saveLayout is reached:
// destroy() (the application's destroy does it for every window) or close()
// a window whose class adds to saveLayout.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"
#include "platform/look/paint_dispatch.h"

#include <type_traits>
#include <utility>

#include <fx.h>

class FXDCWindow;
class FXZApp;

// Selector types added to the toolkit's.
enum : FXuint {
  // Display settings changed; sent with id 0, data: the bits per pixel.
  SEL_DISPLAYCHANGED = FX::SEL_LAST + 1,
  // A modal loop for the receiver starts (data 1) or ends (data 0); id 0.
  SEL_MODALCHANGED,
};

// The normal (restored) rectangle of a top-level window and its state.
struct FXZWindowPlacement {
  enum : FXint { Unset = -1, Normal = 0, Maximized = 6, Minimized = 7 };
  FXint state = Unset;
  FXshort x = 0;
  FXshort y = 0;
  FXshort w = 0;
  FXshort h = 0;
};

class FXZWindowHooks {
 public:
  // Window flags of the system, in a word of their own beside the
  // toolkit's flag word, so that they can never meet a toolkit or widget
  // state bit.
  enum : FXuint {
    FLAG_WINDOWLESS = 1u << 0,    // no X window; painted by its parent
    FLAG_BUFFERED = 1u << 1,      // painted through a back image
    FLAG_COMPOSITE = 1u << 2,     // paints its windowless children itself
    FLAG_OWNEDHIDDEN = 1u << 3,   // hidden because its owner was minimised
    FLAG_PARENTHIDDEN = 1u << 4,  // shown, but a parent composite is hidden
    FLAG_NOUPDATE = 1u << 5,      // applies pending changes instead of asking its target
    FLAG_SAVELAYOUT = 1u << 6,    // created: destroy saves the layout
  };

  // Message ids every window understands.  Toolkit classes and the
  // system's own number their ids upward from FXWindow::ID_LAST; these sit
  // in a block far above all of those.
  static constexpr FXuint AddedIdBlock = 0x7000;
  enum : FXuint {
    ID_QUERY_HELPCONTEXT = FX::FXWindow::ID_LAST + AddedIdBlock,  // SEL_COMMAND: answers helpContext
    ID_CONTEXTMENU,      // SEL_COMMAND: show the context menu (keyboard: data -1)
    ID_HELP,             // SEL_COMMAND: context help for this window or a parent
    ID_SHELLSTATE,       // SEL_COMMAND to a top-level window: data 0 minimised, 1 otherwise
    ID_DOCUMENT_NOTIFY,  // SEL_CHANGED: data carries change bits (applied at the next update)
    ID_PARENTSHOWN,      // SEL_COMMAND: data 1 the parent composite was shown, 0 hidden
    ID_WINDOWHELP,       // SEL_COMMAND to a top-level window: help for the window itself
  };
  // The toolkit's own hot-key id serves the added hot keys.
  static constexpr FXuint ID_HOTKEY = FX::FXWindow::ID_HOTKEY;

  // Settings section of this window's layout; empty: neither read nor written.
  FXString layoutSection;
  // Answer to ID_QUERY_HELPCONTEXT; 0: none.
  FXint helpContext = 0;
  // Change bits received through ID_DOCUMENT_NOTIFY and not yet applied.
  FXuint pendingChanges = 0;
  // Buffered painting: the back image, its drawing context, and the part of
  // it that holds current content.
  FX::FXImage* backImage = nullptr;
  FXDCWindow* backDC = nullptr;
  FX::FXRegion validRegion;

  virtual ~FXZWindowHooks();
  FXZWindowHooks(const FXZWindowHooks&) = delete;
  FXZWindowHooks& operator=(const FXZWindowHooks&) = delete;

  // The system's part of a toolkit window; null for a stock toolkit window.
  static FXZWindowHooks* of(FX::FXWindow* window);

  FX::FXWindow* window() const { return self; }

  FXuint getLookFlags() const { return lookFlags; }
  bool hasLookFlag(FXuint f) const { return (lookFlags & f) != 0; }
  void setLookFlags(FXuint f) { lookFlags |= f; }
  void clearLookFlags(FXuint f) { lookFlags &= ~f; }

  // Paints `rect` of the window, directly or through the back image, by
  // fxpaintdispatch; with a null `dc` on a context of its own.
  virtual void paintArea(const FX::FXRectangle& rect, FXDCWindow* dc);
  // Drops the back image and invalidates the whole window.
  virtual void resetPaintBuffer();
  // Classic drawing.  Here: the toolkit's own drawing of the wrapped class
  // when drawing straight onto the window, else the back colour; nothing
  // for a windowless window, whose parent has drawn the background.
  virtual void paint(FXDCWindow* dc, const FX::FXRectangle& rect);
  // Skinned drawing.  Here: the classic drawing.
  virtual void paintThemed(FXDCWindow* dc, const FX::FXRectangle& rect);
  // Applies change bits that were collected in pendingChanges.
  virtual void applyPendingChanges(FXuint bits);
  virtual void saveLayout();
  virtual FXbool loadLayout();
  // The innermost window at `p` (in this window's coordinates).
  virtual FX::FXWindow* findWindowAt(const FX::FXPoint& p);
  // Turns this window and everything below it windowless, for a parent
  // that paints them.  Windows already made get their X windows destroyed.
  virtual void setCompositedTree();
  // The system's update: invalidates (x, y, w, h) of this window, through
  // the parent for a windowless one, and marks it stale in the back image.
  virtual void invalidate(FXint x, FXint y, FXint w, FXint h);

  // Handlers of the added messages.
  virtual long onQueryHelpContext(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onDocumentChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onCmdParentShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onDisplayChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // The application's settings object, where layouts live.
  FX::FXSettings& settings() const;
  // The top-level window (a child of the root window) `w` belongs to.
  static FX::FXWindow* topLevelOf(FX::FXWindow* w);
  // Screen position of a point of `w`, also for windowless windows.
  static void toScreen(FX::FXWindow* w, FXint& x, FXint& y);

 protected:
  explicit FXZWindowHooks(FX::FXWindow* self);

  // Handles the messages the system adds or takes over; true when `sel` was
  // one of them (`result` then holds the answer).  Each layer adds its own
  // and passes the rest down.
  virtual bool handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result);

  // Filled in by the wrapper templates: the toolkit's handling of a message
  // by the wrapped class, and access to the toolkit's protected state.
  virtual long toolkitHandle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) = 0;
  virtual void setToolkitShown(bool shown) = 0;
  virtual void setToolkitGeometry(FXint x, FXint y, FXint w, FXint h) = 0;

  // Limits a given context's clip to `rect` (keeping a narrower clip region
  // a parent set), or clips a context made here to it.
  static void clipTo(FXDCWindow* dc, const FX::FXRectangle& rect, bool given);
  // The back image at the window's size, made when missing.
  bool ensurePaintBuffer();
  void dropPaintBuffer();
  // paintArea through the back image: repaints what is stale, then copies.
  void paintThroughBuffer(const FX::FXRectangle& rect, FXDCWindow* dc);
  void copyFromBuffer(const FX::FXRectangle& rect, FXDCWindow* dc);
  // Saves the layout when the window was created and forgets that it was.
  void saveLayoutOnce();
  // Tells the application that the window is being deleted.
  void windowGoing();
  // After a size or position change (old geometry given).
  void geometryChanged(FXint oldX, FXint oldY, FXint oldW, FXint oldH);

 private:
  FX::FXWindow* self;
  FXuint lookFlags = 0;
};

class FXZCompositeHooks : public FXZWindowHooks {
 public:
  void paintArea(const FX::FXRectangle& rect, FXDCWindow* dc) override;
  // Paints the windowless children that meet `rect`, each into `dc` at its
  // own origin, clipped to the part no earlier child took: where children
  // overlap, the earlier one in the child list shows.
  virtual void paintChildren(FXDCWindow* dc, const FX::FXRectangle& rect);
  FX::FXWindow* findWindowAt(const FX::FXPoint& p) override;
  void applyPendingChanges(FXuint bits) override;
  long onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;
  long onCmdParentShown(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  using FXZWindowHooks::FXZWindowHooks;
  bool handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) override;
  // Sends ID_PARENTSHOWN to every child.
  void tellChildrenShown(bool shown);
  // Mouse and drag-and-drop events that reach this composite's X window go
  // to the windowless child under the pointer, in its coordinates.
  bool routeToWindowless(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result);
  // Prepares the children of a windowless or composited composite.
  void compositeChildren();
};

class FXZShellHooks : public FXZCompositeHooks {
 public:
  // A top-level window was minimised (data 0) or shown otherwise (1): the
  // shown top-level windows it owns are hidden, or shown again.
  virtual long onCmdShellState(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  // A modal loop for this shell starts (1) or ends (0): its owner's
  // top-level window takes no input meanwhile, and is raised at the end.
  virtual long onModalChanged(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  using FXZCompositeHooks::FXZCompositeHooks;
  bool handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) override;
};

class FXZTopWindowHooks : public FXZShellHooks {
 public:
  virtual void getPlacement(FXZWindowPlacement* out);
  // Applies `p` now when the window is shown or `force` is set (and shows
  // it); otherwise keeps it for the first show.
  virtual void setPlacement(const FXZWindowPlacement& p, FXbool force);
  // The smallest client size the window manager is asked to allow.
  virtual FXint getMinWidth();
  virtual FXint getMinHeight();

  void saveLayout() override;
  FXbool loadLayout() override;
  long onCmdContextMenu(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;
  virtual long onHotKey(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  virtual long onCmdWindowHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  const FXZWindowPlacement& getPendingPlacement() const { return pending; }

 protected:
  using FXZShellHooks::FXZShellHooks;
  bool handleAdded(FX::FXObject* sender, FX::FXSelector sel, void* ptr, long& result) override;

  // Called by the wrapper: the constructor's rectangle, hot keys.
  void initTopWindow();
  // Repaints the default windows (buttons) inside `w`.
  static void repaintDefaultWindows(FX::FXWindow* w);
  // Placement by code unless a stored one waits, then the stored one,
  // fitted to the screen.
  void applyPendingPlacement();
  // A stored placement may come from a larger screen, or from settings
  // edited by hand: its normal rectangle is kept within the screen, and a
  // size smaller than the window manager is asked to allow (getMinWidth x
  // getMinHeight, or the toolkit's own minimum) stands for none: the window
  // keeps the size it has, at least its default size.  So no part of the
  // window, a status bar or a view's cursor, lies off the screen, and no
  // window is a few pixels across.
  FXZWindowPlacement fittedToScreen(const FXZWindowPlacement& p);
  // The window's state as this program last set or saw it, for when no
  // window manager keeps track of it.
  void noteState(FXint state);
  void noteNormalRectangle();
  void applyMinimumSize();
  virtual void toolkitMaximize() = 0;
  virtual void toolkitMinimize() = 0;
  virtual void toolkitRestore() = 0;
  virtual void toolkitShow() = 0;

  FXZWindowPlacement pending;  // stored placement for the first show; state Unset: none
  FXZWindowPlacement current;  // last known state and normal rectangle
  bool minimisedByUnmap = false;
};

// ---------------------------------------------------------------------------

template <class Base, class Hooks = FXZWindowHooks>
class FXZWindow : public Base, public Hooks {
  static_assert(std::is_base_of_v<FX::FXWindow, Base>, "a toolkit window class");

 protected:
  FXZWindow() : Base(), Hooks(static_cast<FX::FXWindow*>(this)) {}

 public:
  // Constructs the toolkit class with the same arguments.
  template <class A0, class... Args>
  explicit FXZWindow(A0&& a0, Args&&... args)
      : Base(std::forward<A0>(a0), std::forward<Args>(args)...), Hooks(static_cast<FX::FXWindow*>(this)) {}

  ~FXZWindow() override {
    this->saveLayoutOnce();
    this->dropPaintBuffer();
    this->windowGoing();
  }

  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    long result = 0;
    if (this->handleAdded(sender, sel, ptr, result)) return result;
    return Base::handle(sender, sel, ptr);
  }

  void create() override {
    if (!this->hasLookFlag(Hooks::FLAG_SAVELAYOUT)) {
      this->loadLayout();
      this->setLookFlags(Hooks::FLAG_SAVELAYOUT);
    }
    if (this->hasLookFlag(Hooks::FLAG_WINDOWLESS)) {
      createWindowless();
      return;
    }
    Base::create();
  }

  void destroy() override {
    this->saveLayoutOnce();
    this->dropPaintBuffer();
    Base::destroy();
  }

  void show() override {
    Base::show();
    if (this->hasLookFlag(Hooks::FLAG_WINDOWLESS)) update();
  }

  void hide() override {
    Base::hide();
    if (this->hasLookFlag(Hooks::FLAG_WINDOWLESS)) update();
  }

  void resize(FXint w, FXint h) override {
    const FXint ox = this->getX(), oy = this->getY(), ow = this->getWidth(), oh = this->getHeight();
    Base::resize(w, h);
    this->geometryChanged(ox, oy, ow, oh);
  }

  void position(FXint x, FXint y, FXint w, FXint h) override {
    const FXint ox = this->getX(), oy = this->getY(), ow = this->getWidth(), oh = this->getHeight();
    Base::position(x, y, w, h);
    this->geometryChanged(ox, oy, ow, oh);
  }

  void move(FXint x, FXint y) override {
    const FXint ox = this->getX(), oy = this->getY(), ow = this->getWidth(), oh = this->getHeight();
    Base::move(x, y);
    this->geometryChanged(ox, oy, ow, oh);
  }

  // Only a change repaints: update passes enable and disable every entry
  // and button that has a target, again and again while the program idles.
  void enable() override {
    const bool was = this->isEnabled();
    Base::enable();
    if (!was) update();
  }

  void disable() override {
    const bool was = this->isEnabled();
    Base::disable();
    if (was) update();
  }

  void setBackColor(FX::FXColor clr) override {
    Base::setBackColor(clr);
    update();
  }

  // The system's invalidation (see the file comment).
  void update(FXint x, FXint y, FXint w, FXint h) const { const_cast<FXZWindow*>(this)->invalidate(x, y, w, h); }
  void update() const { update(0, 0, this->getWidth(), this->getHeight()); }

 protected:
  // Creation of a windowless window: no X window.  Classes that hold other
  // window-system resources (fonts, icons) create them here too.
  virtual void createWindowless() {}

  long toolkitHandle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    return Base::handle(sender, sel, ptr);
  }
  void setToolkitShown(bool shown) override {
    if (shown)
      this->flags |= Base::FLAG_SHOWN;
    else
      this->flags &= ~static_cast<FXuint>(Base::FLAG_SHOWN);
  }
  void setToolkitGeometry(FXint x, FXint y, FXint w, FXint h) override {
    this->xpos = x;
    this->ypos = y;
    this->width = w < 0 ? 0 : w;
    this->height = h < 0 ? 0 : h;
  }
};

template <class Base, class Hooks = FXZCompositeHooks>
class FXZComposite : public FXZWindow<Base, Hooks> {
  static_assert(std::is_base_of_v<FX::FXComposite, Base>, "a toolkit composite class");
  using Wrapper = FXZWindow<Base, Hooks>;

 protected:
  FXZComposite() = default;

 public:
  using Wrapper::Wrapper;

  void create() override {
    this->compositeChildren();
    Wrapper::create();
    if (this->hasLookFlag(Hooks::FLAG_WINDOWLESS)) {
      for (FX::FXWindow* c = this->getFirst(); c; c = c->getNext()) c->create();
    }
  }

  void show() override {
    Wrapper::show();
    this->tellChildrenShown(true);
  }

  void hide() override {
    Wrapper::hide();
    this->tellChildrenShown(false);
  }
};

template <class Base, class Hooks = FXZShellHooks>
class FXZShell : public FXZComposite<Base, Hooks> {
  static_assert(std::is_base_of_v<FX::FXShell, Base>, "a toolkit shell class");
  using Wrapper = FXZComposite<Base, Hooks>;

 protected:
  FXZShell() = default;

 public:
  using Wrapper::Wrapper;
};

template <class Base, class Hooks = FXZTopWindowHooks>
class FXZTopWindow : public FXZShell<Base, Hooks> {
  static_assert(std::is_base_of_v<FX::FXTopWindow, Base>, "a toolkit top-level window class");
  using Wrapper = FXZShell<Base, Hooks>;

 protected:
  FXZTopWindow() = default;

 public:
  template <class A0, class... Args>
  explicit FXZTopWindow(A0&& a0, Args&&... args) : Wrapper(std::forward<A0>(a0), std::forward<Args>(args)...) {
    this->initTopWindow();
  }

  void create() override {
    Wrapper::create();
    this->applyMinimumSize();
  }

  void layout() override {
    Base::layout();
    this->applyMinimumSize();
  }

  void show() override { show(NoPlacement); }

  // Places the window by `placement` unless a stored placement waits; a
  // stored placement is applied at the first show after creation.
  void show(FXuint placement) override {
    if (placement != NoPlacement && this->pending.state == FXZWindowPlacement::Unset) this->place(placement);
    this->applyPendingPlacement();
    toolkitShow();
  }

  void hide() override {
    this->minimisedByUnmap = false;
    Wrapper::hide();
  }

  void position(FXint x, FXint y, FXint w, FXint h) override {
    Wrapper::position(x, y, w, h);
    this->noteNormalRectangle();
  }

  void move(FXint x, FXint y) override {
    Wrapper::move(x, y);
    this->noteNormalRectangle();
  }

  void resize(FXint w, FXint h) override {
    Wrapper::resize(w, h);
    this->noteNormalRectangle();
  }

  FXbool maximize(FXbool notify = false) override {
    this->noteNormalRectangle();
    this->noteState(FXZWindowPlacement::Maximized);
    return Base::maximize(notify);
  }

  FXbool minimize(FXbool notify = false) override {
    this->noteNormalRectangle();
    this->noteState(FXZWindowPlacement::Minimized);
    return Base::minimize(notify);
  }

  FXbool restore(FXbool notify = false) override {
    this->noteState(FXZWindowPlacement::Normal);
    return Base::restore(notify);
  }

  // The toolkit deletes a closed window; its layout is saved first, while
  // the whole window still answers.
  FXbool close(FXbool notify = false) override {
    if (notify && this->getTarget() &&
        this->getTarget()->tryHandle(this, FXSEL(FX::SEL_CLOSE, this->getSelector()), nullptr))
      return false;
    this->saveLayoutOnce();
    return Base::close(false);
  }

 protected:
  // show() without a placement code.
  static constexpr FXuint NoPlacement = ~0u;

  void toolkitMaximize() override { Base::maximize(false); }
  void toolkitMinimize() override { Base::minimize(false); }
  void toolkitRestore() override { Base::restore(false); }
  void toolkitShow() override { Wrapper::show(); }
};

// A dialog whose modal runs go through the application's modal loop, which
// tells the dialog (SEL_MODALCHANGED) so that its owner is disabled.
template <class Base = FX::FXDialogBox, class Hooks = FXZTopWindowHooks>
class FXZDialogBox : public FXZTopWindow<Base, Hooks> {
  static_assert(std::is_base_of_v<FX::FXDialogBox, Base>, "a toolkit dialog class");
  using Wrapper = FXZTopWindow<Base, Hooks>;

 protected:
  FXZDialogBox() = default;

 public:
  using Wrapper::Wrapper;

  FXuint execute(FXuint placement = FX::PLACEMENT_CURSOR) override;
};

// The plain variants most windows are made of.
using FXZPlainWindow = FXZWindow<FX::FXWindow>;
using FXZPlainComposite = FXZComposite<FX::FXComposite>;
using FXZHorizontalFrame = FXZComposite<FX::FXHorizontalFrame>;
using FXZVerticalFrame = FXZComposite<FX::FXVerticalFrame>;
using FXZPacker = FXZComposite<FX::FXPacker>;
using FXZMainWindow = FXZTopWindow<FX::FXMainWindow>;
using FXZDialog = FXZDialogBox<FX::FXDialogBox>;

// Runs the dialog modally through the application base (FXZApp.h).
FXuint fxRunDialogModal(FX::FXDialogBox* dialog, FXuint placement);

template <class Base, class Hooks>
FXuint FXZDialogBox<Base, Hooks>::execute(FXuint placement) {
  return fxRunDialogModal(this, placement);
}
