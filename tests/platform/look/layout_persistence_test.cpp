// Window layouts kept in the application's settings: read when a window is
// made, written when it goes, only while it has a layout section; top-level
// windows keep their normal rectangle and state.
#include "platform/look/FXZApp.h"
#include "platform/look/FXZWindow.h"
#include "platform/support/gui_harness.h"

#include <memory>
#include <string>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::pump;
using testgui::Screen;

constexpr FXuint Fixed = FX::LAYOUT_FIX_X | FX::LAYOUT_FIX_Y | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT;

bool has(FX::FXSettings& s, const char* section, const char* key) { return s.existingEntry(section, key); }
FXint value(FX::FXSettings& s, const char* section, const char* key) { return s.readIntEntry(section, key, -9999); }

// A parent that keeps its children where they are put.
struct Holder {
  std::unique_ptr<FXZMainWindow> top;
  FX::FXComposite* box = nullptr;
  explicit Holder(FX::FXApp* app) {
    top = std::make_unique<FXZMainWindow>(app, "holder", nullptr, nullptr, FX::DECOR_NONE, 0, 0, 300, 200);
    box = new FX::FXComposite(top.get(), Fixed, 0, 0, 300, 200);
    box->show();  // the toolkit's bare composite starts hidden and disabled
    box->enable();
    top->create();
    top->show(FX::PLACEMENT_DEFAULT);
  }
};

TEST(LayoutPersistence, WindowWithoutSectionReadsAndWritesNothing) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  s.writeIntEntry("NOSECTION", "X", 5);
  const FXint sections = s.no();
  Holder h(app);
  auto* w = new FXZWindow<FX::FXFrame>(h.box, FX::FRAME_NONE | Fixed, 10, 20, 30, 40);
  EXPECT_FALSE(w->loadLayout());
  w->create();
  w->destroy();
  delete w;
  EXPECT_EQ(s.no(), sections);
  EXPECT_EQ(value(s, "NOSECTION", "X"), 5);
}

TEST(LayoutPersistence, ChildReadsItsLayoutWhenCreated) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  s.writeIntEntry("CHILDREAD", "X", 33);
  s.writeIntEntry("CHILDREAD", "Y", 44);
  s.writeIntEntry("CHILDREAD", "Width", 70);
  s.writeIntEntry("CHILDREAD", "Height", 31);
  s.writeIntEntry("CHILDREAD", "Shown", 0);
  Holder h(app);
  auto* w = new FXZWindow<FX::FXFrame>(h.box, FX::FRAME_NONE | Fixed, 1, 2, 3, 4);
  w->layoutSection = FXString(u"CHILDREAD");
  w->create();
  EXPECT_EQ(w->getX(), 33);
  EXPECT_EQ(w->getY(), 44);
  EXPECT_EQ(w->getWidth(), 70);
  EXPECT_EQ(w->getHeight(), 31);
  EXPECT_FALSE(w->shown());
  // Read once per creation: a second create reads nothing again.
  s.writeIntEntry("CHILDREAD", "X", 99);
  w->create();
  EXPECT_EQ(w->getX(), 33);
  delete w;
}

TEST(LayoutPersistence, ChildWritesPlaceAndOnlyASizeOfItsOwn) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  Holder h(app);
  auto* w = new FXZWindow<FX::FXFrame>(h.box, FX::FRAME_NONE | Fixed, 12, 14, 3, 4);
  w->layoutSection = FXString(u"CHILDWRITE");
  w->create();
  w->position(12, 14, 80, w->getHeightForWidth(80));  // height at its default
  w->destroy();
  EXPECT_EQ(value(s, "CHILDWRITE", "X"), 12);
  EXPECT_EQ(value(s, "CHILDWRITE", "Y"), 14);
  EXPECT_EQ(value(s, "CHILDWRITE", "Width"), 80);
  EXPECT_FALSE(has(s, "CHILDWRITE", "Height"));
  EXPECT_EQ(value(s, "CHILDWRITE", "Shown"), 1);
  delete w;
}

// A child at its default size writes no size, so a size stored before stays
// and comes back at the next creation.
TEST(LayoutPersistence, DefaultSizeKeepsTheStoredSize) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  s.writeIntEntry("KEEPSIZE", "Width", 123);
  s.writeIntEntry("KEEPSIZE", "Height", 45);
  Holder h(app);
  auto* w = new FXZWindow<FX::FXFrame>(h.box, FX::FRAME_NONE | Fixed, 0, 0, 10, 10);
  w->layoutSection = FXString(u"KEEPSIZE");
  w->create();
  EXPECT_EQ(w->getWidth(), 123);
  const FXint dw = w->getDefaultWidth();
  w->position(5, 6, dw, w->getHeightForWidth(dw));
  w->destroy();
  EXPECT_EQ(value(s, "KEEPSIZE", "Width"), 123);
  EXPECT_EQ(value(s, "KEEPSIZE", "Height"), 45);
  EXPECT_EQ(value(s, "KEEPSIZE", "X"), 5);
  w->create();
  EXPECT_EQ(w->getWidth(), 123);
  EXPECT_EQ(w->getHeight(), 45);
  delete w;
}

