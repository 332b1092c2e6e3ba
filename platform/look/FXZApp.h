// What the system's application adds to the toolkit's application: the look
// object made from the display's colour depth (and made again when the depth
// changes), the settings object windows keep their layouts in, the image and
// icon factories, the lazily made ICU line-break iterator and collator, and
// modal loops that tell the window they run for (SEL_MODALCHANGED), so that
// its owner takes no input meanwhile, and a wake of the event loop for the
// events a round trip to the server left queued (queued_event_wake.h).
//
// The system's full application class derives from this one and replaces
// the virtual operations it needs to (the settings object, the image
// factories).
#pragma once

#include "platform/fxtypes.h"

#include <set>
#include <vector>

#include <fx.h>
#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
class Collator;
class Locale;
U_NAMESPACE_END

class FXZPainter;
class queued_event_wake;

class FXZApp : public FX::FXApp {
 public:
  explicit FXZApp(const FX::FXString& name = "Application", const FX::FXString& vendor = "FoxDefault");
  ~FXZApp() override;

  // The application as the system's, or null.
  static FXZApp* of(FX::FXApp* app);

  // Opens the display, makes the settings object and reads it, and makes
  // the look object for the screen's depth.
  void init(int& argc, char** argv, bool connect = true) override;
  // The look's resources are made before the windows.
  void create() override;
  // The windows are destroyed (saving their layouts), then the look's
  // resources; then the settings are written.
  void destroy() override;

  // The settings object made by createRegistry (the toolkit's own before
  // init).
  FX::FXSettings& settings();

  // Factories, in the order the system's application class relies on.
  virtual FX::FXRegistry* createRegistry();
  virtual FXbool reservedHook21();
  // A PNG image (icon) from PNG data, 1 x 1 until loaded.  IMAGE_ALPHA keeps
  // the pixels, with their colour multiplied by alpha.  `byName` is not used
  // here.
  virtual FX::FXImage* createImage(const void* pngData, FXuint opts, FXbool byName);
  virtual FX::FXIcon* createIcon(const void* pngData, FXuint opts, FX::FXColor transparent, FXbool byName);
  // Destroys and deletes an image made by createImage (null: nothing).
  virtual void releaseImage(FX::FXImage* image);
  // 8 bits per pixel or less: the plain painter and the classic drawing;
  // more: the skin painter and the skinned drawing.
  virtual FXZPainter* createPainter(void* reserved1, void* reserved2, FXint bitsPerPixel);

  // The look object; never null.
  FXZPainter* getPainter() const;
  // The depth the look was made for.
  FXint getLookDepth() const { return lookDepth; }

  // The display's depth changed (or its settings did): the look is made
  // again when the depth differs from the one it was made for, and
  // SEL_DISPLAYCHANGED with the depth goes to `receiver` (null: every
  // top-level window), which passes it down its whole tree.
  void displayChanged(FXint bitsPerPixel, FX::FXWindow* receiver = nullptr);

  // Made on first use for ICU's default locale; null when ICU failed, and
  // then for the rest of the run.  Owned by the application.
  icu::BreakIterator* getLineBreakIterator();
  icu::Collator* getCollator();
  // The collator getCollator makes when the default locale is `locale`
  // (null when ICU fails; the caller owns it).  Searches ask it to find
  // letters that differ in case alone equal, which the POSIX locale's
  // collation does not: it sorts by code point, A to Z before a to z, at
  // every strength.  A process started under LANG=C, C.UTF-8 or POSIX has
  // that locale, so in its place, and in place of the root locale, the
  // collator is made for en_US.
  static icu::Collator* createCollator(const icu::Locale& locale);

  // A window modal without a nested loop of its own (the busy dialog):
  // each push and pop tells it with SEL_MODALCHANGED.
  void pushModal(FX::FXWindow* window);
  void popModal(FX::FXWindow* window);
  // The innermost window of a modal loop or push, or null.  A toolkit loop
  // that did not start here (a stock dialog's own) is the innermost when
  // it began after the last push.
  FX::FXWindow* getModalWindow() const;
  // The toolkit's modal loops, telling the window when they start and end.
  FXint runModalFor(FX::FXWindow* window);
  FXint runModalWhileShown(FX::FXWindow* window);

  // A top-level window that takes no mouse or keyboard input (its owned
  // modal dialog runs), and no close request from the window manager
  // either: under a modal window without a loop of its own (the busy and
  // progress dialogs) the request of the window it belongs to (its owner's
  // top-level window) goes to that modal window as its own close request,
  // so that the progress dialog counts it as its Cancel; any other
  // window's request is refused with a beep, as it is under a modal loop,
  // where the toolkit refuses it.
  void setInputBlocked(FX::FXWindow* topLevel, bool blocked);
  bool isInputBlocked(FX::FXWindow* topLevel) const;

  // A window going away: no modal record or input block keeps it.
  void forgetWindow(FX::FXWindow* window);

 protected:
  bool dispatchEvent(FX::FXRawEvent& ev) override;
  // Reads and writes the object createRegistry made.
  virtual bool readSettings();
  virtual bool writeSettings();

 private:
  struct ModalRecord {
    FX::FXWindow* window;
    bool ownLoop;               // runModalFor runs a loop for it here
    FX::FXWindow* toolkitLoop;  // the toolkit's modal window when it came
  };

  FXint screenDepth() const;
  void sendModalChanged(FX::FXWindow* window, bool starts);
  void pushRecord(FX::FXWindow* window, bool ownLoop);
  // The toolkit's innermost modal window, of a loop modal for a window.
  FX::FXWindow* toolkitModalWindow() const;
  const ModalRecord* recordOf(const FX::FXWindow* window) const;
  bool isCloseRequest(const FX::FXRawEvent& ev);
  void holdBackClose(FX::FXWindow* topLevel);

  FX::FXRegistry* registry = nullptr;
  FXZPainter* painter = nullptr;
  FXint lookDepth = 0;
  bool lookResourcesMade = false;
  enum class Lazy { NotTried, Failed, Made };
  Lazy lineBreakState = Lazy::NotTried;
  Lazy collatorState = Lazy::NotTried;
  icu::BreakIterator* lineBreaks = nullptr;
  icu::Collator* collator = nullptr;
  std::vector<ModalRecord> modalWindows;
  std::set<FX::FXWindow*> blockedWindows;
  FX::FXID protocolsAtom = 0;
  FX::FXID deleteWindowAtom = 0;
  // Ends the event loop's wait when a round trip left events queued.
  queued_event_wake* queuedEvents = nullptr;
};
