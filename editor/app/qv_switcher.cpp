/*
 * Implements the main window's command dispatcher. The message map routes each menu, tool-bar and
 * update message to a handler; most handlers first commit the view's pending field edits, then act
 * on the shared cursor and redraw. Views are built through setView, which can detect the view from
 * the cursor's sector; a replaced view is hidden, put in the retired list and deleted later from
 * an idle chore. A process-wide switcher count decides when the editor font is acquired and
 * released and when the editor lists close. The toolkit selection follows the view's block: it is
 * lent to the program's own dialogs and taken back through focusView.
 */
#include "editor/app/qv_switcher.h"

#include "browser/app/engine_link.h"
#include "editor/app/editor_dialogs.h"
#include "editor/app/partition_jumps.h"
#include "editor/app/sector_view_factory.h"
#include "editor/app/switcher_settings.h"
#include "editor/app/toolkit_selection.h"
#include "editor/app/view_detection.h"
#include "editor/app/view_kinds.h"
#include "editor/core/buffer_list.h"
#include "editor/core/core_user.h"
#include "editor/core/history_entry.h"
#include "editor/core/qv_encodings.h"
#include "editor/core/sector_buffer.h"
#include "editor/dialogs/qv_help.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_widgets.h"
#include "editor/views/FXScrollAreaLong.h"
#include "editor/views/editor_font.h"
#include "engine/model/disk.h"
#include "engine/model/lookups.h"
#include "engine/ptable/chs_entry.h"
#include "engine/ptable/mbr.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXComboBox.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXStatusbar.h"
#include "platform/oslayer/FXWinAPI.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <cstring>

#include <fx.h>

// SEL_UPDATE entries let the toolkit enable, disable or check the matching menu items and buttons.
// The view and jump ranges use FXMAPFUNCS, so one handler receives every id of the range and
// recovers the index by subtracting the first id.
FXDEFMAP(qv_switcher) qv_switcherMap[] = {
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_UNDO, qv_switcher::onCmdUndo),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_UNDO, qv_switcher::onUpdUndo),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_UNDO_ALL, qv_switcher::onCmdUndoAll),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_UNDO_ALL, qv_switcher::onUpdUndo),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_MARK_BLOCK, qv_switcher::onCmdMarkBlock),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_MARK_BLOCK, qv_switcher::onUpdMarkBlock),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_COPY, qv_switcher::onCmdCopy),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_COPY, qv_switcher::onUpdCopy),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_PASTE, qv_switcher::onCmdPaste),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_PASTE, qv_switcher::onUpdPaste),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_FILL, qv_switcher::onCmdFill),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_FILL, qv_switcher::onUpdFill),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_WRITE_TO_FILE, qv_switcher::onCmdWriteToFile),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_WRITE_TO_FILE, qv_switcher::onUpdReadable),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_READ_FROM_FILE, qv_switcher::onCmdReadFromFile),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_READ_FROM_FILE, qv_switcher::onUpdReadable),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_RECALC_PARTITION, qv_switcher::onCmdRecalcPartition),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_RECALC_PARTITION, qv_switcher::onUpdRecalcPartition),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_OPEN, qv_switcher::onCmdOpen),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_SAVE_SECTOR, qv_switcher::onCmdSaveSector),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_SAVE_SECTOR, qv_switcher::onUpdUndo),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_EXIT, qv_switcher::onCmdExit),
    FXMAPFUNCS(FX::SEL_COMMAND, qv_switcher::ID_VIEW_HEX, qv_switcher::ID_VIEW_FAT_FOLDER, qv_switcher::onCmdView),
    FXMAPFUNCS(FX::SEL_UPDATE, qv_switcher::ID_VIEW_HEX, qv_switcher::ID_VIEW_FAT_FOLDER, qv_switcher::onUpdView),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_SEARCH, qv_switcher::onCmdSearch),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_SEARCH, qv_switcher::onUpdReadable),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_SEARCH_AGAIN, qv_switcher::onCmdSearchAgain),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_SEARCH_AGAIN, qv_switcher::onUpdSearchAgain),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_GOTO, qv_switcher::onCmdGoto),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_BACK, qv_switcher::onCmdBack),
    FXMAPFUNC(FX::SEL_UPDATE, qv_switcher::ID_BACK, qv_switcher::onUpdBack),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_WEB_SITE, qv_switcher::onCmdWebSite),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_HELP_CONTENTS, qv_switcher::onCmdHelpContents),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_ABOUT, qv_switcher::onCmdAbout),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_ENCODING, qv_switcher::onCmdEncoding),
    FXMAPFUNCS(FX::SEL_COMMAND, qv_switcher::ID_JUMP_PARTITION_1, qv_switcher::ID_JUMP_BOOT_SECTOR,
               qv_switcher::onCmdJump),
    FXMAPFUNCS(FX::SEL_UPDATE, qv_switcher::ID_JUMP_PARTITION_1, qv_switcher::ID_JUMP_BOOT_SECTOR,
               qv_switcher::onUpdJump),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_JUMP_CURRENT_ENTRY, qv_switcher::onCmdJumpCurrentEntry),
    FXMAPFUNC(FX::SEL_COMMAND, qv_switcher::ID_PROPERTIES, qv_switcher::onCmdProperties),
    FXMAPFUNC(FX::SEL_SELECTION_LOST, 0, qv_switcher::onSelectionLost),
    FXMAPFUNC(FX::SEL_CLIPBOARD_REQUEST, 0, qv_switcher::onClipboardRequest),
    FXMAPFUNC(FX::SEL_CHORE, qv_switcher::ID_REAP_VIEWS, qv_switcher::onReapViews),
};

