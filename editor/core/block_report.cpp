/*
 * Keeps one installed report pointer; when none is installed, a fallback prints each error to
 * standard error.
 */
#include "editor/core/block_report.h"

#include <cstdio>

namespace {

// Where the errors go when no window was there to install a report.
class error_stream_report : public qv_block_report {
 public:
  void readError(uint32_t sector) override { std::fprintf(stderr, "qv: sector %u read error\n", unsigned(sector)); }
  void writeError(stddisk*, uint32_t sector) override {
    std::fprintf(stderr, "qv: sector %u write error\n", unsigned(sector));
  }
  void fileError(FXuint message) override { std::fprintf(stderr, "qv: block file error (message %u)\n", message); }
};

error_stream_report stream_report;
qv_block_report* installed = nullptr;

}  // namespace

qv_block_report& qv_blockReport() { return installed ? *installed : stream_report; }

qv_block_report* qv_installedBlockReport() { return installed; }

// Only the pointer is swapped; nothing here deletes either report, so the caller keeps the
// installed one alive.
qv_block_report* qv_setBlockReport(qv_block_report* report) {
  qv_block_report* old = installed;
  installed = report;
  return old;
}
