// A position the user went to, with the view that showed it, kept by the
// command dispatcher for Back.
#pragma once

#include "editor/core/disk_position.h"
#include "editor/core/qv_object.h"

class history_entry : public qv_object {
 public:
  history_entry(const disk_position& p, int index) : position(p), viewIndex(index) {}

  disk_position position;
  int viewIndex;
};
