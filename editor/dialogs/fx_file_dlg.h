// The block-file dialog: the file, the offset in it and the size in bytes
// of a block written to a file (write mode) or read back from one (read
// mode). It edits the dispatcher's block-file settings in place, so that it
// opens with what was used last.
//
// In read mode the size always follows the chosen file: it is the file's
// whole length, looked up on every update (the command refuses a file of
// 4 GiB or more). OK is offered only for a name, a size other than 0, typed
// numbers that fit in 32 bits and, in read mode, a file that can be opened.
#pragma once

#include "editor/core/file_block_params.h"
#include "platform/look/FXZWindow.h"

#include <cstdint>

class FXButton;

class fx_file_dlg : public FXZDialog {
  FXDECLARE(fx_file_dlg)
 public:
  enum { ID_FILE_NAME = FX::FXDialogBox::ID_LAST, ID_BROWSE, ID_OFFSET, ID_SIZE, ID_HELP, ID_LAST };

  enum : int {
    MODE_WRITE = 0,
    MODE_READ = 1,
  };

  // Write mode: the block of blockSize bytes (0: none marked) is proposed as
  // the size.
  fx_file_dlg(FX::FXWindow* owner, file_block_params* params, uint32_t blockSize);
  // Read mode.
  fx_file_dlg(FX::FXWindow* owner, file_block_params* params);

  // The file-name field takes the focus.
  void create() override;

  int mode() const { return mode_; }
  FX::FXTextField* fileNameField() const { return fileName; }
  FX::FXTextField* offsetField() const { return offset; }
  FX::FXTextField* sizeField() const { return size; }
  FXButton* browseButton() const { return browse; }
  FXButton* okButton() const { return ok; }
  // OK may be pressed (what its update decides).
  bool acceptable() const;

  long onChangedFileName(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdBrowse(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChangedOffset(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onChangedSize(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdSize(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onUpdOk(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdEnter(FX::FXObject* sender, FX::FXSelector sel, void* ptr);
  long onCmdHelp(FX::FXObject* sender, FX::FXSelector sel, void* ptr) override;

 protected:
  fx_file_dlg() = default;

 private:
  void showOk();
  fx_file_dlg(int mode, FX::FXWindow* owner, file_block_params* params);
  // In read mode the size becomes the file's length (0 when it cannot be
  // opened); true when it could be.
  bool followFile() const;

  int mode_ = MODE_WRITE;
  file_block_params* params = nullptr;
  bool offsetValid = true;
  bool sizeValid = true;
  FX::FXTextField* fileName = nullptr;
  FX::FXTextField* offset = nullptr;
  FX::FXTextField* size = nullptr;
  FXButton* browse = nullptr;
  FXButton* ok = nullptr;
};
