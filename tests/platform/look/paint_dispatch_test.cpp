// Painting through the dispatch on a real X server: the look chosen by the
// display depth, buffered painting through a back image, windowless
// children painted and given input by their composite, and display
// changes.  Pixels are read back from the screen.
#include "platform/look/FXDCWindow.h"
#include "platform/look/FXZApp.h"
#include "platform/look/FXZPainter.h"
#include "platform/look/FXZSkinPainter.h"
#include "platform/look/FXZWindow.h"
#include "platform/support/gui_harness.h"

#include <memory>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>

namespace {

using testgui::pump;
using testgui::Screen;

constexpr FXColor Red = FXRGB(255, 0, 0);
constexpr FXColor Blue = FXRGB(0, 0, 255);
constexpr FXColor Green = FXRGB(0, 255, 0);
constexpr FXColor Black = FXRGB(0, 0, 0);
constexpr FXColor White = FXRGB(255, 255, 255);

constexpr FXuint Fixed = FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT;

struct Press {
  FXint x, y;
};

// Records which drawing ran, for what rectangles, and the presses and
// display changes it got.
template <class Base>
class Probe : public Base {
 public:
  template <class... Args>
  explicit Probe(Args&&... args) : Base(std::forward<Args>(args)...) {}

  void paint(FXDCWindow* dc, const FX::FXRectangle& r) override {
    classic.push_back(r);
    dc->setForeground(classicColour);
    dc->fillRectangle(r.x, r.y, r.w, r.h);
  }
  void paintThemed(FXDCWindow* dc, const FX::FXRectangle& r) override {
    themed.push_back(r);
    dc->setForeground(themedColour);
    dc->fillRectangle(r.x, r.y, r.w, r.h);
  }
  long handle(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override {
    if (FXSELTYPE(sel) == FX::SEL_LEFTBUTTONPRESS && ptr) {
      const auto* e = static_cast<const FX::FXEvent*>(ptr);
      presses.push_back({e->win_x, e->win_y});
    }
    if (FXSELTYPE(sel) == SEL_DISPLAYCHANGED)
      displayChanges.push_back(static_cast<FXint>(reinterpret_cast<FXival>(ptr)));
    return Base::handle(sender, sel, ptr);
  }
  size_t paints() const { return classic.size() + themed.size(); }
  void forget() {
    classic.clear();
    themed.clear();
  }

  FXColor classicColour = Red;
  FXColor themedColour = Blue;
  std::vector<FX::FXRectangle> classic, themed;
  std::vector<Press> presses;
  std::vector<FXint> displayChanges;
};

using ProbeWindow = Probe<FXZWindow<FX::FXFrame>>;
using ProbeComposite = Probe<FXZComposite<FX::FXComposite>>;

// A top-level window holding what a test puts in it, at the screen's corner.
std::unique_ptr<FXZMainWindow> mainWindow(FX::FXApp* app, FXint w = 200, FXint h = 150) {
  return std::make_unique<FXZMainWindow>(app, "probe", nullptr, nullptr, FX::DECOR_NONE, 0, 0, w, h);
}

void showAndPaint(FX::FXApp* app, FXZMainWindow* w) {
  w->create();
  w->show(FX::PLACEMENT_DEFAULT);
  pump(app);
}

// An exposure the server makes, as when a covering window goes away.
void expose(FX::FXApp* app, FX::FXWindow* w, FXint x, FXint y, FXint width, FXint height) {
  Display* d = static_cast<Display*>(app->getDisplay());
  XClearArea(d, static_cast<Window>(w->id()), x, y, width, height, True);
  pump(app);
}

bool sameRect(const FX::FXRectangle& a, FXint x, FXint y, FXint w, FXint h) {
  return a.x == x && a.y == y && a.w == w && a.h == h;
}

class PaintDispatch : public testgui::OnEachScreen {};

// The skinned look paints themed on a true-colour display, the plain look
// classic on a palette display.
TEST_P(PaintDispatch, TheDisplaysDepthChoosesTheLook) {
  GUI_APP(app, GetParam());
  const bool skinned = GetParam() == Screen::Depth24;
  EXPECT_EQ(dynamic_cast<FXZSkinPainter*>(app->getPainter()) != nullptr, skinned);
  EXPECT_EQ(fxSkinnedLook(), skinned);
  auto top = mainWindow(app);
  auto* probe = new ProbeWindow(top.get(), FX::FRAME_NONE | Fixed, 10, 10, 50, 40);
  showAndPaint(app, top.get());
  EXPECT_EQ(!probe->themed.empty(), skinned);
  EXPECT_EQ(probe->classic.empty(), skinned);
  EXPECT_EQ(testgui::pixel(probe, 5, 5), skinned ? Blue : Red);
}

GUI_ON_EACH_SCREEN(PaintDispatch);

TEST(PaintDispatch, StockWindowsKeepTheirToolkitDrawing) {
  GUI_APP(app, Screen::Depth24);
  auto top = mainWindow(app);
  // A wrapped toolkit frame draws its own back colour and border.
  auto* frame = new FXZWindow<FX::FXFrame>(top.get(), FX::FRAME_LINE | Fixed, 10, 10, 50, 40);
  frame->setBackColor(Green);
  frame->setBorderColor(Black);
  showAndPaint(app, top.get());
  EXPECT_EQ(testgui::pixel(frame, 20, 20), Green);
}

TEST(PaintDispatch, BufferedWindowExposedTwicePaintsOnce) {
  GUI_APP(app, Screen::Depth24);
  auto top = mainWindow(app);
  auto* probe = new ProbeWindow(top.get(), FX::FRAME_NONE | Fixed, 10, 10, 60, 40);
  probe->setLookFlags(FXZWindowHooks::FLAG_BUFFERED);
  showAndPaint(app, top.get());
  ASSERT_EQ(probe->paints(), 1u);
  ASSERT_NE(probe->backImage, nullptr);

  probe->themedColour = Green;  // a repaint would show
  expose(app, probe, 0, 0, 60, 40);
  expose(app, probe, 5, 5, 20, 10);
  EXPECT_EQ(probe->paints(), 1u);
  EXPECT_EQ(testgui::pixel(probe, 30, 20), Blue);  // copied from the back image
}

TEST(PaintDispatch, UpdateOfAPartRepaintsOnlyThatPart) {
  GUI_APP(app, Screen::Depth24);
  auto top = mainWindow(app);
  auto* probe = new ProbeWindow(top.get(), FX::FRAME_NONE | Fixed, 10, 10, 60, 40);
  probe->setLookFlags(FXZWindowHooks::FLAG_BUFFERED);
  showAndPaint(app, top.get());
  probe->forget();

  probe->themedColour = Green;
  probe->update(20, 10, 8, 6);
  pump(app);
  ASSERT_EQ(probe->themed.size(), 1u);
  EXPECT_TRUE(sameRect(probe->themed[0], 20, 10, 8, 6));
  EXPECT_EQ(testgui::pixel(probe, 21, 11), Green);
  EXPECT_EQ(testgui::pixel(probe, 27, 15), Green);
  EXPECT_EQ(testgui::pixel(probe, 28, 16), Blue);
  EXPECT_EQ(testgui::pixel(probe, 5, 5), Blue);
}

// Update passes enable or disable a window with a target whatever its
// state: only a change paints it again, as an idle program must not paint.
TEST(PaintDispatch, OnlyAChangeOfTheEnabledStateRepaints) {
  GUI_APP(app, Screen::Depth24);
  auto top = mainWindow(app);
  auto* probe = new ProbeWindow(top.get(), FX::FRAME_NONE | Fixed, 10, 10, 60, 40);
  probe->enable();  // a bare frame starts disabled
  showAndPaint(app, top.get());
  ASSERT_TRUE(probe->isEnabled());
  struct step {
    const char* name;
    FXuint message;
    bool repaints;
  };
  const step steps[] = {
      {"enabled again", FX::FXWindow::ID_ENABLE, false},
      {"disabled", FX::FXWindow::ID_DISABLE, true},
      {"disabled again", FX::FXWindow::ID_DISABLE, false},
      {"enabled", FX::FXWindow::ID_ENABLE, true},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.name);
    probe->forget();
    // As an update pass answers: through the message.
    probe->handle(nullptr, FXSEL(FX::SEL_COMMAND, s.message), nullptr);
    pump(app);
    EXPECT_EQ(probe->paints() != 0, s.repaints);
  }
}

// Two overlapping windowless children and a nested composite in a
// composite: where the children overlap, the first in the list shows.
struct Composited {
  std::unique_ptr<FXZMainWindow> top;
  ProbeComposite* parent = nullptr;
  ProbeWindow* first = nullptr;
  ProbeWindow* second = nullptr;
  ProbeComposite* nested = nullptr;
  ProbeWindow* inner = nullptr;

