/*
 * Implements the OS layer object on Linux, answering Windows-shaped calls from /proc, POSIX file
 * and host calls, the toolkit's FXFileDialog and a launcher for xdg-open. The anonymous helpers
 * move texts between UTF-16 FXString and UTF-8 std::string and read /proc and PATH. A process
 * snapshot is built whole when it is created; the first/next calls walk it with a cursor, and
 * closeToolhelp32Snapshot deletes it. winHelp and shellExecute both go through launch, which uses
 * the installed launcher or falls back to osRunDetached. The global object is made during static
 * initialization and deleted by a static destructor at exit.
 */
#include "platform/oslayer/FXWinAPI.h"

#include "common/proc_files.h"
#include "platform/fxstring_convert.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fx.h>
#include <unicode/ustring.h>

// ---------------------------------------------------------------------------
// Helpers

namespace {

// A null pointer gives an empty string; otherwise the UTF-16 text is converted to UTF-8.
std::string utf8Of(const char16_t* s) {
  std::string out;
  if (s) FXString(s).toUTF8String(out);
  return out;
}

FXString fromUtf8(const std::string& s) {
  return FXString(icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size()))));
}

// Copies into a fixed record field, NUL-terminated, never ending on half a
// surrogate pair.
void copyField(char16_t* field, std::size_t capacity, const icu::UnicodeString& s) {
  // n counts UTF-16 units, and capacity must be at least 1, since capacity - 1 is the room left
  // before the terminator.
  std::size_t n = static_cast<std::size_t>(s.length());
  if (n > capacity - 1) {
    n = capacity - 1;
    // A cut that would end on a lead surrogate drops that unit too. With capacity 4 and a
    // five-unit text whose third unit is a lead surrogate, two units are kept and the NUL goes at
    // index 2.
    if (n > 0 && U16_IS_LEAD(s.charAt(static_cast<int32_t>(n - 1)))) --n;
  }
  s.extract(0, static_cast<int32_t>(n), field);
  field[n] = 0;
}

// Only A to Z are folded to lower case, and all other units must match exactly. Both texts must
// end together, so a prefix is not equal, and a null on either side is unequal.
bool equalsAsciiNoCase(const char16_t* a, const char16_t* b) {
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    char16_t x = *a, y = *b;
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return *a == *b;
}

std::string readLink(const std::string& path) {
  char buf[PATH_MAX];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  // readlink writes no terminator. A result that fills the whole buffer may be cut short, so it is
  // treated as a failure and gives an empty string.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::string();
  return std::string(buf, static_cast<std::size_t>(n));
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The executable behind /proc/<pid>/exe, without the kernel's mark for a
// file that was replaced since.
std::string processExecutable(long pid) {
  std::string exe = readLink("/proc/" + std::to_string(pid) + "/exe");
  static const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.erase(exe.size() - deleted.size());
  return exe;
}

std::string findInPath(const std::string& program) {
  if (program.empty()) return std::string();
  // A name with a slash is not searched. It is returned as given when it is executable, taken from
  // the current folder if it is not absolute.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* env = std::getenv("PATH");
  // An unset or empty PATH falls back to the usual system folders.
  std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  // Using <= lets a trailing ':' yield a last empty entry, which, like any empty entry, means the
  // current folder. PATH "/bin:" tries /bin/prog, then ./prog, and the first regular executable
  // file wins.
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + program;
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    start = end + 1;
  }
  return std::string();
}

// One process of the snapshot from its /proc/<pid>/stat line: "pid (comm)
// state ppid ..." with num_threads the 20th field. false for a line
// without its command name.
bool parseProcessStat(long pid, const std::string& stat, FXProcessEntry& entry) {
  const auto open = stat.find('(');
  // The last ')' is used because the command name itself may hold ')' or blanks. The fields after
  // it are split on whitespace.
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  entry.processID = static_cast<FXuint>(pid);
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // k starts at 3 because the state is the third field. For "123 (a b) S 1 ...", "S" is field 3
  // and "1", the parent id, is field 4. Reading stops at the thread count, field 20.
  for (int k = 3; fields >> field; ++k) {
    if (k == 4) entry.parentProcessID = static_cast<FXuint>(std::strtoul(field.c_str(), nullptr, 10));
    if (k == 20) {
      entry.threads = static_cast<FXuint>(std::strtoul(field.c_str(), nullptr, 10));
      break;
    }
  }
  // The executable's name, or the kernel's short name when the executable
  // cannot be read (other users' processes, kernel threads).
  const std::string exe = processExecutable(pid);
  const std::string name = exe.empty() ? stat.substr(open + 1, close - open - 1) : baseName(exe);
  copyField(entry.exeFile, 260, fromUtf8(name));
  return true;
}

