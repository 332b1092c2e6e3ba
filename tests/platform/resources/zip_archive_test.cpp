/*
 * Tests zip_archive as it reads a zip over a library stream. It locates the end record behind a
 * program prefix or trailing bytes, validates the central directory, matches names without regard
 * to case and with backslashes taken as slashes, iterates entries, and streams stored and deflated
 * members while checking their sizes and CRC. write_zip builds each archive and can report a
 * zip_layout of field offsets; put_le16 and put_le32 then patch those fields to make damaged or
 * crafted input. Damage to the archive as a whole leaves error() set and refuses every lookup. A
 * damaged member instead opens as a stream carrying its own error, and the other members stay
 * readable.
 */
#include "platform/resources/zip_archive.h"

#include "platform/resources/resources_fixture.h"
#include "platform/support/text.h"
#include "platform/support/zip_writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Bytes that deflate cannot shrink much, so that a member of this size
// spans several 32 KB input chunks.
std::string noise(std::size_t n, std::uint32_t seed) {
  // The output depends only on n and seed, so a test can compare against it exactly.
  std::string s(n, '\0');
  for (char& c : s) {
    // This is a linear congruential step whose arithmetic wraps at 32 bits.
    seed = seed * 1103515245u + 12345u;
    // The shift keeps the high bits, because the low bits of such a generator repeat with short
    // periods.
    c = static_cast<char>(seed >> 23);
  }
  return s;
}

std::string text_lines(int n) {
  std::string s;
  // Every line differs only by its number, so the text compresses well yet a misplaced chunk still
  // shows.
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + " of the member\n";
  return s;
}

class ZipArchiveTest : public ResourcesTest {
 protected:
  // An archive over the bytes, written to a file and opened through the
  // library; the fixture keeps the stream alive for the archive.
  zip_archive& open_bytes(const std::string& bytes) {
    // Every call overwrites archive.bin and replaces both the stream and the archive, so a test
    // can open several archives in turn.
    put("archive.bin", bytes);
    stream_ = open_file("archive.bin");
    EXPECT_TRUE(stream_);
    // The archive holds the raw stream pointer, so stream_ must outlive archive_.
    archive_ = std::make_unique<zip_archive>(stream_.get());
    return *archive_;
  }

  void TearDown() override {
    // The archive is destroyed before the stream it reads through.
    archive_.reset();
    stream_.reset();
    ResourcesTest::TearDown();
  }

  read_result read_member(const std::string& name, uint32_t piece = 4096) {
    fs_ptr<fs_reader> member(archive_->open_path(wide(name)));
    // FE_NOT_FOUND marks a refused open, so callers can check data and error in the same way for
    // hits and misses.
    if (!member) return read_result{"", FE_NOT_FOUND};
    return read_whole(member.get(), piece);
  }

  fs_ptr<fs_reader> stream_;
  std::unique_ptr<zip_archive> archive_;
};

// ---------------------------------------------------------------------------
// Finding the archive

TEST_F(ZipArchiveTest, ArchiveAppendedToAProgramResolvesOffsetsFromItsOwnStart) {
  const std::string program = slurp("/bin/true");
  // The size check ensures the prefix is large, so an archive that took offsets from the start of
  // the file would read the wrong bytes.
  ASSERT_GT(program.size(), 1000u);
  const std::string catalog = text_lines(2000);
  const std::string image = noise(5000, 7);
  zip_archive& archive =
      open_bytes(program + write_zip({{"qv.msg", catalog, true}, {"images/save.png", image, false}}));

  ASSERT_EQ(archive.error(), FE_OK);
  // base() is where the archive's own bytes start, and here that is exactly the length of the
  // executable.
  EXPECT_EQ(archive.base(), program.size());
  EXPECT_EQ(archive.entry_count(), 2);
  EXPECT_EQ(read_member("qv.msg").data, catalog);
  EXPECT_EQ(read_member("images/save.png").data, image);
}

