// The OS layer object: the one place through which the rest of the system
// reaches the operating-system services that have a Windows shape in the
// code above it (the shell's "open", help files, file dialogs, process
// snapshots, full path names, shell display names).  Each operation is
// carried by its Linux facility: /proc for processes, a launcher running
// `xdg-open` for documents and links, the toolkit's file dialog for file
// names.  There is one variant: texts are UTF-16 throughout.
#pragma once

#include "platform/FXString.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace FX {
class FXWindow;
}

// Results and flags with the values the callers were written against.

// shellExecute results: above 32 is success.
enum : FXival {
  FXSE_ERR_FNF = 2,
  FXSE_ERR_ACCESSDENIED = 5,
  FXSE_ERR_NOASSOC = 31,
  FXSE_SUCCESS = 42,
};

// winHelp commands
enum : FXuint {
  FXHELP_CONTEXT = 0x0001,
  FXHELP_QUIT = 0x0002,
  FXHELP_INDEX = 0x0003,
  FXHELP_CONTENTS = 0x0003,
  FXHELP_CONTEXTPOPUP = 0x0008,
  FXHELP_FINDER = 0x000B,
  FXHELP_SETPOPUP_POS = 0x000D,
};

// File-name record flags
enum : FXuint {
  FXOFN_HIDEREADONLY = 0x00000004,
  FXOFN_PATHMUSTEXIST = 0x00000800,
  FXOFN_FILEMUSTEXIST = 0x00001000,
  FXOFN_EXPLORER = 0x00080000,
};

// shGetFileInfo flags
enum : FXuint {
  FXSHGFI_SMALLICON = 0x000001,
  FXSHGFI_PIDL = 0x000008,
  FXSHGFI_ICON = 0x000100,
  FXSHGFI_DISPLAYNAME = 0x000200,
  FXSHGFI_TYPENAME = 0x000400,
};

// Snapshot kinds
enum : FXuint {
  FXTH32CS_SNAPPROCESS = 0x00000002,
  FXTH32CS_SNAPMODULE = 0x00000008,
};

// The record of getOpenFileName/getSaveFileName.
struct FXFileNameRecord {
  FX::FXWindow* owner = nullptr;  // the dialog is modal over it; must be created
  // Pairs of NUL-terminated texts (description, patterns separated by ';'),
  // ended by an empty text; null for none.
  const char16_t* filter = nullptr;
  FXuint filterIndex = 1;    // 1 = the first pair
  char16_t* file = nullptr;  // in: initial name (may be empty); out: the chosen path
  FXuint maxFile = 0;        // units in `file`, terminator included
  const char16_t* initialDir = nullptr;
  const char16_t* title = nullptr;
  FXuint flags = 0;  // FXOFN_*
};

// The record of shGetFileInfo.
struct FXShellFileInfo {
  void* icon = nullptr;  // no shell icons on this platform: always null
  FXint iconIndex = 0;
  FXuint attributes = 0;
  char16_t displayName[260] = {};
  char16_t typeName[80] = {};
};

// Snapshot records; callers set `size` to the record's size first.
struct FXProcessEntry {
  FXuint size = sizeof(FXProcessEntry);
  FXuint processID = 0;
  FXuint threads = 0;
  FXuint parentProcessID = 0;
  char16_t exeFile[260] = {};  // the executable's file name
};

struct FXModuleEntry {
  FXuint size = sizeof(FXModuleEntry);
  FXuint processID = 0;
  char16_t module[256] = {};   // the main module's file name
  char16_t exePath[260] = {};  // its full path
};

class FXSnapshot;

// Starts a program with an argument vector (never through a shell) and does
// not wait for it.  True when the program was started.
using FXLauncher = std::function<bool(const std::vector<std::string>& argv)>;

// The default launcher: argv[0] is looked up in PATH, the program runs
// detached with stdin on /dev/null.  False when it cannot be started.
bool osRunDetached(const std::vector<std::string>& argv);

// The folder of the running program (from /proc/self/exe), no trailing '/'.
std::string osProgramFolder();

class FXWinAPI {
 public:
  // The path the system passes to shGetFileInfo for the computer itself.
  static constexpr const char16_t* ComputerFolderPath = u"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

  static FXWinAPI* create();

  FXWinAPI();
  virtual ~FXWinAPI();
  FXWinAPI(const FXWinAPI&) = delete;
  FXWinAPI& operator=(const FXWinAPI&) = delete;

  // Messages to native windows.  The system's windows are toolkit windows
  // here, reached through the application's GUI-thread calls, so there is
  // no native window to send to: both answer 0.
  virtual FXival sendMessage(void* window, FXuint message, FXuval wparam, FXival lparam);
  virtual FXint sendNotifyMessage(void* window, FXuint message, FXuval wparam, FXival lparam);

  // The absolute form of a path, made lexically ("." and ".." resolved,
  // relative paths taken from the current folder; links are not followed).
  // Returns the length written without the terminator, or the size needed
  // with it when the buffer is too small; 0 on failure.  *filePart (when
  // asked for) points at the file name in `buffer`, null when the path ends
  // with '/'.
  virtual FXuint getFullPathName(const char16_t* fileName, FXuint bufferLength, char16_t* buffer, char16_t** filePart);

  // The toolkit's file dialog, modal over the record's owner.  1 when the
  // user chose a file (record.file holds its path), 0 when cancelled, when
  // the path does not fit, or when there is no running application.
  virtual FXint getOpenFileName(FXFileNameRecord* record);
  virtual FXint getSaveFileName(FXFileNameRecord* record);

  // Opens the help file (absolute, or relative to the program's folder)
  // with the launcher.  The context id cannot be handed on; HELP_QUIT and
  // HELP_SETPOPUP_POS only answer 1.  0 when the file is missing or cannot
  // be opened.
  virtual FXint winHelp(FX::FXWindow* window, const char16_t* helpFile, FXuint command, FXuval data);

  // The "open" verb (or none) hands the file or address to the launcher;
  // other verbs, parameters and names that would read as options are
  // refused.  Above 32 on success.
  virtual FXival shellExecute(FX::FXWindow* window, const char16_t* operation, const char16_t* file,
                              const char16_t* parameters, const char16_t* directory, FXint showCommand);

  // Display name of a file (its name) or of the computer (ComputerFolderPath:
  // the host name); no icons or type names here.  Nonzero on success.
  virtual FXuval shGetFileInfo(const char16_t* path, FXuint attributes, FXShellFileInfo* info, FXuint infoSize,
                               FXuint flags);

  // Process snapshots from /proc.  A module snapshot holds the main module of
  // one process (0: this process).  Null when no snapshot can be made.
  virtual FXSnapshot* createToolhelp32Snapshot(FXuint flags, FXuint processID);
  virtual void closeToolhelp32Snapshot(FXSnapshot* snapshot);
  virtual FXint process32First(FXSnapshot* snapshot, FXProcessEntry* entry);
  virtual FXint process32Next(FXSnapshot* snapshot, FXProcessEntry* entry);
  virtual FXint module32First(FXSnapshot* snapshot, FXModuleEntry* entry);

  // The launcher behind winHelp and shellExecute; an empty one restores
  // osRunDetached.
  void setLauncher(FXLauncher launcher);
  bool launch(const std::vector<std::string>& argv) const;

 private:
  FXint runFileDialog(FXFileNameRecord* record, bool save);

  mutable std::mutex launcherLock;
  FXLauncher launcher;
};

// The process-wide OS layer object, made before main and deleted at exit.
extern FXWinAPI* fxwinapi;
