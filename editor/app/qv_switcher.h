// The command dispatcher of one main window: it owns the opened range (a
// disk, a partition or a free region), the cursor that every view of the
// window shares, the current view and the history of positions for Back,
// the search and block-file settings, and the chosen code page. Every menu,
// tool-bar and accelerator command of the window comes here, except
// closing the window and showing or hiding its bars.
//
// It decides which view shows a sector (detectView), replaces views
// (setView), moves the cursor for go-to, Back and the jumps of the
// partition table, and keeps the range, view and encoding in the settings
// section the window gives it ("SWITCHER"), so that the program can reopen
// the last range.
//
// The first switcher of the process makes the editor's shared state: the
// fixed font and the clipboard types; the last one to go deletes it, with
// the sector cache and the view list. The questions and boxes of the
// sector views and the block operations go to the user of the editor's
// core that the application installed (core_user.h). The
// block, search and exit commands are in qv_switcher_blocks.cpp.
#pragma once

#include "editor/core/disk_position.h"
#include "editor/core/file_block_params.h"
#include "editor/core/ptr_list.h"
#include "editor/core/search_params.h"
#include "editor/core/sector_view.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>
#include <vector>

#include <unicode/ucnv.h>

class FXComboBox;
class FXLabel;
class FXStatusline;
class stddisk;

class qv_switcher : public FXZVerticalFrame, public sector_view_host {
  FXDECLARE(qv_switcher)
 public:
  // In this order: the view ids follow VIEW_HEX .. VIEW_FAT_FOLDER, the
  // entry jumps the four partition entries.
  enum {
    ID_UNDO = FX::FXVerticalFrame::ID_LAST,
    ID_UNDO_ALL,
    ID_MARK_BLOCK,
    ID_COPY,
    ID_PASTE,
    ID_FILL,
    ID_WRITE_TO_FILE,
    ID_READ_FROM_FILE,
    ID_RECALC_PARTITION,
    ID_OPEN,
    ID_SAVE_SECTOR,
    ID_EXIT,
    ID_VIEW_HEX,
    ID_VIEW_PARTITION_TABLE,
    ID_VIEW_FAT16_BOOT,
    ID_VIEW_FAT32_BOOT,
    ID_VIEW_FAT32_FSINFO,
    ID_VIEW_NTFS_BOOT,
    ID_VIEW_FAT_FOLDER,
    ID_SEARCH,
    ID_SEARCH_AGAIN,
    ID_GOTO,
    ID_BACK,
    ID_WEB_SITE,
    ID_HELP_CONTENTS,
    ID_ABOUT,
    ID_ENCODING,
    ID_JUMP_PARTITION_1,
    ID_JUMP_PARTITION_2,
    ID_JUMP_PARTITION_3,
    ID_JUMP_PARTITION_4,
    ID_JUMP_BOOT_SECTOR,
    ID_JUMP_CURRENT_ENTRY,
    ID_PROPERTIES,
    ID_REAP_VIEWS,  // the views replaced are deleted when the event loop is idle
    ID_LAST
  };

  // The range [firstSector, firstSector + sectorCount) of the disk with
  // that id, the cursor at (sector, offset); the view `initialView`, or
  // the one the cursor's sector asks for (VIEW_DETECT). owner is the main
  // window (the owner of its dialogs).
  qv_switcher(int initialView, FX::FXComposite* parent, uint32_t diskId, uint32_t firstSector, uint32_t sectorCount,
              uint32_t sector, uint32_t offset, FX::FXWindow* owner);
  ~qv_switcher() override;

  void create() override;

  // Shows the view of that index (VIEW_DETECT: the detected one); the
  // current view again is reset and redrawn, not rebuilt.
  void setView(int index);
  // The view the cursor's sector opens in.
  int detectView();
  // Moves the cursor to offset 0 of a sector of the range (pane and nibble
  // kept) and shows it in the view it asks for; the position left goes on
  // the history. Nothing for the cursor's own sector or one outside.
  void gotoSector(uint32_t sector);
  // Appends the cursor and the view index to the history.
  void pushHistory();
  // Before the window closes: pending field texts go in, and a modified
  // sector that no other window shows is asked about. false when the user
  // cancelled; otherwise the view has left the live view list.
  bool canClose();

  // The status line shows "Sector: N", the position label "Position: N",
  // the view label "View: <name>" (each when the main window gave it).
  void updateStatus() override;
  void updatePosition() override;
  void updateViewLabel();
  // The status-bar labels' font exists on the display, so that their
  // widths can be fixed. (In the skinned look the labels have no window of
  // their own: their font tells.)
  bool statusLabelsMeasurable() const;

  // The "SWITCHER" settings: see switcher_settings.h.
  void saveLayout() override;
  FXbool loadLayout() override;

