/*
 * Implements the pending-operations dialog: it builds the description view, the step bar with its
 * two notices, the overall bar with its time-left label, an optional banner and, with the close
 * box, a Cancel button. Every public setter packs its argument into a message and hands it to
 * deliver, which runs the matching handler at once on the GUI thread or through the application's
 * GUI-thread call from any other thread. The overall-progress handler also keeps the time-left
 * estimate, using the start time and last refresh that build records. Cancel raises a confirmation
 * box whose answer returns as ID_CANCEL_ANSWER, and dropConfirmation undoes the modal push and
 * input block that onCmdCancel made.
 */
#include "browser/dialogs/FXZPendingDialog.h"

#include "platform/app/FXZarvoldApp.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXProgressBar.h"
#include "platform/resources/message_catalog.h"
#include "platform/textview/FXZTextView.h"
#include "resources/message_ids.h"

#include <chrono>

// Messages with no entry here fall through to the FXZDialog map named in FXIMPLEMENT below.
FXDEFMAP(FXZPendingDialog) FXZPendingDialogMap[] = {
    FXMAPFUNC(FX::SEL_KEYPRESS, 0, FXZPendingDialog::onKeyPress),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL, FXZPendingDialog::onCmdCancel),
    // The close box: the toolkit's dialog takes it to its own cancel.
    FXMAPFUNC(FX::SEL_CLOSE, 0, FXZPendingDialog::onCmdCancel),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_DESCRIPTION, FXZPendingDialog::onCmdSetDescription),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_STEP_PROGRESS, FXZPendingDialog::onCmdSetStepProgress),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_STEP_TOTAL, FXZPendingDialog::onCmdSetStepTotal),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_CAPTION, FXZPendingDialog::onCmdSetCaption),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_OVERALL_PROGRESS, FXZPendingDialog::onCmdSetOverallProgress),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SET_OVERALL_TOTAL, FXZPendingDialog::onCmdSetOverallTotal),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_SHOW_PAGE, FXZPendingDialog::onCmdShowPage),
    FXMAPFUNC(FX::SEL_COMMAND, FXZPendingDialog::ID_CANCEL_ANSWER, FXZPendingDialog::onCmdCancelAnswer),
};

FXIMPLEMENT(FXZPendingDialog, FXZDialog, FXZPendingDialogMap, ARRAYNUMBER(FXZPendingDialogMap))

namespace {

// Thresholds of timeLeftText; each comparison there is strict, so exactly 60 seconds is still
// shown in seconds.
constexpr double secondsPerDay = 86400;
constexpr double secondsPerHour = 3600;
constexpr double secondsPerMinute = 60;
// An estimate is shown again at the latest after this many seconds.
constexpr std::int64_t refreshSeconds = 10;
// The first estimate waits for two seconds of the run.
constexpr std::int64_t firstRefreshDelay = refreshSeconds - 1;

// Pixel sizes: the height of both bar rows and the fixed size of the Cancel button.
constexpr FXint barHeight = 30;
constexpr FXint cancelWidth = 80;
constexpr FXint cancelHeight = 25;

// Whole seconds of the steady clock, truncated, so the estimate is unaffected by changes to the
// wall clock.
std::int64_t steadySeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An FXuint travels in a message's pointer argument and comes back unchanged; no memory is pointed
// to.
FXuint dataWord(void* ptr) { return static_cast<FXuint>(reinterpret_cast<FXuval>(ptr)); }
void* wordData(FXuint value) { return reinterpret_cast<void*>(static_cast<FXuval>(value)); }

// Null when the application is not an FXZarvoldApp; each caller then skips the services only that
// class gives.
FXZarvoldApp* systemApp(FX::FXApp* app) { return dynamic_cast<FXZarvoldApp*>(app); }

// One message bundled so that deliverHere can receive it through the single void pointer of a
// GUI-thread call.
struct Delivery {
  FXZPendingDialog* dialog;
  FXuint id;
  void* data;
};

FXint deliverHere(void* record) {
  auto* d = static_cast<Delivery*>(record);
  d->dialog->handle(d->dialog, FXSEL(FX::SEL_COMMAND, d->id), d->data);
  return 0;
}

}  // namespace

