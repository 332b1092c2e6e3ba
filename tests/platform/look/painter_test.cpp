// The look interface's plain painter and the sizes and colours of the
// skinned look, asked the way widgets ask them: preset a default, ask, use
// the answer only when the painter says it wrote one.
#include "platform/look/FXZPainter.h"
#include "platform/look/FXZSkinPainter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fx.h>
#include <gtest/gtest.h>

namespace {

// The values a widget presets before asking the painter. Each field keeps its preset unless the
// painter reports that it wrote an answer. The border preset is an arbitrary marker, so any write
// to it shows up.
struct Asked {
  FXint checkIndicator = 13;
  FXint checkIcon = 13;
  FXint scrollbar = 15;
  FX::FXColor border = 0x12345678;  // the application's shadow colour
  bool hover = false;
};

// v is reset before each query so that an answer written by one call cannot pass for the next
// one's. Indexes 0 and 1 ask for the two check sizes, and colour index 8 is the border. Each
// result is copied only when the call returns true.
Asked ask(FXZPainter& p) {
  Asked a;
  FXint v = 13;
  if (p.getCheckSize(&v, 0)) a.checkIndicator = v;
  v = 13;
  if (p.getCheckSize(&v, 1)) a.checkIcon = v;
  v = 15;
  if (p.getScrollbarSize(&v)) a.scrollbar = v;
  FX::FXColor c = a.border;
  if (p.getColor(&c, 8)) a.border = c;
  a.hover = p.wantsHoverRepaint(0);
  return a;
}

// Every listed hook must return false, so that the widget goes on to its classic drawing. The
// lambdas pass null pointers and a 10 x 10 rectangle only to fill the parameters.
TEST(PlainPainter, LeavesEveryPartToTheClassicDrawing) {
  FXZPainter plain;
  const FX::FXRectangle r(0, 0, 10, 10);
  const std::vector<std::pair<std::string, std::function<FXbool()>>> operations = {
      {"drawHeader", [&] { return plain.drawHeader(nullptr, nullptr); }},
      {"reservedHook5", [&] { return plain.reservedHook5(nullptr, nullptr); }},
      {"reservedHook11", [&] { return plain.reservedHook11(nullptr, nullptr, 0); }},
      {"reservedHook13", [&] { return plain.reservedHook13(nullptr, nullptr); }},
      {"drawCheckButton", [&] { return plain.drawCheckButton(nullptr, nullptr, 1, 1); }},
      {"drawScrollbar", [&] { return plain.drawScrollbar(nullptr, nullptr, 0, 10, 5); }},
      {"reservedHook18", [&] { return plain.reservedHook18(nullptr, nullptr); }},
      {"drawDragCorner", [&] { return plain.drawDragCorner(nullptr, nullptr); }},
      {"drawProgressBar", [&] { return plain.drawProgressBar(nullptr, nullptr); }},
      {"updateProgress", [&] { return plain.updateProgress(nullptr, 5, 4); }},
      {"drawTextFieldFrame", [&] { return plain.drawTextFieldFrame(nullptr, r, nullptr); }},
      {"drawMenuButton", [&] { return plain.drawMenuButton(nullptr, nullptr); }},
      {"drawComboBox", [&] { return plain.drawComboBox(nullptr, nullptr); }},
      {"drawSlider", [&] { return plain.drawSlider(nullptr, r, nullptr); }},
      {"drawSunkenRectangle", [&] { return plain.drawSunkenRectangle(nullptr, 0, 0, 4, 4); }},
      {"drawMenuTitle", [&] { return plain.drawMenuTitle(nullptr, nullptr, r); }},
  };
  // The name is streamed so that a failure says which hook answered true.
  for (const auto& [name, op] : operations) EXPECT_FALSE(op()) << name;
}

// The plain painter writes nothing, so every field comes back as ask() preset it, and hover
// repaints stay off.
TEST(PlainPainter, GivesClassicSizesAndTheApplicationsColour) {
  FXZPainter plain;
  const Asked a = ask(plain);
  EXPECT_EQ(a.checkIndicator, 13);
  EXPECT_EQ(a.checkIcon, 13);
  EXPECT_EQ(a.scrollbar, 15);
  EXPECT_EQ(a.border, 0x12345678u);
  EXPECT_FALSE(a.hover);
}

// Built with a null argument, the skin painter answers both check sizes with 16 and the scrollbar
// with 17. It gives its own border colour and asks for hover repaints.
TEST(SkinPainter, GivesSkinSizesAndHoverRepaints) {
  FXZSkinPainter skin(nullptr);
  const Asked a = ask(skin);
  EXPECT_EQ(a.checkIndicator, 16);
  EXPECT_EQ(a.checkIcon, 16);
  EXPECT_EQ(a.scrollbar, 17);
  EXPECT_EQ(a.border, 0xffb99d7fu);
  EXPECT_TRUE(a.hover);
}

// Indexes 0 to 2 and 8 write skin colours. Indexes 3 and 7 answer true but leave the caller's
// colour as it was. Indexes 9 and -1 answer false and write nothing.
TEST(SkinPainter, AnswersItsColourTable) {
  FXZSkinPainter skin(nullptr);
  struct Case {
    FXint index;
    bool answers;
    FX::FXColor expected;  // the preset when the skin keeps the caller's colour
  };
  const FX::FXColor preset = 0x01020304;
  for (const Case& c :
       {Case{0, true, 0xffe6f6f8}, Case{1, true, 0xff743c00}, Case{2, true, 0xffffffff}, Case{3, true, preset},
        Case{7, true, preset}, Case{8, true, 0xffb99d7f}, Case{9, false, preset}, Case{-1, false, preset}}) {
    // The colour is reset to the preset for each case, so an earlier write cannot leak into the
    // next case.
    FX::FXColor colour = preset;
    EXPECT_EQ(skin.getColor(&colour, c.index), c.answers) << c.index;
    EXPECT_EQ(colour, c.expected) << c.index;
  }
}

}  // namespace
