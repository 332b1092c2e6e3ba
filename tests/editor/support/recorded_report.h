// The block operations' error report recorded instead of shown, for one
// test: what each error named, in order.
#pragma once

#include "editor/support/stand_in_user.h"

#include <string>
#include <vector>

class recorded_report : public stand_in_user {
 public:
  void readError(uint32_t sector) override { said.push_back("read " + std::to_string(sector)); }
  void writeError(stddisk*, uint32_t sector) override { said.push_back("write " + std::to_string(sector)); }
  void fileError(FXuint message) override { said.push_back("file " + std::to_string(message)); }

  std::vector<std::string> said;
};
