// The editor's core with no user installed, as a program without windows
// runs it: every error, a sector that could not be saved included, is a
// line on the standard error stream, so that none goes unsaid (that every
// question then answers cancel is shown where the questions are asked). A
// test's own user that plays one part leaves the others to it.
#include "editor/core/core_user.h"

#include "editor/core/block_files.h"
#include "editor/core/sector_runs.h"
#include "editor/support/counting_disk.h"
#include "editor/support/editor_fixture.h"
#include "editor/support/stand_in_user.h"
#include "resources/message_ids.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

namespace {

constexpr uint32_t S = 512;
constexpr uint32_t sectors = 64;

// None installed while a test runs.
class unattended_core : public editor_test {
 protected:
  void SetUp() override { previous_ = qv_setCoreUser(nullptr); }
  void TearDown() override {
    qv_setCoreUser(previous_);
    editor_test::TearDown();
  }

 private:
  qv_core_user* previous_ = nullptr;
};

// Answers Save to every question and plays nothing else.
class saving_user : public stand_in_user {
 public:
  int askSaveSectors(FX::FXWindow*, const std::vector<sector_buffer*>&) override { return SAVE_ANSWER_SAVE; }
};

}  // namespace

TEST_F(unattended_core, EveryErrorIsALineOnTheStandardErrorStream) {
  image_drives drives({"disk.img?bad=12"}, uint64_t(sectors) * S);
  counting_disk d(drives.disk(1));
  d.failing_writes = {31};
  std::vector<uint8_t> bytes(2 * S);
  ASSERT_TRUE(qv_bufferForPosition(at(&d, 40, 0))->setByte(at(&d, 40, 0), 0, 0x22, true));

  testing::internal::CaptureStderr();
  EXPECT_FALSE(qv_readSectors(&d, 11, bytes.data(), 2));
  EXPECT_FALSE(qv_writeSectors(&d, 30, bytes.data(), 2));
  const std::string nowhere = drives.path("no/such/folder/x.bin");
  EXPECT_FALSE(qv_writeBlockToFile(FXString(icu::UnicodeString::fromUTF8(nowhere)), at(&d, 0, 0), 0, 10));
  {
    // The user says Save; the sector that cannot be saved is told by the
    // unattended user behind it.
    saving_user user;
    d.exclusive = 0;  // every commit fails now
    EXPECT_FALSE(qv_settleTouchedSectors(&d, 40, 40));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "qv: sector 12 read error\n"
            "qv: sector 31 write error\n"
            "qv: block file error (message " +
                std::to_string(MSG_UNABLE_TO_CREATE_FILE) +
                ")\n"
                "qv: sector 40 write error\n");
  EXPECT_TRUE(qv_bufferAt(&d, 40)->isModified()) << "its edits are kept";
}