  // sector_view_host
  int viewIndex() const override { return viewIndex_; }
  void acquireBlockSelection() override;
  void releaseBlockSelection() override;
  bool selectionOwned() const override;
  void releaseOwnedSelection() override;
  UConverter* converter() const override { return converter_; }
  // The forms' jump buttons and their Return key send the jump commands here.
  FX::FXObject* commandTarget() override { return this; }
  FXuint jumpMessage(int jump) const override;

  // Set by the main window after construction.
  void setStatusWidgets(FXStatusline* status, FXLabel* position, FXLabel* view);
  void setEncodingCombo(FXComboBox* combo) { encodingCombo = combo; }

  sector_view* view() const { return view_; }
  stddisk* disk() const { return disk_; }
  uint32_t diskId() const { return diskId_; }
  uint32_t firstSector() const { return firstSector_; }
  uint32_t sectorCount() const { return sectorCount_; }
  uint32_t lastSector() const { return uint32_t(uint64_t(firstSector_) + sectorCount_ - 1); }
  const disk_position& cursor() const { return cursor_; }
  disk_position& cursor() { return cursor_; }
  // Newest last.
  const ptr_list& history() const { return history_; }
  search_params& searchSettings() { return search; }
  file_block_params& fileBlockSettings() { return fileBlock; }
  // The width the view's vertical scroll bar takes when shown.
  FXint viewScrollbarWidth();

  // The toolkit selection's owner is this switcher or inside it.
  bool selectionInside() const;
  // Gives the keyboard focus back to the view's window, and the selection
  // back to the switcher when a dialog of the command had taken it from
  // the view's block.
  void focusView();

  // The editor's clipboard types: the toolkit's text type and the block
  // type registered as "QV_DRAG_TYPE".
  static FX::FXDragType blockDragType();
  static FX::FXDragType textDragType();
  // Switchers alive in the process.
  static int liveCount();

  long onCmdUndo(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdUndo(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdUndoAll(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdMarkBlock(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdMarkBlock(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdCopy(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdCopy(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdPaste(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdPaste(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdFill(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdFill(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdWriteToFile(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdReadFromFile(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdReadable(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdRecalcPartition(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdRecalcPartition(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdOpen(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSaveSector(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdExit(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdView(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdView(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSearch(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdSearchAgain(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdSearchAgain(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdGoto(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdBack(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdBack(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdWebSite(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelpContents(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdAbout(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEncoding(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdJump(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdJump(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdJumpCurrentEntry(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdProperties(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onSelectionLost(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onClipboardRequest(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onReapViews(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

 protected:
  qv_switcher();

 private:
  // The cursor's sector is readable (its buffer was not found unreadable).
  bool readable();
  // The cursor's sector has undo records.
  bool cursorModified() const;
  // What Paste would paste: the editor's block (from our own clipboard),
  // text for a field editor of the view that has the focus, or nothing.
  enum paste_source { PASTE_NOTHING, PASTE_BLOCK, PASTE_TEXT };
  paste_source pasteSource();
  // A block in the block clipboard that may be pasted at the cursor; the
  // block commands decide (qv_switcher_blocks.cpp).
  bool blockPasteFits();
  // Jump `jump` (partition_jumps.h) from the cursor's sector: its target,
  // false when the sector cannot be read.
  bool jumpTarget(int jump, uint64_t* target);
  void jumpTo(int jump);
  bool canEdit() const;
  // A view is replaced from inside its own handlers too (a form's jump
  // button, Return in a form), which go on using it after the command: it
  // is hidden now and deleted once the event is over.
  void retireView(sector_view* view);
  // The selection lent to a dialog comes back to the block, unless another
  // program took it meanwhile (then the block goes).
  void reclaimSelection();
  void deleteRetiredViews();
  // Enables or checks the sender of an update.
  static long answer(FX::FXObject* sender, bool on, FXuint onId, FXuint offId);
  static long enable(FX::FXObject* sender, bool on);
  static long check(FX::FXObject* sender, bool on);

  FXStatusline* statusLine = nullptr;
  FXLabel* positionLabel = nullptr;
  FXLabel* viewLabel = nullptr;
  FXComboBox* encodingCombo = nullptr;
  FX::FXWindow* ownerWindow = nullptr;
  uint32_t diskId_ = 0;
  stddisk* disk_ = nullptr;
  uint32_t firstSector_ = 0;
  uint32_t sectorCount_ = 1;
  disk_position cursor_;
  search_params search;
  UConverter* converter_ = nullptr;
  sector_view* view_ = nullptr;
  int viewIndex_ = -1;
  ptr_list history_{true};
  std::vector<sector_view*> retired;
  file_block_params fileBlock;
  // Set only while a jump through an extended entry runs.
  bool tableJump = false;
  // A dialog of this program holds the selection the view's block had.
  bool selectionLent = false;
  bool counted = false;
};
