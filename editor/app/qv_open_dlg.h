// The open dialog: the disk map of the machine's disks, from which the user
// chooses what to edit (a whole disk, a partition, an unpartitioned or an
// unsupported region), turned into the range a main window opens: a disk
// id, a first sector and a sector count.
//
// It is modeless and may be shown several times at once (the program's
// start, Disk > Open, a second start of the program); each one has a disk
// browser of its own. OK (or a double click in the map) hides the dialog
// and opens a main window on the chosen range; Cancel and the close box
// hide and destroy it, and end the program when nothing else is shown.
// A dialog done with is deleted once the event that ended it is over.
#pragma once

#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXButton;
class FXZBrowserItem;
class FXZDaBrowser;
class FXZDaGraphView;

class qv_open_dlg : public FXZDialog {
  FXDECLARE(qv_open_dlg)
 public:
  enum {
    ID_DISK_VIEW = FX::FXDialogBox::ID_LAST,
    ID_DISK_BROWSER,
    ID_HELP,
    ID_REAP,  // a dialog done with deletes itself when the event loop is idle
    ID_LAST
  };

  // The dialog's width; its default height is at most MaxHeight.
  static constexpr FXint Width = 600;
  static constexpr FXint MaxHeight = 350;

  explicit qv_open_dlg(FX::FXApp* app);
  ~qv_open_dlg() override;

  // The map applies what its document changed before it is first drawn.
  void create() override;
  FXint getDefaultWidth() override;
  FXint getDefaultHeight() override;
  // Counts the dialog out of the shown open dialogs.
  void hide() override;

  long onCmdAccept(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdCancel(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChgSelection(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;
  long onReap(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  // What OK opens: the disk's id (0 until something is chosen), the first
  // sector and the sector count, cut at the disk's last sector; the count
  // is 0 for a region that starts past it, which OK refuses to open.
  uint32_t chosenDisk() const { return diskId; }
  uint32_t chosenFirstSector() const { return firstSector; }
  uint32_t chosenSectorCount() const { return sectorCount; }

  FXZDaBrowser* browser() const { return browser_; }
  FXZDaGraphView* view() const { return view_; }
  FXButton* okButton() const { return ok; }

 protected:
  qv_open_dlg() = default;

 private:
  // Selects every region of the disk item, so that the map marks the whole
  // disk.
  void selectRegionsOf(FXZBrowserItem* disk);
  // The width the map gets in the dialog `width` wide: each frame around
  // it takes its paddings and borders.
  FXint mapWidthFor(FXint width) const;

  uint32_t diskId = 0;
  uint32_t firstSector = 0;
  uint32_t sectorCount = 0;
  uint32_t diskLastSector = 0;
  FX::FXIcon* icon = nullptr;
  FXZDaBrowser* browser_ = nullptr;
  FXZDaGraphView* view_ = nullptr;
  FXButton* ok = nullptr;
  bool counted = false;
};

// Builds an open dialog for the application, creates it and shows it
// centred on the screen; the dialog, and its X window.
qv_open_dlg* qv_showOpenDialog();
FX::FXID qv_openDiskDialog();

// Deletes the open dialogs still there, before the application goes: their
// disk browsers hand their icons back to it.
void qv_deleteOpenDialogs(FX::FXApp* app);