FXIMPLEMENT(qv_switcher, FXZVerticalFrame, qv_switcherMap, ARRAYNUMBER(qv_switcherMap))

static_assert(qv_switcher::ID_VIEW_FAT_FOLDER - qv_switcher::ID_VIEW_HEX == VIEW_FAT_FOLDER);
// This check and the one above keep the id ranges in step with the view and jump numbering.
// onCmdView subtracts ID_VIEW_HEX and onCmdJump subtracts ID_JUMP_PARTITION_1, so an id added
// inside either range would shift every later index.
static_assert(qv_switcher::ID_JUMP_BOOT_SECTOR - qv_switcher::ID_JUMP_PARTITION_1 == JUMP_BOOT_SECTOR);

namespace {

// ShellExecute's "shown normally".
constexpr FXint show_normally = 5;

// The shared state of all switchers.
int live_switchers = 0;
// Zero until registered. It is registered once the application is initialized, by create or by
// acquireBlockSelection, and is then shared by every switcher.
FX::FXDragType block_drag_type = 0;
// The status-bar labels keep the width of their widest text, measured once.
FXint position_label_width = 0;
// Like position_label_width, this stays zero until a label's font can be measured; after that it
// is fixed for the rest of the process and used by every switcher's view label.
FXint view_label_width = 0;

constexpr const char* block_drag_type_name = "QV_DRAG_TYPE";

// The MSG_VIEW string, a space, then the view kind's status message. An index without a kind gives
// only the prefix and the space, so measuring every index in updateViewLabel never fails.
FXString viewLabelText(int index) {
  FXString text = catalogString(MSG_VIEW);
  text.append(char16_t(u' '));
  if (const qv_view_kind* kind = qv_viewKind(index)) text.append(catalogString(kind->statusMessage));
  return text;
}

// A font without an id has not been created on the display, so its text widths cannot be measured
// yet; the width caches wait until this holds.
bool measurable(const FXLabel* label) { return label && label->getFont() && label->getFont()->id(); }

// The text's width in the label's font, plus the left and right paddings, plus the border on both
// sides. For example, 80-pixel text with pads of 2 and 2 and a border of 1 gives 80 + 2 + 2 + 2 =
// 86.
FXint labelWidthFor(FXLabel* label, const FXString& text) {
  return label->getFont()->getTextWidth(toFox(text)) + label->getPadLeft() + label->getPadRight() +
         2 * label->getBorderWidth();
}

// LAYOUT_FIX_WIDTH makes the layout keep the set width instead of sizing the label to each new
// text, so the status bar does not shift as the numbers change.
void fixLabelWidth(FXLabel* label, FXint width) {
  label->setLayoutHints(label->getLayoutHints() | FX::LAYOUT_FIX_WIDTH);
  label->setWidth(width);
}

// The section name is copied into a std::string that owns its bytes while the settings functions
// use c_str().
std::string sectionName(const FXString& section) { return toFox(section).text(); }

}  // namespace

// This constructor is used by the toolkit's metaclass machinery. It leaves counted false, so its
// destructor never lowers live_switchers.
qv_switcher::qv_switcher() = default;