// Read by build and by the overall-progress handler; a test must replace it before the dialog is
// constructed for the start time to come from its clock.
FXZPendingDialog::Clock FXZPendingDialog::clockSeconds = &steadySeconds;

FXZPendingDialog::FXZPendingDialog(FX::FXWindow* owner, const FXString& title, FXuint opts, FXint, FXint y, FXint w,
                                   FXint h, FXint pl, FXint pr, FXint pt, FXint pb, FXint hs, FXint vs)
    : FXZDialog(owner, toFox(title), opts, 0, y, w, h, pl, pr, pt, pb, hs, vs) {
  build();
}

FXZPendingDialog::~FXZPendingDialog() {
  // The icons came from the application's cache: they go back to it, after
  // the labels that show them.
  delete banner;
  banner = nullptr;
  // Icons are released only through an FXZarvoldApp, the same class that handed them out in build.
  if (FXZarvoldApp* app = systemApp(getApp())) {
    if (bannerIcon) app->releaseImage(bannerIcon);
    if (logoIcon) app->releaseImage(logoIcon);
  }
  bannerIcon = logoIcon = nullptr;
  // dropConfirmation pops the modal entry and unblocks this dialog before the box is deleted, so
  // neither refers to a freed window.
  if (confirmation) {
    dropConfirmation();
    delete confirmation;
    confirmation = nullptr;
  }
}

