/*
 * Lets the user choose a disk or one of its regions on a graphical map, and opens a main window on
 * the chosen range. The browser holds the disks and regions, and the graph view draws them.
 * Selection changes come back to onChgSelection, which turns them into a disk id, a first sector
 * and a sector count. OK or a double click on the map reaches onCmdAccept, which opens the window
 * from those values. A shown dialog stays in qv_openDialogCount until it is hidden, and a closed
 * dialog deletes itself from a chore once its handler has returned.
 */
#include "editor/app/qv_open_dlg.h"

#include "browser/app/engine_link.h"
#include "browser/disk/FXZDaBrowser.h"
#include "browser/disk/FXZDaGraphView.h"
#include "browser/disk/FXZDaItem.h"
#include "browser/disk/FXZDaPartitionItem.h"
#include "browser/framework/FXZBrowserEnumerator.h"
#include "editor/app/fx_qv_window.h"
#include "editor/app/qv_program.h"
#include "editor/app/range_on_disk.h"
#include "editor/app/toolbar_icons.h"
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "engine/ops/engine_ids.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXButton.h"
#include "platform/look/FXLabel.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include <fx.h>

// The title bar's close box takes the same path as Cancel, so closing the last window this way
// also ends the program.
FXDEFMAP(qv_open_dlg) qv_open_dlgMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_ACCEPT, qv_open_dlg::onCmdAccept),
    FXMAPFUNC(FX::SEL_DOUBLECLICKED, qv_open_dlg::ID_DISK_VIEW, qv_open_dlg::onCmdAccept),
    FXMAPFUNC(FX::SEL_COMMAND, FX::FXDialogBox::ID_CANCEL, qv_open_dlg::onCmdCancel),
    FXMAPFUNC(FX::SEL_CLOSE, 0, qv_open_dlg::onCmdCancel),
    FXMAPFUNC(FX::SEL_CHANGED, qv_open_dlg::ID_DISK_BROWSER, qv_open_dlg::onChgSelection),
    FXMAPFUNC(FX::SEL_COMMAND, qv_open_dlg::ID_HELP, qv_open_dlg::onCmdHelp),
    FXMAPFUNC(FX::SEL_CHORE, qv_open_dlg::ID_REAP, qv_open_dlg::onReap),
};

FXIMPLEMENT(qv_open_dlg, FXZDialog, qv_open_dlgMap, ARRAYNUMBER(qv_open_dlgMap))

namespace {

constexpr FXuint dialog_decorations = FXuint(FX::DECOR_TITLE) | FX::DECOR_BORDER | FX::DECOR_CLOSE | FX::DECOR_MENU;
constexpr FXint frame_pad = 4;
constexpr FXint frame_spacing = 4;
constexpr FXuint button_frame = FXuint(FX::FRAME_RAISED) | FX::FRAME_THICK;

// Every pending change of the document, whatever its bits.
constexpr FXuint all_changes = ~0u;

// Selecting the disk is a side effect that stays: later engine queries act on this disk.
uint32_t lastSectorOfDisk(uint32_t disk) {
  engine_link::command(CMD_SELECT_DISK, disk);
  return static_cast<uint32_t>(engine_link::query(QUERY_DISK_LAST_SECTOR));
}

FXString openTitle() {
  FXString product;
  qv_windowTitle(product, false);
  FXString title;
  return qv_formatMessage(title, MSG_OPEN_TITLE, product);
}

}  // namespace

