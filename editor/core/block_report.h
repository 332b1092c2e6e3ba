// How the block operations (paste and fill across sectors, search, block
// transfers to and from files) tell the user what went wrong: a sector that
// could not be read or written, a file that could not be opened, read or
// written. The application installs the report that shows error boxes
// owned by the progress owner; tests put a recording one in its place.
#pragma once

#include "platform/fxtypes.h"

#include <cstdint>

class stddisk;

class qv_block_report {
 public:
  virtual ~qv_block_report() = default;
  // "Sector {0} read error".
  virtual void readError(uint32_t sector) = 0;
  // A sector of the disk could not be written: nothing after it was.
  virtual void writeError(stddisk* disk, uint32_t sector) = 0;
  // A catalog message about the file ("Unable to create a file", "Write to
  // a file error", "Read from a file error", "Block is too large").
  virtual void fileError(FXuint message) = 0;
};

// The report in use: the installed one; without one, a line on the
// standard error stream for each error, so that none goes unsaid.
qv_block_report& qv_blockReport();
// The installed report, or null.
qv_block_report* qv_installedBlockReport();
// Installs a report (null: none); returns the previous one.
qv_block_report* qv_setBlockReport(qv_block_report* report);
