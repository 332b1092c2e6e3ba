/*
 * Tests loading of the message catalog. A catalog is a count, a data size, one little-endian
 * 32-bit offset per message, and a data block. Most texts are NUL-terminated UTF-16; the ids
 * catalogMessageIs8Bit names are NUL-terminated 8-bit strings. The first group reads the catalog
 * the build made and checks texts, layout, code page lists and that every pattern parses as an ICU
 * MessageFormat. The second group loads hand-made catalogs damaged one field at a time and expects
 * each one refused with the catalog left empty. The last group runs a probe program in several
 * folder layouts and expects exit code 3 whenever no good catalog sits beside it.
 */
#include "platform/resources/message_catalog.h"

#include "platform/resources/resources_fixture.h"
#include "platform/resources/zip_archive.h"
#include "platform/support/text.h"
#include "platform/support/zip_writer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/msgfmt.h>

namespace {

// A catalog in the file's layout, built field by field so that a test can
// damage one of them: message i is "m<i>" (UTF-16) or "e<i>" (8-bit).
struct catalog_parts {
  // Defaults to the count the loader expects; tests lower or raise it.
  uint32_t count = catalogMessageCount;
  std::vector<uint32_t> offsets;
  std::string data;
  std::optional<uint32_t> stated_size;  // the data size field, when not data.size()

  // UTF-16 texts come first, as each ASCII character followed by a zero byte, then a two-byte
  // terminator. Id 12 gives 'm',0,'1',0,'2',0,0,0, and every text is an even number of bytes, so
  // each UTF-16 offset stays even. The 8-bit texts follow, so the block ends with an 8-bit
  // terminator.
  catalog_parts() : offsets(catalogMessageCount) {
    for (uint32_t id = 0; id < catalogMessageCount; ++id) {
      if (catalogMessageIs8Bit(id)) continue;
      offsets[id] = static_cast<uint32_t>(data.size());
      for (char c : "m" + std::to_string(id)) {
        data += c;
        data += '\0';
      }
      data.append(2, '\0');
    }
    for (uint32_t id : catalog8BitIds) {
      offsets[id] = static_cast<uint32_t>(data.size());
      data += "e" + std::to_string(id);
      data += '\0';
    }
  }

  // Count at byte 0 and data size at byte 4, then one word for each entry of offsets, which always
  // has catalogMessageCount entries whatever count says, then the data.
  std::string bytes() const {
    std::string out(8, '\0');
    put_le32(out, 0, count);
    put_le32(out, 4, stated_size.value_or(static_cast<uint32_t>(data.size())));
    for (uint32_t offset : offsets) {
      std::string word(4, '\0');
      put_le32(word, 0, offset);
      out += word;
    }
    return out + data;
  }
};

class MessageCatalogTest : public ResourcesTest {
 protected:
  void TearDown() override {
    freeMessageCatalog(catalog_);
    ResourcesTest::TearDown();
  }

  // Writes the bytes to qv.msg in the test folder and loads them; false when the file cannot be
  // opened or the load fails.
  bool load_bytes(const std::string& bytes) {
    put("qv.msg", bytes);
    fs_ptr<fs_reader> stream = open_file("qv.msg");
    return stream && loadMessageCatalog(catalog_, stream.get());
  }

  bool load_built() {
    fs_ptr<fs_reader> stream(fs_root()->open_path(wide(QV_BUILT_CATALOG)));
    return stream && loadMessageCatalog(catalog_, stream.get());
  }

