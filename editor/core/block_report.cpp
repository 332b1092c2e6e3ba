#include "editor/core/block_report.h"

#include "editor/core/disk_position.h"
#include "editor/dialogs/qv_messages.h"
#include "editor/dialogs/qv_progress.h"

namespace {

enum : FXuint {
  MSG_WRITE_ERROR = 1291,
};

// The error boxes, owned by the progress owner.
class message_box_report : public qv_block_report {
 public:
  void readError(uint32_t sector) override { qv_showReadError(qv_getProgressOwner(), sector); }
  void writeError(stddisk* disk, uint32_t sector) override {
    // The catalog's write error names no sector: the sector's own line
    // follows it.
    disk_position at;
    at.init(disk, sector, 0);
    FXString where;
    qv_absoluteSectorText(where, at);
    FXString text = catalogString(MSG_WRITE_ERROR);
    text.append(u'\n');
    text.append(where);
    qv_showBlockError(text);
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