TEST(LayoutPersistence, WindowDeletedWhileMadeStillSavesItsLayout) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  Holder h(app);
  auto* w = new FXZWindow<FX::FXFrame>(h.box, FX::FRAME_NONE | Fixed, 17, 18, 20, 20);
  w->layoutSection = FXString(u"DELETED");
  w->create();
  delete w;
  EXPECT_EQ(value(s, "DELETED", "X"), 17);
  EXPECT_EQ(value(s, "DELETED", "Y"), 18);
}

std::unique_ptr<FXZMainWindow> topWindow(FX::FXApp* app, const char16_t* section) {
  auto w = std::make_unique<FXZMainWindow>(app, "top", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 120, 90);
  w->layoutSection = FXString(section);
  return w;
}

// Closing the last main window would end the toolkit's application.
struct Keeper {
  std::unique_ptr<FXZMainWindow> w;
  explicit Keeper(FX::FXApp* app) {
    w = std::make_unique<FXZMainWindow>(app, "keeper", nullptr, nullptr, FX::DECOR_NONE, 500, 400, 20, 20);
    w->create();
  }
};

TEST(LayoutPersistence, TopLevelWindowClosedAndReopenedComesBackAtItsPlace) {
  GUI_APP(app, Screen::Depth24);
  Keeper keeper(app);
  FX::FXSettings& s = app->settings();
  auto first = topWindow(app, u"REOPEN");
  first->create();
  first->show(FX::PLACEMENT_SCREEN);
  first->position(40, 30, 220, 160);
  pump(app);
  first.release()->close();  // deletes the window
  pump(app);
  EXPECT_EQ(value(s, "REOPEN", "Xnormal"), 40);
  EXPECT_EQ(value(s, "REOPEN", "Ynormal"), 30);
  EXPECT_EQ(value(s, "REOPEN", "Widthnormal"), 220);
  EXPECT_EQ(value(s, "REOPEN", "Heightnormal"), 160);
  EXPECT_EQ(value(s, "REOPEN", "TopState"), 0);

  auto second = topWindow(app, u"REOPEN");
  second->create();
  second->show(FX::PLACEMENT_SCREEN);
  pump(app);
  EXPECT_EQ(second->getX(), 40);
  EXPECT_EQ(second->getY(), 30);
  EXPECT_EQ(second->getWidth(), 220);
  EXPECT_EQ(second->getHeight(), 160);
  EXPECT_EQ(second->getPendingPlacement().state, FXZWindowPlacement::Unset);
  // The stored placement is applied once: hidden and shown again, the
  // window is placed by the code.
  second->hide();
  second->position(1, 2, 220, 160);
  second->show(FX::PLACEMENT_DEFAULT);
  EXPECT_EQ(second->getX(), 1);
}

TEST(LayoutPersistence, WithoutStoredStateThePlacementCodeDecides) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  s.writeIntEntry("NOSTATE", "Xnormal", 7);
  s.writeIntEntry("NOSTATE", "Ynormal", 8);
  auto placed = topWindow(app, u"NOSTATE");
  auto reference = topWindow(app, u"");
  placed->create();
  reference->create();
  placed->show(FX::PLACEMENT_SCREEN);
  reference->show(FX::PLACEMENT_SCREEN);
  pump(app);
  EXPECT_EQ(placed->getX(), reference->getX());
  EXPECT_EQ(placed->getY(), reference->getY());
  EXPECT_NE(placed->getX(), 7);
}

TEST(LayoutPersistence, MaximisedWindowReopensMaximisedWithItsNormalRectangle) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  auto first = topWindow(app, u"MAXIMISED");
  first->create();
  first->show(FX::PLACEMENT_DEFAULT);
  first->position(20, 25, 150, 100);
  first->maximize();
  pump(app);
  first->destroy();
  EXPECT_EQ(value(s, "MAXIMISED", "TopState"), FXZWindowPlacement::Maximized);
  EXPECT_EQ(value(s, "MAXIMISED", "Xnormal"), 20);
  EXPECT_EQ(value(s, "MAXIMISED", "Widthnormal"), 150);
  first.reset();

  auto second = topWindow(app, u"MAXIMISED");
  second->create();
  second->show(FX::PLACEMENT_DEFAULT);
  pump(app);
  FXZWindowPlacement p;
  second->getPlacement(&p);
  EXPECT_EQ(p.state, FXZWindowPlacement::Maximized);
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 25);
  EXPECT_EQ(p.w, 150);
  EXPECT_EQ(p.h, 100);
}

