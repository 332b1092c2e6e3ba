// Build tool: turns the message table (messages.tsv) into the catalog file
// "qv.msg", or into the header that names its messages for the code.
//
//   qv_make_catalog <messages.tsv> <qv.msg>
//   qv_make_catalog --names <messages.tsv> <message_ids.h>
//
// Every line of the table is "id TAB name TAB kind TAB text" (kind 16 or 8);
// lines that are empty or start with '#' are skipped.  The name, empty for a
// message no code names, is the one the code uses for the id; no two ids
// share one.  No text is empty, and every surrogate in one is half of a
// pair.  The kind must agree with the ids the loader reads as 8-bit
// text.  Ids the table does not hold get a placeholder text, so the catalog
// always has all of its entries.  UTF-16 texts come first in id order, then
// the 8-bit texts in id order.
#include "platform/resources/catalog_format.h"
#include "resources/tools/generated_source.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct table_error {
  std::string text;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw table_error{where + ": " + what}; }

// Decodes one UTF-8 sequence at s[i]; advances i.
char32_t decode_utf8(const std::string& s, std::size_t& i, const std::string& where) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  int extra;
  char32_t c;
  if (b < 0x80) {
    extra = 0;
    c = b;
  } else if ((b & 0xE0) == 0xC0) {
    extra = 1;
    c = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    c = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    c = b & 0x07;
  } else {
    fail(where, "bad UTF-8");
  }
  if (i + extra >= s.size() && extra > 0) fail(where, "truncated UTF-8");
  for (int k = 1; k <= extra; ++k) {
    unsigned char cont = byte(i + k);
    if ((cont & 0xC0) != 0x80) fail(where, "bad UTF-8");
    c = (c << 6) | (cont & 0x3F);
  }
  static const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) fail(where, "bad UTF-8");
  i += extra + 1;
  return c;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

std::string escape_of(char16_t u) {
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(u));
  return text;
}

// Every surrogate is half of a pair, a high one right before a low one: a
// \u escape can write half of one, which no conversion of the text keeps.
void check_surrogate_pairs(const std::u16string& text, const std::string& where) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_high_surrogate(text[i])) {
      if (i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
        ++i;
        continue;
      }
      fail(where, "lone surrogate " + escape_of(text[i]) + ": a high surrogate needs a low one right after it");
    }
    if (is_low_surrogate(text[i]))
      fail(where, "lone surrogate " + escape_of(text[i]) + ": a low surrogate needs a high one right before it");
  }
}

// The table's text with its escapes resolved, as UTF-16 units.
std::u16string unescape(const std::string& text, const std::string& where) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      char32_t c = decode_utf8(text, i, where);
      if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      } else {
        out += static_cast<char16_t>(c);
      }
      continue;
    }
    if (i + 1 >= text.size()) fail(where, "backslash at the end of the text");
    char e = text[i + 1];
    if (e == 'n') {
      out += u'\n';
      i += 2;
    } else if (e == 't') {
      out += u'\t';
      i += 2;
    } else if (e == '\\') {
      out += u'\\';
      i += 2;
    } else if (e == 'u') {
      if (i + 6 > text.size()) fail(where, "short \\u escape");
      unsigned v = 0;
      for (int k = 0; k < 4; ++k) {
        int d = hex_digit(text[i + 2 + k]);
        if (d < 0) fail(where, "bad \\u escape");
        v = v * 16 + d;
      }
      out += static_cast<char16_t>(v);
      i += 6;
    } else {
      fail(where, std::string("unknown escape \\") + e);
    }
  }
  for (char16_t u : out)
    if (u == 0) fail(where, "a text cannot hold a zero unit");
  check_surrogate_pairs(out, where);
  return out;
}

struct message {
  std::string name;
  bool eight_bit = false;
  std::u16string text;
};

// A name is MSG_ and capitals, digits and underscores.
bool good_name(const std::string& name) {
  if (name.size() < 5 || name.compare(0, 4, "MSG_") != 0) return false;
  return name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", 4) == std::string::npos;
}

