/*
 * Maps registry-style key paths below "Software" onto configuration files in XDG folders, and
 * reads and writes those files as INI-like text. A key path such as Software\A\B becomes the file
 * A/B.conf below each root folder. read_registry_group merges every readable copy of such a file.
 * read_registry_value takes the last key as a section of its parent's file. write_registry_group
 * replaces the user's copy. parse_registry_text and format_registry_text convert between the file
 * text and a registry_group, which holds sections of name-to-value entries.
 */
#include "platform/app/registry_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The first key of every path: it is matched without regard to ASCII case and names no folder
// itself.
constexpr std::string_view top_key = "Software";
constexpr std::string_view file_suffix = ".conf";
constexpr std::string_view default_machine_folder = "/etc/xdg";
// Settings files are small; anything bigger is not ours and is not read.
constexpr off_t largest_settings_file = 16 * 1024 * 1024;

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x += 'a' - 'A';
    if (y >= 'A' && y <= 'Z') y += 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string_view> split_key_path(std::string_view key_path) {
  std::vector<std::string_view> keys;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = key_path.find('\\', start);
    keys.push_back(key_path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return keys;
    start = end + 1;
  }
}

// A key becomes a folder or file name: it must name something inside its
// parent folder.
bool stays_in_folder(std::string_view key) {
  // Refuses empty, "." and ".." keys, as well as keys with a slash or NUL, so no key path can
  // reach outside the root folder.
  return !key.empty() && key != "." && key != ".." && key.find('/') == std::string_view::npos &&
         key.find('\0') == std::string_view::npos;
}

// The keys below "Software", all checked; false when the path is not one of
// ours.
bool keys_below_top(std::string_view key_path, std::vector<std::string_view>& keys) {
  keys = split_key_path(key_path);
  // At least one key below Software is needed; only Software is compared without case, and the
  // keys below it are used exactly as written.
  if (keys.size() < 2 || !equals_ascii_nocase(keys.front(), top_key)) return false;
  keys.erase(keys.begin());
  for (std::string_view key : keys)
    if (!stays_in_folder(key)) return false;
  return true;
}

// Joins the keys as folders, with the last one as the file: keys A and B give A/B.conf.
std::string file_of_keys(const std::vector<std::string_view>& keys) {
  std::string file;
  for (std::string_view key : keys) {
    if (!file.empty()) file += '/';
    file += key;
  }
  file += file_suffix;
  return file;
}

// HOME wins when it is absolute; otherwise the home folder comes from the password entry of the
// real user id. The buffer for that lookup takes the size sysconf suggests, or 16384 bytes when it
// gives none. The result is empty when neither source is absolute.
std::string home_folder() {
  const char* home = std::getenv("HOME");
  if (home && is_absolute(home)) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      is_absolute(found->pw_dir))
    return found->pw_dir;
  return {};
}

// Reads only regular files, and checks the size limit both by fstat and again while reading, so a
// file that grows after fstat is still refused; reads interrupted by a signal are retried.
bool read_whole_file(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > largest_settings_file) {
    ::close(fd);
    return false;
  }
  text.clear();
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
    if (static_cast<off_t>(text.size()) > largest_settings_file) {
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// Loops because write may take only part of the data; a zero return counts as failure, so the loop
// cannot spin forever.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Creates the folder and every missing folder above it.  New folders are
// private to the user, as configuration folders should be.
bool make_folders(const std::string& folder) {
  // Walks each prefix up to a slash, searching from pos + 1 so that the leading slash of an
  // absolute path gives no empty step: for /a/b it makes /a, then /a/b. EEXIST is accepted, so the
  // final stat checks that the whole path really is a folder.
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    std::string part = folder.substr(0, pos);
    if (part.empty()) continue;
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Flushes the folder's entries so that the rename is on disk too; failures are ignored, since the
// file's data was already synced.
void sync_folder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Text form.  Names escape what would end them or make the line look like
// a section or a comment; values escape only control characters and the
// blanks at their ends, which the reader trims from hand-edited lines.
bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

void append_hex_escape(std::string& out, unsigned char c) {
  static const char digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += digits[c >> 4];
  out += digits[c & 15];
}

// Examples: the name a=b is written as a\=b, and the value " x" as \x20x. A blank is escaped only
// at either end, because the reader would trim it; '=' stays plain in values, since only the first
// unescaped '=' splits a line.
std::string escape_text(std::string_view text, bool is_name) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool at_end = i == 0 || i + 1 == text.size();
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c == 0x7F || (c == ' ' && at_end))
      append_hex_escape(out, c);
    else if (is_name && (c == '=' || c == '[' || c == ']' || c == '#' || c == ';')) {
      out += '\\';
      out += static_cast<char>(c);
    } else
      out += static_cast<char>(c);
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// \x is decoded only with two hex digits after it, otherwise the x stays as a plain character. Any
// other escaped character stands for itself, which undoes the name escapes. A lone backslash at
// the end is kept.
std::string unescape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    char e = text[++i];
    if (e == 'n')
      out += '\n';
    else if (e == 'r')
      out += '\r';
    else if (e == 't')
      out += '\t';
    else if (e == 'x' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else
      out += e;
  }
  return out;
}

// Position of the first '=' that is not escaped, or npos.
std::size_t find_separator(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\')
      ++i;
    else if (line[i] == '=')
      return i;
  }
  return std::string_view::npos;
}

}  // namespace

