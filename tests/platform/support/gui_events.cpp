// The event pump, screen pixels, simulated input and the test window of
// GUI tests (gui_harness.h).
#include "platform/dialogs/message_icons.h"
#include "platform/support/gui_harness.h"
#include "platform/support/program_watch.h"

#include <dlfcn.h>
#include <fstream>
#include <thread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace testgui {
namespace {

Display* displayOf(FX::FXApp* app) { return static_cast<Display*>(app->getDisplay()); }

// A pump ends after this many rounds even when the events never stop.
constexpr int PumpRounds = 50;
constexpr int SettleRounds = 5;

// The share of a pixel value under a colour mask, as 8 bits.
FXuint channel(unsigned long value, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long bits = mask >> shift;
  const unsigned long v = (value & mask) >> shift;
  return static_cast<FXuint>(v * 255 / bits);
}

using FakeMotion = int (*)(Display*, int, int, int, unsigned long);
using FakeButton = int (*)(Display*, unsigned int, int, unsigned long);
using FakeKey = int (*)(Display*, unsigned int, int, unsigned long);

// The server's test extension, from libXtst when it is installed.
struct TestExtension {
  FakeMotion motion = nullptr;
  FakeButton button = nullptr;
  FakeKey key = nullptr;
};

const TestExtension& testExtension() {
  static const TestExtension ext = [] {
    TestExtension e;
    if (void* lib = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_GLOBAL)) {
      e.motion = reinterpret_cast<FakeMotion>(::dlsym(lib, "XTestFakeMotionEvent"));
      e.button = reinterpret_cast<FakeButton>(::dlsym(lib, "XTestFakeButtonEvent"));
      e.key = reinterpret_cast<FakeKey>(::dlsym(lib, "XTestFakeKeyEvent"));
    }
    return e;
  }();
  return ext;
}

}  // namespace

void pump(FX::FXApp* app) {
  Display* d = displayOf(app);
  for (int round = 0; round < PumpRounds; ++round) {
    XSync(d, False);
    bool any = false;
    while (app->peekEvent()) {
      app->runOneEvent(false);
      any = true;
    }
    // Idle tasks and the layout and update passes run when no event waits.
    app->runOneEvent(false);
    app->repaint();
    XSync(d, False);
    if (!any && !app->peekEvent()) break;
  }
}

void settle(FX::FXApp* app) {
  for (int round = 0; round < SettleRounds; ++round) {
    pump(app);
    // Idle tasks (the layout) run when no event waits; then one update
    // pass, which applies the views' pending changes.
    app->runOneEvent(false);
    app->forceRefresh();
    app->repaint();
    if (!app->peekEvent()) break;
  }
  pump(app);
}

bool pumpUntil(FX::FXApp* app, const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!app->runOneEvent(false)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<FX::FXColor> pixels(FX::FXWindow* window, FXint x, FXint y, FXint w, FXint h) {
  std::vector<FX::FXColor> out;
  FX::FXApp* app = window->getApp();
  pump(app);
  if (w <= 0 || h <= 0) return out;
  Display* d = displayOf(app);
  const Window id = static_cast<Window>(window->id());
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, id, &attributes)) return out;
  XImage* image = XGetImage(d, id, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!image) return out;
  out.reserve(static_cast<std::size_t>(w) * h);
  const int visualClass = attributes.visual ? attributes.visual->c_class : TrueColor;
  if (visualClass == TrueColor || visualClass == DirectColor) {
    for (FXint row = 0; row < h; ++row)
      for (FXint col = 0; col < w; ++col) {
        const unsigned long p = XGetPixel(image, col, row);
        out.push_back(FXRGB(channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)));
      }
  } else {
    // A palette: the server says what colour each entry holds.
    std::vector<XColor> colours(static_cast<std::size_t>(w) * h);
    for (FXint row = 0; row < h; ++row)
      for (FXint col = 0; col < w; ++col)
        colours[static_cast<std::size_t>(row) * w + col].pixel = XGetPixel(image, col, row);
    XQueryColors(d, attributes.colormap, colours.data(), static_cast<int>(colours.size()));
    for (const XColor& c : colours) out.push_back(FXRGB(c.red >> 8, c.green >> 8, c.blue >> 8));
  }
  XDestroyImage(image);
  return out;
}

std::vector<FX::FXColor> column(FX::FXWindow* window, FXint x, FXint y0, FXint h) {
  return pixels(window, x, y0, 1, h);
}

