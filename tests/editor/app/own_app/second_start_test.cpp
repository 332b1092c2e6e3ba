// What the running program shows a second start of itself: the modal
// window that holds its input (a dialog's loop, the progress dialog of a
// search, the busy dialog of a start), else a new open dialog.
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_open_dlg.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/dialogs/qv_progress.h"
#include "editor/support/progress_user.h"
#include "editor/support/window_probes.h"
#include "editor_program.h"
#include "platform/app/single_instance.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fx.h>
#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// A second start's question to the running copy: the connection itself,
// made at once (the running copy's listener keeps it until its GUI thread
// looks at its events); -1 when it cannot be made.
int askRunningCopy(const qv_app* app) {
  const single_instance place(app->getInstanceName(), single_instance::runtime_folder());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (place.socket_path().size() >= sizeof address.sun_path) return -1;
  std::strcpy(address.sun_path, place.socket_path().c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The answer line once it is there, without waiting for it.
bool answerCame(int fd, std::string& line) {
  char buffer[32];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) line.append(buffer, std::size_t(got));
  return line.find('\n') != std::string::npos;
}

int openDialogsShown(FX::FXApp* app) {
  int shown = 0;
  for (FX::FXWindow* w = app->getRootWindow()->getFirst(); w; w = w->getNext())
    if (dynamic_cast<qv_open_dlg*>(w) && w->shown()) ++shown;
  return shown;
}

}  // namespace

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
  qvtest::loop_script script(
      app,
      [&] {
        answer = app->onSecondInstance();
        modal->handle(modal, FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
      },
      9);
  modal->execute(FX::PLACEMENT_SCREEN);
  EXPECT_TRUE(script.acted);
  EXPECT_EQ(answer, modal);
  EXPECT_EQ(qv_openDialogCount(), before) << "no open dialog for it";
  delete modal;
}

// The running copy answers between two steps of a search in one of its
// windows: with the search's progress dialog, the one window that takes
// input then; no open dialog comes beside it, and the search still has its
// Cancel.
TEST(SecondStart, DuringASearchItsProgressDialogIsBroughtForward) {
  QV_APP(app);
  fx_qv_window* w = qv_openMainWindow(diskId(), 0, disk_sectors, 0, 0);
  w->create();
  testgui::settle(app);
  qv_switcher* s = w->switcher();
  // Ignoring case, the search compares through the collator: it takes its
  // time over the whole disk.
  window_probes::searchFor(s, "absent pattern", true);
  const int dialogs = qv_openDialogCount();
  int asker = -1;
  FX::FXID progressWindow = 0;
  std::string answer;
  bool stillModal = false;
  progress_user user(app, [&](qv_progress* progress) {
    if (asker < 0) {
      progressWindow = progress->id();
      asker = askRunningCopy(app);
      return asker < 0;
    }
    if (!answerCame(asker, answer)) return false;
    stillModal = app->getModalWindow() == progress && qv_currentProgress() == progress;
    progress->handle(progress->getCancelButton(), FXSEL(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL), nullptr);
    return true;
  });
  s->handle(w, FXSEL(FX::SEL_COMMAND, qv_switcher::ID_SEARCH_AGAIN), nullptr);
  ASSERT_GE(asker, 0) << "the running copy listens";
  ::close(asker);
  std::uint64_t window = 0;
  ASSERT_TRUE(parse_instance_answer(answer, window)) << "answered while the search ran: " << answer;
  EXPECT_NE(progressWindow, FX::FXID(0));
  EXPECT_EQ(window, std::uint64_t(progressWindow));
  EXPECT_TRUE(stillModal) << "the progress dialog stayed the modal one";
  EXPECT_LT(s->cursor().sector, disk_sectors - 1) << "and its Cancel stopped the search";
  EXPECT_EQ(qv_openDialogCount(), dialogs);
  EXPECT_EQ(openDialogsShown(app), 0) << "no open dialog";
  EXPECT_EQ(qv_currentProgress(), nullptr);
  delete w;
}

// A second start while the first copy still starts its engine behind the
// busy dialog: the busy dialog is brought forward, and no open dialog
// reaches into the engine while its start runs.
TEST(SecondStart, DuringTheStartTheBusyDialogIsBroughtForward) {
  QV_APP(app);
  const int dialogs = qv_openDialogCount();
  const FXint level = app->beginBusy();
  FXZBusyInfo info;
  info.flags = FXZBusyInfo::BUSY_TEXT;
  info.text = FXString(u"Processing, please wait...");
  app->updateBusy(info);
  ASSERT_NE(app->getBusyDialog(), nullptr);
  FX::FXWindow* shown = app->onSecondInstance();
  EXPECT_EQ(shown, app->getBusyDialog());
  EXPECT_EQ(qv_openDialogCount(), dialogs);
  std::unique_ptr<qv_open_dlg> opened(dynamic_cast<qv_open_dlg*>(shown));
  app->endBusy(level);
}
