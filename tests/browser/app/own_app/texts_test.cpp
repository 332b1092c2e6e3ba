// The texts the application gives other windows: data mover errors, start
// errors, the product name and drive letters; the letter lookup leaves the
// engine's cursor alone and keeps a pending cancel for the operation.
#include "browser/app/engine_link.h"
#include "browser/support/fake_engine.h"
#include "da_test_app.h"
#include "engine/resizer/error.h"
#include "engine/support/image_engine.h"
#include "engine/support/sfdisk_images.h"
#include "engine/support/tool_run.h"
#include "platform/resources/message_catalog.h"

#include <gtest/gtest.h>

namespace {

using daapp::utf8;

// Each case first records an operation error and then asks for the text of a code. The
// expectations give the order used: the code's own catalog text wins over a given text
// ("BadBlocks" ignores "ignored"), a code of 0 stands for the remembered code and text, and a code
// without a catalog text falls back to the given text, then to the remembered text, then to
// "Unknown resize error".
TEST(ErrorText, CodesWithACatalogTextAndTheFallbacksOfThoseWithout) {
  DA_APP(app);
  // One lookup: what the previous operation error left behind, the code and text passed to
  // getErrorText, and the text expected back.
  struct error_case {
    const char* name;
    FXint rememberedCode;  // from the last operation error
    const char* rememberedText;
    FXint code;
    const char* text;
    const char* expected;
  };
  // Case order matters only through the remembered values, and every case sets those again first.
  const error_case cases[] = {
      {"Read", 0, nullptr, ERR_READ, nullptr, "Read error"},
      {"BadBlocks", 0, nullptr, ERR_BAD_BLOCKS, "ignored", "Unable to resize partition with bad blocks"},
      {"NoError", 0, nullptr, ERR_NONE, nullptr, ""},
      {"ZeroMeansTheRemembered", ERR_WRITE, "Write error", 0, nullptr, "Write error"},
      {"ZeroWithNothingRemembered", 0, nullptr, 0, nullptr, ""},
      {"WithoutATextOfItsOwnTheGivenText", 0, nullptr, ERR_INTERNAL, "Internal error: unhandled exception",
       "Internal error: unhandled exception"},
      {"ThenTheRememberedText", ERR_GROUP_DESCRIPTOR, "Group descriptor corrupted", 12, nullptr,
       "Group descriptor corrupted"},
      {"ThenUnknown", 0, nullptr, ERR_CANCELED, nullptr, "Unknown resize error"},
      {"AboveTheLastCode", 0, nullptr, 36, "", "Unknown resize error"},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the remembered error, so nothing leaks from the case before.
    // "ZeroWithNothingRemembered" follows "ZeroMeansTheRemembered" and still expects an empty
    // text, so passing 0 and a null text clears what was remembered.
    app->onOperationError(1, 2, CMD_PREPARE_MODIFY, c.rememberedCode, c.rememberedText, 1);
    // The output starts as "stale", so an expected empty text shows that getErrorText replaces the
    // string rather than leaving it or appending to it.
    FXString out(u"stale");
    // A null text means no text was given, as in the "Read" case.
    app->getErrorText(out, c.code, c.text);
    EXPECT_EQ(utf8(out), c.expected);
  }
}

// Whether the error came from an open follows the command of the latest error. CMD_OPEN_PARTITION
// sets it, and a later CMD_PREPARE_COPY error clears it again.
TEST(ErrorText, RemembersWhetherTheFailureCameFromReopeningAPartition) {
  DA_APP(app);
  app->onOperationError(1, 2, CMD_OPEN_PARTITION, ERR_FAT_CORRUPTED, "FAT corrupted", 1);
  EXPECT_TRUE(app->errorCameFromOpen());
  // The code of an error from an open is still remembered.
  EXPECT_EQ(app->getErrorCode(), ERR_FAT_CORRUPTED);
  app->onOperationError(1, 2, CMD_PREPARE_COPY, ERR_READ, "Read error", 1);
  EXPECT_FALSE(app->errorCameFromOpen());
}

// Statuses 1, 2 and 3 each have their own catalog message. Status 4, the higher status 7 and the
// negative -1 all share message 192.
TEST(StartErrorText, EachStatusHasItsMessage) {
  DA_APP(app);
  const std::pair<FXint, FXuint> cases[] = {{1, 420}, {2, 419}, {3, 415}, {4, 192}, {7, 192}, {-1, 192}};
  for (const auto& [status, message] : cases) {
    SCOPED_TRACE(status);
    FXString out;
    app->getStartErrorText(out, status);
    EXPECT_EQ(utf8(out), utf8(catalogString(message)));
  }
  // Status 0 is no failure: the stale text must be cleared to empty, not kept.
  FXString none(u"stale");
  app->getStartErrorText(none, 0);
  EXPECT_TRUE(none.isEmpty());
}

// The two words are joined by U+00A0, so the title never wraps between them.
TEST(Title, IsTheProductNameWithANoBreakSpace) {
  DA_APP(app);
  FXString title;
  app->getTitle(title);
  EXPECT_EQ(utf8(title), "Zarvold\u00A0Kelvandrix");
}

// The disk has a partition with a letter (31), one whose letter value is 0x7F (32) and an editing
// holder (33); 99 exists nowhere. Both 0x7F and an unknown partition give an empty text, with or
// without the colon.
TEST(DriveLetter, TheLetterWithOrWithoutColonAndNothingWithoutOne) {
  DA_APP(app);
  fake_engine engine;
  fake_computer& local = engine.add_local_computer();
  fake_disk& disk = local.add_plain_disk(1);
  disk.add_partition(31, 'C');
  disk.add_partition(32, 0x7F);
  // The holder selected afterwards is what the editor has current, and every lookup must leave it
  // current.
  fake_holder& editing = disk.add_holder(33);
  engine.select(&local, &disk, &editing);

  struct letter_case {
    FXint partition;
    bool colon;
    const char* text;
  };
  // The colon is added only when the partition has a letter: 31 gives "C" or "C:", and the others
  // give "" in both forms.
  const letter_case cases[] = {{31, false, "C"}, {31, true, "C:"}, {32, false, ""}, {32, true, ""}, {99, true, ""}};
  for (const letter_case& c : cases) {
    SCOPED_TRACE(c.partition);
    FXString out(u"stale");
    app->getDriveLetterText(out, c.partition, c.colon);
    EXPECT_EQ(utf8(out), c.text);
    // The lookup selects partitions itself; these checks after every call show that it puts the
    // disk and holder back.
    EXPECT_EQ(engine.current_holder(), &editing);
    EXPECT_EQ(engine.current_disk(), &disk);
  }
  EXPECT_EQ(engine.problems(), "") << engine.log_text();
}

// A partition with a letter is named "C:". One without a letter is named by its partition number
// and its disk, "6 (Disk 2)". An unknown id gives an empty name.
TEST(PartitionName, TheLetterElseTheNumberOnItsDiskAndNothingForAnUnknownPartition) {
  DA_APP(app);
  fake_engine engine;
  fake_computer& local = engine.add_local_computer();
  // The number 1 is never shown, because this partition has a letter and the letter wins.
  local.add_plain_disk(1).add_partition(31, 'C').answers[QUERY_PARTITION_NUMBER] = 1;
  fake_disk& disk = local.add_plain_disk(2);
  disk.add_partition(32, 0x7F).answers[QUERY_PARTITION_NUMBER] = 6;
  fake_holder& editing = disk.add_holder(33);
  engine.select(&local, &disk, &editing);

  const std::pair<FXint, const char*> cases[] = {{31, "C:"}, {32, "6 (Disk 2)"}, {99, ""}};
  for (const auto& [partition, text] : cases) {
    SCOPED_TRACE(partition);
    FXString out(u"stale");
    app->getPartitionName(out, partition);
    EXPECT_EQ(utf8(out), text);
    EXPECT_EQ(engine.current_holder(), &editing);
    EXPECT_EQ(engine.current_disk(), &disk);
  }
  EXPECT_EQ(engine.problems(), "") << engine.log_text();
}

// A Linux partition gets no letter from the engine: it is named by the
// number sfdisk gives it.
TEST(PartitionName, OfTheRealEngineIsTheNumberSfdiskGivesIt) {
  DA_APP(app);
  tool_temp_dir dir;
  const std::string image = dir.file("disk.img");
  // Two Linux-type partitions are made, so the engine assigns neither of them a letter.
  sfdisk_make(image, 16, "start=2048, size=8192, type=83\nstart=10240, size=4096, type=83\n");
  const sfdisk_table table = sfdisk_read(image);
  ASSERT_TRUE(table.ok);
  engine_over_images engine(image);
  // The image's only disk is made current, so its holders can be walked.
  engine_command(CMD_SELECT_DISK_AT, 1);
  for (const queried_holder& h : walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID)))) {
    // Holders that are not partitions, such as free space, have no name to check.
    if (!h.partition) continue;
    SCOPED_TRACE(h.start);
    const sfdisk_partition* made = nullptr;
    // The engine's holders are matched to the table sfdisk read back by start sector, because
    // sfdisk's partition numbers are what the name must show.
    for (const sfdisk_partition& p : table.partitions)
      if (p.start == h.start) made = &p;
    ASSERT_NE(made, nullptr);
    FXString out;
    app->getPartitionName(out, FXint(h.unique_id));
    // The disk is numbered 1 in the name because the image is the engine's first disk.
    EXPECT_EQ(utf8(out), std::to_string(made->number) + " (Disk 1)");
  }
  // A depth of 0 means every state frame opened by getPartitionName was closed again.
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 0u);
}