// Every process of /proc; false when the folder cannot be read. A process
// that ends while it is looked at is passed over.
bool listProcesses(std::vector<FXProcessEntry>& out) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
  if (!dir) return false;
  while (const dirent* e = ::readdir(dir.get())) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    // Only positive, all-digit names are processes; names such as "self" and "sys" are skipped.
    if (*end != 0 || pid <= 0) continue;
    const std::optional<std::string> stat = read_proc_file("/proc/" + std::string(e->d_name) + "/stat");
    FXProcessEntry entry;
    // A stat file that cannot be read (the process has ended) or does not parse leaves that
    // process out.
    if (stat && parseProcessStat(pid, *stat, entry)) out.push_back(entry);
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Launching

bool osRunDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  // The program is resolved before forking, so a missing program fails here without creating any
  // process.
  std::string program = findInPath(argv[0]);
  if (program.empty()) return false;

  // Everything the child needs is made before fork: after it, only calls
  // that are safe in a copy of a threaded process.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Opened in the parent and later duplicated onto the program's stdin. If it cannot be opened,
  // the program keeps the caller's stdin.
  int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int report[2];
  // Both pipe ends are close-on-exec. A successful execv closes the grandchild's write end, so the
  // parent reads end of file; a failed one writes errno first.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (devnull >= 0) ::close(devnull);
    return false;
  }
  sigset_t all;
  // This set is empty, so setting it as the mask in the grandchild leaves no signal blocked in the
  // program, whatever mask the calling thread had.
  sigemptyset(&all);

  pid_t child = ::fork();
  if (child == 0) {
    // A middle process that exits at once, so the program is reparented
    // and nobody has to reap it.
    pid_t grandchild = ::fork();
    // setsid detaches the program from the caller's session and controlling terminal.
    if (grandchild == 0) {
      ::setsid();
      ::sigprocmask(SIG_SETMASK, &all, nullptr);
      if (devnull >= 0) ::dup2(devnull, 0);
      ::execv(program.c_str(), args.data());
      // Reached only when execv failed. The errno goes back to the parent through the pipe, and
      // nothing here waits for the 127 exit status.
      int error = errno;
      ssize_t ignored = ::write(report[1], &error, sizeof error);
      (void)ignored;
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  // The parent's write end is closed just above, so the read below ends once the grandchild has
  // exec'd or reported. Otherwise the parent's own copy would keep the pipe open forever.
  if (devnull >= 0) ::close(devnull);
  bool started = false;
  if (child > 0) {
    int status = 0;
    // Retries on EINTR, and the wait is short because the middle process exits at once. Exit
    // status 0 means the second fork succeeded.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      // The report pipe closes on a successful exec; a failed one sends errno.
      int error = 0;
      ssize_t n;
      while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
      }
      // n == 0 is end of file, meaning execv succeeded; n > 0 means an errno arrived and the start
      // failed.
      started = n == 0;
    }
  }
  ::close(report[0]);
  return started;
}

std::string osProgramFolder() {
  std::string exe = readLink("/proc/self/exe");
  // "/usr/bin/qv" gives "/usr/bin" and "/qv" gives "/". An unreadable link gives an empty name
  // with no slash, hence ".".
  auto slash = exe.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : exe.substr(0, slash);
}

// ---------------------------------------------------------------------------
// The object

class FXSnapshot {
 public:
  std::vector<FXProcessEntry> processes;
  std::vector<FXModuleEntry> modules;
  // Index of the process that process32Next returns next; process32First resets it to 0.
  std::size_t next = 0;
};

FXWinAPI* FXWinAPI::create() { return new FXWinAPI(); }

FXWinAPI::FXWinAPI() = default;
FXWinAPI::~FXWinAPI() = default;

FXival FXWinAPI::sendMessage(void*, FXuint, FXuval, FXival) { return 0; }
FXint FXWinAPI::sendNotifyMessage(void*, FXuint, FXuval, FXival) { return 0; }

