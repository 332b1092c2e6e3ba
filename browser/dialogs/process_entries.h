// The processes of a volume's list of opened files, as the opened-files
// dialog shows them: each process with its name, an icon and the set of
// its open files.
//
// The list comes from the disk-access layer (opened_files.h): a u32
// process count, then per process a u32 process id and its file names,
// each a UTF-16 text ended by a zero unit, the names ended by an empty one.
// Reading it is bounded by the record's size: a count larger than what
// follows, or a name cut off at the end, ends the reading there.
//
// Names are read from /proc, without any privilege beyond the process's
// own: the executable's name (exe), else the command name (comm); a
// kernel thread is "System"; a process whose entries cannot be read keeps
// its id in decimal.
#pragma once

#include "platform/FXString.h"
#include "platform/fxtypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct opened_files_list;

namespace FX {
class FXIcon;
}

struct FXZProcessEntry {
  FXuint processId = 0;
  // The id in decimal until a better name is found.
  FXString name;
  // Owned by the tree item that shows the process; null until one is made.
  FX::FXIcon* icon = nullptr;
  // Ordered by code units; a file named twice shows once.
  std::set<std::u16string> files;
};

// The processes of the list, in its order; empty for a null list.
std::vector<FXZProcessEntry> fxReadOpenedFiles(const opened_files_list* list);
// The same over the record's bytes.
std::vector<FXZProcessEntry> fxReadOpenedFiles(const std::uint8_t* data, std::size_t size);

// Names each entry from the process folders under `procRoot` ("/proc"):
// the executable's file name, else the command name; "System" for a
// kernel thread; the decimal id (as it was given) when neither can be read.
void fxNameProcesses(const std::string& procRoot, FXZProcessEntry* entries, FXint count);

// A name or path from outside the program as one line of plain text:
// control characters, which a list would show as boxes or break lines on,
// become "?".
FXString fxPlainLine(const std::u16string& text);