// The end record is looked for in overlapping windows from the stream's end
// back to 65,535 bytes before it.  Trailing bytes (a comment or anything
// else) move it; the lengths straddle the window edges and the far limit.
TEST_F(ZipArchiveTest, EndRecordIsFoundUpTo65535BytesBeforeTheEnd) {
  const std::vector<std::size_t> found = {0,    1,    1019, 1020, 1021,  1022,  1023,
                                          1024, 2040, 2041, 2044, 30000, 65512, 65513};
  for (std::size_t trailing : found) {
    SCOPED_TRACE("trailing bytes " + std::to_string(trailing));
    const std::string comment(trailing, 'c');
    // Each pass builds and opens a new archive whose trailing bytes are the zip comment.
    zip_archive& archive = open_bytes(write_zip({{"a.txt", "alpha", false}}, comment));
    ASSERT_EQ(archive.error(), FE_OK);
    EXPECT_EQ(read_member("a.txt").data, "alpha");
  }
}

TEST_F(ZipArchiveTest, EndRecordFartherThan65535BytesFromTheEndIsNotFound) {
  // A comment of 65,514 bytes puts the record 65,536 bytes before the end.
  zip_archive& archive = open_bytes(write_zip({{"a.txt", "alpha", false}}, std::string(65514, 'c')));
  // The record lies 65536 bytes from the end, just one byte beyond the last position found.
  EXPECT_EQ(archive.error(), FE_BAD_FORMAT);
  EXPECT_EQ(archive.open_path(u"a.txt"), nullptr);
  // A lookup on a broken archive keeps FE_BAD_FORMAT rather than reporting an ordinary miss.
  EXPECT_EQ(archive.error(), FE_BAD_FORMAT);
  EXPECT_EQ(archive.list(), nullptr);
}

TEST_F(ZipArchiveTest, StreamsTooShortForAnEndRecordAreRefused) {
  const std::string smallest = write_zip({}, "");  // 22 bytes: an end record alone
  // The cases are no bytes, a two-byte start, an end record with no entries, and that same record
  // followed by one stray byte. Each is refused.
  for (const std::string& bytes : {std::string(), std::string("PK"), smallest, smallest + "x"}) {
    SCOPED_TRACE(bytes.size());
    EXPECT_EQ(open_bytes(bytes).error(), FE_BAD_FORMAT);
  }
}

TEST_F(ZipArchiveTest, ArchiveMadeByTheZipToolWithDataDescriptorsIsRead) {
  // The tool's real output is used, so the test is skipped where the tool is absent.
  if (::access("/usr/bin/zip", X_OK) != 0) GTEST_SKIP() << "the zip tool is not installed";
  const std::string lines = text_lines(3000);
  put("in/lines.txt", lines);
  put("in/short.txt", "short");
  // -fd: sizes and CRC follow the data, the local header's are zero.
  program_result made =
      run_program({"/usr/bin/zip", "-q", "-fd", "-X", at("made.zip"), "lines.txt", "short.txt"}, at("in"));
  ASSERT_EQ(made.exit_code, 0) << made.err;
  zip_archive& archive = open_bytes(slurp(at("made.zip")));
  ASSERT_EQ(archive.error(), FE_OK);
  // The upper-case lookup also checks that name matching works on tool-made entries.
  EXPECT_EQ(read_member("LINES.TXT").data, lines);
  // One-byte reads check that the trailing data descriptor is handled at every byte boundary, and
  // that the CRC holds at the end.
  const read_result short_member = read_member("short.txt", 1);
  EXPECT_EQ(short_member.data, "short");
  EXPECT_EQ(short_member.error, FE_OK);
}

// ---------------------------------------------------------------------------
// Names and the iterator