void FXZPendingDialog::build() {
  auto* row = new FXZHorizontalFrame(this, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  // The banner exists only when its picture loads, so getBanner, setBannerColor and both default
  // sizes depend on bannerIcon here.
  if (FXZarvoldApp* app = systemApp(getApp())) {
    bannerIcon = app->getIcon("banner.png", 0, 0, true);
    if (bannerIcon) {
      logoIcon = app->getIcon("zarvold.png", 0, 0, true);
      banner = new FXZVerticalFrame(row, FXuint(FX::FRAME_LINE) | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FILL_Y, 0, 0,
                                    bannerIcon->getWidth(), 0, 0, 0, 0, 0, 0, 0);
      new FXLabel(banner, FXString(), bannerIcon, FXuint(FX::LAYOUT_TOP) | FX::LAYOUT_CENTER_X, 0, 0, 0, 0, 0, 0, 0, 0);
      new FXLabel(banner, FXString(), logoIcon, FXuint(FX::LAYOUT_BOTTOM) | FX::LAYOUT_CENTER_X, 0, 0, 0, 0, 0, 0, 0,
                  0);
    }
  }
  auto* column = new FXZVerticalFrame(row, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);

  auto* descriptionFrame =
      new FXZVerticalFrame(column, FXuint(FX::FRAME_SUNKEN) | FX::FRAME_THICK | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y,
                           0, 0, 0, 0, 4, 4, 4, 4, 4, 4);
  descriptionFrame->setBackColor(getApp()->getBaseColor());
  description =
      new FXZTextView(descriptionFrame, nullptr, 0, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y | TEXTVIEW_BASECOLOR);

  auto* bars = new FXZVerticalFrame(column, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4);
  caption =
      new FXLabel(bars, catalogString(MSG_CURRENT_PROGRESS), nullptr, FXuint(FX::JUSTIFY_LEFT) | FX::LAYOUT_FILL_X);
  // A long caption stays on one line and is cut with an ellipsis.
  caption->setLabelStyle(LABEL_STYLE_SINGLELINE | LABEL_STYLE_ELLIPSIS);
  // The three children added below become pages 0, 1 and 2 in creation order, matching
  // PAGE_PROGRESS, PAGE_CHECKING and PAGE_CANCELLING.
  switcher = new FXZComposite<FX::FXSwitcher>(bars, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FIX_HEIGHT, 0, 0, 0,
                                              barHeight, 0, 0, 0, 0);
  stepBar = new FXProgressBar(
      switcher, nullptr, 0,
      FXuint(FX::PROGRESSBAR_PERCENTAGE) | FX::FRAME_SUNKEN | FX::FRAME_THICK | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y,
      0, 0, 0, 0, 2, 2, 2, 2);
  new FXLabel(switcher, catalogString(MSG_CHECKING), nullptr,
              FXuint(FX::JUSTIFY_LEFT) | FX::JUSTIFY_CENTER_Y | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
  new FXLabel(switcher, catalogString(MSG_TRYING_TO_CANCEL), nullptr,
              FXuint(FX::JUSTIFY_LEFT) | FX::JUSTIFY_CENTER_Y | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y);
  auto* totals = new FXZHorizontalFrame(bars, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4);
  totalLabel =
      new FXLabel(totals, catalogString(MSG_TOTAL_PROGRESS), nullptr, FXuint(FX::JUSTIFY_LEFT) | FX::LAYOUT_LEFT);
  timeLeft = new FXLabel(totals, catalogString(MSG_COMPUTING), nullptr,
                         FXuint(FX::JUSTIFY_RIGHT) | FX::LAYOUT_RIGHT | FX::LAYOUT_FILL_X);
  timeLeft->setLabelStyle(LABEL_STYLE_SINGLELINE | LABEL_STYLE_ELLIPSIS);
  overallBar = new FXProgressBar(bars, nullptr, 0,
                                 FXuint(FX::PROGRESSBAR_PERCENTAGE) | FX::FRAME_SUNKEN | FX::FRAME_THICK |
                                     FX::LAYOUT_FILL_X | FX::LAYOUT_FIX_HEIGHT,
                                 0, 0, 0, barHeight, 2, 2, 2, 2);

  // Without the close box no Cancel button is made, so onCmdCancel and hasCancelButton both see a
  // null cancelButton.
  if (options & FX::DECOR_CLOSE) {
    auto* buttons = new FXZHorizontalFrame(column, FX::LAYOUT_FILL_X, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4);
    cancelButton =
        new FXButton(buttons, catalogString(MSG_DIALOG_CANCEL), nullptr, this, FX::FXDialogBox::ID_CANCEL,
                     FXuint(FX::BUTTON_NORMAL) | FX::LAYOUT_RIGHT | FX::LAYOUT_FIX_WIDTH | FX::LAYOUT_FIX_HEIGHT, 0, 0,
                     cancelWidth, cancelHeight);
  }

  lastEstimate = 0;
  startTime = clockSeconds();
  // Example: with startTime 100, lastRefresh is 91; at second 101 the gap is 10, not over
  // refreshSeconds, while at 102 it is 11, so the first estimate can appear.
  lastRefresh = startTime - firstRefreshDelay;
}

// Example: 3725 s gives 1 hour and (3725/60)%60 = 2 minutes; 125 s gives 2 minutes 5 seconds; zero
// or a negative value gives an empty string.
FXString FXZPendingDialog::timeLeftText(double e) {
  FXString out;
  const auto s = static_cast<std::int64_t>(e);
  const auto number = [](std::int64_t v) { return FXFormattable(static_cast<FXint>(v)); };
  if (e > secondsPerDay) {
    out = catalogString(MSG_MORE_THAN_A_DAY);
  } else if (e > secondsPerHour) {
    const FXFormattable args[] = {number(s / 3600), number((s / 60) % 60)};
    out.formatMessage(catalogString(MSG_HOURS_MINUTES), args, 2);
  } else if (e > secondsPerMinute) {
    const FXFormattable args[] = {number(s / 60), number(s % 60)};
    out.formatMessage(catalogString(MSG_MINUTES_SECONDS), args, 2);
  } else if (e > 0) {
    out.formatMessage(catalogString(MSG_SECONDS), number(s));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Setters

void FXZPendingDialog::deliver(FXuint id, void* data) {
  // The record and the text it points to live on this stack; they stay valid because the caller
  // waits for the GUI thread, as the header states.
  FXZarvoldApp* app = systemApp(getApp());
  Delivery record{this, id, data};
  if (!app || app->isGuiThread())
    deliverHere(&record);
  else
    app->runOnGuiThread(&deliverHere, &record);
}

bool FXZPendingDialog::isShown() const { return shown() != 0; }

void FXZPendingDialog::setDescription(const FXString& text) {
  // The handler only reads the string; the cast exists because a message carries a non-const
  // pointer.
  deliver(ID_SET_DESCRIPTION, const_cast<FXString*>(&text));
}
void FXZPendingDialog::setCaption(const FXString& text) { deliver(ID_SET_CAPTION, const_cast<FXString*>(&text)); }
void FXZPendingDialog::setStepTotal(FXuint total) { deliver(ID_SET_STEP_TOTAL, wordData(total)); }
void FXZPendingDialog::setStepProgress(FXuint position) { deliver(ID_SET_STEP_PROGRESS, wordData(position)); }
void FXZPendingDialog::setOverallTotal(FXuint total) { deliver(ID_SET_OVERALL_TOTAL, wordData(total)); }
void FXZPendingDialog::setOverallProgress(FXuint position) { deliver(ID_SET_OVERALL_PROGRESS, wordData(position)); }
void FXZPendingDialog::showProgressPage() { deliver(ID_SHOW_PAGE, wordData(PAGE_PROGRESS)); }
void FXZPendingDialog::showCheckingPage() { deliver(ID_SHOW_PAGE, wordData(PAGE_CHECKING)); }
void FXZPendingDialog::setCancelable(FXuint cancelable) { deliver(ID_SET_CANCELABLE, wordData(cancelable)); }

void FXZPendingDialog::disableCancel() {
  if (cancelButton) cancelButton->disable();
}

void FXZPendingDialog::setBannerColor(FX::FXColor color) {
  if (!banner) return;
  banner->setBackColor(color);
  for (FX::FXWindow* child = banner->getFirst(); child; child = child->getNext()) child->setBackColor(color);
}

// The banner adds its own width to the fixed default, and its height, plus the dialog's padding,
// replaces the fixed default height.
FXint FXZPendingDialog::getDefaultWidth() { return defaultWidth + (banner ? banner->getDefaultWidth() : 0); }

FXint FXZPendingDialog::getDefaultHeight() {
  return banner ? banner->getDefaultHeight() + getPadTop() + getPadBottom() : defaultHeight;
}

// ---------------------------------------------------------------------------
// Handlers

long FXZPendingDialog::onKeyPress(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  // Without the close box a key press is left unhandled, so Escape cannot reach cancel.
  if ((options & FX::DECOR_CLOSE) == 0) return 0;
  return FX::FXDialogBox::onKeyPress(sender, sel, ptr);
}

long FXZPendingDialog::onCmdSetDescription(FX::FXObject*, FX::FXSelector, void* ptr) {
  const auto* text = static_cast<const FXString*>(ptr);
  if (!text) return 1;
  // A description that does not parse still says what it says.
  if (!description->setText(*text)) description->setText(escapeMarkupText(*text));
  return 1;
}

long FXZPendingDialog::onCmdSetStepProgress(FX::FXObject*, FX::FXSelector, void* ptr) {
  stepBar->setProgress(dataWord(ptr));
  return 1;
}

long FXZPendingDialog::onCmdSetStepTotal(FX::FXObject*, FX::FXSelector, void* ptr) {
  stepBar->setTotal(dataWord(ptr));
  return 1;
}

long FXZPendingDialog::onCmdSetCaption(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (const auto* text = static_cast<const FXString*>(ptr)) caption->setText(*text);
  return 1;
}

long FXZPendingDialog::onCmdSetOverallProgress(FX::FXObject*, FX::FXSelector, void* ptr) {
  const FXuint done = dataWord(ptr);
  const FXuint total = overallBar->getTotal();
  // An estimate needs some progress and an unfinished run; with done 0, done at or past total, or
  // a total of 0, only the bar moves.
  if (done > 0 && done < total) {
    const std::int64_t now = clockSeconds();
    // Elapsed time scaled by remaining work over finished work; example: 30 s elapsed, 25 of 100
    // done gives 30 * 75 / 25 = 90 s.
    const double e = double(now - startTime) * (double(total - done) / double(done));
    // A lower estimate is shown at once, while a higher one waits until more than refreshSeconds
    // have passed since the last display, which keeps the label from jumping upward. Because
    // lastEstimate starts at 0, the first one always arrives by the time rule.
    if (e < lastEstimate || now - lastRefresh > refreshSeconds) {
      timeLeft->setText(timeLeftText(e));
      lastEstimate = e;
      lastRefresh = now;
    }
  }
  overallBar->setProgress(done);
  return 1;
}

long FXZPendingDialog::onCmdSetOverallTotal(FX::FXObject*, FX::FXSelector, void* ptr) {
  overallBar->setTotal(dataWord(ptr));
  return 1;
}

long FXZPendingDialog::onCmdShowPage(FX::FXObject*, FX::FXSelector, void* ptr) {
  // Every page request also restores the default caption, even a page number past PAGE_CANCELLING
  // that the switcher ignores.
  caption->setText(catalogString(MSG_CURRENT_PROGRESS));
  const FXuint page = dataWord(ptr);
  if (page <= PAGE_CANCELLING) switcher->setCurrent(static_cast<FXint>(page));
  return 1;
}

long FXZPendingDialog::onCmdCancel(FX::FXObject*, FX::FXSelector, void*) {
  // A missing or disabled button makes Escape and the close box do nothing as well, since they
  // reach this same handler.
  if (!cancelButton || !cancelButton->isEnabled()) return 0;
  FXZarvoldApp* app = systemApp(getApp());
  // A box whose window no longer exists (id 0) is thrown away and made anew.
  if (confirmation && !confirmation->id()) {
    delete confirmation;
    confirmation = nullptr;
  }
  if (!confirmation) {
    confirmation = FXZMessageBox::create(this, MSGBOX_TYPE_CONFIRMATION, catalogString(MSG_CANCEL_QUESTION),
                                         catalogString(MSG_CANCEL_TITLE), 0, FXString(), FXString());
    confirmation->create();
    // The box's answer arrives as ID_CANCEL_ANSWER, and onCmdCancelAnswer reads the pressed button
    // from the data pointer.
    confirmation->setTarget(this);
    confirmation->setSelector(ID_CANCEL_ANSWER);
    if (app) app->runWhileEvents(nullptr);
  }
  // A box already showing is not shown or pushed again, so a repeated cancel cannot stack modal
  // entries.
  if (!confirmation->shown()) {
    confirmation->show(FX::PLACEMENT_OWNER);
    // The operations go on meanwhile; only this dialog waits for the answer.
    if (FXZApp* look = FXZApp::of(getApp())) {
      look->pushModal(confirmation);
      look->setInputBlocked(this, true);
    }
    // Records the push so that dropConfirmation undoes it exactly once.
    confirmationUp = true;
    if (app) app->runWhileEvents(nullptr);
  }
  return 0;
}

void FXZPendingDialog::dropConfirmation() {
  // Calling this again, or before any box was shown, changes nothing.
  if (!confirmation || !confirmationUp) return;
  confirmationUp = false;
  if (FXZApp* look = FXZApp::of(getApp())) {
    look->popModal(confirmation);
    look->setInputBlocked(this, false);
  }
  confirmation->hide();
}

long FXZPendingDialog::onCmdCancelAnswer(FX::FXObject*, FX::FXSelector, void* ptr) {
  // The box's window goes at the next cancel, which makes it anew: it is
  // still handling its button now.
  dropConfirmation();
  if (FXZarvoldApp* app = systemApp(getApp())) app->runWhileEvents(nullptr);
  // Only Yes cancels; any other answer just closes the box and the run goes on.
  if (dataWord(ptr) == MSGBOX_YES) requestCancel();
  return 1;
}

void FXZPendingDialog::closeConfirmation() {
  // The check on shown means a box that is already hidden is not hidden again.
  if (confirmation && confirmation->shown()) dropConfirmation();
}

void FXZPendingDialog::requestCancel() { cancelRequested = true; }