// A sector count of 0 becomes 1, so the range is never empty and lastSector() equals firstSector
// for it rather than wrapping below it.
qv_switcher::qv_switcher(int initialView, FX::FXComposite* parent, uint32_t diskId, uint32_t firstSector,
                         uint32_t sectorCount, uint32_t sector, uint32_t offset, FX::FXWindow* owner)
    : FXZVerticalFrame(parent, FXuint(FX::LAYOUT_FILL_X) | FX::LAYOUT_FILL_Y | FX::FRAME_SUNKEN, 0, 0, 0, 0, 0, 0, 0, 0,
                       4, 4),
      ownerWindow(owner),
      diskId_(diskId),
      disk_(find_disk_by_id(diskId)),
      firstSector_(firstSector),
      sectorCount_(sectorCount ? sectorCount : 1) {
  cursor_.init(disk_, sector, offset);
  // This constructor is the only place that sets counted. The destructor lowers the shared count
  // only for a switcher that raised it.
  counted = true;
  // Post-increment: the test sees the count from before this switcher, so only the first live
  // switcher acquires the font.
  if (live_switchers++ == 0) {
    qv_acquireEditorFont(getApp());
  }
  // A window opened on a sector that another one shows comes to it too.
  qv_bufferOnArrival(cursor_);
  // The view is built last: VIEW_DETECT reads the buffer at the cursor, which needs cursor_.init
  // and the buffer's arrival done first.
  setView(initialView);
}

qv_switcher::~qv_switcher() {
  // The wrappers' destructors below no longer reach this class's settings.
  saveLayoutOnce();
  // The current view leaves the live view list before it is deleted, so the list keeps no pointer
  // to a freed view.
  if (view_) {
    qv_liveViews().remove(view_);
    delete view_;
    view_ = nullptr;
  }
  // The pending reap chore is removed before the retired views are deleted directly; otherwise it
  // could later be delivered to this destroyed switcher.
  getApp()->removeChore(this, ID_REAP_VIEWS);
  deleteRetiredViews();
  history_.clear();
  search.free();
  // A switcher made by the default constructor was never counted, so it leaves the shared state
  // alone.
  if (!counted) return;
  // Pre-decrement: only the switcher that brings the count to zero releases the shared font and
  // closes the lists.
  if (--live_switchers == 0) {
    qv_releaseEditorFont();
    // The windows asked about their modified sectors before they closed.
    qv_closeEditorLists();
  }
}

void qv_switcher::create() {
  // Registration needs an initialized application. If it is still zero here, acquireBlockSelection
  // registers it later.
  if (!block_drag_type && getApp()->isInitialized()) block_drag_type = getApp()->registerDragType(block_drag_type_name);
  // The font is created before FXZVerticalFrame::create creates the children, which include the
  // view's window.
  qv_createEditorFont(getApp());
  FXZVerticalFrame::create();
}

FX::FXDragType qv_switcher::blockDragType() { return block_drag_type; }

FX::FXDragType qv_switcher::textDragType() { return FX::FXWindow::textType; }

int qv_switcher::liveCount() { return live_switchers; }

// --- views ---

int qv_switcher::detectView() {
  sector_buffer* buffer = qv_bufferForPosition(cursor_);
  const uint8_t* bytes = buffer->data();
  // An unreadable sector opens in hexadecimal.
  if (!buffer->readable()) return VIEW_HEX;
  // tableJump lets qv_detectView treat the sector as a partition table after a jump through an
  // extended entry. The callback lets it ask, when it needs to, whether a partition starts at the
  // cursor's sector.
  return qv_detectView(bytes, buffer->size(), tableJump,
                       [this] { return qv_partitionStartsAt(disk_, cursor_.sector); });
}

void qv_switcher::setView(int index) {
  // VIEW_DETECT is resolved first, so a detected index is checked against the range below like any
  // other.
  if (index == VIEW_DETECT) index = detectView();
  // Any index outside [0, qv_view_count) falls back to VIEW_HEX.
  if (index < 0 || index >= qv_view_count) index = VIEW_HEX;
  // Asking again for the view already shown resets and redraws that view instead of building a new
  // one.
  if (view_ && index == viewIndex_) {
    view_->resetView();
    view_->redraw();
    updateViewLabel();
    return;
  }
  // The old view gives up the block selection and leaves the live list. It is then retired rather
  // than deleted, because setView can run inside one of its own handlers. The frame's target stays
  // cleared until the new window takes its place.
  if (view_) {
    releaseBlockSelection();
    qv_liveViews().remove(view_);
    retireView(view_);
    view_ = nullptr;
    setTarget(nullptr);
  }
  viewIndex_ = index;
  // The FAT folder view is built only after the buffer's FAT entries have been classified.
  if (index == VIEW_FAT_FOLDER) qv_bufferForPosition(cursor_)->classifyFatEntries();
  view_ = qv_makeSectorView(index, this, this, disk_, firstSector_, sectorCount_, &cursor_);
  qv_liveViews().append(view_);
  FX::FXWindow* window = view_->getWindow();
  // Before the switcher itself is created, the new window is created later along with the frame.
  // Once the switcher exists, the window must be created here and the layout recalculated.
  if (id()) {
    window->create();
    recalc();
  }
  setTarget(window);
  updateViewLabel();
}