// Machine: each absolute entry of XDG_CONFIG_DIRS in order, with relative entries dropped, and
// /etc/xdg when none is left. User: XDG_CONFIG_HOME when it is absolute, else the home folder plus
// /.config, or no folder at all when there is no home.
std::vector<std::string> registry_root_folders(registry_root root) {
  std::vector<std::string> folders;
  if (root == registry_root::machine) {
    const char* list = std::getenv("XDG_CONFIG_DIRS");
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
      std::size_t colon = rest.find(':');
      std::string_view entry = rest.substr(0, colon);
      if (is_absolute(entry)) folders.push_back(without_trailing_slashes(std::string(entry)));
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    if (folders.empty()) folders.emplace_back(default_machine_folder);
    return folders;
  }
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home && is_absolute(config_home)) {
    folders.push_back(without_trailing_slashes(config_home));
    return folders;
  }
  std::string home = home_folder();
  if (!home.empty()) folders.push_back(without_trailing_slashes(home) + "/.config");
  return folders;
}

bool registry_key_file(std::string_view key_path, std::string& relative_file) {
  std::vector<std::string_view> keys;
  if (!keys_below_top(key_path, keys)) return false;
  relative_file = file_of_keys(keys);
  return true;
}

// Parses the folders last to first, so that entries from earlier folders overwrite those of later
// ones; true when at least one file was read, even if it held nothing.
bool read_registry_group(registry_root root, std::string_view key_path, registry_group& into) {
  std::string file;
  if (!registry_key_file(key_path, file)) return false;
  std::vector<std::string> folders = registry_root_folders(root);
  bool any = false;
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
    std::string text;
    if (!read_whole_file(*folder + "/" + file, text)) continue;
    parse_registry_text(text, into);
    any = true;
  }
  return any;
}

// Writes only below the first user folder.
bool write_registry_group(std::string_view key_path, const registry_group& group) {
  std::string file;
  if (!registry_key_file(key_path, file)) return false;
  std::vector<std::string> folders = registry_root_folders(registry_root::user);
  if (folders.empty()) return false;

  std::string target = folders.front() + "/" + file;
  std::size_t slash = target.rfind('/');
  std::string folder = target.substr(0, slash);
  std::string name = target.substr(slash + 1);
  if (!make_folders(folder)) return false;

  // The temporary file is hidden and lies in the target's own folder, so that the rename replaces
  // the target in one step and a reader sees either the old file or the new one, whole.
  std::string temp = folder + "/." + name + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = write_all(fd, format_registry_text(group)) && ::fsync(fd) == 0;
  // close runs even after a failed write or fsync, so the descriptor is released, and a close
  // error also makes the write fail.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  // On any failure the temporary file is removed and the target is left as it was.
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  sync_folder(folder);
  return true;
}

// Software\A\B\S with value name V reads entry V of section S in A/B.conf. The folders are tried
// in order and the first one that has the value wins, which agrees with the merge order of
// read_registry_group.
bool read_registry_value(registry_root root, std::string_view key_path, std::string_view value_name,
                         std::string& value) {
  std::vector<std::string_view> keys;
  // The key's parent holds the file, so it needs a group key and a section.
  if (!keys_below_top(key_path, keys) || keys.size() < 2) return false;
  std::string section(keys.back());
  keys.pop_back();
  std::string file = file_of_keys(keys);
  for (const std::string& folder : registry_root_folders(root)) {
    std::string text;
    if (!read_whole_file(folder + "/" + file, text)) continue;
    registry_group group;
    parse_registry_text(text, group);
    auto s = group.find(section);
    if (s == group.end()) continue;
    auto v = s->second.find(std::string(value_name));
    if (v == s->second.end()) continue;
    value = v->second;
    return true;
  }
  return false;
}

// Splits lines at LF, removes a CR at the end of each line, and trims blanks at both ends. Lines
// starting with # or ; are comments. Entries before the first valid header are dropped, as are
// lines without an unescaped '=' or with an empty name. A repeated name replaces the earlier
// value, and sections with the same name merge.
void parse_registry_text(std::string_view text, registry_group& into) {
  registry_section* section = nullptr;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_blanks(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // A malformed header must not let its entries fall into the section
      // before it.
      section = nullptr;
      if (line.size() >= 2 && line.back() == ']') {
        std::string name = unescape_text(trim_blanks(line.substr(1, line.size() - 2)));
        if (!name.empty()) section = &into[name];
      }
      continue;
    }
    std::size_t eq = find_separator(line);
    if (!section || eq == std::string_view::npos) continue;
    std::string name = unescape_text(trim_blanks(line.substr(0, eq)));
    if (name.empty()) continue;
    (*section)[name] = unescape_text(trim_blanks(line.substr(eq + 1)));
  }
}

// Sections without entries are left out, so they are gone on the next read; sections come in the
// group's iteration order, separated by a blank line.
std::string format_registry_text(const registry_group& group) {
  std::string text;
  for (const auto& [section, entries] : group) {
    if (entries.empty()) continue;
    if (!text.empty()) text += '\n';
    text += '[';
    text += escape_text(section, true);
    text += "]\n";
    for (const auto& [name, value] : entries) {
      text += escape_text(name, true);
      text += '=';
      text += escape_text(value, false);
      text += '\n';
    }
  }
  return text;
}
