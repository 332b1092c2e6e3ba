/*
 * Holds the process-wide table of engine entry points, which starts as the real engine's; install
 * swaps it and hands back the old table.
 */
#include "browser/app/engine_link.h"

#include "engine/model/disk.h"
#include "engine/model/lookups.h"

namespace engine_link {

namespace {

uint32_t realDiskPosition(uint32_t disk_id) {
  const stddisk* disk = find_disk_by_id(disk_id);
  return disk ? disk->position_in_computer() : 0;
}

const calls realCalls{&engine_start, &engine_stop, &engine_commit, &engine_query, &engine_command, &realDiskPosition};

calls table = realCalls;

}  // namespace

const calls& real() { return realCalls; }

const calls& current() { return table; }

calls install(const calls& replacement) {
  const calls previous = table;
  table = replacement;
  return previous;
}

state_frame::state_frame(std::initializer_list<uint32_t> properties)
    : cancelPending(query(QUERY_CANCEL_REQUESTED) != 0) {
  command(CMD_PUSH_STATE, STATE_MARK);
  for (uint32_t id : properties) command(CMD_PUSH_STATE, id);
}

state_frame::~state_frame() {
  command(CMD_POP_STATE, STATE_MARK);
  // The cancel command leaves the API error of the pop as it was.
  if (cancelPending) command(CMD_CANCEL, 1);
}

}  // namespace engine_link