  // Freed in TearDown, so any test may leave it loaded.
  message_catalog catalog_;
};

// ---------------------------------------------------------------------------
// The catalog the build makes

TEST_F(MessageCatalogTest, BuiltCatalogHoldsTheQuotedTextsByIdAndKind) {
  ASSERT_TRUE(load_built());
  const struct {
    FXuint id;
    const char* text;
  } utf16[] = {
      {0, "10\nmsec"},
      {1, "version"},
      {105, "O&K"},
      {312, "Zarvold\u00a0Kelvandrix"},
      {313, "Kelvandrix"},
      {1110, "Estimated time left: {0} sec "},
      {983, "This operation can not be undone.\nContinue?"},
      {1260, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kelvandrix"},
      {1454, "\tUndo"},
      {1630, "Message 1630"},  // an id no text is given for
  };
  for (const auto& m : utf16) EXPECT_EQ(u8(catalogText(catalog_, m.id)), m.text) << m.id;

  const struct {
    FXuint id;
    const char* text;
  } eight[] = {{202, "cp437"},      {208, "cp869"}, {283, "cp850"},  {284, "cp1252"}, {286, "cp850"},
               {288, "iso-8859-1"}, {804, "1"},     {1375, "en_US"}, {1533, "utf-16"}};
  for (const auto& m : eight) EXPECT_STREQ(catalogText8(catalog_, m.id), m.text) << m.id;
  // Only the start of text 1439 is checked.
  EXPECT_EQ(std::string(catalogText8(catalog_, 1439)).rfind("https://", 0), 0u);

  // Each text is read only as its own kind.
  EXPECT_STREQ(catalogText8(catalog_, 312), "");
  EXPECT_EQ(u8(catalogText(catalog_, 202)), "");
  // An id equal to catalogMessageCount, one past the last, also gives an empty text.
  EXPECT_EQ(u8(catalogText(catalog_, catalogMessageCount)), "");
}

TEST_F(MessageCatalogTest, BuiltCatalogPlacesUtf16TextsBeforeThe8BitOnes) {
  ASSERT_TRUE(load_built());
  // first8 starts at the end of the data and last16 at its start, so min and max settle on the
  // real extremes.
  const unsigned char* first8 = catalog_.data + catalog_.dataSize;
  const unsigned char* last16 = catalog_.data;
  for (FXuint id = 0; id < catalogMessageCount; ++id) {
    auto* p = static_cast<const unsigned char*>(catalog_.messages[id]);
    if (catalogMessageIs8Bit(id))
      first8 = std::min(first8, p);
    else
      last16 = std::max(last16, p);
  }
  EXPECT_LT(last16, first8);
}

TEST_F(MessageCatalogTest, BuiltCodePageListsHaveTheSameLength) {
  ASSERT_TRUE(load_built());
  // 173 and 803 are parallel lists: 22 commas means 23 entries each, and both start with the same
  // Baltic pair.
  const std::string charsets = catalogText8(catalog_, 173);
  const std::string names = u8(catalogText(catalog_, 803));
  EXPECT_EQ(charsets.rfind("iso-8859-4,windows-1257,", 0), 0u);
  EXPECT_EQ(std::count(charsets.begin(), charsets.end(), ','), 22);
  EXPECT_EQ(std::count(names.begin(), names.end(), ','), 22);
  EXPECT_EQ(names.rfind("Baltic (ISO),", 0), 0u);
}

// Patterns are handed to ICU's message format: one that does not parse
// would show the user an empty text.
TEST_F(MessageCatalogTest, EveryBuiltPatternParsesAsAMessageFormat) {
  ASSERT_TRUE(load_built());
  int patterns = 0;
  for (FXuint id = 0; id < catalogMessageCount; ++id) {
    if (catalogMessageIs8Bit(id)) continue;
    const icu::UnicodeString text(catalogText(catalog_, id));
    // Texts without '{' take no arguments and are skipped; requiring more than 20 shows that the
    // loop reached real patterns.
    if (text.indexOf(u'{') < 0) continue;
    ++patterns;
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(text, icu::Locale::getUS(), status);
    EXPECT_TRUE(U_SUCCESS(status)) << id << ": " << u8(text);
  }
  EXPECT_GT(patterns, 20);
}

TEST_F(MessageCatalogTest, AboutBodyShowsTheExtraLineOnlyWhenThereIsOne) {
  ASSERT_TRUE(load_built());
  UErrorCode status = U_ZERO_ERROR;
  icu::MessageFormat format(catalogText(catalog_, 190), icu::Locale::getUS(), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Pattern 190 takes five arguments: name, version, a number, a flag, and the extra line that the
  // flag shows or hides.
  auto body = [&](int has_extra, const char16_t* extra) {
    const icu::Formattable args[] = {icu::UnicodeString(u"Name"), icu::UnicodeString(u"version 6.0 "), int32_t(360),
                                     int32_t(has_extra), icu::UnicodeString(extra)};
    icu::UnicodeString out;
    icu::FieldPosition pos;
    UErrorCode s = U_ZERO_ERROR;
    format.format(args, 5, out, pos, s);
    EXPECT_TRUE(U_SUCCESS(s));
    return u8(out);
  };
  const std::string without = body(0, u"");
  const std::string with = body(1, u"EXTRA");
  EXPECT_NE(without.find("Name"), std::string::npos);
  EXPECT_NE(without.find("version 6.0 "), std::string::npos);
  EXPECT_NE(without.find("360"), std::string::npos);
  EXPECT_EQ(without.find("EXTRA"), std::string::npos);
  EXPECT_NE(with.find("EXTRA"), std::string::npos);
}

// The data block of the loose catalog, from catalogDataStart on, must equal that of the member in
// the built archive, found by the name "QV.MSG".
TEST_F(MessageCatalogTest, CatalogInsideTheBuiltArchiveMatchesTheLooseOne) {
  fs_ptr<fs_reader> stream(fs_root()->open_path(wide(QV_BUILT_ARCHIVE)));
  ASSERT_TRUE(stream);
  zip_archive archive(stream.get());
  ASSERT_EQ(archive.error(), FE_OK);
  fs_ptr<fs_reader> member(archive.open_path(u"QV.MSG"));
  ASSERT_TRUE(member);
  ASSERT_TRUE(loadMessageCatalog(catalog_, member.get()));
  EXPECT_EQ(slurp(QV_BUILT_CATALOG).substr(catalogDataStart),
            std::string(reinterpret_cast<char*>(catalog_.data), catalog_.dataSize));
}

// ---------------------------------------------------------------------------
// Checks of the loader

TEST_F(MessageCatalogTest, WellFormedCatalogLoadsWithEveryEntryInPlace) {
  // Each kind read back from a hand-made catalog: ids 0 and 1630 give "m0" and "m1630", and 173
  // and 1533 give "e173" and "e1533".
  ASSERT_TRUE(load_bytes(catalog_parts().bytes()));
  EXPECT_EQ(u8(catalogText(catalog_, 0)), "m0");
  EXPECT_EQ(u8(catalogText(catalog_, 1630)), "m1630");
  EXPECT_STREQ(catalogText8(catalog_, 173), "e173");
  EXPECT_STREQ(catalogText8(catalog_, 1533), "e1533");
}

struct catalog_damage {
  const char* what;
  std::function<void(catalog_parts&)> damage;
};

// Each case damages one field of a good catalog; the loader must refuse it and leave data and the
// first message pointer null. Counts of 1630 and 1632 are refused although the offset table keeps
// its full length, so the count must match exactly. An offset equal to data.size() is one past the
// end.
TEST_F(MessageCatalogTest, CatalogsThatDoNotHoldExactlyTheirEntriesAreRefused) {
  const catalog_damage cases[] = {
      {"count 1630", [](catalog_parts& c) { c.count = 1630; }},
      {"count 1632", [](catalog_parts& c) { c.count = 1632; }},
      {"count 0", [](catalog_parts& c) { c.count = 0; }},
      {"offset past the data", [](catalog_parts& c) { c.offsets[5] = static_cast<uint32_t>(c.data.size()); }},
      {"offset far past the data", [](catalog_parts& c) { c.offsets[5] = 0xFFFFFFF0u; }},
      {"8-bit offset past the data", [](catalog_parts& c) { c.offsets[1439] = 0x7FFFFFFFu; }},
      {"UTF-16 text at an odd offset", [](catalog_parts& c) { c.offsets[7] += 1; }},
      {"UTF-16 text without terminator",
       [](catalog_parts& c) {
         // Every text starts at 0: "a" ends for an 8-bit reading, but the
         // units 'a' 'b' never reach a 16-bit zero.
         c.data = std::string("a\0b\0", 4);
         // Every offset points at the same four bytes.
         for (uint32_t& offset : c.offsets) offset = 0;
       }},
      {"last 8-bit text without terminator",
       [](catalog_parts& c) {
         // Drops the final zero byte, which ends the last 8-bit text.
         c.data.pop_back();  // the 8-bit texts come last
       }},
      {"data size beyond the file", [](catalog_parts& c) { c.stated_size = static_cast<uint32_t>(c.data.size() + 1); }},
      {"data size near 4 GB", [](catalog_parts& c) { c.stated_size = 0xFFFFFFFFu; }},
  };
  for (const catalog_damage& c : cases) {
    SCOPED_TRACE(c.what);
    catalog_parts parts;
    c.damage(parts);
    EXPECT_FALSE(load_bytes(parts.bytes()));
    EXPECT_EQ(catalog_.data, nullptr);
    EXPECT_EQ(catalog_.messages[0], nullptr);
  }
}

// Cuts at 0 bytes, inside and at the end of the 8-byte header, one byte short of and at
// catalogDataStart, and one byte short of the whole file.
TEST_F(MessageCatalogTest, TruncatedCatalogsAreRefused) {
  const std::string whole = catalog_parts().bytes();
  for (std::size_t keep : {std::size_t(0), std::size_t(7), std::size_t(8), std::size_t(catalogDataStart - 1),
                           std::size_t(catalogDataStart), whole.size() - 1}) {
    SCOPED_TRACE(keep);
    EXPECT_FALSE(load_bytes(whole.substr(0, keep)));
  }
}

TEST_F(MessageCatalogTest, TextsMayShareTheLastTerminator) {
  catalog_parts parts;
  // Every 8-bit id points at the final zero byte: an empty text, in bounds.
  for (uint32_t id : catalog8BitIds) parts.offsets[id] = static_cast<uint32_t>(parts.data.size() - 1);
  ASSERT_TRUE(load_bytes(parts.bytes()));
  EXPECT_STREQ(catalogText8(catalog_, 1439), "");
}

// Bit 15 of the CRC is flipped in both headers, so the member still opens, but the load fails once
// reading reaches the checksum.
TEST_F(MessageCatalogTest, CatalogFromAnArchiveMustPassItsChecksum) {
  const std::string bytes = catalog_parts().bytes();
  zip_member member{"qv.msg", bytes, true};
  member.central_crc = crc32_of(bytes) ^ 0x8000;
  zip_layout layout;
  std::string archive_bytes = write_zip({member}, "", &layout);
  put_le32(archive_bytes, layout.local_headers[0] + zip_field::local_crc, *member.central_crc);
  put("damaged.zip", archive_bytes);
  fs_ptr<fs_reader> stream = open_file("damaged.zip");
  zip_archive archive(stream.get());
  fs_ptr<fs_reader> catalog_stream(archive.open_path(u"qv.msg"));
  ASSERT_TRUE(catalog_stream);
  EXPECT_FALSE(loadMessageCatalog(catalog_, catalog_stream.get()));
  EXPECT_EQ(catalog_.data, nullptr);
}

// A catalog member whose stated size and data block are both huge (3.75 GB
// of data in a member of a few kilobytes): refused before the block is
// allocated, stored or deflated.
TEST_F(MessageCatalogTest, CatalogMemberStatingAHugeDataBlockIsRefusedUnallocated) {
  // Both headers state 0xFFFFFFFF bytes and the catalog states 0xF0000000 bytes of data. The
  // address-space growth of a load must stay below small_allocation, which shows the refusal comes
  // before any block of that size is reserved, whether stored or deflated.
  catalog_parts parts;
  parts.stated_size = 0xF0000000u;
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    zip_layout layout;
    std::string archive_bytes = write_zip({{"qv.msg", parts.bytes(), deflate}}, "", &layout);
    put_le32(archive_bytes, layout.local_headers[0] + zip_field::local_size, 0xFFFFFFFFu);
    put_le32(archive_bytes, layout.central_records[0] + zip_field::central_size, 0xFFFFFFFFu);
    put("huge.zip", archive_bytes);
    fs_ptr<fs_reader> stream = open_file("huge.zip");
    zip_archive archive(stream.get());
    ASSERT_EQ(archive.error(), FE_OK);
    auto load = [&](message_catalog& catalog) {
      fs_ptr<fs_reader> member(archive.open_path(u"qv.msg"));
      return member && loadMessageCatalog(catalog, member.get());
    };
    EXPECT_FALSE(load(catalog_));
    EXPECT_EQ(catalog_.data, nullptr);
    const long long growth = address_space_growth([&] {
      message_catalog catalog;
      load(catalog);
      freeMessageCatalog(catalog);
    });
    EXPECT_GE(growth, 0);
    EXPECT_LT(growth, small_allocation);
  }
}

// ---------------------------------------------------------------------------
// The program's start-up: a probe program loads its catalog before main as
// the real program does; each case runs a copy of it in a folder of its own.

struct startup_case {
  const char* what;
  std::function<void(const std::string& folder, const std::string& probe)> setup;
  int exit_code;
  const char* out;  // what the probe prints for "text 313"
};

class ProgramStartupTest : public MessageCatalogTest {
 protected:
  // Each run gets its own folder, run-N, holding the probe copy, made executable, and a cwd
  // subfolder to run it from, so a catalog in cwd is not beside the program.
  program_result run_copy(const startup_case& c) {
    const std::string folder = at(std::string("run-") + std::to_string(runs_++));
    std::filesystem::create_directories(folder + "/cwd");
    const std::string probe = folder + "/probe";
    std::filesystem::copy_file(QV_RESOURCE_PROBE, probe);
    std::filesystem::permissions(probe, std::filesystem::perms::owner_all);
    c.setup(folder, probe);
    // The probe prints text 313, then the size of the qv.msg resource.
    return run_program({probe, "text", "313", "resource", "qv.msg"}, folder + "/cwd");
  }
  int runs_ = 0;
};

TEST_F(ProgramStartupTest, CatalogIsLoadedBeforeMainOrTheProgramEndsWithCode3) {
  const std::string built = slurp(QV_BUILT_CATALOG);
  const std::string archive = slurp(QV_BUILT_ARCHIVE);
  catalog_parts short_count;
  short_count.count = 1630;
  const std::string bad = short_count.bytes();
  auto write = [](const std::string& path, const std::string& bytes) { ASSERT_TRUE(write_bytes(path, bytes)); };
  auto append = [](const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
  };
  const startup_case cases[] = {
      {"loose catalog beside the program",
       [&](const std::string& f, const std::string&) { write(f + "/qv.msg", built); }, 0, "Kelvandrix\n"},
      {"archive appended to the program", [&](const std::string&, const std::string& p) { append(p, archive); }, 0,
       "Kelvandrix\n"},
      {"archive beside the program",
       [&](const std::string& f, const std::string&) { write(f + "/probe.dat", archive); }, 0, "Kelvandrix\n"},
      {"catalog of 1630 entries",
       [&](const std::string& f, const std::string& p) {
         write(f + "/qv.msg", bad);
         append(p, archive);  // the loose file wins, and it is bad
       },
       3, ""},
      {"no catalog anywhere", [](const std::string&, const std::string&) {}, 3, ""},
      {"catalog only in the current folder",
       [&](const std::string& f, const std::string&) { write(f + "/cwd/qv.msg", built); }, 3, ""},
  };
  for (const startup_case& c : cases) {
    SCOPED_TRACE(c.what);
    const program_result r = run_copy(c);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    if (c.exit_code == 0) {
      // The second line is the resource's size in bytes, equal to the built catalog's wherever it
      // was found.
      EXPECT_EQ(r.out, std::string(c.out) + std::to_string(built.size()) + "\n");
      EXPECT_EQ(r.err, "");
    } else {
      // One line naming the catalog, and nothing of main ran.
      EXPECT_NE(r.err.find("qv.msg"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
