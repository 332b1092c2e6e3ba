#include "editor/app/fx_qv_window.h"

#include "browser/app/engine_link.h"
#include "editor/app/qv_program.h"
#include "editor/app/qv_switcher.h"
#include "editor/app/switcher_settings.h"
#include "editor/app/toolbar_icons.h"
#include "editor/app/view_kinds.h"
#include "editor/core/qv_encodings.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/views/editor_font.h"
#include "engine/model/disk.h"
#include "engine/model/lookups.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXComboBox.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/FXMenuTitle.h"
#include "platform/look/FXStatusbar.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <set>
#include <string>
#include <utility>

#include <fx.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>
#include <X11/cursorfont.h>

FXDEFMAP(fx_qv_window) fx_qv_windowMap[] = {
    FXMAPFUNC(FX::SEL_CLOSE, 0, fx_qv_window::onClose),
    FXMAPFUNC(FX::SEL_COMMAND, fx_qv_window::ID_CLOSE_WINDOW, fx_qv_window::onClose),
    FXMAPFUNC(FX::SEL_CONFIGURE, 0, fx_qv_window::onConfigure),
    FXMAPFUNCS(FX::SEL_COMMAND, fx_qv_window::ID_TOGGLE_TOOLBAR, fx_qv_window::ID_TOGGLE_STATUS_LINE,
               fx_qv_window::onCmdToggle),
    FXMAPFUNCS(FX::SEL_UPDATE, fx_qv_window::ID_TOGGLE_TOOLBAR, fx_qv_window::ID_TOGGLE_STATUS_LINE,
               fx_qv_window::onUpdToggle),
    FXMAPFUNC(FX::SEL_CHORE, fx_qv_window::ID_REAP, fx_qv_window::onReap),
    FXMAPFUNC(FX::SEL_CHORE, fx_qv_window::ID_TELL_WHY_READ_ONLY, fx_qv_window::onTellWhyReadOnly),
};

FXIMPLEMENT(fx_qv_window, FXZMainWindow, fx_qv_windowMap, ARRAYNUMBER(fx_qv_windowMap))

namespace {

// The combo box lists this many code pages at a time.
constexpr FXint encoding_lines = 8;
// Wide enough for the longest code page's name.
constexpr FXint encoding_columns = 24;
// The status bar's labels.
constexpr FXint status_label_pad = 2;

// The pointing hand of the X cursor font.
class hand_cursor : public FX::FXCursor {
 public:
  explicit hand_cursor(FX::FXApp* app) : FX::FXCursor(app, FX::CURSOR_ARROW) {}
  void create() override {
    if (xid || !getApp()->isInitialized()) return;
    xid = XCreateFontCursor(static_cast<Display*>(getApp()->getDisplay()), XC_hand2);
  }
};

FX::FXIcon* sharedIcon(qv_icon which) { return qv_toolbarIcon(which); }

void menuCommand(FX::FXComposite* pane, FXuint message, FX::FXIcon* image, FX::FXObject* target, FXuint id) {
  qv_addMenuCommand(pane, catalogString(message), image, target, id);
}

void separator(FX::FXComposite* pane) { new FX::FXMenuSeparator(pane); }

// Whether the user is yet to hear why this disk is read-only: another
// program holds it for writing, or this one writes its sectors under
// another name. The first window on it in this run tells, the others show
// only their title. Drives are told apart by their device and place in the
// list (one file may be listed twice), as disk ids are given again when the
// engine starts afresh.
bool firstWindowToTellWhyReadOnly(const stddisk* disk) {
  static std::set<std::pair<std::u16string, uint32_t>> told;
  return disk && (disk->held_elsewhere || disk->same_as_disk) &&
         told.emplace(disk->system_name, disk->position_in_computer()).second;
}

}  // namespace

void qv_windowTitle(FXString& out, bool readOnly) {
  out = catalogString(MSG_PRODUCT_NAME);
  if (!readOnly) return;
  out.append(char16_t(u' '));
  out.append(catalogString(MSG_READ_ONLY));
}

