// A stand-in for the disk engine behind the browser's engine_link
// (browser/app/engine_link.h), for tests of the browser's classes: tables
// of computers, disks and holders with the answers of their queries, a
// cursor and a state stack that behave like the engine's, and a log of
// every call.
//
// While a fake_engine object lives it is the browser's engine: it installs
// itself through engine_link::install and puts the previous table back
// when it goes.  One at a time.
//
// What it models, as the real interface does:
// - Queries are routed by the engine's own query table (computer, disk,
//   holder or engine state); a property of a missing object gives 0 and
//   API_ERR_NO_COMPUTER / _NO_DISK / _NO_HOLDER, except the ids the table
//   marks as answering 0 without an error (QUERY_COMPUTER_ID, QUERY_DISK_ID,
//   QUERY_HOLDER ...).  An id the engine does not define gives
//   API_ERR_BAD_ID.  Every query but QUERY_API_ERROR clears the API error,
//   every command but CMD_CANCEL clears it too, and every command clears the
//   cancel flag.
// - Answers not in a table are 0.  QUERY_COMPUTER_ID, QUERY_DISK_COUNT,
//   QUERY_DISK_ID, QUERY_DISK_POSITION, QUERY_HOLDER (a token: the holder
//   record's address), QUERY_HOLDER_ID, QUERY_CANCEL_REQUESTED,
//   QUERY_API_ERROR and QUERY_STATE_DEPTH come from the model itself.
// - The cursor commands: CMD_SELECT_LOCAL_COMPUTER, CMD_SELECT_COMPUTER,
//   CMD_SELECT_DISK, CMD_SELECT_DISK_AT, CMD_NEXT_DISK (argument 0: the
//   current computer's disks, or every computer's without one; non-zero: the
//   computer filter QUERY_LIST_COMPUTER_FILTER), CMD_SELECT_HOLDER (a
//   token), CMD_SELECT_HOLDER_BY_ID, CMD_SELECT_HOLDER_AT (the current
//   disk's first holder whose QUERY_HOLDER_START and QUERY_HOLDER_SECTORS
//   answers hold the sector), CMD_NEXT_HOLDER,
//   CMD_SELECT_NEXT_HOLDER_ANY, and CMD_CLOSE_COMPUTER (the computer is
//   closed, the local computer becomes current).
// - CMD_PUSH_STATE / CMD_POP_STATE with the frame mark STATE_MARK: a pop
//   restores a value by running the command of the same number.
// - CMD_CANCEL, CMD_SET_API_ERROR, and the state switches 98..112 and
//   115..117, which set the engine-state answer of the same number.
// - Every other command only answers from command_results (0 when absent).
//
// What it checks (problems() lists each, empty when all is well): a pop with
// nothing to pop, a pop of the mark without a mark, state left on the stack,
// and, while require_frames is set, a cursor command issued outside a
// frame (the browser moves the engine's cursor only between a push and a
// pop of the mark, so that the editor's current computer, disk and holder
// survive its reads).
#pragma once

#include "browser/app/engine_link.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

using fake_answers = std::map<uint32_t, engine_word>;

struct fake_holder {
  uint32_t unique_id = 0;
  fake_answers answers;  // holder queries, by id

  // What QUERY_HOLDER answers and CMD_SELECT_HOLDER takes.
  engine_word token() const { return reinterpret_cast<engine_word>(this); }
};

struct fake_disk {
  uint32_t id = 0;
  fake_answers answers;             // disk queries
  std::deque<fake_holder> holders;  // in the disk's order

  fake_holder& add_holder(uint32_t unique_id, fake_answers answers = {});
  // A partition with a drive letter ('C'..'Z'; 0x7F none).
  fake_holder& add_partition(uint32_t unique_id, engine_word letter);
};

struct fake_computer {
  uint32_t id = 0;
  fake_answers answers;  // computer queries (QUERY_COMPUTER_STATUS ...)
  std::deque<fake_disk> disks;
  bool closed = false;  // by CMD_CLOSE_COMPUTER

