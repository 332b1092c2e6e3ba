/*
 * Implements the process-wide step list, where advance moves the current step at most once per
 * added step.
 */
#include "browser/app/pending_step_list.h"

pending_step_list& pending_step_list::steps() {
  static pending_step_list list;
  return list;
}

void pending_step_list::clear() { *this = pending_step_list(); }

void pending_step_list::add(const FXString& description, FXuint weight) {
  list.push_back(step{description, weight});
  total += weight;
}

// Weights 3 and 5: the first advance makes step 0 current, the second counts its 3 and makes step
// 1 current, and a third does nothing.
void pending_step_list::advance() {
  if (begun >= list.size()) return;
  if (current != none) {
    finished += list[current].weight;
    current = current + 1 < list.size() ? current + 1 : none;
  } else {
    current = 0;
    finished = 0;
  }
  ++begun;
}

FXString pending_step_list::currentText() const { return current != none ? list[current].description : FXString(); }

FXuint pending_step_list::currentWeight() const { return current != none ? list[current].weight : 0; }