fx_qv_window* qv_openMainWindow(uint32_t diskId, uint32_t firstSector, uint32_t sectorCount, uint32_t sector,
                                uint32_t offset) {
  auto* window = new fx_qv_window(FX::FXApp::instance(), diskId, firstSector, sectorCount, sector, offset);
  window->layoutSection = FXString(u"MAIN");
  return window;
}

fx_qv_window::fx_qv_window(FX::FXApp* app, uint32_t diskId, uint32_t firstSector, uint32_t sectorCount, uint32_t sector,
                           uint32_t offset)
    : FXZMainWindow(app, FX::FXString(), nullptr, nullptr, FX::DECOR_ALL, 0, 0, 0, DefaultHeight),
      diskId_(diskId),
      firstSector_(firstSector),
      sectorCount_(sectorCount ? sectorCount : 1),
      sector_(sector),
      offset_(offset) {}

fx_qv_window::~fx_qv_window() {
  if (getApp()) getApp()->removeChore(this, ID_TELL_WHY_READ_ONLY);
  countOut();
  for (FX::FXMenuPane*& pane : panes) {
    delete pane;
    pane = nullptr;
  }
  // A floating bar is a child of its shell and goes with it.
  delete menuShell;
  delete standardShell_;
  delete encodingShell_;
  menuShell = standardShell_ = encodingShell_ = nullptr;
  delete handCursor;
  delete windowIcon;
}

// --- building ---

void fx_qv_window::build() {
  built = true;
  if (qv_mainWindowCount()++ == 0) qv_loadToolbarIcons(getApp());
  counted = true;

  const stddisk* disk = find_disk_by_id(diskId_);
  const bool access = disk && disk->exclusive;

  const std::vector<FXuchar>& png = qv_windowIconPng();
  windowIcon = qv_makeIcon(getApp(), png.data(), static_cast<FXuint>(png.size()));
  setIcon(windowIcon);
  setMiniIcon(windowIcon);

  auto* topDock = new FX::FXDockSite(this, FXuint(FX::LAYOUT_SIDE_TOP) | FX::LAYOUT_FILL_X);
  menuShell = new FX::FXToolBarShell(this, FX::FRAME_RAISED);
  menuShell->setTitle(toFox(catalogString(MSG_MENU_BAR)));
  menuBar_ = new FX::FXMenuBar(
      topDock, menuShell, FXuint(FX::LAYOUT_DOCK_NEXT) | FX::LAYOUT_SIDE_TOP | FX::LAYOUT_FILL_X | FX::FRAME_RAISED);
  new FX::FXToolBarGrip(menuBar_, menuBar_, FX::FXMenuBar::ID_TOOLBARGRIP, FX::TOOLBARGRIP_DOUBLE);

  standardShell_ = new FX::FXToolBarShell(this, FX::FRAME_RAISED);
  standardShell_->setTitle(toFox(catalogString(MSG_STANDARD_BAR)));
  standardBar_ =
      new FX::FXToolBar(topDock, standardShell_, FXuint(FX::LAYOUT_DOCK_NEXT) | FX::LAYOUT_SIDE_TOP | FX::FRAME_RAISED);
  new FX::FXToolBarGrip(standardBar_, standardBar_, FX::FXToolBar::ID_TOOLBARGRIP, FX::TOOLBARGRIP_DOUBLE);

  encodingShell_ = new FX::FXToolBarShell(this, FX::FRAME_RAISED);
  encodingShell_->setTitle(toFox(catalogString(MSG_ENCODING_BAR)));
  // A row of its own: beside the buttons it would not fit a window of the
  // default width.
  encodingBar_ =
      new FX::FXToolBar(topDock, encodingShell_, FXuint(FX::LAYOUT_DOCK_NEXT) | FX::LAYOUT_SIDE_TOP | FX::FRAME_RAISED);
  new FX::FXToolBarGrip(encodingBar_, encodingBar_, FX::FXToolBar::ID_TOOLBARGRIP, FX::TOOLBARGRIP_DOUBLE);

  statusBar_ =
      new FXStatusbar(this, FXuint(FX::LAYOUT_SIDE_BOTTOM) | FX::LAYOUT_FILL_X | FX::STATUSBAR_WITH_DRAGCORNER);
  // Bars may also dock at the bottom and at the sides.
  new FX::FXDockSite(this, FXuint(FX::LAYOUT_SIDE_BOTTOM) | FX::LAYOUT_FILL_X);
  new FX::FXDockSite(this, FXuint(FX::LAYOUT_SIDE_LEFT) | FX::LAYOUT_FILL_Y);
  new FX::FXDockSite(this, FXuint(FX::LAYOUT_SIDE_RIGHT) | FX::LAYOUT_FILL_Y);

  switcher_ = new qv_switcher(VIEW_DETECT, this, diskId_, firstSector_, sectorCount_, sector_, offset_, this);
  switcher_->layoutSection = FXString(u"SWITCHER");

  buildMenus(access);
  buildStandardBar(access);
  buildEncodingBar();
  buildStatusBar();
  setWindowTitle(!access);
}