TEST(ZipNameEqual, ComparesLettersWithoutCaseAndBackslashesAsSlashes) {
  struct name_case {
    const char16_t* wanted;
    const char16_t* stored;
    bool equal;
  };
  // The wanted name may use backslashes and any case, but the stored name is compared as written.
  const name_case cases[] = {
      {u"qv.msg", u"qv.msg", true},
      {u"QV.MSG", u"qv.msg", true},
      {u"IMAGES\\SAVE.PNG", u"images/save.png", true},
      {u"images/save.png", u"IMAGES/SAVE.PNG", true},
      {u"images\\save.png", u"images\\save.png", false},  // a stored backslash never matches
      {u"images/save.png", u"images\\save.png", false},
      {u"qv.msg", u"qv.ms", false},
      {u"qv.ms", u"qv.msg", false},
      {u"", u"", true},
      {u"\u00e9", u"\u00c9", false},  // only ASCII letters fold
      {u"[", u"{", false},            // neighbours of the letters do not
      {u"@", u"`", false},
  };
  for (const name_case& c : cases) {
    EXPECT_EQ(zip_name_equal(c.wanted, c.stored), c.equal) << u8(c.wanted) << " / " << u8(c.stored);
  }
}

// "dir\\held.txt" is stored with a backslash, so neither spelling of it can ever match.
TEST_F(ZipArchiveTest, LookupsMatchStoredNamesAndAMissOnlyAffectsTheLastCall) {
  zip_archive& archive =
      open_bytes(write_zip({{"images/save.png", "png", false}, {"dir\\held.txt", "held", false}, {"qv.msg", "cat"}}));
  ASSERT_EQ(archive.error(), FE_OK);

  EXPECT_EQ(read_member("IMAGES\\SAVE.PNG").data, "png");
  EXPECT_EQ(archive.open_path(u"dir\\held.txt"), nullptr);
  // A miss reports FE_END, not the format error that a broken archive reports.
  EXPECT_EQ(archive.error(), FE_END);
  EXPECT_EQ(archive.open_path(u"dir/held.txt"), nullptr);
  EXPECT_EQ(archive.open_path(u"missing"), nullptr);
  EXPECT_EQ(archive.error(), FE_END);
  // A name holding a NUL does not match on its prefix.
  EXPECT_EQ(archive.open_path(FXString(u"qv.msg\0x", 8)), nullptr);

  fs_ptr<fs_entry_iterator> found(archive.find_path(u"Qv.Msg"));
  ASSERT_TRUE(found);
  // The successful lookup resets error() to FE_OK after the earlier misses.
  EXPECT_EQ(archive.error(), FE_OK);
  // The iterator gives the name as stored, not as it was asked for.
  EXPECT_EQ(u8(found->name()), "qv.msg");
}

TEST_F(ZipArchiveTest, IteratorOfOneEntryGivesItThenEnds) {
  zip_archive& archive = open_bytes(write_zip({{"only.txt", text_lines(100), true}}));
  fs_ptr<fs_entry_iterator> it(archive.list());
  ASSERT_TRUE(it);
  EXPECT_EQ(it->error(), FE_OK);
  EXPECT_EQ(u8(it->name()), "only.txt");
  // size() is the unpacked size and packed_size() the deflated one. Repetitive lines make the
  // packed size smaller.
  EXPECT_EQ(it->size(), text_lines(100).size());
  EXPECT_GT(it->packed_size(), 0u);
  EXPECT_LT(it->packed_size(), it->size());
  EXPECT_EQ(it->kind(), FS_KIND_FILE);
  it->next();
  // Once the iterator moves past the last entry it reports FE_END with an empty name and a size of
  // 0.
  EXPECT_EQ(it->error(), FE_END);
  EXPECT_EQ(u8(it->name()), "");
  EXPECT_EQ(it->size(), 0u);
}

TEST_F(ZipArchiveTest, NamesAreBytesWidenedWithoutACodePage) {
  zip_archive& archive = open_bytes(write_zip({{"caf\xe9.txt", "x", false}}));
  fs_ptr<fs_entry_iterator> it(archive.list());
  ASSERT_TRUE(it);
  // The stored byte 0xE9 becomes the character U+00E9 directly, with no code-page conversion.
  EXPECT_EQ(it->name(), FXString(u"caf\u00e9.txt"));
}

