// The engine tests' image and tool helpers, built into the editor's test
// program too: the editor's tests work on the same image drives.
#include "engine/support/image_files.cpp"
#include "engine/support/tool_run.cpp"