FXuint FXWinAPI::getFullPathName(const char16_t* fileName, FXuint bufferLength, char16_t* buffer, char16_t** filePart) {
  if (filePart) *filePart = nullptr;
  // A null or empty name fails with 0, and *filePart has already been cleared for every exit.
  if (!fileName || !*fileName) return 0;
  FXString name(fileName);
  FXString full;
  if (name.charAt(0) != u'/') {
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return 0;
    full = fromUtf8(cwd);
    full.append(u'/');
  }
  full.append(name);

  std::vector<FXString> parts;
  int32_t start = 0;
  // Splits on '/' and resolves lexically: empty and "." parts vanish, and ".." pops the last kept
  // part or is ignored at the root. With cwd /home/u and name a/../b/./c, the parts become home,
  // u, b, c.
  while (start <= full.length()) {
    int32_t end = full.indexOf(u'/', start);
    if (end < 0) end = full.length();
    FXString part(icu::UnicodeString(full, start, end - start));
    if (part == icu::UnicodeString(u"..")) {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.isEmpty() && part != icu::UnicodeString(u".")) {
      parts.push_back(part);
    }
    start = end + 1;
  }
  FXString result;
  for (const FXString& p : parts) {
    result.append(u'/');
    result.append(p);
  }
  bool trailingSlash = name.endsWith(icu::UnicodeString(u"/"));
  // An empty result (the root, or "/..") becomes "/", and a trailing '/' of the input is kept.
  if (result.isEmpty() || trailingSlash) result.append(u'/');

  FXuint length = static_cast<FXuint>(result.length());
  // A missing or too small buffer gets the size needed with the terminator: 3 for "/x" when
  // bufferLength is 2. Success returns the length without it, so a caller tells the two apart by
  // comparing the result with bufferLength.
  if (!buffer || bufferLength < length + 1) return length + 1;
  result.extract(0, result.length(), buffer);
  buffer[length] = 0;
  // The file part is set only when a name follows the last '/'. It is not set for "/" (length 1)
  // or for a path ending in '/'.
  if (filePart && !trailingSlash && length > 1) {
    int32_t slash = result.lastIndexOf(u'/');
    *filePart = buffer + slash + 1;
  }
  return length;
}

FXint FXWinAPI::getOpenFileName(FXFileNameRecord* record) { return runFileDialog(record, false); }
FXint FXWinAPI::getSaveFileName(FXFileNameRecord* record) { return runFileDialog(record, true); }

namespace {

// "desc\0*.txt;*.log\0desc2\0*\0\0" -> "desc (*.txt,*.log)\ndesc2 (*)"; the
// number of pairs in `count`. An empty text ends the filter, also where a
// pattern list should be: nothing past it is read.
FX::FXString toolkitPatterns(const char16_t* filter, FXint& count) {
  FXString list;
  count = 0;
  const char16_t* p = filter;
  while (p && *p) {
    FXString description(p);
    // Skips the description and its NUL. An empty pattern text marks this pair as the last one,
    // and p is not moved past it.
    p += description.length() + 1;
    FXString patterns(p);
    const bool last = patterns.isEmpty();
    if (!last) p += patterns.length() + 1;
    description.trim();
    // ';' separators become the toolkit's ',' and blanks are removed; a pair with no patterns is
    // shown as "*".
    patterns.findAndReplace(icu::UnicodeString(u";"), icu::UnicodeString(u","));
    patterns.findAndReplace(icu::UnicodeString(u" "), icu::UnicodeString());
    // Pairs are joined by newlines, which separate entries in the toolkit's pattern list.
    if (count) list.append(u'\n');
    list.append(description);
    list.append(icu::UnicodeString(u" ("));
    list.append(patterns.isEmpty() ? icu::UnicodeString(u"*") : icu::UnicodeString(patterns));
    list.append(u')');
    ++count;
    if (last) break;
  }
  return toFox(list);
}

}  // namespace

