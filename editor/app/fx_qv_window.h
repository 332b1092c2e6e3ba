// The editor's main window, one per opened range (a disk, a partition or a
// free region): a menu bar and two tool bars ("Standard" with the command
// buttons and the web link, "Encoding" with the code pages), each dockable
// and able to float in a shell of its own; the command dispatcher
// (qv_switcher) in the middle; and a status bar with the cursor's sector,
// its offset and the view's name. Every command goes to the dispatcher but
// closing the window and showing or hiding the bars.
//
// A disk without the access flag gets no editing entries or buttons (Undo,
// Paste, Fill, Save, Read from file, Recalculate partition) and a title
// that says "- read-only mode"; writing a block to a file changes no sector
// and stays offered there. When the disk lacks the flag because another
// program holds it for writing, the first window opened on it in this run
// says so in a box, once the window is shown.
//
// The window keeps its placement in the settings section "MAIN", so that
// every new main window opens where and as large as the last one closed.
// Closing it asks the dispatcher about a modified sector; closing the last
// main window ends the program unless an open dialog is shown.
#pragma once

#include "platform/FXString.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXComboBox;
class FXLabel;
class FXStatusbar;
class qv_switcher;

class fx_qv_window : public FXZMainWindow {
  FXDECLARE(fx_qv_window)
 public:
  enum {
    ID_CLOSE_WINDOW = FX::FXMainWindow::ID_LAST,
    ID_TOGGLE_TOOLBAR,
    ID_TOGGLE_ENCODING_BAR,
    ID_TOGGLE_STATUS_LINE,
    ID_REAP,                // the closed window deletes itself when the event loop is idle
    ID_TELL_WHY_READ_ONLY,  // why the disk is read-only, once the window is shown
    ID_LAST
  };

  // The window's height before a stored placement applies.
  static constexpr FXint DefaultHeight = 400;
  // Cells of the default width (a row of 16 bytes in the hex view).
  static constexpr FXint DefaultCells = 72;

  fx_qv_window(FX::FXApp* app, uint32_t diskId, uint32_t firstSector, uint32_t sectorCount, uint32_t sector,
               uint32_t offset);
  ~fx_qv_window() override;

  // Builds the content, creates the window and shows it: a restored window
  // by the default placement, any other one 72 cells wide and centred on
  // the screen; a placement stored in "MAIN" takes the place of either.
  void create() override;
  void destroy() override;
  // On the first layout the status bar's labels are filled in.
  void layout() override;

  long onClose(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onConfigure(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdToggle(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdToggle(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onReap(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onTellWhyReadOnly(FX::FXObject* sender, FX::FXSelector sel, void* ptr);

  qv_switcher* switcher() const { return switcher_; }
  FX::FXMenuBar* menuBar() const { return menuBar_; }
  FX::FXToolBar* standardBar() const { return standardBar_; }
  FX::FXToolBar* encodingBar() const { return encodingBar_; }
  FX::FXToolBarShell* standardShell() const { return standardShell_; }
  FX::FXToolBarShell* encodingShell() const { return encodingShell_; }
  FXStatusbar* statusBar() const { return statusBar_; }
  FXComboBox* encodingCombo() const { return encodingCombo_; }
  FXLabel* positionLabel() const { return positionLabel_; }
  FXLabel* viewLabel() const { return viewLabel_; }
  // The menu panes: Disk, Edit, View, Search and Help.
  FX::FXMenuPane* diskMenu() const { return panes[0]; }
  FX::FXMenuPane* editMenu() const { return panes[1]; }
  FX::FXMenuPane* viewMenu() const { return panes[2]; }
  FX::FXMenuPane* searchMenu() const { return panes[3]; }
  FX::FXMenuPane* helpMenu() const { return panes[4]; }

  // Set by the program start when the window reopens the last range.
  bool restored = false;

 protected:
  fx_qv_window() = default;

 private:
  void build();
  void buildMenus(bool access);
  void buildStandardBar(bool access);
  void buildEncodingBar();
  void buildStatusBar();
  void setWindowTitle(bool readOnly);
  // The bar a toggle shows or hides: a tool bar while docked, else its
  // floating shell; the status bar.
  FX::FXWindow* toggledBar(FXuint id) const;
  // The window leaves the count of main windows; the last one takes the
  // shared icons away.
  void countOut();
  // The view scrolls to the cursor after a layout that changed its size.
  void keepCursorShown();

  uint32_t diskId_ = 0;
  uint32_t firstSector_ = 0;
  uint32_t sectorCount_ = 1;
  uint32_t sector_ = 0;
  uint32_t offset_ = 0;
  uint32_t diskPosition_ = 0;  // as the title shows it
  qv_switcher* switcher_ = nullptr;
  FX::FXIcon* windowIcon = nullptr;
  FX::FXCursor* handCursor = nullptr;
  FX::FXMenuPane* panes[5] = {};
  FX::FXToolBarShell* menuShell = nullptr;
  FX::FXToolBarShell* standardShell_ = nullptr;
  FX::FXToolBarShell* encodingShell_ = nullptr;
  FX::FXMenuBar* menuBar_ = nullptr;
  FX::FXToolBar* standardBar_ = nullptr;
  FX::FXToolBar* encodingBar_ = nullptr;
  FXStatusbar* statusBar_ = nullptr;
  FXComboBox* encodingCombo_ = nullptr;
  FXLabel* positionLabel_ = nullptr;
  FXLabel* viewLabel_ = nullptr;
  bool built = false;
  bool counted = false;
  bool firstLayoutDone = false;
  // The view's size when it last showed the cursor by a layout.
  FXint shownViewWidth = 0;
  FXint shownViewHeight = 0;
};

// A main window on the range, with the cursor at (sector, offset); the
// caller creates it.
fx_qv_window* qv_openMainWindow(uint32_t diskId, uint32_t firstSector, uint32_t sectorCount, uint32_t sector,
                                uint32_t offset);

// The product name, and " - read-only mode" after it for a disk without the
// access flag.
void qv_windowTitle(FXString& out, bool readOnly);
