// The changes of the way back's tests, over an image whose partitions have
// every sector marked (engine/support/marked_changes.h), with sectors that
// fail their writes or their reads: a change asked for and committed, the
// faults set once the engine started, the reads a fault lets through
// counted from a run with the write faults alone, and the model judged over
// the sectors that still fail.
#pragma once

#include "engine/local/frimlok_test_hooks.h"
#include "engine/support/marked_changes.h"

#include <cstdint>
#include <string>
#include <vector>

// A fault of the disk-access layer, set once the engine started.
struct sector_fault {
  enum kind_t { writes, reads } kind;
  uint64_t sector;
  // How many of the sector's writes (or reads) go through before the rest
  // fail; for reads, reads_before_way_back: as many as the change asks for
  // before the first write that fails (a run with the write faults alone
  // counts them), so that they fail from its way back on.
  uint32_t passing;
};
inline constexpr uint32_t reads_before_way_back = UINT32_MAX;

class faulted_changes : public marked_changes {
 protected:
  // A new engine over the image the script makes, the journal on or off.
  void begin(const char* script, bool journal);

  // Asks for the change and, with the journal, commits it: the answer.
  uint32_t run_change(uint32_t number, const std::vector<operation_parameter>& parameters, bool journal);
  template <typename Case>
  uint32_t run_change(const Case& c, bool journal) {
    return run_change(c.number, c.parameters, journal);
  }

  // Each fault, with the passing count given for it.
  void set_faults(const std::vector<sector_fault>& faults, const std::vector<uint32_t>& passing);

  // The index in `writes` of the first write that reached a failing sector
  // once its passing writes were used up; writes.size(): none.
  static size_t first_failed_write(const std::vector<fk_test_write>& writes, const std::vector<sector_fault>& faults,
                                   const std::vector<uint32_t>& passing);

  // What a run of the change with the write faults of the case alone asked
  // of the device.
  struct faulty_run {
    std::vector<fk_test_write> writes, reads;
    uint32_t flushes = 0;
    size_t failed = 0;  // the index of the first write that failed
  };
  template <typename Case>
  faulty_run run_with_write_faults(const Case& c, bool journal) {
    return run_with_write_faults(c.script, c.number, c.parameters, c.faults, journal);
  }
  faulty_run run_with_write_faults(const char* script, uint32_t number,
                                   const std::vector<operation_parameter>& parameters,
                                   const std::vector<sector_fault>& faults, bool journal);

  // The passing count of each fault: for reads_before_way_back, the reads
  // of its sector the change asks for before the first write that fails.
  template <typename Case>
  std::vector<uint32_t> passing_reads(const Case& c, bool journal) {
    return passing_reads(c.script, c.number, c.parameters, c.faults, journal);
  }
  std::vector<uint32_t> passing_reads(const char* script, uint32_t number,
                                      const std::vector<operation_parameter>& parameters,
                                      const std::vector<sector_fault>& faults, bool journal);

  // The model is what a fresh start reads over the sectors whose reads
  // still fail, and once they work again (the flushes working too).
  void expect_model_as_fresh_start_over_faults(const std::vector<sector_fault>& faults, const std::string& when);
};
