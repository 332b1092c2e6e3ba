/*
 * Builds and inspects partitioned test images by running external tools through run_tool. truncate
 * and sfdisk make an image, a minimal JSON reader turns sfdisk -J output into an sfdisk_table,
 * sfdisk --verify and fsck.fat check the result, and mkfs.fat with mcopy format a partition and
 * leave a note file in it. Byte helpers read and write at offsets and build 16-byte entries and
 * 512-byte table sectors, so tests can lay out tables by hand. Helpers that must succeed fail the
 * current test through gtest assertions; the readers return empty or default results instead.
 */
#include "engine/support/sfdisk_images.h"

#include "engine/support/tool_run.h"

#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Just enough JSON for what sfdisk -J prints: objects, arrays, strings,
// numbers and booleans.
struct json_value {
  // null_v is only the default: the parser has no null literal, so a JSON null fails the parse.
  enum kind_t { null_v, bool_v, number_v, string_v, array_v, object_v } kind = null_v;
  bool boolean = false;
  std::string text;  // numbers keep their digits, strings their contents
  std::vector<json_value> items;
  // A repeated key keeps its last value, since value() assigns over the earlier one.
  std::map<std::string, json_value> members;

  const json_value* get(const std::string& key) const {
    auto it = members.find(key);
    return it == members.end() ? nullptr : &it->second;
  }
};

class json_parser {
 public:
  explicit json_parser(const std::string& s) : s_(s) {}

  // Succeeds only when one value spans the whole input; anything left after it other than
  // whitespace fails the parse.
  bool parse(json_value& out) {
    if (!value(out)) return false;
    skip();
    return pos_ == s_.size();
  }

 private:
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool eat(char c) {
    skip();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool string(std::string& out) {
    if (!eat('"')) return false;
    while (pos_ < s_.size() && s_[pos_] != '"') {
      if (s_[pos_] == '\\' && pos_ + 1 < s_.size()) ++pos_;
      out.push_back(s_[pos_++]);
    }
    return eat('"');
  }
  bool value(json_value& out) {
    skip();
    if (pos_ >= s_.size()) return false;
    const char c = s_[pos_];
    // Keys must be strings. A trailing comma fails because string() then meets the closing brace
    // instead of a quote.
    if (c == '{') {
      ++pos_;
      out.kind = json_value::object_v;
      if (eat('}')) return true;
      do {
        std::string key;
        json_value v;
        if (!string(key) || !eat(':') || !value(v)) return false;
        out.members[key] = std::move(v);
      } while (eat(','));
      return eat('}');
    }
    if (c == '[') {
      ++pos_;
      out.kind = json_value::array_v;
      if (eat(']')) return true;
      do {
        json_value v;
        if (!value(v)) return false;
        out.items.push_back(std::move(v));
      } while (eat(','));
      return eat(']');
    }
    if (c == '"') {
      out.kind = json_value::string_v;
      return string(out.text);
    }
    // compare returns 0 only when the whole word is present, so "tru" falls through to the number
    // path and fails there.
    if (s_.compare(pos_, 4, "true") == 0 || s_.compare(pos_, 5, "false") == 0) {
      out.kind = json_value::bool_v;
      out.boolean = s_[pos_] == 't';
      pos_ += out.boolean ? 4 : 5;
      return true;
    }
    // Numbers are runs of digits and minus signs kept as text. A fraction such as 1.5 stops the
    // scan at the dot, which the enclosing eat then rejects, and an empty run fails.
    out.kind = json_value::number_v;
    while (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '-'))
      out.text.push_back(s_[pos_++]);
    return !out.text.empty();
  }

  const std::string& s_;
  size_t pos_ = 0;
};

// A missing member reads as 0, and so does text that strtoull cannot read, such as an empty
// string.
uint64_t number_of(const json_value* v) { return v ? std::strtoull(v->text.c_str(), nullptr, 10) : 0; }

// ASSERT returns only from this helper, so a caller goes on after a failed tool unless it checks
// for a fatal failure itself.
void must_run(const std::vector<std::string>& argv, const std::string& input = {}) {
  const tool_result r = run_tool(argv, input);
  ASSERT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err << r.out;
}

}  // namespace

const sfdisk_partition* sfdisk_table::find(uint32_t number) const {
  for (const sfdisk_partition& p : partitions)
    if (p.number == number) return &p;
  return nullptr;
}

