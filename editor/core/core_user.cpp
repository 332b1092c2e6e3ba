/*
 * Holds the installed core user and an unattended fallback that shows no progress, writes each
 * error as a line to standard error and answers cancel to every save question. qv_coreUser returns
 * the installed user when there is one, otherwise the fallback.
 */
#include "editor/core/core_user.h"

#include "editor/core/sector_buffer.h"

#include <cstdio>

namespace {

void tellSectorWriteError(uint32_t sector) { std::fprintf(stderr, "qv: sector %u write error\n", unsigned(sector)); }

// Where the core turns when no window was there to install a user.
class unattended_user : public qv_core_user {
 public:
  void setOwner(FX::FXWindow* window) override { owner_ = window; }
  FX::FXWindow* owner() override { return owner_; }

  void beginProgress(const FXString&, bool*) override {}
  void stepProgress() override {}
  void showSectorsLeft(uint64_t) override {}
  void endProgress() override {}

  void readError(uint32_t sector) override { std::fprintf(stderr, "qv: sector %u read error\n", unsigned(sector)); }
  void writeError(stddisk*, uint32_t sector) override { tellSectorWriteError(sector); }
  void fileError(FXuint message) override { std::fprintf(stderr, "qv: block file error (message %u)\n", message); }

  // Cancel, so nothing is saved or thrown away without a user to answer.
  int askSaveSector(FX::FXWindow*, sector_buffer*) override { return SAVE_ANSWER_CANCEL; }
  int askSaveSectors(FX::FXWindow*, const std::vector<sector_buffer*>&) override { return SAVE_ANSWER_CANCEL; }
  void saveError(FX::FXWindow*, sector_buffer* buffer) override { tellSectorWriteError(buffer->sector()); }

 private:
  FX::FXWindow* owner_ = nullptr;
};

// A static object, so qv_coreUser always has something to return, even before any window exists.
unattended_user unattended;
qv_core_user* installed = nullptr;

}  // namespace

qv_core_user& qv_coreUser() { return installed ? *installed : unattended; }

// Returning the previous user lets callers such as qv_core_user_install restore it, nested
// installs coming back in reverse order.
qv_core_user* qv_setCoreUser(qv_core_user* user) {
  qv_core_user* old = installed;
  installed = user;
  return old;
}