void qv_switcher::retireView(sector_view* view) {
  // Releasing the grab and stopping auto-scroll keep the hidden view from acting on the mouse any
  // further.
  view->releaseGrab();
  view->stopAutoScroll();
  FX::FXWindow* window = view->getWindow();
  // The keyboard goes to the view that takes its place.
  if (getFocus() == window) window->killFocus();
  window->hide();
  retired.push_back(view);
  getApp()->addChore(this, ID_REAP_VIEWS);
}

// The list is swapped out first, so a view retired while these are being deleted lands in the
// fresh list instead of the one being iterated.
void qv_switcher::deleteRetiredViews() {
  std::vector<sector_view*> going;
  going.swap(retired);
  for (sector_view* view : going) {
    // destroy frees the window's server-side resource before the C++ object is deleted.
    view->getWindow()->destroy();
    delete view;
  }
}

long qv_switcher::onReapViews(FX::FXObject*, FX::FXSelector, void*) {
  deleteRetiredViews();
  return 1;
}

void qv_switcher::gotoSector(uint32_t sector) {
  if (!view_ || sector == cursor_.sector) return;
  // The 64-bit sum cannot wrap. For example, firstSector 0xFFFFFF00 with count 0x100 gives an end
  // of 0x100000000, not 0, so sector 0xFFFFFFFF is still accepted.
  if (sector < firstSector_ || uint64_t(sector) >= uint64_t(firstSector_) + sectorCount_) return;
  disk_position target = cursor_;
  target.sector = sector;
  target.offset = 0;
  // moveTo may stop at the save prompt. cursorMoved lets the view follow whatever cursor_ holds
  // afterwards.
  cursor_.moveTo(target);
  view_->cursorMoved(nullptr);
  if (cursor_.sector != sector) return;  // refused at the save prompt
  // The history keeps the position left.
  cursor_.swap();
  pushHistory();
  cursor_.swap();
  // The new sector picks its own view. tableJump, if jumpTo set it, is still set during this
  // detection.
  setView(VIEW_DETECT);
}

// The entries are allocated on the heap; onCmdBack removes and deletes the newest one.
void qv_switcher::pushHistory() { history_.append(new history_entry(cursor_, viewIndex_)); }

bool qv_switcher::canClose() {
  if (!view_) return true;
  // Pending field text goes into the buffer first, so isModified also sees edits that are still in
  // a field.
  view_->commitEdits();
  sector_buffer* buffer = qv_bufferAt(cursor_);
  if (buffer && buffer->isModified() && !qv_sectorShownElsewhere(view_, disk_, cursor_.sector) &&
      view_->askSaveSector(buffer) == SAVE_ANSWER_CANCEL)
    return false;
  qv_liveViews().remove(view_);
  qv_redrawAllViews();
  return true;
}

// The editor's long scroll area is tried first, then the toolkit's scroll area; a view whose
// window is neither reports its own width.
FXint qv_switcher::viewScrollbarWidth() {
  if (!view_) return 0;
  FX::FXWindow* window = view_->getWindow();
  if (auto* area = dynamic_cast<FXScrollAreaLong*>(window)) return area->verticalScrollBar()->getDefaultWidth();
  if (auto* area = dynamic_cast<FX::FXScrollArea*>(window)) return area->verticalScrollBar()->getDefaultWidth();
  return view_->getScrollbarWidth();
}

// --- status bar ---

void qv_switcher::setStatusWidgets(FXStatusline* status, FXLabel* position, FXLabel* viewName) {
  statusLine = status;
  positionLabel = position;
  viewLabel = viewName;
}

void qv_switcher::updateStatus() {
  if (!statusLine) return;
  FXString text;
  text.format(u"%s %I64u", catalogText(MSG_SECTOR), uint64_t(cursor_.sector));
  // The line shows its normal text again after a tool tip's help.
  const FX::FXString shown = toFox(text);
  statusLine->setNormalText(shown);
  statusLine->setText(shown);
}

void qv_switcher::updatePosition() {
  if (!positionLabel) return;
  FXString text;
  text.format(u"%s %I64u", catalogText(MSG_POSITION), uint64_t(cursor_.offset));
  // The widest text is measured once, as the label followed by " 0000". While the font cannot be
  // measured the width stays zero, and later calls try again.
  if (position_label_width == 0 && measurable(positionLabel)) {
    FXString widest = catalogString(MSG_POSITION);
    widest.append(FXString(u" 0000"));
    position_label_width = labelWidthFor(positionLabel, widest);
  }
  if (position_label_width > 0 && positionLabel->getWidth() != position_label_width)
    fixLabelWidth(positionLabel, position_label_width);
  positionLabel->setText(text);
}