TEST_F(ZipArchiveTest, IteratorOfAnotherArchiveIsNotOpened) {
  put("other.zip", write_zip({{"x", "other", false}}));
  fs_ptr<fs_reader> other_stream = open_file("other.zip");
  zip_archive other(other_stream.get());
  zip_archive& archive = open_bytes(write_zip({{"x", "mine", false}}));

  fs_ptr<fs_entry_iterator> foreign(other.list());
  ASSERT_TRUE(foreign);
  // An iterator from a different archive is refused with FE_OPEN, and so is a null iterator.
  EXPECT_EQ(archive.open(foreign.get()), nullptr);
  EXPECT_EQ(archive.error(), FE_OPEN);
  EXPECT_EQ(archive.open(nullptr), nullptr);
  EXPECT_EQ(archive.error(), FE_OPEN);
}

// ---------------------------------------------------------------------------
// Member data

TEST_F(ZipArchiveTest, MemberReadInOneBytePiecesArrivesWholeAndChecksItsCrcAtTheEnd) {
  const std::string data = text_lines(300);
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    open_bytes(write_zip({{"m", data, deflate}}));
    // Each one-byte read moves the stored or deflated stream forward by exactly one byte. The CRC
    // is checked only once all the data has been read.
    const read_result r = read_member("m", 1);
    EXPECT_EQ(r.data, data);
    EXPECT_EQ(r.error, FE_OK);
  }
}

TEST_F(ZipArchiveTest, DamagedCrcIsFoundByTheReadAfterTheLastByte) {
  const std::string data = text_lines(300);
  for (bool deflate : {false, true}) {
    SCOPED_TRACE(deflate ? "deflated" : "stored");
    zip_member member{"m", data, deflate};
    member.central_crc = crc32_of(data) ^ 0x1;
    // The local header must agree with the central record.
    zip_layout layout;
    std::string bytes = write_zip({member}, "", &layout);
    // The local CRC is made to match the damaged central one, so the member opens and only the
    // data check fails.
    put_le32(bytes, layout.local_headers[0] + zip_field::local_crc, crc32_of(data) ^ 0x1);
    zip_archive& archive = open_bytes(bytes);

    fs_ptr<fs_reader> stream(archive.open_path(u"m"));
    ASSERT_TRUE(stream);
    std::string got(data.size(), '\0');
    // fs_read_exact asks for exactly the stated size, and every byte arrives unharmed.
    EXPECT_EQ(fs_read_exact(stream.get(), got.data(), static_cast<uint32_t>(got.size())), data.size());
    EXPECT_EQ(got, data);
    EXPECT_EQ(stream->error(), FE_OK);  // all of the stated size arrived
    char after;
    EXPECT_EQ(stream->read(&after, 1), 0u);
    // The damage shows only on the read after the last byte. That read returns nothing and sets
    // FE_BAD_FORMAT.
    EXPECT_EQ(stream->error(), FE_BAD_FORMAT);
  }
}

TEST_F(ZipArchiveTest, MemberWithSizesAfterItsDataOpensDespiteZeroLocalFields) {
  const std::string data = text_lines(500);
  zip_member member{"described", data, true};
  // With the descriptor flag set, the local header's sizes and CRC are zero. The real values
  // follow the data and also appear in the central record.
  member.data_descriptor = true;
  open_bytes(write_zip({member, {"next", "after it", false}}));
  const read_result r = read_member("described");
  EXPECT_EQ(r.data, data);
  EXPECT_EQ(r.error, FE_OK);
  // The member after the descriptor is still located correctly, so the extra descriptor bytes are
  // accounted for.
  EXPECT_EQ(read_member("next").data, "after it");
}

