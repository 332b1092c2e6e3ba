// Re-probing partitions whose file system may have changed since it was
// last looked at (detail_needs_probe), and taking what the probe found into
// their records: for the re-probe and re-analysis commands, the source of a
// disk copy and the partitions of a batch run.
#pragma once

#include <cstdint>

class holder;
class stddisk;

// Probes the partition through its detail record when it needs it; after a
// probe the partition's record takes the detail's figures (its label only
// while its options keep the label). The data mover's error text, or null
// (also for a cancel, and when no probe was needed). Errors are reported
// through operation_error_callback (CMD_OPEN_PARTITION).
const char* reprobe_partition(holder* h);

// Re-probes the partitions for which pick answers true (all of the disk's
// when null) that need it, one series of analysis progress reports over
// them, ended when anything was counted; stops at a cancel. False when it was
// cancelled.
bool reprobe_partitions(stddisk* disk, bool (*pick)(holder* h));
inline bool analyse_disk_partitions(stddisk* disk) { return reprobe_partitions(disk, nullptr); }