void qv_switcher::updateViewLabel() {
  if (!viewLabel) return;
  // Every view's text is measured and the largest width kept, so switching views never changes the
  // label's width.
  if (view_label_width == 0 && measurable(viewLabel)) {
    for (int i = 0; i < qv_view_count; ++i)
      view_label_width = std::max(view_label_width, labelWidthFor(viewLabel, viewLabelText(i)));
  }
  if (view_label_width > 0 && viewLabel->getWidth() != view_label_width) fixLabelWidth(viewLabel, view_label_width);
  viewLabel->setText(viewLabelText(viewIndex_));
  // The parent lays out again, since the label's width may just have been fixed and its text has
  // changed.
  if (viewLabel->getParent()) viewLabel->getParent()->recalc();
}

bool qv_switcher::statusLabelsMeasurable() const { return measurable(positionLabel) && measurable(viewLabel); }

// --- settings ---

void qv_switcher::saveLayout() {
  // An empty section means the window gave none, and nothing is written.
  if (layoutSection.isEmpty()) return;
  switcher_layout layout;
  // The engine queries that follow answer about the selected disk, so the switcher's disk is
  // selected first. Its position, last sector and signature are stored with the range.
  engine_link::command(CMD_SELECT_DISK, diskId_);
  layout.diskNumber = static_cast<uint32_t>(engine_link::query(QUERY_DISK_POSITION));
  layout.diskLastSector = static_cast<uint32_t>(engine_link::query(QUERY_DISK_LAST_SECTOR));
  layout.diskSignature = static_cast<uint32_t>(engine_link::query(QUERY_DISK_SIGNATURE));
  layout.firstSector = firstSector_;
  layout.sectorCount = sectorCount_;
  layout.sector = cursor_.sector;
  layout.offset = cursor_.offset;
  layout.viewIndex = viewIndex_;
  layout.encodingIndex = search.encodingIndex;
  qv_writeSwitcherLayout(settings(), sectionName(layoutSection).c_str(), layout);
}

FXbool qv_switcher::loadLayout() {
  // A second window keeps what it detected and what its bar shows.
  if (layoutSection.isEmpty() || live_switchers > 1) return false;
  const switcher_choices chosen = qv_readSwitcherChoices(settings(), sectionName(layoutSection).c_str());
  // Only a non-negative stored view index is applied.
  if (chosen.viewIndex >= 0) setView(chosen.viewIndex);
  // An encoding ICU could not open is not listed: the default stays.
  if (chosen.encodingIndex >= 0 && qv_encodingConverter(chosen.encodingIndex)) {
    const FX::FXString name = toFox(FXString(qv_encodingName(chosen.encodingIndex)));
    if (encodingCombo) encodingCombo->setText(name);
    // The encoding command goes through this switcher's own handler, as the combo would send it,
    // so converter_ and the search settings change in one place.
    handle(this, FXSEL(FX::SEL_COMMAND, ID_ENCODING), const_cast<FX::FXchar*>(name.text()));
    // The combo item comes from qv_countConverters and is selected only if it is below the number
    // of items.
    const FXint item = qv_countConverters(chosen.encodingIndex);
    if (encodingCombo && item < encodingCombo->getNumItems()) encodingCombo->setCurrentItem(item);
  }
  return true;
}

// --- the toolkit selection ---

void qv_switcher::acquireBlockSelection() {
  // Without a server-side window there is nothing to own the selection.
  if (!id()) return;
  // The type is registered here too, for a switcher whose create ran before the application was
  // initialized.
  if (!block_drag_type) block_drag_type = getApp()->registerDragType(block_drag_type_name);
  // Two types are offered: the toolkit's text type and the editor's block type.
  const FX::FXDragType types[] = {textDragType(), block_drag_type};
  // Taken again while held, the toolkit tells the switcher of a loss first.
  acquireSelection(types, 2);
  // A fresh acquisition ends any loan to a dialog.
  selectionLent = false;
}

void qv_switcher::releaseBlockSelection() {
  selectionLent = false;
  if (hasSelection()) releaseSelection();
}

bool qv_switcher::selectionOwned() const { return qv_selectionOwner(getApp()) != nullptr; }

void qv_switcher::releaseOwnedSelection() {
  if (FX::FXWindow* owner = qv_selectionOwner(getApp())) owner->releaseSelection();
}

bool qv_switcher::selectionInside() const {
  FX::FXWindow* owner = qv_selectionOwner(getApp());
  return owner && (owner == this || owner->isChildOf(this));
}

// The toolkit tells of a loss to another window of this program before the
// server knows: the server still names this program as the owner. Such a
// window is one of the program's dialogs (Go to selects its text as it
// opens, the user selects the value in Fill or the text in Search): the
// block stays, and the switcher takes the selection back when the command
// is over (reclaimSelection). A form's field editors and another window's
// new block clear the blocks themselves. A loss to another program drops
// the block.
long qv_switcher::onSelectionLost(FX::FXObject*, FX::FXSelector, void*) {
  if (view_ && view_->hasBlock() && qv_selectionOwner(getApp())) {
    selectionLent = true;
    return 1;
  }
  if (view_) view_->clearBlock();
  return 1;
}