TEST_F(ZipArchiveTest, TwoMembersReadAlternatelyBothArriveWhole) {
  // The noise needs several 32 KB chunks of compressed input, so the two
  // streams refill their inputs between each other's reads.
  const std::string big = noise(200000, 3);
  const std::string lines = text_lines(4000);
  zip_archive& archive = open_bytes(write_zip({{"big", big, true}, {"lines", lines, true}}));
  // Both streams are open over the same archive at once, and each keeps its own position and input
  // state.
  fs_ptr<fs_reader> a(archive.open_path(u"big"));
  fs_ptr<fs_reader> b(archive.open_path(u"lines"));
  ASSERT_TRUE(a && b);
  std::string got_a, got_b;
  // The piece sizes of 7001 and 3001 bytes are odd, so reads rarely line up with chunk or line
  // boundaries.
  char buffer[7001];
  for (;;) {
    const uint32_t na = a->read(buffer, sizeof buffer);
    got_a.append(buffer, na);
    const uint32_t nb = b->read(buffer, 3001);
    got_b.append(buffer, nb);
    // The loop ends only once both streams are spent, so the shorter one keeps returning 0 while
    // the longer one finishes.
    if (na == 0 && nb == 0) break;
  }
  EXPECT_EQ(got_a, big);
  EXPECT_EQ(got_b, lines);
  EXPECT_EQ(a->error(), FE_OK);
  EXPECT_EQ(b->error(), FE_OK);
}

TEST_F(ZipArchiveTest, MemberStreamTellsItsSizeButCannotRewind) {
  const std::string data = text_lines(50);
  zip_archive& archive = open_bytes(write_zip({{"m", data, true}}));
  fs_ptr<fs_reader> stream(archive.open_path(u"m"));
  // fs_as asks the stream for its sized interface; a null result would mean the member stream
  // lacks it.
  fs_sized* sized = fs_as<fs_sized>(stream.get());
  ASSERT_NE(sized, nullptr);
  EXPECT_EQ(sized->size(), data.size());
  EXPECT_EQ(stream->error(), FE_OK);
  sized->rewind();
  // A member stream cannot go back, so rewind only sets FE_UNSUPPORTED. After that the stream
  // gives no more bytes.
  EXPECT_EQ(stream->error(), FE_UNSUPPORTED);
  char c;
  EXPECT_EQ(stream->read(&c, 1), 0u);
}

// ---------------------------------------------------------------------------
// Damaged and crafted archives: each gives an error, never a read outside the
// directory buffer or the stream (the sanitizer build checks that too).

struct archive_damage {
  const char* what;
  // The edit is made in place on freshly written bytes, at offsets taken from the layout.
  std::function<void(std::string&, const zip_layout&)> damage;
  // This is the error the archive must report right after it is built, before any lookup.
  file_error archive_error;
};

