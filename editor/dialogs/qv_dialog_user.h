// The user of the editor's core as the program's dialogs show it: the
// progress dialog, the error boxes and the save prompt. The boxes of a
// block operation and its progress belong to the window its command named
// (the operation's owner), the save prompt to the window that asks. The
// application installs one for its lifetime.
#pragma once

#include "editor/core/core_user.h"

class qv_dialog_user : public qv_core_user {
 public:
  void setOwner(FX::FXWindow* window) override;
  FX::FXWindow* owner() override;

  void beginProgress(const FXString& title, bool* cancel) override;
  void stepProgress() override;
  void showSectorsLeft(uint64_t sectorsLeft) override;
  void endProgress() override;

  void readError(uint32_t sector) override;
  void writeError(stddisk* disk, uint32_t sector) override;
  void fileError(FXuint message) override;

  int askSaveSector(FX::FXWindow* owner, sector_buffer* buffer) override;
  int askSaveSectors(FX::FXWindow* owner, const std::vector<sector_buffer*>& buffers) override;
  void saveError(FX::FXWindow* owner, sector_buffer* buffer) override;

 private:
  FX::FXWindow* owner_ = nullptr;
};