void sfdisk_make(const std::string& path, uint32_t size_mib, const std::string& script) {
  // truncate makes the file sparse at its full size before sfdisk writes the table, and the two
  // flags keep sfdisk from asking the kernel to reread a table on a plain file.
  must_run({"truncate", "-s", std::to_string(size_mib) + "M", path});
  must_run({"sfdisk", "--quiet", "--no-reread", "--no-tell-kernel", path}, "label: dos\n" + script);
}

sfdisk_table sfdisk_read(const std::string& path) {
  sfdisk_table table;
  // Every early return leaves ok false and no partitions, so a comparison with an expected table
  // shows the failure.
  const tool_result r = run_tool({"sfdisk", "-J", path});
  if (r.exit_code != 0) return table;
  // Warnings such as "omitting empty partition" may come before the JSON.
  const size_t brace = r.out.find('{');
  if (brace == std::string::npos) return table;
  const std::string json = r.out.substr(brace);
  json_value root;
  if (!json_parser(json).parse(root)) return table;
  const json_value* pt = root.get("partitiontable");
  // Only a dos label counts; a gpt table or a missing label leaves ok false.
  if (!pt || !pt->get("label") || pt->get("label")->text != "dos") return table;
  table.ok = true;
  // Read as hexadecimal: strtoul with base 16 accepts a 0x prefix, so "0x12345678" gives
  // 0x12345678.
  if (const json_value* id = pt->get("id")) table.id = uint32_t(std::strtoul(id->text.c_str(), nullptr, 16));
  if (const json_value* parts = pt->get("partitions")) {
    for (const json_value& p : parts->items) {
      sfdisk_partition part;
      if (const json_value* node = p.get("node")) {
        // The number is the node's trailing digits. For img5 the scan stops after g and strtoul
        // reads 5; a node with no trailing digits gives 0.
        size_t digits = node->text.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(node->text[digits - 1]))) --digits;
        part.number = uint32_t(std::strtoul(node->text.c_str() + digits, nullptr, 10));
      }
      part.start = number_of(p.get("start"));
      part.size = number_of(p.get("size"));
      // Hexadecimal as well: "83" gives 0x83.
      if (const json_value* type = p.get("type")) part.type = uint32_t(std::strtoul(type->text.c_str(), nullptr, 16));
      if (const json_value* boot = p.get("bootable")) part.bootable = boot->boolean;
      table.partitions.push_back(part);
    }
  }
  return table;
}

bool sfdisk_verify(const std::string& path, std::string* out) {
  const tool_result r = run_tool({"sfdisk", "--verify", path});
  if (out) *out = r.out + r.err;
  return r.exit_code == 0 && r.out.find("No errors detected") != std::string::npos;
}

std::vector<std::string> sfdisk_verify_each(const std::vector<std::string>& paths) {
  if (paths.empty()) return {};
  // Its findings go to the standard error, each image's after the name of
  // the image on the standard output: one stream keeps them in order.
  std::vector<std::string> argv{"sh", "-c", "exec sfdisk --verify \"$@\" 2>&1", "sh"};
  // Through sh -c, "$@" passes each path as its own argument without quoting it into the script,
  // and the lone sh before the paths fills $0.
  argv.insert(argv.end(), paths.begin(), paths.end());
  const std::string out = run_tool(argv).out;
  std::vector<std::string> findings;
  size_t from = 0;
  // An image's section runs from its "path:" header to the next image's header, searched from the
  // previous match onward. The exit status is ignored, so each finding rests on the text alone.
  for (size_t i = 0; i < paths.size(); ++i) {
    const size_t at = out.find(paths[i] + ":\n", from);
    const size_t next =
        i + 1 < paths.size() ? out.find(paths[i + 1] + ":\n", at == std::string::npos ? from : at) : std::string::npos;
    const std::string said = at == std::string::npos ? "not checked" : out.substr(at, next - at);
    // A section containing the phrase gives an empty string. Any other section, including "not
    // checked" for a header never found, gives its text.
    findings.push_back(said.find("No errors detected") != std::string::npos ? std::string{} : said);
    if (next != std::string::npos) from = next;
  }
  return findings;
}