TEST_F(ZipArchiveTest, DamagedEndRecordsAndDirectoriesAreRefused) {
  using namespace zip_field;
  const archive_damage cases[] = {
      {"no entries",
       [](std::string& b, const zip_layout& l) {
         put_le16(b, l.end_record + end_total_entries, 0);
         // Both entry counts are set to zero, so they still agree and only the empty directory is
         // at fault.
         put_le16(b, l.end_record + end_entries_on_disk, 0);
       },
       FE_BAD_FORMAT},
      {"entries on this disk differ",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.end_record + end_entries_on_disk, 1); }, FE_BAD_FORMAT},
      {"another disk", [](std::string& b, const zip_layout& l) { put_le16(b, l.end_record + end_this_disk, 1); },
       FE_BAD_FORMAT},
      {"directory on another disk",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.end_record + end_directory_disk, 1); }, FE_BAD_FORMAT},
      {"directory larger than the stream",
       [](std::string& b, const zip_layout& l) { put_le32(b, l.end_record + end_directory_size, 0xFFFFFFF0u); },
       FE_BAD_FORMAT},
      {"directory offset beyond the stream",
       [](std::string& b, const zip_layout& l) { put_le32(b, l.end_record + end_directory_offset, 0xFFFFFF00u); },
       FE_BAD_FORMAT},
      {"more entries than records",
       [](std::string& b, const zip_layout& l) {
         // Both counts claim 3 entries, but the directory holds only 2 records.
         put_le16(b, l.end_record + end_total_entries, 3);
         put_le16(b, l.end_record + end_entries_on_disk, 3);
       },
       FE_BAD_FORMAT},
      {"directory too small for its entries",
       [](std::string& b, const zip_layout& l) {
         // 2000 entries cannot fit in a directory sized for two records, so the count is refused
         // against the directory size.
         put_le16(b, l.end_record + end_total_entries, 2000);
         put_le16(b, l.end_record + end_entries_on_disk, 2000);
       },
       FE_BAD_FORMAT},
      {"name running past the directory",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.central_records[1] + central_name_length, 0xFFFF); },
       FE_BAD_FORMAT},
      {"extra field running past the directory",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.central_records[0] + central_extra_length, 0xFFFF); },
       FE_BAD_FORMAT},
      {"comment running past the directory",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.central_records[1] + central_comment_length, 200); },
       FE_BAD_FORMAT},
      {"directory size short of its records",
       [](std::string& b, const zip_layout& l) {
         // The directory seems to start later, inside its first record.
         const uint32_t size = get_le32(b, l.end_record + end_directory_size);
         // Size drops by 60 and offset rises by 60, so offset plus size still ends at the end
         // record. The directory then seems to begin 60 bytes into the first record.
         put_le32(b, l.end_record + end_directory_size, size - 60);
         put_le32(b, l.end_record + end_directory_offset, get_le32(b, l.end_record + end_directory_offset) + 60);
       },
       FE_BAD_FORMAT},
  };
  for (const archive_damage& c : cases) {
    SCOPED_TRACE(c.what);
    zip_layout layout;
    // Every case starts from the same two-member archive, which is then damaged.
    std::string bytes = write_zip({{"first.txt", text_lines(20), true}, {"second.txt", "second", false}}, "", &layout);
    c.damage(bytes, layout);
    zip_archive& archive = open_bytes(bytes);
    EXPECT_EQ(archive.error(), c.archive_error);
    // Damage to the whole archive refuses every lookup, listing included, and not just the damaged
    // entry.
    EXPECT_EQ(archive.list(), nullptr);
    EXPECT_EQ(archive.open_path(u"second.txt"), nullptr);
  }
}

struct member_damage {
  const char* what;
  std::function<void(std::string&, const zip_layout&)> damage;
  // This is the error read_whole finds on the first member's stream, whether it was set when
  // opening or while reading.
  file_error member_error;
  bool data_arrives;  // all of the member's real data still arrives first
};

