// What the running program shows a second start of itself: the window of
// the modal loop that runs, else a new open dialog.
#include <fx.h>
#include <gtest/gtest.h>

#include "editor/app/qv_open_dlg.h"
#include "editor/app/qv_program.h"
#include "editor_program.h"
#include "platform/look/FXZWindow.h"

using namespace qvtest;

TEST(SecondStart, ANewOpenDialogIsShownWhenNoModalLoopRuns) {
  QV_APP(app);
  const int before = qv_openDialogCount();
  FX::FXWindow* shown = app->onSecondInstance();
  ASSERT_NE(shown, nullptr);
  testgui::settle(app);
  EXPECT_NE(dynamic_cast<qv_open_dlg*>(shown), nullptr);
  EXPECT_TRUE(shown->shown());
  EXPECT_NE(shown->id(), FX::FXID(0));
  EXPECT_EQ(qv_openDialogCount(), before + 1);
  delete shown;
}

TEST(SecondStart, TheModalWindowIsBroughtForward) {
  QV_APP(app);
  FX::FXWindow* answer = nullptr;
  auto* modal = new FXZDialog(app, "modal", FX::DECOR_TITLE, 0, 0, 200, 100);
  modal->create();
  const int before = qv_openDialogCount();
  qvtest::loop_script script(app, [&] {
    answer = app->onSecondInstance();
    modal->handle(modal, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
  }, 9);
  modal->execute(FX::PLACEMENT_SCREEN);
  EXPECT_TRUE(script.acted);
  EXPECT_EQ(answer, modal);
  EXPECT_EQ(qv_openDialogCount(), before) << "no open dialog for it";
  delete modal;
}