void qv_switcher::reclaimSelection() {
  if (!selectionLent) return;
  selectionLent = false;
  // There is nothing to take back if the view has gone, its block was cleared, or the switcher
  // already holds the selection again.
  if (!view_ || !view_->hasBlock() || hasSelection()) return;
  // Another program took it from the dialog meanwhile.
  if (qv_selectionHeldElsewhere(getApp()))
    view_->clearBlock();
  else
    acquireBlockSelection();
}

// The block itself lives in the editor's own clipboard; other programs are
// told the types and get no data.
long qv_switcher::onClipboardRequest(FX::FXObject*, FX::FXSelector, void*) { return 1; }

// --- helpers of the commands ---

bool qv_switcher::readable() { return view_ && view_->cursorReadable(); }

bool qv_switcher::cursorModified() const {
  const sector_buffer* buffer = qv_bufferAt(cursor_);
  return buffer && buffer->isModified();
}

// Edits need a disk opened exclusively. Undo, Undo all and Save sector check this before touching
// the buffer.
bool qv_switcher::canEdit() const { return disk_ && disk_->exclusive; }

void qv_switcher::focusView() {
  reclaimSelection();
  // SEL_FOCUS_SELF asks the view's window to take the keyboard focus itself.
  if (view_) view_->getWindow()->handle(this, FXSEL(FX::SEL_FOCUS_SELF, 0), nullptr);
}

// Sends the enable or check command back to the widget that asked for its update, which is how the
// toolkit sets a menu item's or button's state. It always returns 1, marking the update as
// handled.
long qv_switcher::answer(FX::FXObject* sender, bool on, FXuint onId, FXuint offId) {
  if (sender) sender->handle(nullptr, FXSEL(FX::SEL_COMMAND, on ? onId : offId), nullptr);
  return 1;
}

long qv_switcher::enable(FX::FXObject* sender, bool on) {
  return answer(sender, on, FX::FXWindow::ID_ENABLE, FX::FXWindow::ID_DISABLE);
}

long qv_switcher::check(FX::FXObject* sender, bool on) {
  return answer(sender, on, FX::FXWindow::ID_CHECK, FX::FXWindow::ID_UNCHECK);
}

bool qv_switcher::jumpTarget(int jump, uint64_t* target) {
  sector_buffer* buffer = qv_bufferAt(cursor_);
  if (!buffer) return false;
  const uint8_t* bytes = buffer->data();
  // At least table_sector_size bytes must be there before the entries are read.
  if (!buffer->readable() || buffer->size() < table_sector_size) return false;
  *target = qv_jumpTarget(bytes, disk_, cursor_.sector, jump);
  return true;
}

void qv_switcher::jumpTo(int jump) {
  uint64_t target = 0;
  // Return in an entry comes here without the button's update: a target
  // the button would not offer is not jumped to either.
  if (!jumpTarget(jump, &target) || !qv_jumpOffered(target, cursor_.sector, firstSector_, sectorCount_)) return;
  // The table an extended entry leads to opens as a partition table even
  // when it looks like a boot sector.
  tableJump = qv_jumpIsExtended(qv_bufferAt(cursor_)->data(), jump);
  // tableJump is cleared right after gotoSector, so only the view detection of this jump sees it.
  gotoSector(uint32_t(target));
  tableJump = false;
}

// --- commands and their updates ---

long qv_switcher::onCmdUndo(FX::FXObject*, FX::FXSelector, void*) {
  if (!canEdit() || !view_) return 1;
  view_->commitEdits();
  // undoLast receives the cursor; the view is then told the cursor moved, so it follows any change
  // to it.
  view_->bufferOfCursor()->undoLast(cursor_);
  view_->cursorMoved(nullptr);
  qv_redrawAllViews();
  focusView();
  return 1;
}

// Shared by Undo, Undo all and Save sector (see the map): all three are enabled exactly when the
// cursor's sector has undo records.
long qv_switcher::onUpdUndo(FX::FXObject* sender, FX::FXSelector, void*) { return enable(sender, cursorModified()); }

long qv_switcher::onCmdUndoAll(FX::FXObject*, FX::FXSelector, void*) {
  if (!canEdit() || !view_) return 1;
  view_->commitEdits();
  view_->bufferOfCursor()->revertAll();
  qv_redrawAllViews();
  focusView();
  return 1;
}

