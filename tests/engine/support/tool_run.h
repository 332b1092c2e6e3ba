// Running the system's own tools (sfdisk, mkfs.*) from tests and reading what
// they print, without a shell in between.
#pragma once

#include <string>
#include <vector>

struct tool_result {
  int exit_code = -1;  // -1 when the tool could not be started or was killed
  std::string out;     // everything it wrote to standard output
  std::string err;     // and to standard error
};

// Runs argv[0] (looked up in PATH) with argv, feeding input on standard input.
tool_result run_tool(const std::vector<std::string>& argv, const std::string& input = {});

// A fresh directory under $TMPDIR (or /tmp), removed with its files when the
// object goes; unique per object, so tests may run in parallel.
class tool_temp_dir {
 public:
  tool_temp_dir();
  ~tool_temp_dir();
  tool_temp_dir(const tool_temp_dir&) = delete;
  tool_temp_dir& operator=(const tool_temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
