/*
 * Answers the engine_link calls from in-memory tables so tests can drive the browser without a
 * real engine. The constructor installs static hooks, and each hook forwards to the one `active`
 * instance. Queries are answered from the cursor (computer, disk, holder), the state map and the
 * records' answer maps. Commands move the cursor, push and pop the state stack or set state
 * switches, and each hooked call is appended to `calls` with the number of frames open. Records
 * live in deques that are only appended to, so the cursor pointers and holder tokens, which are
 * record addresses, stay valid.
 */
#include "browser/support/fake_engine.h"

#include "engine/ops/command_table.h"
#include "engine/ops/query_table.h"

#include <algorithm>
#include <cstdio>

// The instance every static hook reaches; the constructor sets it, and only the destructor of that
// same instance clears it.
fake_engine* fake_engine::active = nullptr;

namespace {

// These are the commands checked by require_frames; command() records a fault when one arrives
// from the hook with no mark on the stack.
bool isCursorCommand(uint32_t code) {
  switch (code) {
    case CMD_SELECT_LOCAL_COMPUTER:
    case CMD_SELECT_COMPUTER:
    case CMD_SELECT_DISK:
    case CMD_SELECT_DISK_AT:
    case CMD_NEXT_DISK:
    case CMD_SELECT_HOLDER:
    case CMD_SELECT_HOLDER_BY_ID:
    case CMD_NEXT_HOLDER:
    case CMD_SELECT_NEXT_HOLDER_ANY:
    case CMD_NEXT_IN_LIST:
    case CMD_SELECT_HOLDER_BY_NUMBER:
    case CMD_SELECT_HOLDER_AT:
    case CMD_SELECT_HOLDER_BY_VOLUME:
    case CMD_SELECT_SLOT: return true;
    default: return false;
  }
}

// The engine-state switches whose command sets the query of its number.
bool isStateSwitch(uint32_t code) {
  // The codes must be contiguous within these two ranges; a switch outside them falls through to
  // command_results and never updates `state`.
  return (code >= CMD_NO_VOLUME_UNLOCK && code <= CMD_LIST_EXCLUDE_FREE) ||
         (code >= CMD_JOURNAL_OFF && code <= CMD_SET_LAST_WRITTEN_BOOT_LOCATION);
}

// Uses find rather than operator[], so an unset id reads as 0 and the map is never grown by a
// lookup.
engine_word answerOf(const fake_answers& answers, uint32_t id) {
  auto it = answers.find(id);
  return it != answers.end() ? it->second : 0;
}

// Ids missing from the query table print as "query N", so log lines and faults stay readable.
std::string nameOfQuery(uint32_t id) {
  if (id == QUERY_API_ERROR) return "QUERY_API_ERROR";
  const query_row* row = find_query_row(id);
  return row ? row->name : "query " + std::to_string(id);
}

std::string nameOfCommand(uint32_t code) {
  const command_row* row = find_command_row(code);
  return row ? row->name : "command " + std::to_string(code);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tables

fake_holder& fake_disk::add_holder(uint32_t unique_id, fake_answers answers) {
  // Appending to a deque keeps earlier holders at their addresses, so tokens already handed out
  // remain valid.
  holders.push_back(fake_holder{unique_id, std::move(answers)});
  // Set after the caller's answers are moved in, so this disk's id overrides any
  // QUERY_HOLDER_DISK_ID the caller passed.
  holders.back().answers[QUERY_HOLDER_DISK_ID] = id;
  return holders.back();
}

fake_holder& fake_disk::add_partition(uint32_t unique_id, engine_word letter) {
  return add_holder(unique_id, {{QUERY_IS_PARTITION, 1}, {QUERY_LETTER, letter}});
}

fake_disk& fake_computer::add_disk(uint32_t disk_id, fake_answers answers) {
  disks.push_back(fake_disk{disk_id, std::move(answers), {}});
  return disks.back();
}

fake_disk& fake_computer::add_plain_disk(uint32_t disk_id, engine_word overlay) {
  return add_disk(disk_id, {{QUERY_DISK_OVERLAY_TYPE, overlay}, {QUERY_SECTOR_SIZE, 512}});
}

// A second instance only warns and then takes over; the first stays alive, but the hooks no longer
// reach it.
fake_engine::fake_engine() {
  if (active) std::fprintf(stderr, "fake_engine: a second fake engine replaces the first\n");
  active = this;
  // The table install returns is kept in `previous` so the destructor can put it back.
  previous = engine_link::install(
      engine_link::calls{&startHook, &stopHook, &commitHook, &queryHook, &commandHook, &diskPositionHook});
}

fake_engine::~fake_engine() {
  engine_link::install(previous);
  // Only clears `active` if no later instance has taken it over.
  if (active == this) active = nullptr;
}

fake_computer& fake_engine::add_computer(uint32_t id, fake_answers answers) {
  computers.push_back(fake_computer{id, std::move(answers), {}, false});
  return computers.back();
}

fake_computer& fake_engine::add_local_computer(engine_word status) {
  return add_computer(0, {{QUERY_COMPUTER_IS_LOCAL, 1}, {QUERY_COMPUTER_STATUS, status}});
}

// No check is made that the disk belongs to the computer or the holder to the disk, and nothing is
// logged.
void fake_engine::select(fake_computer* computer, fake_disk* disk, fake_holder* holder) {
  cursorComputer = computer;
  cursorDisk = disk;
  cursorHolder = holder;
}

// Returns the first open computer whose QUERY_COMPUTER_IS_LOCAL answer is non-zero, so a closed
// local computer gives nullptr.
fake_computer* fake_engine::localComputer() {
  for (fake_computer& c : computers)
    if (!c.closed && answerOf(c.answers, QUERY_COMPUTER_IS_LOCAL) != 0) return &c;
  return nullptr;
}

// Searches by address, so a record from another engine or a null pointer gives nullptr.
fake_computer* fake_engine::computerOf(const fake_disk* disk) {
  for (fake_computer& c : computers)
    for (fake_disk& d : c.disks)
      if (&d == disk) return &c;
  return nullptr;
}

fake_disk* fake_engine::diskOf(const fake_holder* holder) {
  for (fake_computer& c : computers)
    for (fake_disk& d : c.disks)
      for (fake_holder& h : d.holders)
        if (&h == holder) return &d;
  return nullptr;
}

// Lists disks in computer order and then disk order; this is the global order CMD_NEXT_DISK and
// CMD_SELECT_NEXT_HOLDER_ANY walk.
std::vector<fake_disk*> fake_engine::openDisks() {
  std::vector<fake_disk*> all;
  for (fake_computer& c : computers)
    if (!c.closed)
      for (fake_disk& d : c.disks) all.push_back(&d);
  return all;
}

// A null disk clears only the disk and leaves the computer as it was.
void fake_engine::selectDisk(fake_disk* disk) {
  cursorDisk = disk;
  if (disk) cursorComputer = computerOf(disk);
}

// Selecting a holder also moves the disk and the computer to its owners; a null holder leaves both
// unchanged.
void fake_engine::selectHolder(fake_holder* holder) {
  cursorHolder = holder;
  if (holder) selectDisk(diskOf(holder));
}

// Counts marks, not entries: a stack of mark, a value and mark gives 2.
std::size_t fake_engine::framesOpen() const {
  return static_cast<std::size_t>(
      std::count_if(stack.begin(), stack.end(), [](const stack_entry& e) { return e.id == STATE_MARK; }));
}

// Every error path returns 0, so a caller can tell failure from a real 0 only by then querying
// QUERY_API_ERROR.
engine_word fake_engine::fail(engine_word error) {
  apiError = error;
  return 0;
}

// ---------------------------------------------------------------------------
// The entry points

engine_word fake_engine::queryHook(uint32_t id) {
  const engine_word result = active->query(id);
  active->log(fake_call::query, id, 0, result);
  return result;
}

engine_word fake_engine::commandHook(uint32_t code, engine_word argument) {
  // The frame count is taken before the command runs, so a push of the first mark logs 0 and its
  // matching pop logs 1; log() would count after the command instead.
  const std::size_t frames = active->framesOpen();
  const engine_word result = active->command(code, argument, false);
  active->calls.push_back(fake_call{fake_call::command, code, argument, result, frames});
  return result;
}

// The cancel flag and the whole cursor are reset on each start, and on_start sees the local
// computer already current unless START_NO_LOCAL_COMPUTER was passed.
void fake_engine::startHook(uint32_t flags) {
  fake_engine* e = active;
  e->log(fake_call::start, flags, 0, 0);
  e->cancelFlag = false;
  e->select(nullptr);
  if (!(flags & START_NO_LOCAL_COMPUTER)) e->cursorComputer = e->localComputer();
  if (e->on_start) e->on_start(flags);
}

void fake_engine::stopHook() {
  active->log(fake_call::stop, 0, 0, 0);
  if (active->on_stop) active->on_stop();
}

void fake_engine::commitHook() { active->log(fake_call::commit, 0, 0, 0); }

// Gives the 1-based index of the disk within its own computer, skipping closed computers. The
// `result == 0` test keeps the first match, so a disk with id 7 at index 2 of the first open
// computer gives 3 even if a later computer repeats the id; no match gives 0.
uint32_t fake_engine::diskPositionHook(uint32_t diskId) {
  uint32_t result = 0;
  for (fake_computer& c : active->computers) {
    if (c.closed) continue;
    for (std::size_t i = 0; i < c.disks.size(); ++i)
      if (c.disks[i].id == diskId && result == 0) result = static_cast<uint32_t>(i + 1);
  }
  active->log(fake_call::disk_position, diskId, 0, result);
  return result;
}

void fake_engine::log(fake_call::kind_t kind, uint32_t id, engine_word argument, engine_word result) {
  calls.push_back(fake_call{kind, id, argument, result, framesOpen()});
}

engine_word fake_engine::query(uint32_t id) {
  // Reading the error never resets it; every other query clears it first, so a failing query sets
  // it anew through fail().
  if (id == QUERY_API_ERROR) return apiError;
  apiError = 0;
  switch (id) {
    case QUERY_COMPUTER_ID: return cursorComputer ? cursorComputer->id : 0;
    case QUERY_DISK_COUNT: return cursorComputer ? cursorComputer->disks.size() : 0;
    case QUERY_DISK_ID: return cursorDisk ? cursorDisk->id : 0;
    case QUERY_HOLDER: return cursorHolder ? cursorHolder->token() : 0;
    case QUERY_CANCEL_REQUESTED: return cancelFlag ? 1 : 0;
    // Counts every stack entry, marks and values alike, unlike framesOpen.
    case QUERY_STATE_DEPTH: return stack.size();
    default: break;
  }
  // Runs after the model's own ids, so it cannot override them, but before the table, so it can
  // answer ids the table lacks.
  if (answer_hook) {
    engine_word answer = 0;
    if (answer_hook(id, answer)) return answer;
  }
  const query_row* row = find_query_row(id);
  if (!row) return fail(API_ERR_BAD_ID);
  // This flag decides whether a missing cursor object gives a plain 0 or an error.
  const bool zeroWithout = (row->flags & ANSWER_ZERO_WITHOUT_OBJECT) != 0;
  switch (row->who) {
    case answerer::computer:
      if (!cursorComputer) return zeroWithout ? 0 : fail(API_ERR_NO_COMPUTER);
      return answerOf(cursorComputer->answers, id);
    case answerer::disk:
      if (!cursorDisk) return zeroWithout ? 0 : fail(API_ERR_NO_DISK);
      // Computed from the cursor disk's place in its computer (1-based); any stored answer for
      // this id is ignored.
      if (id == QUERY_DISK_POSITION) {
        const fake_computer* c = computerOf(cursorDisk);
        for (std::size_t i = 0; c && i < c->disks.size(); ++i)
          if (&c->disks[i] == cursorDisk) return i + 1;
        return 0;
      }
      return answerOf(cursorDisk->answers, id);
    case answerer::holder:
    case answerer::partition:
    case answerer::volume:
      if (!cursorHolder) return zeroWithout ? 0 : fail(API_ERR_NO_HOLDER);
      if (id == QUERY_HOLDER_ID) return cursorHolder->unique_id;
      return answerOf(cursorHolder->answers, id);
    case answerer::engine: return answerOf(state, id);
    case answerer::operation:
      // An operation answer must have been set in `state`; an entry present with value 0 returns 0
      // with no error, and the count check keeps state[id] from inserting.
      if (state.count(id) == 0) return fail(API_ERR_NO_PLAN);
      return state[id];
  }
  return fail(API_ERR_BAD_ID);
}

engine_word fake_engine::command(uint32_t code, engine_word argument, bool fromPop) {
  // The cancel flag is cleared by every command; for CMD_CANCEL it is then set again from the
  // argument below.
  if (code != CMD_CANCEL) apiError = 0;
  cancelFlag = false;
  // Replays from pop are exempt, so restoring a pushed cursor value outside any frame is not
  // flagged.
  if (!fromPop && require_frames && isCursorCommand(code) && framesOpen() == 0)
    faults.push_back(nameOfCommand(code) + " moved the cursor outside a state frame");

  switch (code) {
    case CMD_SELECT_LOCAL_COMPUTER: cursorComputer = localComputer(); return 0;
    // With no break in the loop, the last open computer with a matching id wins; no match leaves
    // no computer.
    case CMD_SELECT_COMPUTER: {
      cursorComputer = nullptr;
      for (fake_computer& c : computers)
        if (!c.closed && c.id == argument) cursorComputer = &c;
      return 0;
    }
    // Argument 0 never matches, so it clears the disk; on a miss the computer is left as it was.
    case CMD_SELECT_DISK: {
      fake_disk* found = nullptr;
      for (fake_disk* d : openDisks())
        if (d->id == argument && argument != 0) found = d;
      selectDisk(found);
      return 0;
    }
    case CMD_SELECT_DISK_AT: {
      if (!cursorComputer) return fail(API_ERR_NO_COMPUTER);
      // The argument is 1-based: 1 selects disks[0], and anything out of range clears the disk.
      selectDisk(argument >= 1 && argument <= cursorComputer->disks.size() ? &cursorComputer->disks[argument - 1]
                                                                           : nullptr);
      return 0;
    }
    case CMD_NEXT_DISK: {
      fake_computer* chosen = cursorComputer;
      // A non-zero argument takes the computer from the list filter; a filter of 0 or one naming
      // no open computer leaves `chosen` null, which walks every open disk.
      if (argument != 0) {
        chosen = nullptr;
        if (const engine_word filter = answerOf(state, QUERY_LIST_COMPUTER_FILTER))
          for (fake_computer& c : computers)
            if (!c.closed && c.id == filter) chosen = &c;
      }
      fake_disk* next = nullptr;
      if (!chosen) {
        const std::vector<fake_disk*> all = openDisks();
        auto it = std::find(all.begin(), all.end(), cursorDisk);
        // A missing or foreign cursor disk starts the walk at the first disk; the last disk yields
        // null, which ends the list.
        if (!cursorDisk || it == all.end())
          next = all.empty() ? nullptr : all.front();
        else if (it + 1 != all.end())
          next = *(it + 1);
      } else if (cursorDisk && computerOf(cursorDisk) == chosen) {
        // Stops one short of the end, so the computer's last disk gives no next disk.
        for (std::size_t i = 0; i + 1 < chosen->disks.size(); ++i)
          if (&chosen->disks[i] == cursorDisk) next = &chosen->disks[i + 1];
      } else if (!chosen->disks.empty()) {
        next = &chosen->disks.front();
      }
      // The end of the list clears only the disk, leaving the computer and holder.
      if (next)
        selectDisk(next);
      else
        cursorDisk = nullptr;
      return 0;
    }
    // Matches by token (address); a miss clears the holder but leaves the disk and computer.
    case CMD_SELECT_HOLDER: {
      fake_holder* found = nullptr;
      for (fake_disk* d : openDisks())
        for (fake_holder& h : d->holders)
          if (argument != 0 && h.token() == argument) found = &h;
      cursorHolder = nullptr;
      if (found) selectHolder(found);
      return 0;
    }
    // Takes the first match by unique id, whereas CMD_SELECT_HOLDER keeps the last.
    case CMD_SELECT_HOLDER_BY_ID: {
      fake_holder* found = nullptr;
      for (fake_disk* d : openDisks())
        for (fake_holder& h : d->holders)
          if (argument != 0 && h.unique_id == argument && !found) found = &h;
      cursorHolder = nullptr;
      if (found) selectHolder(found);
      return 0;
    }
    case CMD_SELECT_HOLDER_AT: {
      if (!cursorDisk) return fail(API_ERR_NO_DISK);
      fake_holder* found = nullptr;
      for (fake_holder& h : cursorDisk->holders) {
        const engine_word start = answerOf(h.answers, QUERY_HOLDER_START);
        // Tests start <= sector < start + sectors without adding start to sectors. With start 2048
        // and 1000 sectors, 2048..3047 match and 3048 does not; a holder with 0 sectors never
        // matches.
        if (!found && argument >= start && argument - start < answerOf(h.answers, QUERY_HOLDER_SECTORS)) found = &h;
      }
      cursorHolder = nullptr;
      if (found) selectHolder(found);
      return 0;
    }
    case CMD_NEXT_HOLDER: {
      if (!cursorHolder && !cursorDisk) return fail(API_ERR_NO_DISK);
      // With a holder selected, the walk uses that holder's own disk, which may differ from
      // cursorDisk after select().
      fake_disk* disk = cursorHolder ? diskOf(cursorHolder) : cursorDisk;
      fake_holder* next = nullptr;
      if (!cursorHolder) {
        if (!disk->holders.empty()) next = &disk->holders.front();
      } else {
        for (std::size_t i = 0; i + 1 < disk->holders.size(); ++i)
          if (&disk->holders[i] == cursorHolder) next = &disk->holders[i + 1];
      }
      cursorHolder = nullptr;
      if (next) selectHolder(next);
      return 0;
    }
    // Walks every holder of every open disk in openDisks order, crossing disk and computer
    // boundaries.
    case CMD_SELECT_NEXT_HOLDER_ANY: {
      std::vector<fake_holder*> all;
      for (fake_disk* d : openDisks())
        for (fake_holder& h : d->holders) all.push_back(&h);
      fake_holder* next = nullptr;
      auto it = std::find(all.begin(), all.end(), cursorHolder);
      if (!cursorHolder || it == all.end())
        next = all.empty() ? nullptr : all.front();
      else if (it + 1 != all.end())
        next = *(it + 1);
      cursorHolder = nullptr;
      if (next) selectHolder(next);
      return 0;
    }
    case CMD_CLOSE_COMPUTER: {
      if (!cursorComputer) return fail(API_ERR_NO_COMPUTER);
      fake_computer* doomed = cursorComputer;
      doomed->closed = true;
      // Filters naming the closed computer or any of its disks are reset to 0 so later list walks
      // skip it.
      if (answerOf(state, QUERY_LIST_COMPUTER_FILTER) == doomed->id) state[QUERY_LIST_COMPUTER_FILTER] = 0;
      for (fake_disk& d : doomed->disks)
        if (answerOf(state, QUERY_LIST_DISK_FILTER) == d.id) state[QUERY_LIST_DISK_FILTER] = 0;
      if (cursorDisk && computerOf(cursorDisk) == doomed) cursorDisk = nullptr;
      if (cursorHolder && computerOf(diskOf(cursorHolder)) == doomed) cursorHolder = nullptr;
      // localComputer skips closed computers, so closing the local one leaves no computer
      // selected.
      cursorComputer = localComputer();
      return 0;
    }
    case CMD_PUSH_STATE: {
      // A value entry stores the id's current query answer. Pop replays that id as a command code,
      // so only numbers that are both a query and the command that sets it restore anything. This
      // inner query is not logged but does clear or set apiError.
      const engine_word value = argument == STATE_MARK ? 0 : query(static_cast<uint32_t>(argument));
      stack.push_back(stack_entry{static_cast<uint32_t>(argument), value});
      return 0;
    }
    case CMD_POP_STATE: return pop(argument);
    case CMD_CANCEL: cancelFlag = argument != 0; return 0;
    case CMD_SET_API_ERROR: apiError = argument; return 0;
    default: break;
  }
  if (isStateSwitch(code)) {
    // Later writes overwrite earlier ones; the matching engine-state query then reads this value.
    state[code] = argument;
    return 0;
  }
  // Unmodelled commands only answer from command_results and otherwise return 0.
  auto it = command_results.find(code);
  return it != command_results.end() ? it->second : 0;
}

engine_word fake_engine::pop(engine_word argument) {
  auto popTop = [this] {
    const stack_entry top = stack.back();
    stack.pop_back();
    // The restore runs command() directly, so it is not logged, and fromPop keeps it from being
    // flagged.
    if (top.id != STATE_MARK) command(top.id, top.value, true);
  };
  // Restores each entry above the nearest mark in last-in-first-out order, then drops the mark.
  // Without a mark it restores everything, records a fault and fails with API_ERR_POP_EMPTY.
  if (argument == STATE_MARK) {
    const bool marked =
        std::any_of(stack.begin(), stack.end(), [](const stack_entry& e) { return e.id == STATE_MARK; });
    if (!marked) faults.push_back("CMD_POP_STATE of the mark without a mark on the stack");
    while (!stack.empty() && stack.back().id != STATE_MARK) popTop();
    if (stack.empty()) return fail(API_ERR_POP_EMPTY);
    stack.pop_back();
    return 0;
  }
  if (stack.empty()) {
    faults.push_back("CMD_POP_STATE with nothing to pop");
    return fail(API_ERR_POP_EMPTY);
  }
  // Argument 0 pops whatever is on top unchecked; a mismatch is recorded but still pops.
  if (argument != 0 && stack.back().id != argument)
    faults.push_back("CMD_POP_STATE of " + nameOfQuery(static_cast<uint32_t>(argument)) + " over " +
                     nameOfQuery(stack.back().id));
  popTop();
  return 0;
}

// ---------------------------------------------------------------------------
// The log and the checks

std::size_t fake_engine::count(fake_call::kind_t kind, uint32_t id) const {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const fake_call& c) { return c.kind == kind && c.id == id; }));
}

std::string fake_engine::log_text() const {
  std::string text;
  for (const fake_call& c : calls) {
    // Indents two spaces per open frame, so a call made with 2 frames open starts with 4 spaces.
    text += std::string(c.frames * 2, ' ');
    switch (c.kind) {
      case fake_call::query: text += nameOfQuery(c.id) + " -> " + std::to_string(c.result); break;
      case fake_call::command:
        text += nameOfCommand(c.id) + "(" + std::to_string(c.argument) + ") -> " + std::to_string(c.result);
        break;
      case fake_call::start: text += "start(" + std::to_string(c.id) + ")"; break;
      case fake_call::stop: text += "stop"; break;
      case fake_call::commit: text += "commit"; break;
      case fake_call::disk_position:
        text += "disk_position(" + std::to_string(c.id) + ") -> " + std::to_string(c.result);
        break;
    }
    text += '\n';
  }
  return text;
}

std::string fake_engine::problems() const {
  std::string text;
  for (const std::string& f : faults) text += f + '\n';
  // Values left on the stack count as one problem, even when the list of faults is empty.
  if (!stack.empty()) text += std::to_string(stack.size()) + " entries left on the state stack\n";
  return text;
}
