// The steps of a run of queued engine operations, as the host that runs
// them describes them: each step a description and a weight.  The pending
// dialog's overall bar counts in these weights; the application advances
// the current step each time the engine reports that an operation starts.
// Nothing in this program fills the list: with it empty every description
// is empty and every weight 0.  Process-wide, GUI thread.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <cstdint>
#include <vector>

class pending_step_list {
 public:
  // The process's list.
  static pending_step_list& steps();

  void clear();
  // Appends a step; the run may advance once per step.
  void add(const FXString& description, FXuint weight);

  // When fewer steps were begun than there are: the current step is
  // finished (its weight counts as done) and the next one becomes current;
  // before the first call the first step becomes current.
  void advance();

  // The current step's description and weight (empty, 0 without one).
  FXString currentText() const;
  FXuint currentWeight() const;
  std::uint64_t totalWeight() const { return total; }
  std::uint64_t finishedWeight() const { return finished; }
  std::size_t size() const { return list.size(); }

 private:
  struct step {
    FXString description;
    FXuint weight = 0;
  };
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  std::vector<step> list;
  std::size_t current = none;  // index of the current step
  std::size_t begun = 0;       // how many times the run advanced
  std::uint64_t total = 0;
  std::uint64_t finished = 0;
};
