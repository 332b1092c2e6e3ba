#include "browser/dialogs/process_entries.h"

#include "common/proc_files.h"
#include "engine/model/opened_files.h"
#include "platform/resources/message_catalog.h"
#include "resources/message_ids.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <unistd.h>

#include <unicode/unistr.h>

namespace {

// The kernel's mark of its own threads in the flags of /proc/<pid>/stat.
constexpr unsigned long kernelThreadFlag = 0x00200000;
// The flags are the ninth field of the stat line, the seventh after the
// command name (in parentheses).
constexpr int statFlagsAfterName = 7;
// The command name the kernel keeps has at most 15 bytes; an executable's
// path at most PATH_MAX.
constexpr std::size_t commandNameLimit = 64;

std::uint32_t readU32(const std::uint8_t* at) {
  std::uint32_t v = 0;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// A process id as the system writes it: plain digits, no grouping.
FXString decimalId(FXuint id) {
  FXString text;
  return text.format(u"%u", id);
}

FXString fromUtf8(const std::string& text) { return FXString(icu::UnicodeString::fromUTF8(text)); }

std::string readLink(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n <= 0 ? std::string() : std::string(target, std::size_t(n));
}

// The executable's file name; the kernel adds " (deleted)" to a path whose
// file went, which still names the program.
std::string executableName(const std::string& folder) {
  std::string path = readLink(folder + "/exe");
  static constexpr char deleted[] = " (deleted)";
  constexpr std::size_t deletedLength = sizeof deleted - 1;
  if (path.size() > deletedLength && path.compare(path.size() - deletedLength, deletedLength, deleted) == 0)
    path.resize(path.size() - deletedLength);
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The first line of a file of the process's folder; nothing when the
// process is gone or hides it.
std::optional<std::string> firstLine(const std::string& path) {
  std::optional<std::string> text = read_proc_file(path);
  if (text) text->resize(std::min(text->size(), text->find('\n')));
  return text;
}

std::string commandName(const std::string& folder) {
  std::string name = firstLine(folder + "/comm").value_or(std::string());
  if (name.size() > commandNameLimit) name.resize(commandNameLimit);
  return name;
}

bool isKernelThread(const std::string& folder) {
  const std::optional<std::string> stat = firstLine(folder + "/stat");
  if (!stat) return false;
  const std::string& line = *stat;
  // The command name may hold blanks and parentheses: the fields go on
  // after its last closing one.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 1; i < statFlagsAfterName && fields >> field; ++i) {
  }
  unsigned long flags = 0;
  return bool(fields >> flags) && (flags & kernelThreadFlag) != 0;
}

}  // namespace

std::vector<FXZProcessEntry> fxReadOpenedFiles(const opened_files_list* list) {
  if (!list) return {};
  return fxReadOpenedFiles(list->data(), list->size());
}

std::vector<FXZProcessEntry> fxReadOpenedFiles(const std::uint8_t* data, std::size_t size) {
  std::vector<FXZProcessEntry> entries;
  if (!data || size < sizeof(std::uint32_t)) return entries;
  const std::uint32_t count = readU32(data);
  std::size_t at = sizeof(std::uint32_t);
  constexpr std::size_t unit = sizeof(char16_t);
  // Every process takes at least its id and the empty name ending its
  // files, so no more entries are made than the record can hold.
  for (std::uint32_t p = 0; p < count && size - at >= sizeof(std::uint32_t); ++p) {
    FXZProcessEntry entry;
    entry.processId = readU32(data + at);
    entry.name = decimalId(entry.processId);
    at += sizeof(std::uint32_t);
    // The names, up to the empty one; a name cut off by the record's end
    // is kept as far as it goes, and nothing follows it.
    bool recordEnded = false;
    for (;;) {
      std::u16string name;
      bool nameEnded = false;
      while (size - at >= unit) {
        const char16_t c = char16_t(data[at] | (data[at + 1] << 8));
        at += unit;
        if (c == 0) {
          nameEnded = true;
          break;
        }
        name.push_back(c);
      }
      const bool emptyName = name.empty();
      if (!emptyName) entry.files.insert(std::move(name));
      if (!nameEnded) recordEnded = true;
      if (!nameEnded || emptyName) break;
    }
    entries.push_back(std::move(entry));
    if (recordEnded) break;
  }
  return entries;
}

void fxNameProcesses(const std::string& procRoot, FXZProcessEntry* entries, FXint count) {
  for (FXint i = 0; entries && i < count; ++i) {
    FXZProcessEntry& entry = entries[i];
    const std::string folder = procRoot + "/" + std::to_string(entry.processId);
    if (isKernelThread(folder)) {
      entry.name = catalogString(MSG_SYSTEM);
      continue;
    }
    // Another user's executable cannot be read without privilege, which
    // this program does not take: its command name will do.
    std::string name = executableName(folder);
    if (name.empty()) name = commandName(folder);
    if (name.empty()) continue;
    const FXString wide = fromUtf8(name);
    entry.name = fxPlainLine(std::u16string(wide.getBuffer(), std::size_t(wide.length())));
  }
}

FXString fxPlainLine(const std::u16string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) ? u'?' : c);
  return FXString(out.data(), FXint(out.size()));
}