void mkfs_fat_at(const std::string& path, uint64_t start, uint64_t count, int bits) {
  // mkfs.fat takes the size in KiB blocks.
  // One sector per cluster, so that small test partitions still hold enough
  // clusters for FAT16 and FAT32.
  must_run({"mkfs.fat", "-F", std::to_string(bits), "-s", "1", "-n", "QVTEST", "--offset=" + std::to_string(start),
            path, std::to_string(count / 2)});
  // mtools reads image@@offset as a filesystem starting that many bytes in: start 2048 gives
  // image@@1048576.
  const std::string at = path + "@@" + std::to_string(start * 512);
  const std::string note = "a file that must survive the table rewrite\n";
  // The note goes through a file in a temporary directory because mcopy copies from files; the
  // directory is removed when dir goes.
  tool_temp_dir dir;
  {
    std::ofstream f(dir.file("NOTE.TXT"), std::ios::binary);
    f << note;
  }
  must_run({"env", "MTOOLS_SKIP_CHECK=1", "mcopy", "-i", at, dir.file("NOTE.TXT"), "::NOTE.TXT"});
}

bool fsck_fat_at(const std::string& path, uint64_t start, uint64_t count, std::string* out) {
  // fsck.fat checks a dd copy of only the partition's sectors, so the image itself is left
  // unchanged. A failed copy returns false with out left untouched.
  tool_temp_dir dir;
  const std::string copy = dir.file("part.img");
  const tool_result dd = run_tool({"dd", "if=" + path, "of=" + copy, "bs=512", "skip=" + std::to_string(start),
                                   "count=" + std::to_string(count), "status=none"});
  if (dd.exit_code != 0) return false;
  const tool_result r = run_tool({"fsck.fat", "-n", copy});
  if (out) *out = r.out + r.err;
  return r.exit_code == 0;
}

// Fewer bytes than asked come back when the file ends early, and none when it cannot be opened;
// callers see this in the size.
std::string read_bytes(const std::string& path, uint64_t offset, uint64_t length) {
  // A plain descriptor: the table checks read a few sectors of many images,
  // and a stream costs several times as much to open.
  std::string data(length, '\0');
  const int fd = ::open(path.c_str(), O_RDONLY);
  size_t got = 0;
  // pread may return less than asked, so the loop continues from where it stopped until the length
  // is reached, an error occurs or the file ends.
  while (fd >= 0 && got < length) {
    const ssize_t n = ::pread(fd, data.data() + got, length - got, off_t(offset + got));
    if (n <= 0) break;
    got += size_t(n);
  }
  if (fd >= 0) ::close(fd);
  data.resize(got);
  return data;
}

void write_bytes(const std::string& path, uint64_t offset, const std::string& data) {
  // in|out opens an existing file without truncating it; a missing file is not created and fails
  // the assertion.
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(f.is_open()) << path;
  f.seekp(std::streamoff(offset));
  f.write(data.data(), std::streamsize(data.size()));
  ASSERT_TRUE(f.good()) << path;
}

// Fields are laid out as on disk: the boot flag at 0, start CHS at 1..3, type at 4, end CHS at
// 5..7, the little-endian start at 8..11 and the count at 12..15. A null CHS array leaves zeros,
// and relative_start 2048 gives 00 08 00 00.
std::string entry_bytes(uint8_t boot, uint8_t type, uint32_t relative_start, uint32_t count, const uint8_t start_chs[3],
                        const uint8_t end_chs[3]) {
  std::string e(16, '\0');
  e[0] = char(boot);
  for (int i = 0; i < 3; ++i) {
    if (start_chs) e[1 + i] = char(start_chs[i]);
    if (end_chs) e[5 + i] = char(end_chs[i]);
  }
  e[4] = char(type);
  for (int i = 0; i < 4; ++i) {
    e[8 + i] = char(relative_start >> (8 * i));
    e[12 + i] = char(count >> (8 * i));
  }
  return e;
}

std::string table_sector_bytes(const std::vector<std::string>& entries, bool signature) {
  std::string s(512, '\0');
  // Entries go at 0x1BE, 16 bytes apart, and any past the fourth are ignored. The rest of the
  // sector stays zero.
  for (size_t i = 0; i < entries.size() && i < 4; ++i) s.replace(0x1BE + 16 * i, 16, entries[i]);
  if (signature) {
    s[0x1FE] = char(0x55);
    s[0x1FF] = char(0xAA);
  }
  return s;
}