void fx_qv_window::buildMenus(bool access) {
  qv_switcher* s = switcher_;
  for (FX::FXMenuPane*& pane : panes) pane = new FX::FXMenuPane(this);

  FX::FXMenuPane* disk = diskMenu();
  qv_addMenuTitle(menuBar_, catalogString(MSG_DISK_MENU), disk);
  menuCommand(disk, MSG_PROPERTIES, nullptr, s, qv_switcher::ID_PROPERTIES);
  separator(disk);
  menuCommand(disk, MSG_OPEN, nullptr, s, qv_switcher::ID_OPEN);
  menuCommand(disk, MSG_CLOSE, nullptr, this, ID_CLOSE_WINDOW);
  separator(disk);
  menuCommand(disk, MSG_EXIT, nullptr, s, qv_switcher::ID_EXIT);

  FX::FXMenuPane* edit = editMenu();
  qv_addMenuTitle(menuBar_, catalogString(MSG_EDIT_MENU), edit);
  if (access) {
    menuCommand(edit, MSG_UNDO, sharedIcon(qv_icon::Undo16), s, qv_switcher::ID_UNDO);
    menuCommand(edit, MSG_UNDO_ALL, sharedIcon(qv_icon::UndoAll16), s, qv_switcher::ID_UNDO_ALL);
    separator(edit);
  }
  menuCommand(edit, MSG_MARK_BLOCK, nullptr, s, qv_switcher::ID_MARK_BLOCK);
  menuCommand(edit, MSG_COPY, sharedIcon(qv_icon::Copy16), s, qv_switcher::ID_COPY);
  if (access) {
    menuCommand(edit, MSG_MENU_PASTE, sharedIcon(qv_icon::Paste16), s, qv_switcher::ID_PASTE);
    menuCommand(edit, MSG_MENU_FILL, nullptr, s, qv_switcher::ID_FILL);
    separator(edit);
    menuCommand(edit, MSG_SAVE_SECTOR, sharedIcon(qv_icon::Save16), s, qv_switcher::ID_SAVE_SECTOR);
  }
  // Writing a block to a file changes no sector: offered on every disk.
  separator(edit);
  menuCommand(edit, MSG_MENU_WRITE_TO_FILE, sharedIcon(qv_icon::WriteToFile16), s, qv_switcher::ID_WRITE_TO_FILE);
  if (access) {
    menuCommand(edit, MSG_MENU_READ_FROM_FILE, sharedIcon(qv_icon::ReadFromFile16), s, qv_switcher::ID_READ_FROM_FILE);
    separator(edit);
    menuCommand(edit, MSG_RECALC_PARTITION, nullptr, s, qv_switcher::ID_RECALC_PARTITION);
  }

  FX::FXMenuPane* view = viewMenu();
  qv_addMenuTitle(menuBar_, catalogString(MSG_VIEW_MENU), view);
  for (int index = 0; index < qv_view_count; ++index)
    menuCommand(view, qv_viewKind(index)->menuMessage, nullptr, s, qv_switcher::ID_VIEW_HEX + FXuint(index));
  separator(view);
  menuCommand(view, MSG_TOOLBAR_ENTRY, nullptr, this, ID_TOGGLE_TOOLBAR);
  menuCommand(view, MSG_ENCODING_ENTRY, nullptr, this, ID_TOGGLE_ENCODING_BAR);
  menuCommand(view, MSG_STATUS_LINE_ENTRY, nullptr, this, ID_TOGGLE_STATUS_LINE);

  FX::FXMenuPane* search = searchMenu();
  qv_addMenuTitle(menuBar_, catalogString(MSG_SEARCH_MENU), search);
  menuCommand(search, MSG_MENU_SEARCH, sharedIcon(qv_icon::Search16), s, qv_switcher::ID_SEARCH);
  menuCommand(search, MSG_SEARCH_AGAIN, sharedIcon(qv_icon::SearchAgain16), s, qv_switcher::ID_SEARCH_AGAIN);
  separator(search);
  menuCommand(search, MSG_GOTO, sharedIcon(qv_icon::Goto16), s, qv_switcher::ID_GOTO);
  separator(search);
  menuCommand(search, MSG_BACK, sharedIcon(qv_icon::Back16), s, qv_switcher::ID_BACK);

  FX::FXMenuPane* help = helpMenu();
  qv_addMenuTitle(menuBar_, catalogString(MSG_HELP_MENU), help);
  menuCommand(help, MSG_HELP_CONTENTS, nullptr, s, qv_switcher::ID_HELP_CONTENTS);
  separator(help);
  menuCommand(help, MSG_ABOUT, nullptr, s, qv_switcher::ID_ABOUT);
}

