#include "editor/core/block_report.h"

#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_progress.h"

namespace {

// The error boxes, owned by the progress owner.
class message_box_report : public qv_block_report {
 public:
  void readError(uint32_t sector) override { qv_showReadError(qv_getProgressOwner(), sector); }
  void writeError(stddisk* disk, uint32_t sector) override {
    qv_showWriteError(qv_getProgressOwner(), disk, sector);
  }
  void fileError(FXuint message) override { qv_showBlockError(catalogString(message)); }
};

message_box_report boxes;
qv_block_report* installed = nullptr;

}  // namespace

qv_block_report& qv_blockReport() { return installed ? *installed : boxes; }

qv_block_report* qv_setBlockReport(qv_block_report* report) {
  qv_block_report* old = installed;
  installed = report;
  return old;
}
