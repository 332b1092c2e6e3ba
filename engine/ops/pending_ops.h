// The pending-operation list: one estimate record per operation of a plan,
// with what the operation changes (the holder before and after it) and how
// long it will take. The journal view walks the list; the batch run builds
// its own records in it. The engine frees the list at every replay, after
// every executed journaled command, at CMD_BATCH_ACTIVE and at engine_stop.
#pragma once

#include "engine/ops/holder_snapshot.h"

#include <cstdint>
#include <list>
#include <memory>

struct pending_op_record {
  uint32_t code = 0;                        // the operation
  std::unique_ptr<holder_snapshot> before;  // either may be absent
  std::unique_ptr<holder_snapshot> after;
  // Milliseconds, at least 1; some callers store a sector count here instead.
  uint32_t cost = 1;
  uint32_t argument = 0;
  uint32_t value_a = 0;  // 0 unless the operation sets them
  uint32_t value_b = 0;
  // The engine's count of volume locks when the record was made.
  uint32_t volume_lock_count = 0;
};

std::list<pending_op_record>& pending_ops();
uint32_t pending_op_count();  // QUERY_PENDING_COUNT
void free_pending_ops();

// The record after current (the first one for null); null after the last or
// for a record not in the list. previous_pending_op likewise backwards (null
// for the first).
pending_op_record* next_pending_op(const pending_op_record* current);
pending_op_record* previous_pending_op(const pending_op_record* current);

// How long the operation will take, in milliseconds: the sectors it reads and
// writes on each snapshot's disk at that disk's speed, and the batch amount
// at the batch value (see pending_ops.cpp). A missing snapshot counts as 0
// sectors on a disk of 512-byte sectors read at 1 byte per second. Computed
// in 64 bits that saturate; the cost saturates at the largest 32-bit value
// and is never 0.
uint32_t estimate_cost(uint32_t code, const holder_snapshot* before, const holder_snapshot* after, uint32_t amount,
                       uint32_t argument);

// Makes the record of an operation (taking the snapshots), with its cost and
// the current volume-lock count, and appends it to the list. Callers may then
// overwrite cost, value A and value B. Null when memory runs out.
pending_op_record* estimate_operation(uint32_t code, std::unique_ptr<holder_snapshot> before,
                                      std::unique_ptr<holder_snapshot> after, uint32_t amount, uint32_t argument);
