// Menu entries, the menu button's text and two label faults on a real X
// server, read back pixel by pixel: a command's room for its accelerator
// and its icon column, its check and radio marks in both looks, the menu
// button's hot-key underline after non-ASCII text, an icon with a
// transparent part over the label's background, and a check button as
// wide as its whole text.
#include "platform/look/FXCheckButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuButton.h"
#include "platform/look/FXMenuCaption.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/FXZApp.h"
#include "platform/look/look_access.h"
#include "platform/look/paint_dispatch.h"
#include "platform/look/pixel_blend.h"
#include "platform/support/gui_harness.h"

#include <ostream>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

using testgui::Screen;
using testgui::TestWindow;

FXColor rgbOf(FXColor c) { return c & 0x00FFFFFF; }
FXColor shown(FX::FXWindow* w, FXint x, FXint y) { return rgbOf(testgui::pixel(w, x, y)); }

// The colour a pixel of an alpha strip shows over `background`.
FXColor overBackground(FX::FXImage* image, FXint x, FXint y, FXColor background) {
  FXZBlendInputs in;
  in.options.blend = 0;
  in.background = background | FXRGBA(0, 0, 0, 255);
  return rgbOf(fxBlendPixel(image->getPixel(x, y), 0, in));
}

FXint widthOf(const FXZLabelMeasurer& m, const char16_t* text) { return m.textWidth(FXString(text)); }

// ---------------------------------------------------------------------------
// Layout of a menu command

TEST(MenuCommandLayout, LeavesRoomForTheAcceleratorAndA22PixelIconColumn) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* open = new FXMenuCommand(win.box(), u"&Open\tCtrl+O");
  auto* plain = new FXMenuCommand(win.box(), u"Close");
  auto* caption = new FXMenuCaption(win.box(), u"Files");
  win.show();
  const FXZLabelMeasurer& m = open->getMeasurer();
  const FXint accel = widthOf(m, u"Ctrl+O"), text = widthOf(m, u"Open");
  ASSERT_GT(accel, 0);
  EXPECT_EQ(open->getAccelText(), FXString(u"Ctrl+O"));
  EXPECT_EQ(open->getIconWidth(), MenuIconColumn);
  EXPECT_EQ(caption->getIconWidth(), 0);
  // The text area loses the icon column and its gap, and the accelerator
  // with its gap.
  EXPECT_EQ(open->getTextAreaWidth(200), 200 - MenuPadLeft - MenuPadRight - (22 + 4) - (accel + 4));
  EXPECT_EQ(plain->getTextAreaWidth(200), 200 - MenuPadLeft - MenuPadRight - (22 + 4));
  EXPECT_EQ(open->getDefaultWidth(), MenuPadLeft + 22 + 4 + text + 4 + accel + MenuPadRight);
  EXPECT_EQ(open->getTextRect().x, MenuPadLeft + 22 + 4);
  // Narrower than its text and accelerator: the text is cut with "...",
  // never into the accelerator's room.
  open->setWidth(open->getDefaultWidth() - 3);
  open->layout();
  const FXZLabelRect r = open->getTextRect();
  EXPECT_LE(r.x + r.w, open->getWidth() - MenuPadRight - accel - 4);
  EXPECT_TRUE(open->planText().ellipsis);
}

TEST(MenuCommandLayout, IconSitsAtTheTopPaddingAndWidensTheColumn) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  std::vector<FXColor> pixels(30 * 30, FXRGB(200, 0, 0));
  auto* icon = new FX::FXIcon(app, pixels.data(), 0, 0, 30, 30);
  auto* command = new FXMenuCommand(win.box(), u"Big", icon);
  win.show();
  EXPECT_EQ(command->getIconWidth(), 30);
  EXPECT_EQ(command->getIconRect().y, MenuPadTop);
  EXPECT_EQ(command->getIconRect().x, MenuPadLeft);
  EXPECT_EQ(command->getDefaultHeight(), MenuPadTop + 30 + MenuPadBottom);
  EXPECT_EQ(shown(command, MenuPadLeft + 15, MenuPadTop + 15), rgbOf(FXRGB(200, 0, 0)));
  command->destroy();
  delete icon;
}