FXint FXWinAPI::runFileDialog(FXFileNameRecord* record, bool save) {
  // A missing record, a missing name buffer or a zero maxFile gives 0 before any dialog is made.
  if (!record || !record->file || record->maxFile == 0) return 0;
  // Without a running application (no display) there is nothing to show.
  FX::FXApp* app = FX::FXApp::instance();
  if (!app || !app->isInitialized() || !app->getDisplay()) return 0;
  FX::FXString title = toFox(FXString(record->title ? record->title : (save ? u"Save" : u"Open")));
  // An owner whose window is not created yet is not used; the dialog then belongs to the
  // application.
  FX::FXWindow* owner = record->owner && record->owner->id() ? record->owner : nullptr;
  std::unique_ptr<FX::FXFileDialog> dialog(owner ? new FX::FXFileDialog(owner, title)
                                                 : new FX::FXFileDialog(app, title));
  if (record->filter && *record->filter) {
    FXint count = 0;
    dialog->setPatternList(toolkitPatterns(record->filter, count));
    // filterIndex is 1-based and is checked against the pairs actually parsed. An out-of-range
    // index keeps the dialog's default pattern.
    if (record->filterIndex >= 1 && record->filterIndex <= static_cast<FXuint>(count))
      dialog->setCurrentPattern(static_cast<FXint>(record->filterIndex) - 1);
  }
  dialog->setSelectMode((record->flags & FXOFN_FILEMUSTEXIST) ? FX::SELECTFILE_EXISTING : FX::SELECTFILE_ANY);
  FXString initialDir(record->initialDir);
  if (!initialDir.isEmpty()) dialog->setDirectory(toFox(initialDir));
  FXuint initialLength = 0;
  while (initialLength < record->maxFile && record->file[initialLength]) ++initialLength;
  // The initial name is read only up to maxFile units, so a file buffer without a terminator is
  // not read past its end.
  FXString initial(record->file, static_cast<FXint>(initialLength));
  if (!initial.isEmpty()) {
    // A relative initial name is joined to initialDir so that the dialog opens on that file.
    if (initial.charAt(0) != u'/' && !initialDir.isEmpty()) initial = initialDir + u"/" + initial;
    dialog->setFilename(toFox(initial));
  }
  if (!dialog->execute(FX::PLACEMENT_OWNER)) return 0;
  FXString chosen = fromFox(dialog->getFilename());
  // The chosen path plus its terminator must fit in maxFile units. A longer path returns 0 and
  // leaves record->file unchanged.
  if (chosen.isEmpty() || static_cast<FXuint>(chosen.length()) + 1 > record->maxFile) return 0;
  chosen.extract(0, chosen.length(), record->file);
  record->file[chosen.length()] = 0;
  return 1;
}

FXint FXWinAPI::winHelp(FX::FXWindow*, const char16_t* helpFile, FXuint command, FXuval) {
  // These two commands need nothing opened and succeed at once. Every other command opens the
  // whole file, because the context data cannot be passed to the opener.
  if (command == FXHELP_QUIT || command == FXHELP_SETPOPUP_POS) return 1;
  std::string path = utf8Of(helpFile);
  if (path.empty()) return 0;
  // Relative help files are taken from the program's folder, not from the current folder.
  if (path[0] != '/') path = osProgramFolder() + "/" + path;
  // The file must exist and be readable; otherwise 0 is returned without launching anything.
  if (::access(path.c_str(), R_OK) != 0) return 0;
  return launch({"xdg-open", path}) ? 1 : 0;
}

FXival FXWinAPI::shellExecute(FX::FXWindow*, const char16_t* operation, const char16_t* file,
                              const char16_t* parameters, const char16_t*, FXint) {
  if (!file || !*file) return FXSE_ERR_FNF;
  // The verb is compared ignoring ASCII case, so "Open" passes; a null or empty verb also means
  // open.
  if (operation && *operation && !equalsAsciiNoCase(operation, u"open")) return FXSE_ERR_NOASSOC;
  // Only a document or address is handed on; the opener takes one argument,
  // and one beginning with '-' would be read as an option.
  if (parameters && *parameters) return FXSE_ERR_NOASSOC;
  std::string target = utf8Of(file);
  if (target[0] == '-') return FXSE_ERR_FNF;
  return launch({"xdg-open", target}) ? FXSE_SUCCESS : FXSE_ERR_NOASSOC;
}