long qv_switcher::onCmdMarkBlock(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  // Blocks are marked only in the hex view of a readable sector, the same test onUpdMarkBlock uses
  // to enable the command.
  if (readable() && viewIndex_ == VIEW_HEX) view_->onCmdMarkBlock();
  focusView();
  return 1;
}

long qv_switcher::onUpdMarkBlock(FX::FXObject* sender, FX::FXSelector, void*) {
  return enable(sender, readable() && viewIndex_ == VIEW_HEX);
}

// Copy also needs the toolkit selection inside this switcher, so a block whose selection another
// window holds does not enable it.
long qv_switcher::onUpdCopy(FX::FXObject* sender, FX::FXSelector, void*) {
  return enable(sender, readable() && selectionInside() && (view_->canCopyBlock() || view_->canCopyText()));
}

// Shared by Write to file, Read from file and Search.
long qv_switcher::onUpdReadable(FX::FXObject* sender, FX::FXSelector, void*) { return enable(sender, readable()); }

long qv_switcher::onCmdRecalcPartition(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  // A negative result means the cursor's offset is not in a partition entry.
  const int entry = qv_entryJumpAt(cursor_.offset);
  if (viewIndex_ != VIEW_PARTITION_TABLE || entry < 0) return 1;
  sector_buffer* buffer = view_->bufferOfCursor();
  const uint8_t* bytes = buffer->data();
  if (!buffer->readable()) return 1;
  // The entry's first byte. In a standard MBR, where the entries start at byte 446 and take 16
  // bytes each, entry 2 starts at 446 + 2 * 16 = 478.
  const uint32_t at = jump_entries_first_offset + uint32_t(entry) * partition_entry_size;
  partition_entry e;
  // The entry is copied out with memcpy, so the struct is read without depending on the buffer's
  // alignment; its CHS fields are recomputed and the bytes copied back.
  std::memcpy(&e, bytes + at, sizeof e);
  entry_recompute_chs(e, disk_, cursor_.sector);
  uint8_t out[partition_entry_size];
  std::memcpy(out, &e, sizeof out);
  // No record when nothing was missing.
  buffer->setBytes(out, partition_entry_size, cursor_, at, false);
  qv_redrawAllViews();
  return 1;
}

long qv_switcher::onUpdRecalcPartition(FX::FXObject* sender, FX::FXSelector, void*) {
  return enable(sender, viewIndex_ == VIEW_PARTITION_TABLE && qv_entryJumpAt(cursor_.offset) >= 0);
}

// The open-disk function is optional; without one the command does nothing beyond committing
// edits.
long qv_switcher::onCmdOpen(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  if (qv_editorDialogs().openDisk) qv_editorDialogs().openDisk();
  return 1;
}

long qv_switcher::onCmdSaveSector(FX::FXObject*, FX::FXSelector, void*) {
  if (!canEdit() || !view_) return 1;
  view_->commitEdits();
  sector_buffer* buffer = view_->bufferOfCursor();
  // A sector that could not be written keeps its edits.
  if (buffer->isModified() && !buffer->commit()) qv_coreUser().saveError(view_->getWindow(), buffer);
  qv_redrawAllViews();
  return 1;
}

// The view index is the id's distance from ID_VIEW_HEX; for example, ID_VIEW_FAT16_BOOT gives 2.
long qv_switcher::onCmdView(FX::FXObject*, FX::FXSelector sel, void*) {
  if (view_) view_->commitEdits();
  setView(int(FXSELID(sel)) - ID_VIEW_HEX);
  return 1;
}

// Only the menu item of the current view is checked.
long qv_switcher::onUpdView(FX::FXObject* sender, FX::FXSelector sel, void*) {
  return check(sender, viewIndex_ == int(FXSELID(sel)) - ID_VIEW_HEX);
}

// Search again also needs a pattern left by an earlier search.
long qv_switcher::onUpdSearchAgain(FX::FXObject* sender, FX::FXSelector, void*) {
  return enable(sender, readable() && search.patternLength > 0);
}

long qv_switcher::onCmdGoto(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  if (auto run = qv_editorDialogs().runGoto) {
    disk_position target;
    // The dialog starts at offset 0 of the current sector.
    target.init(disk_, cursor_.sector, 0);
    // When the user accepts a target, the position left is pushed first, so Back returns to it.
    // Unlike gotoSector, the current view is kept and not detected again.
    if (run(view_->getWindow(), cursor_, firstSector_, lastSector(), &target)) {
      pushHistory();
      cursor_.moveTo(target);
      view_->cursorMoved(nullptr);
      view_->redraw();
    }
  }
  focusView();
  return 1;
}