TEST(MenuCommandLayout, SetActiveSwapsTheActiveAndUpdateFlagsAndShowsTheSelection) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* command = new FXMenuCommand(win.box(), u"Entry");
  win.show();
  const FXint x = command->getWidth() - 3, y = command->getHeight() / 2;
  EXPECT_EQ(shown(command, x, y), rgbOf(command->getBackColor()));
  command->setActive(TRUE);
  testgui::pump(app);
  EXPECT_TRUE(command->isActive());
  EXPECT_FALSE(fxWindowFlags(command) & MenuFlagUpdate);
  EXPECT_EQ(shown(command, x, y), rgbOf(command->getSelBackColor()));
  command->setActive(FALSE);
  testgui::pump(app);
  EXPECT_FALSE(command->isActive());
  EXPECT_TRUE(fxWindowFlags(command) & MenuFlagUpdate);
  EXPECT_EQ(shown(command, x, y), rgbOf(command->getBackColor()));
}

// ---------------------------------------------------------------------------
// Accelerators

// A command's target that can carry it out only while `ready`, as its
// update answer says.
class ReadyTarget : public FX::FXObject {
  FXDECLARE(ReadyTarget)
 public:
  enum { ID_RUN = 1 };
  bool ready = false;
  int runs = 0;
  long onUpdate(FX::FXObject* sender, FX::FXSelector, void*) {
    sender->handle(this, FXSEL(FX::SEL_COMMAND, ready ? FX::FXWindow::ID_ENABLE : FX::FXWindow::ID_DISABLE), nullptr);
    return 1;
  }
  long onRun(FX::FXObject*, FX::FXSelector, void*) {
    ++runs;
    return 1;
  }
};
FXDEFMAP(ReadyTarget) ReadyTargetMap[] = {
    FXMAPFUNC(FX::SEL_UPDATE, ReadyTarget::ID_RUN, ReadyTarget::onUpdate),
    FXMAPFUNC(FX::SEL_COMMAND, ReadyTarget::ID_RUN, ReadyTarget::onRun),
};
FXIMPLEMENT(ReadyTarget, FX::FXObject, ReadyTargetMap, ARRAYNUMBER(ReadyTargetMap))

// Keys typed in one go reach the accelerator before the loop goes idle
// and updates the command: the key acts on what the target says now, the
// grey or the enabled look of the last update pass notwithstanding.
TEST(MenuCommandAccelerator, ActsOnTheStateTheTargetHasWhenTheKeyComes) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  ReadyTarget target;
  auto* save = new FXMenuCommand(win.box(), u"&Save\tCtrl+S", nullptr, &target, ReadyTarget::ID_RUN);
  win.show();
  const auto accelerator = [&] { save->handle(app, FXSEL(FX::SEL_COMMAND, FX::FXWindow::ID_ACCEL), nullptr); };

  testgui::settle(app);
  ASSERT_FALSE(save->isEnabled());
  target.ready = true;
  accelerator();
  EXPECT_EQ(target.runs, 1) << "an edit the update pass has not seen yet";

  testgui::settle(app);
  ASSERT_TRUE(save->isEnabled());
  target.ready = false;
  accelerator();
  EXPECT_EQ(target.runs, 1) << "a command no longer possible";
}

// ---------------------------------------------------------------------------
// Check and radio marks