  fake_disk& add_disk(uint32_t id, fake_answers answers = {});
  // A disk with QUERY_DISK_OVERLAY_TYPE `overlay` (0: usable).
  fake_disk& add_plain_disk(uint32_t id, engine_word overlay = 0);
};

struct fake_call {
  enum kind_t { query, command, start, stop, commit, disk_position } kind;
  uint32_t id = 0;  // query id, command code, start flags, disk id
  engine_word argument = 0;
  engine_word result = 0;
  std::size_t frames = 0;  // state frames open when the call came
};

class fake_engine {
 public:
  fake_engine();
  ~fake_engine();
  fake_engine(const fake_engine&) = delete;
  fake_engine& operator=(const fake_engine&) = delete;

  // The tables.  Records keep their addresses: add before handing out
  // tokens, remove nothing.
  fake_computer& add_computer(uint32_t id, fake_answers answers = {});
  // The local computer: id 0, QUERY_COMPUTER_IS_LOCAL 1 and the start-up
  // status.
  fake_computer& add_local_computer(engine_word status = 0);
  // Engine-state answers (QUERY_LETTER_SCHEME ...); the switches set them.
  fake_answers state;
  // Asked first for every query the model does not answer itself: true
  // with `answer` set answers it (the engine's cursor and state are there
  // to look at), false leaves it to the tables.
  std::function<bool(uint32_t id, engine_word& answer)> answer_hook;
  // Results of the commands the fake does not model.
  std::map<uint32_t, engine_word> command_results;

  // Runs inside engine_link::start (on whichever thread calls it) after the
  // local computer, when there is one, became current.
  std::function<void(uint32_t flags)> on_start;
  std::function<void()> on_stop;

  // The cursor, set without a logged call (what the editor selected).
  void select(fake_computer* computer, fake_disk* disk = nullptr, fake_holder* holder = nullptr);
  fake_computer* current_computer() const { return cursorComputer; }
  fake_disk* current_disk() const { return cursorDisk; }
  fake_holder* current_holder() const { return cursorHolder; }

  bool cancel_requested() const { return cancelFlag; }
  engine_word api_error() const { return apiError; }
  std::size_t stack_depth() const { return stack.size(); }

  // The log, oldest first.
  std::vector<fake_call> calls;
  void clear_log() { calls.clear(); }
  std::size_t count(fake_call::kind_t kind, uint32_t id) const;
  std::size_t commands(uint32_t code) const { return count(fake_call::command, code); }
  std::size_t queries(uint32_t id) const { return count(fake_call::query, id); }
  // One line per call, with the engine's names of ids and codes.
  std::string log_text() const;

  // Cursor commands outside a frame count as problems while this is set.
  bool require_frames = true;
  // Everything that went wrong, one line each; empty when all is well.
  std::string problems() const;

 private:
  struct stack_entry {
    uint32_t id;
    engine_word value;
  };

  static engine_word queryHook(uint32_t id);
  static engine_word commandHook(uint32_t code, engine_word argument);
  static void startHook(uint32_t flags);
  static void stopHook();
  static void commitHook();
  static uint32_t diskPositionHook(uint32_t diskId);

  engine_word query(uint32_t id);
  engine_word command(uint32_t code, engine_word argument, bool fromPop);
  engine_word pop(engine_word argument);
  void log(fake_call::kind_t kind, uint32_t id, engine_word argument, engine_word result);
  engine_word fail(engine_word error);
  fake_computer* localComputer();
  fake_computer* computerOf(const fake_disk* disk);
  fake_disk* diskOf(const fake_holder* holder);
  std::size_t framesOpen() const;
  void selectDisk(fake_disk* disk);
  void selectHolder(fake_holder* holder);
  std::vector<fake_disk*> openDisks();

  static fake_engine* active;
  engine_link::calls previous;
  std::deque<fake_computer> computers;
  fake_computer* cursorComputer = nullptr;
  fake_disk* cursorDisk = nullptr;
  fake_holder* cursorHolder = nullptr;
  std::vector<stack_entry> stack;
  bool cancelFlag = false;
  engine_word apiError = 0;
  std::vector<std::string> faults;
};
