/*
 * Each lock call on a scripted_volume pops its next queued answer and logs it. scripted_lock_user
 * installs static callbacks that reach the newest live instance through current; each constructor
 * pushes onto current and each destructor pops it, so instances must end in reverse order.
 */
#include "engine/support/scripted_volume.h"

#include "engine/model/callbacks.h"

// The copy shares the log and the handle choice and is named with a prime (v gives v'). It starts
// with no scripted answers, so its locks succeed.
vol_handler* scripted_volume::clone() {
  auto* copy = new scripted_volume(log, has_handle, name + "'");
  link_to(copy);
  return copy;
}

bool scripted_volume::take(const char* what) {
  bool answer = true;
  if (!lock_answers.empty()) {
    answer = lock_answers.front();
    lock_answers.pop_front();
  }
  record(std::string(what) + (answer ? "" : " refused"));
  return answer;
}

scripted_lock_user* scripted_lock_user::current = nullptr;

scripted_lock_user::scripted_lock_user(std::vector<int> script)
    : answers(script.begin(), script.end()), previous_user(current) {
  current = this;
  previous_question = set_lock_question_callback(ask);
  previous_progress = set_lock_progress_callback(tell);
}

scripted_lock_user::~scripted_lock_user() {
  set_lock_question_callback(previous_question);
  set_lock_progress_callback(previous_progress);
  current = previous_user;
}

int scripted_lock_user::ask(uint32_t id, uint32_t flags, opened_files_list*) {
  current->questions.push_back(std::to_string(id) + " " + std::to_string(flags));
  if (current->answers.empty()) return LOCK_DECISION_FAIL;
  const int a = current->answers.front();
  current->answers.pop_front();
  return a;
}

int scripted_lock_user::tell(uint32_t id, uint32_t done, uint32_t total) {
  current->progress.push_back(std::to_string(id) + " " + std::to_string(done) + "/" + std::to_string(total));
  return 0;
}