  Composited(FX::FXApp* app, FXuint parentFlags) {
    top = mainWindow(app, 300, 200);
    parent = new ProbeComposite(top.get(), Fixed, 0, 0, 300, 200);
    parent->setLookFlags(parentFlags);
    parent->classicColour = parent->themedColour = White;
    first = new ProbeWindow(parent, FX::FRAME_NONE | Fixed, 10, 10, 40, 40);
    first->themedColour = Red;
    second = new ProbeWindow(parent, FX::FRAME_NONE | Fixed, 30, 30, 40, 40);
    second->themedColour = Blue;
    nested = new ProbeComposite(parent, Fixed, 100, 20, 80, 60);
    nested->themedColour = Black;
    inner = new ProbeWindow(nested, FX::FRAME_NONE | Fixed, 10, 5, 20, 20);
    inner->themedColour = Green;
    // The toolkit's bare composite starts hidden and disabled.
    parent->show();
    parent->enable();
    nested->show();
    nested->enable();
  }
};

TEST(PaintDispatch, WindowlessChildrenArePaintedByTheirComposite) {
  GUI_APP(app, Screen::Depth24);
  Composited c(app, FXZWindowHooks::FLAG_COMPOSITE);
  showAndPaint(app, c.top.get());
  ASSERT_NE(c.parent->id(), 0u);
  EXPECT_EQ(c.first->id(), 0u);
  EXPECT_TRUE(c.first->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS));
  EXPECT_EQ(c.inner->id(), 0u);