FX::FXColor pixel(FX::FXWindow* window, FXint x, FXint y) {
  const std::vector<FX::FXColor> one = pixels(window, x, y, 1, 1);
  return one.empty() ? 0 : one.front();
}

bool savePng(FX::FXWindow* window, const std::string& path) {
  const FXint w = window->getWidth(), h = window->getHeight();
  const std::vector<FX::FXColor> shown = pixels(window, 0, 0, w, h);
  if (shown.empty()) return false;
  std::vector<FXuchar> rgba(shown.size() * 4);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    rgba[4 * i] = FXREDVAL(shown[i]);
    rgba[4 * i + 1] = FXGREENVAL(shown[i]);
    rgba[4 * i + 2] = FXBLUEVAL(shown[i]);
    rgba[4 * i + 3] = 255;
  }
  const std::vector<FXuchar> png = encodePng(rgba, w, h);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return out.good();
}

namespace {

// (x, y) of a window on the root window; a windowless child counts through
// the first window above it. false when no window above it exists.
bool onRoot(Display* d, FX::FXWindow* window, FXint x, FXint y, int* rx, int* ry) {
  FX::FXWindow* w = window;
  while (w && !w->id()) {
    x += w->getX();
    y += w->getY();
    w = w->getParent();
  }
  if (!w) return false;
  Window child = 0;
  XTranslateCoordinates(d, static_cast<Window>(w->id()), DefaultRootWindow(d), x, y, rx, ry, &child);
  return true;
}

// Moves the pointer on the application's own screen. The test extension
// moves it on the screen it is on, whatever screen it is given (the 24-bit
// one at first), so that a click or drag meant for the 8-bit screen would
// land there: a warp takes it to the application's screen first.
void movePointer(const TestExtension& ext, Display* d, int x, int y) {
  Window root = 0, child = 0;
  int px = 0, py = 0, wx = 0, wy = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &px, &py, &wx, &wy, &buttons))
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
  ext.motion(d, -1, x, y, 0);
}

}  // namespace

bool click(FX::FXApp* app, FX::FXWindow* window, FXint x, FXint y) {
  const TestExtension& ext = testExtension();
  if (!ext.motion || !ext.button) return false;
  Display* d = displayOf(app);
  int rx = 0, ry = 0;
  if (!onRoot(d, window, x, y, &rx, &ry)) return false;
  movePointer(ext, d, rx, ry);
  ext.button(d, 1, True, 0);
  ext.button(d, 1, False, 0);
  XSync(d, False);
  pump(app);
  return true;
}

bool drag(FX::FXApp* app, FX::FXWindow* from, FXint x, FXint y, FX::FXWindow* to, FXint tx, FXint ty) {
  const TestExtension& ext = testExtension();
  if (!ext.motion || !ext.button) return false;
  Display* d = displayOf(app);
  int rx = 0, ry = 0, rtx = 0, rty = 0;
  if (!onRoot(d, from, x, y, &rx, &ry) || !onRoot(d, to, tx, ty, &rtx, &rty)) return false;
  movePointer(ext, d, rx, ry);
  ext.button(d, 1, True, 0);
  XSync(d, False);
  pump(app);
  // On the way, as a hand moves it.
  movePointer(ext, d, (rx + rtx) / 2, (ry + rty) / 2);
  XSync(d, False);
  pump(app);
  movePointer(ext, d, rtx, rty);
  XSync(d, False);
  pump(app);
  ext.button(d, 1, False, 0);
  XSync(d, False);
  pump(app);
  return true;
}

bool pressKey(FX::FXApp* app, unsigned int keysym) {
  const TestExtension& ext = testExtension();
  if (!ext.key) return false;
  Display* d = displayOf(app);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (!code) return false;
  ext.key(d, code, True, 0);
  ext.key(d, code, False, 0);
  XSync(d, False);
  pump(app);
  return true;
}

namespace {

KeyCode keyFor(Display* d, KeySym sym) { return sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym); }