TEST(LayoutPersistence, MinimisedWindowIsStoredRestored) {
  GUI_APP(app, Screen::Depth24);
  FX::FXSettings& s = app->settings();
  auto w = topWindow(app, u"MINIMISED");
  w->create();
  w->show(FX::PLACEMENT_DEFAULT);
  w->position(30, 35, 140, 90);
  w->minimize();
  pump(app);
  w->destroy();
  EXPECT_EQ(value(s, "MINIMISED", "TopState"), 0);
  EXPECT_EQ(value(s, "MINIMISED", "Xnormal"), 30);
  EXPECT_EQ(value(s, "MINIMISED", "Heightnormal"), 90);
}

// A top-level window whose content needs more than the smallest size a
// window manager is asked to allow.
std::unique_ptr<FXZMainWindow> windowWithContent(FX::FXApp* app, const char16_t* section) {
  auto w = topWindow(app, section);
  new FX::FXFrame(w.get(), FXuint(FX::FRAME_NONE) | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT, 0, 0, 180, 120);
  return w;
}

// A stored placement from a larger screen, or edited by hand, comes back
// within the screen; a size no user could make (below the smallest one the
// window manager allows) stands for none: the window keeps the size its
// code gave it, or takes its default size where that is larger.  So
// nothing of the window (a status bar, a view's cursor) lies off the
// screen, and no window shrinks to a few pixels; a size a user chose below
// the default one stays.
class StoredPlacementTest : public testgui::OnEachScreen {};

TEST_P(StoredPlacementTest, ComesBackWithinTheScreenAndAtLeastTheSmallestSize) {
  GUI_APP(app, GetParam());
  FX::FXSettings& s = app->settings();
  const FXint W = app->getRootWindow()->getWidth(), H = app->getRootWindow()->getHeight();
  auto measured = windowWithContent(app, u"");
  measured->create();
  const FXint w0 = measured->getDefaultWidth(), h0 = measured->getDefaultHeight();
  ASSERT_GE(w0, 180);
  ASSERT_GE(h0, 120);
  measured.reset();
  struct Size {
    FXint w, h;
  };
  struct Rect {
    FXint x, y, w, h;
  };
  struct Case {
    const char* name;
    Size made;  // what the code sizes the window to before it shows it
    Rect stored, shown;
  };
  const Size large = {260, 170}, small = {60, 30};
  const Case cases[] = {
      {"larger than the screen", large, {40, 30, 4000, 3000}, {0, 0, W, H}},
      {"empty", large, {40, 30, 0, 0}, {40, 30, large.w, large.h}},
      {"empty, made smaller than its content", small, {40, 30, 0, 0}, {40, 30, w0, h0}},
      {"negative", large, {-100, -80, -5, -7}, {0, 0, large.w, large.h}},
      {"below the smallest allowed", small, {40, 30, 49, 19}, {40, 30, w0, h0}},
      {"smaller than its content but allowed", large, {40, 30, 100, 60}, {40, 30, 100, 60}},
      {"partly off the far edges", large, {W - 50, H - 40, 220, 160}, {W - 220, H - 160, 220, 160}},
      // Beyond what a placement holds: not wrapped round to a small size.
      {"beyond the stored range", large, {40, 30, 65536 + 100, 65536 + 60}, {0, 0, W, H}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.writeIntEntry("FITTED", "TopState", 0);
    s.writeIntEntry("FITTED", "Xnormal", c.stored.x);
    s.writeIntEntry("FITTED", "Ynormal", c.stored.y);
    s.writeIntEntry("FITTED", "Widthnormal", c.stored.w);
    s.writeIntEntry("FITTED", "Heightnormal", c.stored.h);
    auto w = windowWithContent(app, u"FITTED");
    w->create();
    w->resize(c.made.w, c.made.h);
    w->show(FX::PLACEMENT_DEFAULT);
    pump(app);
    EXPECT_EQ(w->getX(), c.shown.x);
    EXPECT_EQ(w->getY(), c.shown.y);
    EXPECT_EQ(w->getWidth(), c.shown.w);
    EXPECT_EQ(w->getHeight(), c.shown.h);
  }
}

GUI_ON_EACH_SCREEN(StoredPlacementTest);

TEST(LayoutPersistence, TopLevelWindowWithoutSectionLoadsNothing) {
  GUI_APP(app, Screen::Depth24);
  auto w = topWindow(app, u"");
  EXPECT_FALSE(w->loadLayout());
  EXPECT_EQ(w->getPendingPlacement().state, FXZWindowPlacement::Unset);
}

}  // namespace
