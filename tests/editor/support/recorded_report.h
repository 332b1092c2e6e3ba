// The block operations' error report recorded instead of shown, for one
// test: what each error named, in order.
#pragma once

#include "editor/core/block_report.h"

#include <string>
#include <vector>

class recorded_report : public qv_block_report {
 public:
  recorded_report() : previous_(qv_setBlockReport(this)) {}
  ~recorded_report() override { qv_setBlockReport(previous_); }
  recorded_report(const recorded_report&) = delete;
  recorded_report& operator=(const recorded_report&) = delete;

  void readError(uint32_t sector) override { said.push_back("read " + std::to_string(sector)); }
  void writeError(stddisk*, uint32_t sector) override { said.push_back("write " + std::to_string(sector)); }
  void fileError(FXuint message) override { said.push_back("file " + std::to_string(message)); }

  std::vector<std::string> said;

 private:
  qv_block_report* previous_;
};