FXuval FXWinAPI::shGetFileInfo(const char16_t* path, FXuint attributes, FXShellFileInfo* info, FXuint infoSize,
                               FXuint flags) {
  if (!path || !info || infoSize < sizeof(FXShellFileInfo)) return 0;
  if (flags & FXSHGFI_PIDL) return 0;  // no shell item lists on this platform
  *info = FXShellFileInfo();
  FXString name;
  // The computer's special path is matched ignoring ASCII case and is answered with the host name.
  if (equalsAsciiNoCase(path, ComputerFolderPath)) {
    char host[256];
    if (::gethostname(host, sizeof host) != 0) return 0;
    // The last byte is forced to NUL because a host name that fills the buffer may be left
    // unterminated.
    host[sizeof host - 1] = 0;
    name = fromUtf8(host);
  } else {
    std::string p = utf8Of(path);
    struct stat st;
    // lstat is used, so a link is named as itself and a dangling link still succeeds; the path
    // itself must exist.
    if (p.empty() || ::lstat(p.c_str(), &st) != 0) return 0;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    // Trailing slashes were stripped first, so "/a/b/" names "b"; the root itself stays "/".
    name = fromUtf8(p == "/" ? p : baseName(p));
  }
  // Without FXSHGFI_DISPLAYNAME the call still succeeds, and the record keeps its default values.
  if (flags & FXSHGFI_DISPLAYNAME) copyField(info->displayName, 260, name);
  return 1;
}

FXSnapshot* FXWinAPI::createToolhelp32Snapshot(FXuint flags, FXuint processID) {
  auto snapshot = std::make_unique<FXSnapshot>();
  // If /proc cannot be listed, the call returns null and the unique_ptr frees the partial
  // snapshot.
  if ((flags & FXTH32CS_SNAPPROCESS) && !listProcesses(snapshot->processes)) return nullptr;
  if (flags & FXTH32CS_SNAPMODULE) {
    // A module snapshot holds at most one entry, the main executable. If it cannot be read, the
    // snapshot is still returned with no modules.
    long pid = processID ? static_cast<long>(processID) : static_cast<long>(::getpid());
    std::string exe = processExecutable(pid);
    if (!exe.empty()) {
      FXModuleEntry entry;
      entry.processID = static_cast<FXuint>(pid);
      copyField(entry.module, 256, fromUtf8(baseName(exe)));
      copyField(entry.exePath, 260, fromUtf8(exe));
      snapshot->modules.push_back(entry);
    }
  }
  // Ownership passes to the caller, who must hand the snapshot back to closeToolhelp32Snapshot.
  return snapshot.release();
}

void FXWinAPI::closeToolhelp32Snapshot(FXSnapshot* snapshot) { delete snapshot; }

FXint FXWinAPI::process32First(FXSnapshot* snapshot, FXProcessEntry* entry) {
  if (!snapshot || !entry) return 0;
  snapshot->next = 0;
  return process32Next(snapshot, entry);
}

FXint FXWinAPI::process32Next(FXSnapshot* snapshot, FXProcessEntry* entry) {
  // The caller's size must cover the whole record. The copy below would overwrite size with the
  // stored value, so it is saved and restored.
  if (!snapshot || !entry || entry->size < sizeof(FXProcessEntry)) return 0;
  // Past the last process the call returns 0 and the cursor stays where it is.
  if (snapshot->next >= snapshot->processes.size()) return 0;
  FXuint size = entry->size;
  *entry = snapshot->processes[snapshot->next++];
  entry->size = size;
  return 1;
}

FXint FXWinAPI::module32First(FXSnapshot* snapshot, FXModuleEntry* entry) {
  // Fails on an empty module list. With at most one module there is no next call.
  if (!snapshot || !entry || entry->size < sizeof(FXModuleEntry) || snapshot->modules.empty()) return 0;
  FXuint size = entry->size;
  *entry = snapshot->modules.front();
  entry->size = size;
  return 1;
}

void FXWinAPI::setLauncher(FXLauncher l) {
  std::lock_guard<std::mutex> guard(launcherLock);
  launcher = std::move(l);
}

bool FXWinAPI::launch(const std::vector<std::string>& argv) const {
  // The launcher is copied under the lock and called outside it. A slow start then does not block
  // setLauncher, and a launcher that calls setLauncher itself does not deadlock.
  FXLauncher current;
  {
    std::lock_guard<std::mutex> guard(launcherLock);
    current = launcher;
  }
  return current ? current(argv) : osRunDetached(argv);
}

// ---------------------------------------------------------------------------

FXWinAPI* fxwinapi = FXWinAPI::create();

namespace {
struct ReleaseOsLayer {
  ~ReleaseOsLayer() {
    // Runs during static destruction; the pointer is then set to null instead of being left
    // pointing at the deleted object.
    delete fxwinapi;
    fxwinapi = nullptr;
  }
} releaseOsLayer;
}  // namespace