  EXPECT_EQ(testgui::pixel(c.parent, 5, 5), White);
  EXPECT_EQ(testgui::pixel(c.parent, 35, 35), Red);   // shared: the first child
  EXPECT_EQ(testgui::pixel(c.parent, 60, 60), Blue);  // the second child's own part
  EXPECT_EQ(testgui::pixel(c.parent, 105, 25), Black);
  EXPECT_EQ(testgui::pixel(c.parent, 115, 30), Green);  // nested composite's child
}

TEST(PaintDispatch, ClickReachesTheWindowlessChildAtItsCoordinates) {
  GUI_APP(app, Screen::Depth24);
  Composited c(app, FXZWindowHooks::FLAG_COMPOSITE);
  showAndPaint(app, c.top.get());
  if (!testgui::click(app, c.parent, 60, 62)) GUI_SKIP_OR_FAIL("no test input extension");
  ASSERT_EQ(c.second->presses.size(), 1u);
  EXPECT_EQ(c.second->presses[0].x, 30);
  EXPECT_EQ(c.second->presses[0].y, 32);
  EXPECT_TRUE(c.first->presses.empty());

  testgui::click(app, c.parent, 35, 36);  // shared area: the first child
  ASSERT_EQ(c.first->presses.size(), 1u);
  EXPECT_EQ(c.first->presses[0].x, 25);
  EXPECT_EQ(c.first->presses[0].y, 26);
  EXPECT_EQ(c.second->presses.size(), 1u);

  testgui::click(app, c.parent, 112, 27);  // inside the nested composite's child
  ASSERT_EQ(c.inner->presses.size(), 1u);
  EXPECT_EQ(c.inner->presses[0].x, 2);
  EXPECT_EQ(c.inner->presses[0].y, 2);
}

TEST(PaintDispatch, WindowlessUpdateRepaintsTheRightPartOfTheParent) {
  GUI_APP(app, Screen::Depth24);
  Composited c(app, FXZWindowHooks::FLAG_COMPOSITE);
  showAndPaint(app, c.top.get());
  c.parent->forget();
  c.inner->forget();
  c.inner->themedColour = Red;
  c.inner->update(2, 3, 5, 4);
  pump(app);
  ASSERT_EQ(c.parent->themed.size(), 1u);
  EXPECT_TRUE(sameRect(c.parent->themed[0], 112, 28, 5, 4));
  ASSERT_EQ(c.inner->themed.size(), 1u);
  EXPECT_TRUE(sameRect(c.inner->themed[0], 2, 3, 5, 4));
  EXPECT_EQ(testgui::pixel(c.parent, 113, 29), Red);
  EXPECT_EQ(testgui::pixel(c.parent, 111, 29), Green);
}

