// A volume handler whose library answers come from a script, for driving
// the lock state machine: each lock call takes the next scripted answer
// (true once the script is used up), and every library call is logged.
#pragma once

#include "engine/model/callbacks.h"
#include "engine/model/volume.h"

#include <deque>
#include <string>
#include <vector>

struct scripted_volume : vol_handler {
  // A handle (any non-null value) makes the volume one the library locks.
  explicit scripted_volume(std::vector<std::string>* log, bool has_handle = true, std::string name = "v")
      : log(log), has_handle(has_handle), name(std::move(name)) {}

  vol_handler* clone() override;
  void* handle() const override { return has_handle ? const_cast<scripted_volume*>(this) : nullptr; }
  uint32_t number() const override { return volume_number; }
  uint8_t letter() const override { return letter_field; }
  void set_letter_field(uint8_t l) override { letter_field = l; }
  uint32_t volume_flags() override { return 0x1234; }
  void close() override {}
  bool create_volume(holder*) override { return true; }
  bool delete_volume() override { return true; }
  bool extend_volume(uint32_t) override { return true; }
  uint64_t usage() override { return 0; }
  bool lock_mode2() override { return take("lock2"); }
  bool lock_mode1() override { return take("lock1"); }
  bool lock_mode4() override { return take("lock4"); }
  bool set_letter(uint8_t) override { return true; }
  bool dismount() override {
    record("dismount");
    return true;
  }
  bool unlock() override {
    record("unlock");
    return true;
  }
  void reset() override {}

  bool take(const char* what);
  void record(const std::string& what) {
    if (log) log->push_back(name + ":" + what);
  }

  std::vector<std::string>* log;
  bool has_handle;
  std::string name;
  std::deque<bool> lock_answers;  // the library's next answers
  uint32_t volume_number = 0;
  uint8_t letter_field = 0;
};

// The lock question and progress callbacks of a test: answers come from a
// script (LOCK_DECISION_FAIL once it is used up), calls are logged. Installs
// itself and restores the slots it found when it goes.
class scripted_lock_user {
 public:
  explicit scripted_lock_user(std::vector<int> answers = {});
  ~scripted_lock_user();
  scripted_lock_user(const scripted_lock_user&) = delete;
  scripted_lock_user& operator=(const scripted_lock_user&) = delete;

  std::deque<int> answers;
  std::vector<std::string> questions;  // "id flags"
  std::vector<std::string> progress;   // "id done/total"

 private:
  static int ask(uint32_t id, uint32_t flags, opened_files_list* files);
  static int tell(uint32_t id, uint32_t done, uint32_t total);
  static scripted_lock_user* current;
  scripted_lock_user* previous_user;
  lock_question_callback_fn previous_question;
  lock_progress_callback_fn previous_progress;
};
