// The partition analysis pass, run at every engine start, after every plan
// replay and after a commit: every partition without a record gets one,
// taken from its detail record (found again by range, or probed once), and
// every disk whose read speed is not measured yet has its measurement made
// due, to run when the speed is first asked for (settled_read_rate). Each
// probe is reported through analysis_progress_callback.
#pragma once

// With read_letters the detail records also take the partitions' letters and
// numbers (what CMD_USE_RECORDED_VALUES answers from).
void analyse_partitions(bool read_letters);