struct MarkCase {
  const char* name;
  Screen screen;
  bool radio;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MenuMarks : public ::testing::TestWithParam<MarkCase> {};

// The mark's most opaque pixel and a fully transparent one of frame 0.
struct MarkProbe {
  FXint opaqueX = -1, opaqueY = -1, clearX = -1, clearY = -1;
};
MarkProbe probe(FX::FXImage* strip) {
  MarkProbe p;
  FXuint best = 0;
  for (FXint y = 0; y < 16; ++y)
    for (FXint x = 0; x < 16; ++x) {
      const FXuint a = FXALPHAVAL(strip->getPixel(x, y));
      if (a > best) {
        best = a;
        p.opaqueX = x;
        p.opaqueY = y;
      }
      if (a == 0 && p.clearX < 0) {
        p.clearX = x;
        p.clearY = y;
      }
    }
  return p;
}

TEST_P(MenuMarks, CheckedEntryShowsTheMarkOfItsStateOverItsBackground) {
  const MarkCase& c = GetParam();
  GUI_APP(app, c.screen);
  EXPECT_EQ(fxSkinnedLook(), c.screen == Screen::Depth24);
  TestWindow win(app);
  auto* command = new FXMenuCommand(win.box(), u"Marked");
  win.show();
  FX::FXImage* strip = c.radio ? FXMenuCommand::getRadioMark() : FXMenuCommand::getCheckMark();
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->getWidth(), 16);
  ASSERT_EQ(strip->getHeight(), 48);
  const MarkProbe p = probe(strip);
  ASSERT_GE(p.opaqueX, 0);
  ASSERT_GE(p.clearX, 0);
  const FXint mx = command->markX(), my = command->markY();
  // What the entry's background shows as (a palette display approximates
  // it): its right end.
  const FXColor back = shown(command, command->getWidth() - 3, command->getHeight() / 2);
  if (c.screen == Screen::Depth24) {
    EXPECT_EQ(back, rgbOf(command->getBackColor()));
  }
  // Unmarked: the icon column is background.
  EXPECT_EQ(shown(command, mx + p.opaqueX, my + p.opaqueY), back);

  if (c.radio)
    command->setRadioCheck(TRUE);
  else
    command->setCheck(TRUE);
  testgui::pump(app);
  EXPECT_EQ(shown(command, mx + p.clearX, my + p.clearY), back);
  const FXColor mark = shown(command, mx + p.opaqueX, my + p.opaqueY);
  EXPECT_NE(mark, back);
  if (c.screen == Screen::Depth24) {
    EXPECT_EQ(mark, overBackground(strip, p.opaqueX, p.opaqueY, command->getBackColor()));
    // Active: frame 1 over the selection colour.
    command->setActive(TRUE);
    testgui::pump(app);
    EXPECT_EQ(shown(command, mx + p.opaqueX, my + p.opaqueY),
              overBackground(strip, p.opaqueX, p.opaqueY + 16, command->getSelBackColor()));
    command->setActive(FALSE);
    // Disabled: frame 2.
    command->disable();
    testgui::pump(app);
    EXPECT_EQ(shown(command, mx + p.opaqueX, my + p.opaqueY),
              overBackground(strip, p.opaqueX, p.opaqueY + 32, command->getBackColor()));
  }
}