// The dialog joins the count at once; counted lets hide and the destructor take it out only once.
qv_open_dlg::qv_open_dlg(FX::FXApp* app)
    : FXZDialog(app, FX::FXString(), dialog_decorations, 0, 0, Width, 0, 0, 0, 0, 0, 0, 0) {
  ++qv_openDialogCount();
  counted = true;

  setTitle(toFox(openTitle()));
  const std::vector<FXuchar>& png = qv_windowIconPng();
  // The dialog owns the icon and deletes it in the destructor.
  icon = qv_makeIcon(app, png.data(), static_cast<FXuint>(png.size()));
  setIcon(icon);
  setMiniIcon(icon);

  auto* content = new FXZVerticalFrame(this, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y, 0, 0, 0, 0, frame_pad,
                                       frame_pad, frame_pad, frame_pad, frame_spacing, frame_spacing);
  new FXLabel(content, catalogString(MSG_CHOOSE), nullptr,
              FXuint(FX::LABEL_NORMAL) | FX::JUSTIFY_LEFT | FX::LAYOUT_FILL_X);
  auto* mapFrame = new FXZVerticalFrame(content, FXuint(FX::FRAME_LINE) | FX::LAYOUT_FILL_X | FX::LAYOUT_FILL_Y, 0, 0,
                                        0, 0, 0, 0, 0, 0, frame_spacing, frame_spacing);

  // The browser is no child window, so it is deleted by hand after the map that shows it.
  browser_ = new FXZDaBrowser(app, this, ID_DISK_BROWSER);
  browser_->setSelectionMode(FXZBrowser::SingleSelection);

  view_ = new FXZDaGraphView(mapFrame, browser_, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y);
  view_->setTarget(this);
  view_->setSelector(ID_DISK_VIEW);

  auto* buttons =
      new FXZHorizontalFrame(content, FXuint(FX::LAYOUT_RIGHT) | FX::LAYOUT_BOTTOM | FX::PACK_UNIFORM_WIDTH, 0, 0, 0, 0,
                             frame_pad, frame_pad, frame_pad, frame_pad, frame_spacing, frame_spacing);
  ok = qv_makeButton(buttons, catalogString(MSG_OK), this, FX::FXDialogBox::ID_ACCEPT,
                     button_frame | FX::BUTTON_DEFAULT | FX::BUTTON_INITIAL);
  qv_makeButton(buttons, catalogString(MSG_CANCEL), this, FX::FXDialogBox::ID_CANCEL, button_frame);
  qv_makeButton(buttons, catalogString(MSG_HELP), this, ID_HELP, button_frame);

  // Nothing is chosen yet: OK starts disabled.
  handle(this, FXSEL(FX::SEL_CHANGED, ID_DISK_BROWSER), nullptr);
}

qv_open_dlg::~qv_open_dlg() {
  // A reap still pending, for example when qv_deleteOpenDialogs deletes the dialog at shutdown,
  // would otherwise run onReap on a deleted object.
  getApp()->removeChore(this, ID_REAP);
  if (counted) --qv_openDialogCount();
  counted = false;
  // The map goes with the window's children, before the document it shows.
  delete view_;
  view_ = nullptr;
  delete browser_;
  browser_ = nullptr;
  delete icon;
}

void qv_open_dlg::create() {
  applyPendingChanges(all_changes);
  FXZDialog::create();
}

FXint qv_open_dlg::getDefaultWidth() { return Width; }

FXint qv_open_dlg::getDefaultHeight() {
  FXint height = FXZDialog::getDefaultHeight();
  // The map's own default height counts only its lines: when one is wider
  // than the map, the horizontal scroll bar needs room below them too.
  if (view_) height += view_->getHeightForWidth(mapWidthFor(Width)) - view_->getDefaultHeight();
  // For example, a map whose lines need 280 pixels but 300 with the scroll bar adds 20; the total
  // never exceeds MaxHeight.
  return std::min(height, MaxHeight);
}

// Subtracts the pads and borders of every packer between the map and the dialog, then the dialog's
// own pads, to get the width the map gets at the dialog width given.
FXint qv_open_dlg::mapWidthFor(FXint width) const {
  for (FX::FXWindow* w = view_->getParent(); w && w != this; w = w->getParent())
    if (auto* frame = dynamic_cast<FX::FXPacker*>(w))
      width -= frame->getPadLeft() + frame->getPadRight() + 2 * frame->getBorderWidth();
  return width - getPadLeft() - getPadRight();
}

void qv_open_dlg::hide() {
  // Leaving the count on hide, not only on deletion, lets onCmdCancel's check and a closing main
  // window see zero while this dialog waits to be reaped.
  if (counted) {
    counted = false;
    --qv_openDialogCount();
  }
  FXZDialog::hide();
}

void qv_open_dlg::selectRegionsOf(FXZBrowserItem* disk) {
  std::unique_ptr<FXZBrowserEnumerator> regions(browser_->createEnumerator(disk));
  // Without an enumerator for the disk, nothing is selected.
  if (!regions) return;
  for (regions->next(); regions->hasCurrent(); regions->next()) browser_->setSelected(regions->current(), TRUE, TRUE);
}