void fx_qv_window::buildStandardBar(bool access) {
  qv_switcher* s = switcher_;
  auto button = [&](qv_icon which, FXuint tip, FXuint id) {
    qv_addToolbarButton(standardBar_, catalogString(tip), sharedIcon(which), s, id);
  };
  if (access) {
    button(qv_icon::Undo24, MSG_TIP_UNDO, qv_switcher::ID_UNDO);
    button(qv_icon::UndoAll24, MSG_TIP_UNDO_ALL, qv_switcher::ID_UNDO_ALL);
  }
  button(qv_icon::Copy24, MSG_TIP_COPY, qv_switcher::ID_COPY);
  if (access) {
    button(qv_icon::Paste24, MSG_TIP_PASTE, qv_switcher::ID_PASTE);
    button(qv_icon::Save24, MSG_TIP_SAVE, qv_switcher::ID_SAVE_SECTOR);
  }
  button(qv_icon::WriteToFile24, MSG_TIP_WRITE, qv_switcher::ID_WRITE_TO_FILE);
  if (access) button(qv_icon::ReadFromFile24, MSG_TIP_READ, qv_switcher::ID_READ_FROM_FILE);
  button(qv_icon::Search24, MSG_TIP_SEARCH, qv_switcher::ID_SEARCH);
  button(qv_icon::SearchAgain24, MSG_TIP_SEARCH_AGAIN, qv_switcher::ID_SEARCH_AGAIN);
  button(qv_icon::Goto24, MSG_TIP_GOTO, qv_switcher::ID_GOTO);
  button(qv_icon::Back24, MSG_TIP_BACK, qv_switcher::ID_BACK);
  FXButton* web = qv_addToolbarButton(standardBar_, catalogString(MSG_WEB_LINK_TIP), sharedIcon(qv_icon::WebLink), s,
                                      qv_switcher::ID_WEB_SITE);
  handCursor = new hand_cursor(getApp());
  web->setDefaultCursor(handCursor);
}

void fx_qv_window::buildEncodingBar() {
  encodingCombo_ =
      new FXComboBox(encodingBar_, encoding_columns, switcher_, qv_switcher::ID_ENCODING,
                     FXuint(FX::COMBOBOX_STATIC) | FX::FRAME_SUNKEN | FX::FRAME_THICK | FX::LAYOUT_CENTER_Y);
  encodingCombo_->setNumVisible(encoding_lines);
  for (int i = 0; i < qv_encodingCount(); ++i)
    if (qv_encodingConverter(i)) encodingCombo_->appendItem(toFox(FXString(qv_encodingName(i))));
  switcher_->setEncodingCombo(encodingCombo_);

  const int chosen = qv_findCharsetByName(qv_defaultEncoding());
  if (chosen < 0 || !qv_encodingConverter(chosen)) return;
  const FX::FXString name = toFox(FXString(qv_encodingName(chosen)));
  encodingCombo_->setText(name);
  switcher_->handle(encodingCombo_, FXSEL(FX::SEL_COMMAND, qv_switcher::ID_ENCODING),
                    const_cast<FX::FXchar*>(name.text()));
  const FXint item = qv_countConverters(chosen);
  if (item < encodingCombo_->getNumItems()) encodingCombo_->setCurrentItem(item);
}