std::vector<std::optional<message>> read_table(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw table_error{path + ": cannot open"};
  std::vector<std::optional<message>> table(catalogMessageCount);
  std::map<std::string, unsigned long> named;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = path + ":" + std::to_string(number);
    if (!line.empty() && line.back() == '\r') fail(where, "carriage return in the table");
    if (line.empty() || line[0] == '#') continue;
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    std::size_t tab3 = tab2 == std::string::npos ? tab2 : line.find('\t', tab2 + 1);
    if (tab3 == std::string::npos) fail(where, "expected id, name, kind and text");
    std::string id_text = line.substr(0, tab1);
    std::string name = line.substr(tab1 + 1, tab2 - tab1 - 1);
    std::string kind = line.substr(tab2 + 1, tab3 - tab2 - 1);
    if (id_text.empty() || id_text.size() > 5 || id_text.find_first_not_of("0123456789") != std::string::npos)
      fail(where, "bad id");
    unsigned long id = std::stoul(id_text);
    if (id >= catalogMessageCount) fail(where, "id out of range");
    if (table[id]) fail(where, "id " + id_text + " appears twice");
    if (!name.empty()) {
      if (!good_name(name)) fail(where, "bad name " + name);
      auto [other, fresh] = named.emplace(name, id);
      if (!fresh) fail(where, "name " + name + " is also id " + std::to_string(other->second));
    }
    if (kind != "8" && kind != "16") fail(where, "kind must be 8 or 16");
    message m;
    m.name = name;
    m.eight_bit = kind == "8";
    if (m.eight_bit != catalogMessageIs8Bit(id))
      fail(where,
           "id " + id_text + " must be of kind " + (catalogMessageIs8Bit(id) ? std::string("8") : std::string("16")));
    // An id whose text is left to the placeholder is left out of the table.
    if (tab3 + 1 == line.size()) fail(where, "empty text");
    m.text = unescape(line.substr(tab3 + 1), where);
    if (m.eight_bit)
      for (char16_t u : m.text)
        if (u >= 0x80) fail(where, "an 8-bit text must be ASCII");
    table[id] = std::move(m);
  }
  return table;
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::string build_catalog(const std::vector<std::optional<message>>& table) {
  std::vector<std::uint32_t> offsets(catalogMessageCount);
  std::string data;
  for (std::uint32_t id = 0; id < catalogMessageCount; ++id) {
    if (catalogMessageIs8Bit(id)) continue;
    std::u16string text;
    if (table[id]) {
      text = table[id]->text;
    } else {
      std::string placeholder = "Message " + std::to_string(id);
      text.assign(placeholder.begin(), placeholder.end());
    }
    offsets[id] = static_cast<std::uint32_t>(data.size());
    for (char16_t u : text) {
      data += static_cast<char>(u & 0xFF);
      data += static_cast<char>(u >> 8);
    }
    data.append(2, '\0');
  }
  for (std::uint32_t id : catalog8BitIds) {
    if (!table[id]) throw table_error{"the table lacks the 8-bit message " + std::to_string(id)};
    offsets[id] = static_cast<std::uint32_t>(data.size());
    for (char16_t u : table[id]->text) data += static_cast<char>(u);
    data += '\0';
  }
  std::string out;
  put_u32(out, catalogMessageCount);
  put_u32(out, static_cast<std::uint32_t>(data.size()));
  for (std::uint32_t offset : offsets) put_u32(out, offset);
  return out + data;
}

// The header: one enumerator for each named message, in id order.
std::string build_names(const std::vector<std::optional<message>>& table) {
  std::string out =
      "// The names of the message catalog's texts, made by qv_make_catalog from\n"
      "// resources/messages.tsv, where they are given: do not edit.\n"
      "#pragma once\n\n"
      "enum catalog_message : unsigned int {\n";
  for (std::size_t id = 0; id < table.size(); ++id)
    if (table[id] && !table[id]->name.empty()) out += "  " + table[id]->name + " = " + std::to_string(id) + ",\n";
  return out + "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--names") {
    try {
      return writeSourceFile("qv_make_catalog", argv[3], build_names(read_table(argv[2]))) ? 0 : 1;
    } catch (const table_error& e) {
      std::cerr << "qv_make_catalog: " << e.text << "\n";
      return 1;
    }
  }
  if (argc != 3) {
    std::cerr << "usage: qv_make_catalog <messages.tsv> <catalog>\n"
                 "       qv_make_catalog --names <messages.tsv> <header>\n";
    return 2;
  }
  try {
    if (!writeSourceFile("qv_make_catalog", argv[2], build_catalog(read_table(argv[1])))) return 1;
  } catch (const table_error& e) {
    std::cerr << "qv_make_catalog: " << e.text << "\n";
    return 1;
  }
  return 0;
}