TEST(MenuMarksLifetime, MarksLiveWhileACommandIsCreated) {
  GUI_APP(app, Screen::Depth24);
  {
    TestWindow win(app);
    new FXMenuCommand(win.box(), u"One");
    new FXMenuCommand(win.box(), u"Two");
    EXPECT_EQ(FXMenuCommand::getCheckMark(), nullptr);
    win.show();
    EXPECT_EQ(FXMenuCommand::getCreatedCount(), 2);
    EXPECT_NE(FXMenuCommand::getCheckMark(), nullptr);
    EXPECT_NE(FXMenuCommand::getRadioMark(), nullptr);
  }
  EXPECT_EQ(FXMenuCommand::getCreatedCount(), 0);
  EXPECT_EQ(FXMenuCommand::getCheckMark(), nullptr);
  EXPECT_EQ(FXMenuCommand::getRadioMark(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Looks, MenuMarks,
                         ::testing::Values(MarkCase{"SkinnedCheck", Screen::Depth24, false},
                                           MarkCase{"SkinnedRadio", Screen::Depth24, true},
                                           MarkCase{"ClassicCheck", Screen::Depth8, false},
                                           MarkCase{"ClassicRadio", Screen::Depth8, true}),
                         [](const ::testing::TestParamInfo<MarkCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The menu button's hot key

// The underline of "&x" after "Ää " (UTF-8 takes two bytes for each of the
// two letters, UTF-16 one unit) lies under the 'x'.
TEST(MenuButtonText, HotKeyUnderlineFollowsANonAsciiPrefix) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  auto* button =
      new FXMenuButton(win.box(), u"Ää &xyz", nullptr, nullptr,
                       FXuint(FX::FRAME_RAISED) | FX::JUSTIFY_NORMAL | FX::ICON_BEFORE_TEXT | FX::MENUBUTTON_DOWN);
  win.show();
  EXPECT_EQ(button->getHotOffset(), 3);
  const FXZLabelMeasurer& m = button->getMeasurer();
  const FXZLabelRect r = button->getTextRect();
  const FXZLabelTextPlan plan = button->planLabelText();
  ASSERT_TRUE(plan.underline);
  EXPECT_EQ(plan.underlineRect.x, r.x + widthOf(m, u"Ää "));
  EXPECT_EQ(plan.underlineRect.w, widthOf(m, u"Ää x") - widthOf(m, u"Ää "));
  EXPECT_EQ(plan.underlineRect.y, r.y + m.fontAscent() + 1);
  // On the screen: under the 'x' the text colour, under the 'Ä' none.
  const FXint y = plan.underlineRect.y;
  EXPECT_EQ(shown(button, plan.underlineRect.x + plan.underlineRect.w / 2, y), rgbOf(button->getTextColor()));
  for (FXint x = r.x; x < r.x + widthOf(m, u"Ää"); ++x)
    EXPECT_EQ(shown(button, x, y), rgbOf(button->getBackColor())) << x;
  // The arrow takes the icon's place.
  EXPECT_TRUE(button->showsArrow());
  EXPECT_EQ(button->getIconWidth(), 11);
  EXPECT_EQ(button->getIconHeight(), 5);
}

// ---------------------------------------------------------------------------
// Label faults

// An icon's transparent part shows the label's background, also where the
// surface below was black before the label painted.
TEST(LabelIcon, TransparentPartShowsTheLabelBackground) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app);
  const FXColor clear = FXRGB(255, 0, 255), red = FXRGB(220, 0, 0), back = FXRGB(20, 200, 40);
  std::vector<FXColor> pixels(16 * 16);
  for (FXint y = 0; y < 16; ++y)
    for (FXint x = 0; x < 16; ++x) pixels[y * 16 + x] = x < 8 ? clear : red;
  auto* icon = new FX::FXIcon(app, pixels.data(), clear, FX::IMAGE_ALPHACOLOR, 16, 16);
  auto* label = new FXLabel(win.box(), u"", icon);
  label->setBackColor(back);
  win.show();
  const FXZLabelRect ir = label->getIconRect();
  // Painted onto a black surface.
  auto* surface = new FX::FXImage(app, nullptr, FX::IMAGE_KEEP, label->getWidth(), label->getHeight());
  surface->create();
  {
    FXDCWindow dc(surface);
    dc.setForeground(FXRGB(0, 0, 0));
    dc.fillRectangle(0, 0, label->getWidth(), label->getHeight());
    const FX::FXRectangle all(0, 0, static_cast<FXshort>(label->getWidth()), static_cast<FXshort>(label->getHeight()));
    label->paint(&dc, all);
  }
  surface->restore();
  EXPECT_EQ(rgbOf(surface->getPixel(ir.x + 3, ir.y + 8)), rgbOf(back));
  EXPECT_EQ(rgbOf(surface->getPixel(ir.x + 12, ir.y + 8)), rgbOf(red));
  // And on the screen.
  EXPECT_EQ(shown(label, ir.x + 3, ir.y + 8), rgbOf(back));
  delete surface;
  label->destroy();
  delete icon;
}

TEST(CheckButtonWidth, DefaultWidthHoldsTheWholeText) {
  GUI_APP(app, Screen::Depth24);
  TestWindow win(app, 600, 100);
  auto* check = new FXCheckButton(win.box(), u"Do not show this message again");
  win.show();
  const FXZLabelMeasurer& m = check->getMeasurer();
  const FXint text = widthOf(m, u"Do not show this message again");
  EXPECT_GE(check->getDefaultWidth(), check->getPadLeft() + check->getIconWidth() + 4 + text + check->getPadRight());
  EXPECT_EQ(check->getWidth(), check->getDefaultWidth());
  // Laid out at that width the text is one whole line.
  const FXZLabelRect r = check->getTextRect();
  EXPECT_EQ(r.w, text);
  EXPECT_EQ(r.h, m.fontHeight());
  EXPECT_LE(r.x + r.w, check->getWidth() - check->getPadRight());
}

}  // namespace