// The keys held down, in order, to type the key `name` names: its
// modifiers, then the key; empty when the keyboard lacks one of them.
std::vector<KeyCode> chordFor(Display* d, const std::string& name) {
  std::vector<KeyCode> chord;
  std::string rest = name;
  for (std::size_t plus; rest.size() > 1 && (plus = rest.find('+', 1)) != std::string::npos; rest.erase(0, plus + 1)) {
    const std::string modifier = rest.substr(0, plus);
    const KeySym sym = modifier == "ctrl"    ? XK_Control_L
                       : modifier == "shift" ? XK_Shift_L
                       : modifier == "alt"   ? XK_Alt_L
                                             : NoSymbol;
    if (!keyFor(d, sym)) return {};
    chord.push_back(keyFor(d, sym));
  }
  const KeySym sym = XStringToKeysym(rest.c_str());
  const KeyCode code = keyFor(d, sym);
  if (!code) return {};
  // A keysym of the key's second level ("F" on the key of "f") is typed
  // with shift.
  if (XkbKeycodeToKeysym(d, code, 0, 0) != sym && XkbKeycodeToKeysym(d, code, 0, 1) == sym) {
    if (!keyFor(d, XK_Shift_L)) return {};
    chord.push_back(keyFor(d, XK_Shift_L));
  }
  chord.push_back(code);
  return chord;
}

// A window that went before it got the keyboard leaves the keys to
// nobody, which the test sees; it does not end the process.
int ignoreFocusError(Display*, XErrorEvent*) { return 0; }

}  // namespace

bool typeKeys(Display* display, unsigned long window, const std::vector<std::string>& keys) {
  const TestExtension& ext = testExtension();
  if (!ext.key) return false;
  std::vector<std::vector<KeyCode>> chords;
  for (const std::string& name : keys) {
    chords.push_back(chordFor(display, name));
    if (chords.back().empty()) return false;
  }
  XSync(display, False);
  auto* previous = XSetErrorHandler(ignoreFocusError);
  XSetInputFocus(display, static_cast<Window>(window), RevertToParent, CurrentTime);
  XSync(display, False);
  XSetErrorHandler(previous);
  for (const std::vector<KeyCode>& chord : chords) {
    for (const KeyCode code : chord) ext.key(display, code, True, 0);
    for (auto code = chord.rbegin(); code != chord.rend(); ++code) ext.key(display, *code, False, 0);
  }
  // The server has made the key events, and queued them to the window's
  // client, once it answers.
  XSync(display, False);
  return true;
}

void warpPointer(FX::FXWindow* window, FXint x, FXint y) {
  Display* d = displayOf(window->getApp());
  XWarpPointer(d, None, static_cast<Window>(window->id()), 0, 0, 0, 0, x, y);
  XSync(d, False);
}

bool isAbove(FX::FXWindow* a, FX::FXWindow* b) {
  Display* d = displayOf(a->getApp());
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return false;
  int ia = -1, ib = -1;
  for (unsigned int i = 0; i < count; ++i) {
    if (children[i] == static_cast<Window>(a->id())) ia = static_cast<int>(i);
    if (children[i] == static_cast<Window>(b->id())) ib = static_cast<int>(i);
  }
  if (children) XFree(children);
  return ia > ib && ib >= 0;
}

void requestClose(FX::FXWindow* top) {
  Display* d = displayOf(top->getApp());
  closeWindow(d, top->id());
  // The server has passed it on once the round trip is over.
  XSync(d, False);
}

long fireTimer(FX::FXWindow* target, FXuint id) {
  FX::FXApp* app = target->getApp();
  app->removeTimeout(target, id);
  return target->handle(app, FXSEL(FX::SEL_TIMEOUT, id), nullptr);
}

long runChore(FX::FXWindow* target, FXuint id) {
  FX::FXApp* app = target->getApp();
  app->removeChore(target, id);
  return target->handle(app, FXSEL(FX::SEL_CHORE, id), nullptr);
}

FX::FXEvent mouseEvent(FXuint type, FXint x, FXint y, FXuint state) {
  FX::FXEvent ev{};
  ev.type = type;
  ev.win_x = x;
  ev.win_y = y;
  ev.last_x = x;
  ev.last_y = y;
  ev.click_x = x;
  ev.click_y = y;
  ev.state = static_cast<FXint>(state);
  return ev;
}

TestWindow::TestWindow(FX::FXApp* app, FXint w, FXint h) {
  main = new FXZMainWindow(app, "test", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h, 0, 0, 0, 0, 0, 0);
  frame = new FXZVerticalFrame(main, FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
}

TestWindow::~TestWindow() {
  main->destroy();
  delete main;
}

void TestWindow::show() {
  main->create();
  main->show(FX::PLACEMENT_DEFAULT);
  main->getApp()->repaint();
  pump(main->getApp());
}

}  // namespace testgui