TEST_F(ZipArchiveTest, DamagedMembersFailAloneAndLeaveTheOthersReadable) {
  using namespace zip_field;
  const std::string data = text_lines(200);
  // Writing the same value into both headers keeps them in agreement, so only the value's own
  // check can refuse it.
  auto both = [](std::string& b, const zip_layout& l, std::size_t local_field, std::size_t central_field,
                 uint32_t value) {
    put_le32(b, l.local_headers[0] + local_field, value);
    put_le32(b, l.central_records[0] + central_field, value);
  };
  const member_damage cases[] = {
      {"local header beyond the stream",
       [](std::string& b, const zip_layout& l) {
         // The central record points the local header far past the end of the stream.
         put_le32(b, l.central_records[0] + central_local_offset, 0xFFFFFF00u);
       },
       FE_END, false},
      {"local header cut by the stream's end",
       [&](std::string& b, const zip_layout& l) {
         // The local header now starts 10 bytes before the end of the stream, too close for a
         // whole header to fit.
         put_le32(b, l.central_records[0] + central_local_offset, static_cast<uint32_t>(b.size() - 10));
       },
       FE_END, false},
      {"local signature",
       [](std::string& b, const zip_layout& l) { put_le32(b, l.local_headers[0] + local_signature, 0x12345678); },
       FE_BAD_FORMAT, false},
      {"local method differs",
       [](std::string& b, const zip_layout& l) { put_le16(b, l.local_headers[0] + local_method, 0); }, FE_BAD_FORMAT,
       false},
      {"local size differs",
       [](std::string& b, const zip_layout& l) { put_le32(b, l.local_headers[0] + local_size, 1); }, FE_BAD_FORMAT,
       false},
      {"unknown method",
       [](std::string& b, const zip_layout& l) {
         // The method is changed in both headers to a number the reader does not handle, so it is
         // unsupported rather than malformed.
         put_le16(b, l.local_headers[0] + local_method, 12);
         put_le16(b, l.central_records[0] + central_method, 12);
       },
       FE_UNSUPPORTED, false},
      {"packed size beyond the stream",
       [&](std::string& b, const zip_layout& l) { both(b, l, local_packed_size, central_packed_size, 0x7FFFFFFFu); },
       FE_BAD_FORMAT, false},
      {"local name running past the stream",
       [](std::string& b, const zip_layout& l) {
         // Name and extra lengths of 0xFFFF each push the data start far past the end of the
         // stream.
         put_le16(b, l.local_headers[0] + local_name_length, 0xFFFF);
         put_le16(b, l.local_headers[0] + local_extra_length, 0xFFFF);
       },
       FE_BAD_FORMAT, false},
      {"deflated size beyond what deflate makes of its data",
       [&](std::string& b, const zip_layout& l) { both(b, l, local_size, central_size, 0xFFFFFFFFu); }, FE_BAD_FORMAT,
       false},
      {"stored size other than its packed size",
       [&](std::string& b, const zip_layout& l) {
         // Method 0 marks the data as stored, and a stored member's size must equal its packed
         // size. Here it is one byte more.
         put_le16(b, l.local_headers[0] + local_method, 0);
         put_le16(b, l.central_records[0] + central_method, 0);
         both(b, l, local_size, central_size, get_le32(b, l.central_records[0] + central_packed_size) + 1);
       },
       FE_BAD_FORMAT, false},
      {"stated size larger than the data",
       [&](std::string& b, const zip_layout& l) {
         // This size is only 100 bytes more than the real data, so every real byte arrives before
         // the shortfall is reported.
         both(b, l, local_size, central_size, static_cast<uint32_t>(data.size() + 100));
       },
       FE_BAD_FORMAT, true},
      {"deflated data broken",
       [](std::string& b, const zip_layout& l) {
         // The local header has a fixed 30 bytes, followed here by the 5-byte name "first". So
         // start is the first byte of deflated data.
         const std::size_t start = l.local_headers[0] + 30 + 5;  // name "first"
         // Bytes 10 to 39 of the deflated data are overwritten, which breaks decoding partway
         // through.
         for (std::size_t i = start + 10; i < start + 40; ++i) b[i] = static_cast<char>(0xFF);
       },
       FE_BAD_FORMAT, false},
  };
  for (const member_damage& c : cases) {
    SCOPED_TRACE(c.what);
    zip_layout layout;
    std::string bytes = write_zip({{"first", data, true}, {"second", "second member", false}}, "", &layout);
    c.damage(bytes, layout);
    zip_archive& archive = open_bytes(bytes);
    // The archive still opens, since each damage lies in the first member and shows only when that
    // member is opened or read.
    ASSERT_EQ(archive.error(), FE_OK);

    fs_ptr<fs_reader> first(archive.open_path(u"first"));
    ASSERT_TRUE(first);  // the stream is returned, carrying its error
    EXPECT_EQ(archive.error(), FE_OK);
    // A member refused when opened tells no size to size a buffer by.
    if (first->failed()) {
      // A member refused at open reports a size of 0, so a caller never sizes a buffer by a
      // crafted field.
      EXPECT_EQ(fs_as<fs_sized>(first.get())->size(), 0u);
    }
    // The odd piece size of 333 bytes reads across the damage at unaligned points.
    const read_result r = read_whole(first.get(), 333);
    EXPECT_EQ(r.error, c.member_error);
    if (c.data_arrives) {
      EXPECT_EQ(r.data, data);
    }
    // No case yields more bytes than the member really holds.
    EXPECT_LE(r.data.size(), data.size());

    const read_result second = read_member("second");
    // The undamaged second member reads in full after the first one fails.
    EXPECT_EQ(second.data, "second member");
    EXPECT_EQ(second.error, FE_OK);
  }
}

}  // namespace