long qv_switcher::onCmdBack(FX::FXObject*, FX::FXSelector, void*) {
  if (!view_) return 1;
  view_->commitEdits();
  // The newest entry, or null when the history is empty.
  auto* entry = static_cast<history_entry*>(history_.last());
  if (!entry) return 1;
  cursor_.moveTo(entry->position);
  view_->cursorMoved(nullptr);
  // A move refused at the save prompt keeps the entry.
  if (cursor_.sector != entry->position.sector) return 1;
  const int index = entry->viewIndex;
  history_.remove(entry);
  delete entry;
  setView(index);
  return 1;
}

long qv_switcher::onUpdBack(FX::FXObject* sender, FX::FXSelector, void*) { return enable(sender, !history_.empty()); }

long qv_switcher::onCmdWebSite(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  const char* address = catalogText8(MSG_WEB_ADDRESS);
  // Nothing happens without an address in the catalog or without the platform's API layer.
  if (!address || !fxwinapi) return 1;
  const FXString target = fromFox(address);
  // The "open" verb hands the address to the system's default handler for it.
  fxwinapi->shellExecute(this, u"open", target.text(), nullptr, nullptr, show_normally);
  return 1;
}

long qv_switcher::onCmdHelpContents(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  qv_showHelp(this, HELP_KIND_CONTENTS);
  return 1;
}

long qv_switcher::onCmdAbout(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  // With no view, the switcher itself owns the box.
  if (auto show = qv_editorDialogs().showAbout) show(view_ ? view_->getWindow() : this);
  return 1;
}

long qv_switcher::onCmdEncoding(FX::FXObject*, FX::FXSelector, void* ptr) {
  if (view_) view_->commitEdits();
  // ptr carries the encoding's name as the combo sends it; an unknown name changes nothing.
  const int index = qv_findEncodingByName(fromFox(static_cast<const FX::FXchar*>(ptr)));
  if (index < 0) return 1;
  converter_ = qv_encodingConverter(index);
  search.encodingIndex = index;
  // The search's skip table is dropped whenever the encoding changes.
  search.dropSkipTable();
  if (view_) view_->redraw();
  focusView();
  return 1;
}

// The forms ask for jumps by number; the jump commands follow in that order.
static_assert(int(qv_switcher::ID_JUMP_PARTITION_1) + int(QV_JUMP_ENTRY_4) == int(qv_switcher::ID_JUMP_PARTITION_4) &&
              int(qv_switcher::ID_JUMP_PARTITION_1) + int(QV_JUMP_BOOT_SECTOR) ==
                  int(qv_switcher::ID_JUMP_BOOT_SECTOR) &&
              int(qv_switcher::ID_JUMP_PARTITION_1) + int(QV_JUMP_CURRENT_ENTRY) ==
                  int(qv_switcher::ID_JUMP_CURRENT_ENTRY));

// Maps a jump number to its command id, or 0 outside QV_JUMP_ENTRY_1..QV_JUMP_CURRENT_ENTRY. By
// the checks above, QV_JUMP_BOOT_SECTOR gives ID_JUMP_BOOT_SECTOR.
FXuint qv_switcher::jumpMessage(int jump) const {
  return jump >= QV_JUMP_ENTRY_1 && jump <= QV_JUMP_CURRENT_ENTRY ? FXuint(ID_JUMP_PARTITION_1 + jump) : 0;
}

long qv_switcher::onCmdJump(FX::FXObject*, FX::FXSelector sel, void*) {
  if (view_) view_->commitEdits();
  // The jump number is the id's distance from ID_JUMP_PARTITION_1; for example,
  // ID_JUMP_PARTITION_3 gives 2.
  jumpTo(int(FXSELID(sel)) - ID_JUMP_PARTITION_1);
  return 1;
}

long qv_switcher::onUpdJump(FX::FXObject* sender, FX::FXSelector sel, void*) {
  uint64_t target = 0;
  // The same test that jumpTo applies, so a button is enabled exactly when its jump would run.
  const bool on = jumpTarget(int(FXSELID(sel)) - ID_JUMP_PARTITION_1, &target) &&
                  qv_jumpOffered(target, cursor_.sector, firstSector_, sectorCount_);
  return enable(sender, on);
}

long qv_switcher::onCmdJumpCurrentEntry(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  const int entry = qv_entryJumpAt(cursor_.offset);
  // The entry under the cursor is used as the jump number, and only in the partition-table view.
  if (viewIndex_ == VIEW_PARTITION_TABLE && entry >= 0) jumpTo(entry);
  return 1;
}

long qv_switcher::onCmdProperties(FX::FXObject*, FX::FXSelector, void*) {
  if (view_) view_->commitEdits();
  // The properties box gets the disk's id, with the view's window, or else the switcher, as its
  // owner.
  if (auto show = qv_editorDialogs().showProperties) show(view_ ? view_->getWindow() : this, diskId_);
  return 1;
}