void fx_qv_window::buildStatusBar() {
  const FXuint options = FXuint(FX::FRAME_SUNKEN) | FX::JUSTIFY_LEFT | FX::JUSTIFY_CENTER_Y | FX::LAYOUT_FILL_Y;
  positionLabel_ = new FXLabel(statusBar_, FXString(), nullptr, options, 0, 0, 0, 0, status_label_pad, status_label_pad,
                               status_label_pad, status_label_pad);
  viewLabel_ = new FXLabel(statusBar_, FXString(), nullptr, options, 0, 0, 0, 0, status_label_pad, status_label_pad,
                           status_label_pad, status_label_pad);
  switcher_->setStatusWidgets(statusBar_->getStatusline(), positionLabel_, viewLabel_);
  switcher_->updateStatus();
}

void fx_qv_window::setWindowTitle(bool readOnly) {
  FXString product;
  qv_windowTitle(product, readOnly);
  engine_link::command(CMD_SELECT_DISK, diskId_);
  diskPosition_ = static_cast<uint32_t>(engine_link::query(QUERY_DISK_POSITION));
  FXString title;
  if (sectorCount_ == 1) {
    qv_formatMessage(title, MSG_TITLE_ONE_SECTOR, product, diskPosition_, firstSector_);
  } else {
    const auto last = static_cast<uint32_t>(uint64_t(firstSector_) + sectorCount_ - 1);
    qv_formatMessage(title, MSG_TITLE_SECTORS, product, diskPosition_, firstSector_, last);
  }
  setTitle(toFox(title));
}

// --- creating, laying out ---

void fx_qv_window::create() {
  if (!built) build();
  FXZMainWindow::create();
  menuShell->create();
  standardShell_->create();
  encodingShell_->create();
  setFocus();
  if (restored) {
    show(FX::PLACEMENT_DEFAULT);
  } else {
    const qv_editor_font* font = qv_editorFont();
    const FXint cell = font && font->cellWidth > 0 ? font->cellWidth : 8;
    resize(DefaultCells * cell + switcher_->viewScrollbarWidth() + 2 * switcher_->getBorderWidth(), getHeight());
    show(FX::PLACEMENT_SCREEN);
  }
  // The box waits for the event loop, so that it comes over the window
  // drawn, whoever created the window and from where.
  if (firstWindowToTellWhyReadOnly(find_disk_by_id(diskId_))) getApp()->addChore(this, ID_TELL_WHY_READ_ONLY);
}

void fx_qv_window::destroy() {
  for (FX::FXMenuPane* pane : panes)
    if (pane) pane->destroy();
  if (menuShell) menuShell->destroy();
  if (standardShell_) standardShell_->destroy();
  if (encodingShell_) encodingShell_->destroy();
  FXZMainWindow::destroy();
}

void fx_qv_window::layout() {
  FXZMainWindow::layout();
  keepCursorShown();
  // The labels are measured in their font: a layout that comes before the
  // font exists on the display is not the first.
  if (firstLayoutDone || !switcher_ || !switcher_->statusLabelsMeasurable()) return;
  firstLayoutDone = true;
  switcher_->updatePosition();
  switcher_->updateViewLabel();
}

long fx_qv_window::onConfigure(FX::FXObject* sender, FX::FXSelector sel, void* ptr) {
  const FXint oldWidth = getWidth(), oldHeight = getHeight();
  const long handled = FXZMainWindow::handle(sender, sel, ptr);
  // The view takes its new size at once, and the layout brings the cursor
  // back into it.
  if ((getWidth() != oldWidth || getHeight() != oldHeight) && switcher_ && switcher_->view()) layout();
  return handled;
}