// The letter lookup must neither consume nor clear a cancel that was requested before it ran.
TEST(DriveLetter, AskedWhileACancelIsPendingKeepsTheCancel) {
  DA_APP(app);
  fake_engine engine;
  engine.add_local_computer().add_plain_disk(1).add_partition(31, 'E');
  // The cancel goes through the engine link, the same way the application sends it.
  engine_link::command(CMD_CANCEL, 1);
  FXString out;
  app->getDriveLetterText(out, 31, true);
  EXPECT_EQ(utf8(out), "E:");
  EXPECT_TRUE(engine.cancel_requested());
}

TEST(DriveLetter, TheRealEngineKeepsTheCancelAndTheCursorToo) {
  DA_APP(app);
  tool_temp_dir dir;
  const std::string image = dir.file("disk.img");
  // The first partition is a FAT type (6), which the engine gives a letter; the second is a Linux
  // type.
  sfdisk_make(image, 16, "start=2048, size=8192, type=6\nstart=10240, size=4096, type=83\n");
  engine_over_images engine(image);
  ASSERT_EQ(engine_query(QUERY_DISK_COUNT), 1u);
  engine_command(CMD_SELECT_DISK_AT, 1);
  const std::vector<queried_holder> holders = walk_disk_holders(uint32_t(engine_query(QUERY_DISK_ID)));
  uint32_t partition = 0;
  // The first partition in walk order is taken, which is the FAT one.
  for (const queried_holder& h : holders)
    if (h.partition && !partition) partition = h.unique_id;
  ASSERT_NE(partition, 0u);
  engine_command(CMD_SELECT_HOLDER_BY_ID, partition);
  // The letter is read while that partition is current, before the cursor moves, so it can be
  // compared with the text later.
  const engine_word letter = engine_query(QUERY_LETTER);
  // The editor's holder: the disk's last.
  engine_command(CMD_SELECT_HOLDER, holders.back().address);

  // The cancel is requested after the cursor is set, so both can be checked after the lookup.
  engine_command(CMD_CANCEL, 1);
  FXString out;
  app->getDriveLetterText(out, FXint(partition), true);

  // The real engine must still report the cancel as requested, must still have the editor's holder
  // current, and must have no state frame left open.
  EXPECT_EQ(engine_query(QUERY_CANCEL_REQUESTED), 1u);
  EXPECT_EQ(engine_query(QUERY_HOLDER), holders.back().address);
  EXPECT_EQ(engine_query(QUERY_STATE_DEPTH), 0u);
  // The engine gives the FAT partition a letter; the text is that letter.
  ASSERT_TRUE(letter >= 'C' && letter <= 'Z') << letter;
  EXPECT_EQ(utf8(out), std::string(1, char(letter)) + ":");
}

}  // namespace