long qv_open_dlg::onChgSelection(FX::FXObject*, FX::FXSelector, void* ptr) {
  auto* item = static_cast<FXZBrowserItem*>(ptr);
  // Only a change that leaves an item selected updates the range; a deselection keeps the last
  // values and only the OK button follows it.
  if (item && browser_->isSelected(item)) {
    const auto* chosen = static_cast<const FXZDaItem*>(item);
    const FXint kind = chosen->getKind();
    if (kind == FXZDaItem::KIND_DISK) {
      // Choosing the disk chooses all of it: the map marks every region.
      const uint32_t disk = chosen->getDiskId();
      selectRegionsOf(item);
      diskId = disk;
      diskLastSector = lastSectorOfDisk(disk);
      firstSector = 0;
      // A drive's last sector is capped at 0xFFFFFFFF: its count then keeps
      // the largest 32-bit value rather than wrapping to 0.
      sectorCount = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(diskLastSector) + 1, UINT32_MAX));
    } else if (FXZDaItem::isRegionKind(kind)) {
      const auto* region = static_cast<const FXZDaPartitionItem*>(chosen);
      diskId = region->getDiskId();
      diskLastSector = lastSectorOfDisk(diskId);
      firstSector = region->getFirstSector();
      // An entry may claim sectors past the disk's end: the window stops at
      // its last sector.
      const std::optional<sector_range> range = qv_rangeOnDisk(firstSector, region->getSectorCount(), diskLastSector);
      // When no part of the region lies on the disk, the count is 0, and onCmdAccept then reports
      // the range as past the disk's end.
      sectorCount = range ? range->count : 0;
    }
  }
  // OK follows whether anything at all is still selected, so deselecting the last item disables it
  // again.
  if (browser_->isListEmpty(FXZBrowser::LIST_SELECTION))
    ok->disable();
  else
    ok->enable();
  return 1;
}

long qv_open_dlg::onCmdAccept(FX::FXObject*, FX::FXSelector, void*) {
  // A double click comes from an item whose first click chose it; a range
  // without a disk opens nothing.
  if (diskId == 0 || !ok->isEnabled()) return 1;
  if (sectorCount == 0) {
    // The dialog stays, so that the user can choose something else.
    FXString text;
    qv_showError(this, qv_formatMessage(text, MSG_PAST_DISK_END, firstSector, diskLastSector));
    return 1;
  }
  // Hiding first takes the dialog out of the open-dialog count before the new main window counts
  // in.
  hide();
  fx_qv_window* window = qv_openMainWindow(diskId, firstSector, sectorCount, firstSector, 0);
  window->create();
  // Deletion waits for an idle chore: deleting here would free the object whose handler is still
  // running.
  getApp()->addChore(this, ID_REAP);
  return 1;
}

long qv_open_dlg::onCmdCancel(FX::FXObject*, FX::FXSelector, void*) {
  hide();
  // Once neither an open dialog nor a main window remains, qv_quit is called; the dialog is still
  // reaped afterwards.
  destroy();
  if (qv_openDialogCount() == 0 && qv_mainWindowCount() == 0) qv_quit(this);
  getApp()->addChore(this, ID_REAP);
  return 1;
}

long qv_open_dlg::onReap(FX::FXObject*, FX::FXSelector, void*) {
  delete this;
  return 1;
}

long qv_open_dlg::onCmdHelp(FX::FXObject*, FX::FXSelector, void*) {
  qv_showHelp(this, HELP_KIND_OPEN);
  return 1;
}

qv_open_dlg* qv_showOpenDialog() {
  auto* dialog = new qv_open_dlg(FX::FXApp::instance());
  dialog->create();
  // PLACEMENT_SCREEN centres the dialog on the screen.
  dialog->show(FX::PLACEMENT_SCREEN);
  return dialog;
}

FX::FXID qv_openDiskDialog() { return qv_showOpenDialog()->id(); }

void qv_deleteOpenDialogs(FX::FXApp* app) {
  // The next sibling is read before each delete, because deleting a dialog takes it out of the
  // root's child list. Dialogs already reaped are no longer found there.
  FX::FXWindow* w = app->getRootWindow() ? app->getRootWindow()->getFirst() : nullptr;
  while (w) {
    FX::FXWindow* next = w->getNext();
    if (dynamic_cast<qv_open_dlg*>(w)) delete w;
    w = next;
  }
}
