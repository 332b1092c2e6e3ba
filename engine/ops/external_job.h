// A job a client of the command interface runs through the engine
// (CMD_RUN_JOB): the engine hands it the cancel flag and the operation
// progress report, and destroys it after the run. No job is part of this
// system; its work is its own.
#pragma once

#include "engine/model/cancel_flag.h"
#include "engine/resizer/partition_info.h"

class external_job {
 public:
  virtual ~external_job() = default;
  // Null when the job succeeded, else a data-mover error text (error.h);
  // "Operation canceled by user" is no failure.
  virtual const char* run(const cancel_flag* cancel, progress_function progress) = 0;
};