// A view given another size shows other rows at its old scroll position
// (the hex view's rows follow its width), whatever gave it the size: the
// window manager, the placement stored for the first show, which comes
// after the view's first layout, or a bar shown or hidden.
void fx_qv_window::keepCursorShown() {
  sector_view* view = switcher_ ? switcher_->view() : nullptr;
  FX::FXWindow* window = view ? view->getWindow() : nullptr;
  if (!window || !window->id()) return;
  if (window->getWidth() == shownViewWidth && window->getHeight() == shownViewHeight) return;
  shownViewWidth = window->getWidth();
  shownViewHeight = window->getHeight();
  // No change of sector starts here.
  const bool outer = view->cursorUpdating;
  view->cursorUpdating = true;
  view->makeVisible(nullptr);
  view->cursorUpdating = outer;
}

// --- the bars ---

FX::FXWindow* fx_qv_window::toggledBar(FXuint id) const {
  switch (id) {
    case ID_TOGGLE_TOOLBAR: return standardBar_->isDocked() ? static_cast<FX::FXWindow*>(standardBar_) : standardShell_;
    case ID_TOGGLE_ENCODING_BAR:
      return encodingBar_->isDocked() ? static_cast<FX::FXWindow*>(encodingBar_) : encodingShell_;
    case ID_TOGGLE_STATUS_LINE: return statusBar_;
    default: return nullptr;
  }
}

long fx_qv_window::onUpdToggle(FX::FXObject* sender, FX::FXSelector sel, void*) {
  FX::FXWindow* bar = toggledBar(FXSELID(sel));
  const bool shown = bar && bar->shown();
  sender->handle(this, FXSEL(FX::SEL_COMMAND, shown ? FX::FXWindow::ID_CHECK : FX::FXWindow::ID_UNCHECK), nullptr);
  return 1;
}

long fx_qv_window::onCmdToggle(FX::FXObject*, FX::FXSelector sel, void*) {
  FX::FXWindow* bar = toggledBar(FXSELID(sel));
  if (!bar) return 1;
  if (bar->shown())
    bar->hide();
  else
    bar->show();
  recalc();
  layout();
  return 1;
}

// --- closing ---

void fx_qv_window::countOut() {
  if (!counted) return;
  counted = false;
  if (--qv_mainWindowCount() > 0) return;
  qv_freeToolbarIcons();
}

long fx_qv_window::onClose(FX::FXObject*, FX::FXSelector, void*) {
  if (!switcher_ || !switcher_->canClose()) return 1;
  // The placement is read while the window manager still shows the window.
  saveLayoutOnce();
  hide();
  const bool last = counted && qv_mainWindowCount() == 1;
  if (last && qv_openDialogCount() == 0) qv_quit(this);
  // Menus, shells and bars go with the window; the switcher writes its
  // settings as it is destroyed.
  destroy();
  // A layout asked for before the close (a status text that changed) would
  // measure the tool bar's icons, which the last window frees here.
  getApp()->removeChore(this, ID_LAYOUT);
  countOut();
  // The window is deleted once the event that closed it is over.
  getApp()->addChore(this, ID_REAP);
  return 1;
}

long fx_qv_window::onReap(FX::FXObject*, FX::FXSelector, void*) {
  delete this;
  return 1;
}

long fx_qv_window::onTellWhyReadOnly(FX::FXObject*, FX::FXSelector, void*) {
  FXString text;
  const stddisk* disk = find_disk_by_id(diskId_);
  const stddisk* writer = disk && !disk->held_elsewhere ? find_disk_by_id(disk->same_as_disk) : nullptr;
  if (writer)
    qv_formatMessage(text, MSG_DISK_SAME_AS, diskPosition_, writer->position_in_computer());
  else
    qv_formatMessage(text, MSG_DISK_HELD_ELSEWHERE, diskPosition_);
  showMessageBox(this, MSGBOX_TYPE_WARNING, text);
  return 1;
}