// A window made with its own X window can be turned windowless later (the
// status bar does so when the skinned look comes): its X window goes and its
// parent paints it from then on.
TEST(PaintDispatch, AWindowTurnedWindowlessLosesItsXWindowAndIsPaintedByItsParent) {
  GUI_APP(app, Screen::Depth24);
  Composited c(app, 0);
  showAndPaint(app, c.top.get());
  ASSERT_NE(c.second->id(), 0u);
  c.parent->setLookFlags(FXZWindowHooks::FLAG_COMPOSITE);
  for (FX::FXWindow* w = c.parent->getFirst(); w; w = w->getNext()) FXZWindowHooks::of(w)->setCompositedTree();
  EXPECT_EQ(c.second->id(), 0u);
  EXPECT_EQ(c.inner->id(), 0u);
  EXPECT_TRUE(c.inner->hasLookFlag(FXZWindowHooks::FLAG_WINDOWLESS));
  c.parent->update();
  pump(app);
  EXPECT_EQ(testgui::pixel(c.parent, 60, 60), Blue);
  EXPECT_EQ(testgui::pixel(c.parent, 35, 35), Red);
  EXPECT_EQ(testgui::pixel(c.parent, 115, 30), Green);
}

TEST(PaintDispatch, BufferedCompositePaintsItsChildrenOnceIntoTheBackImage) {
  GUI_APP(app, Screen::Depth24);
  Composited c(app, FXZWindowHooks::FLAG_COMPOSITE | FXZWindowHooks::FLAG_BUFFERED);
  showAndPaint(app, c.top.get());
  EXPECT_EQ(testgui::pixel(c.parent, 35, 35), Red);
  EXPECT_EQ(testgui::pixel(c.parent, 115, 30), Green);
  const size_t firstPaints = c.first->paints(), innerPaints = c.inner->paints();
  EXPECT_GE(firstPaints, 1u);
  expose(app, c.parent, 0, 0, 300, 200);
  expose(app, c.parent, 0, 0, 300, 200);
  EXPECT_EQ(c.first->paints(), firstPaints);
  EXPECT_EQ(c.inner->paints(), innerPaints);
  EXPECT_EQ(testgui::pixel(c.parent, 60, 60), Blue);
}

TEST(PaintDispatch, DisplayChangeSwapsTheLookAndDropsBackImages) {
  GUI_APP(app, Screen::Depth24);
  auto top = mainWindow(app);
  auto* probe = new ProbeWindow(top.get(), FX::FRAME_NONE | Fixed, 10, 10, 60, 40);
  probe->setLookFlags(FXZWindowHooks::FLAG_BUFFERED);
  showAndPaint(app, top.get());
  ASSERT_NE(probe->backImage, nullptr);
  ASSERT_EQ(testgui::pixel(probe, 5, 5), Blue);

  app->displayChanged(8);
  EXPECT_EQ(probe->backImage, nullptr);
  EXPECT_FALSE(fxSkinnedLook());
  EXPECT_EQ(dynamic_cast<FXZSkinPainter*>(app->getPainter()), nullptr);
  ASSERT_EQ(probe->displayChanges.size(), 1u);
  EXPECT_EQ(probe->displayChanges[0], 8);
  pump(app);
  EXPECT_EQ(testgui::pixel(probe, 5, 5), Red);

  // The same depth again re-makes nothing but still tells the windows.
  FXZPainter* const plain = app->getPainter();
  app->displayChanged(8);
  EXPECT_EQ(app->getPainter(), plain);
  EXPECT_EQ(probe->displayChanges.size(), 2u);

  app->displayChanged(24);
  EXPECT_TRUE(fxSkinnedLook());
  EXPECT_NE(dynamic_cast<FXZSkinPainter*>(app->getPainter()), nullptr);
  pump(app);
  EXPECT_EQ(testgui::pixel(probe, 5, 5), Blue);
}

}  // namespace
