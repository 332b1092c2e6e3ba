// The letter an operation takes from its computer's free letters, and
// gives back.
#include "engine/ops/letter_choice.h"

#include "engine/model/computer.h"
#include "engine/model/disk.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Bit positions count from 'C': C is bit 0, E bit 2, F bit 3, H bit 5. So E, F and H free make
// 0x04 | 0x08 | 0x20 = 0x2C.
constexpr uint32_t bit(char letter) { return 1u << (letter - 'C'); }

// A disk that only has to belong to its computer: it holds no sectors.
class sectorless_disk : public plain_disk {
 public:
  // Always fails. The tests only need the disk to belong to a computer and never touch sectors.
  bool raw_transfer(int, uint32_t, void*, uint32_t, uint32_t&) override { return false; }
};

// A computer that follows the operating system's letters (mode 7), with the
// letters E, F and H free.
class letter_choice : public testing::Test {
 protected:
  // TearDown deletes only computer_. disk_ is handed to it by append_disk and is not deleted here.
  void SetUp() override {
    computer_ = new da_computer;
    computer_->os_letter_scheme = 7;
    computer_->free_letters = bit('E') | bit('F') | bit('H');
    disk_ = new sectorless_disk;
    computer_->append_disk(disk_);
  }
  void TearDown() override { delete computer_; }

  da_computer* computer_ = nullptr;
  sectorless_disk* disk_ = nullptr;
};

// requested is 0 for no request, or the letter asked for. type is the partition type byte.
struct choice_case {
  const char* name;
  uint8_t requested;
  bool pending;
  uint32_t hidden;
  uint8_t type;
  char taken;  // 0: none
};

void PrintTo(const choice_case& c, std::ostream* os) { *os << c.name; }

class letter_choices : public letter_choice, public testing::WithParamInterface<choice_case> {};

// A taken letter must leave the computer's free set and record that computer in held. When none is
// taken, the free set must be unchanged.
TEST_P(letter_choices, TakesTheLetterTheRulesGive) {
  const choice_case& c = GetParam();
  letter_hold held;
  choose_letter(disk_, held, c.requested, c.pending, c.hidden, c.type);
  EXPECT_EQ(held.letter, uint8_t(c.taken));
  // With taken 'E', the expected set becomes 0x2C & ~0x04 = 0x28.
  uint32_t free = bit('E') | bit('F') | bit('H');
  if (c.taken) {
    EXPECT_TRUE(held.has_computer);
    EXPECT_EQ(held.computer_id, computer_->id);
    free &= ~bit(c.taken);
  }
  EXPECT_EQ(computer_->free_letters, free);
}

// 'D' is not among the free letters E, F and H, so asking for it gives none.
INSTANTIATE_TEST_SUITE_P(
    Rules, letter_choices,
    testing::Values(choice_case{"FirstFreeForAVisibleFatPartition", 0, false, HIDDEN_VISIBLE, 0x0B, 'E'},
                    choice_case{"NoneForAHiddenPartition", 0, false, HIDDEN_BY_TYPE, 0x0B, 0},
                    choice_case{"NoneForATypeTheSystemDoesNotMount", 0, false, HIDDEN_VISIBLE, 0x83, 0},
                    // Pending without a letter: the user took the letter away.
                    choice_case{"NoneWhenTheLetterWasRemoved", 0, true, HIDDEN_VISIBLE, 0x0B, 0},
                    choice_case{"TheRequestedFreeLetter", 'H', false, HIDDEN_VISIBLE, 0x07, 'H'},
                    choice_case{"ARequestedLetterThatIsTakenGivesNone", 'D', false, HIDDEN_VISIBLE, 0x07, 0},
                    // A letter the user asked for is given even where the system would
                    // not give one.
                    choice_case{"ARequestedPendingLetterForAnUnmountedType", 'F', true, HIDDEN_VISIBLE, 0x83, 'F'},
                    choice_case{"ARequestedLetterForAnUnmountedTypeWithoutPending", 'F', false, HIDDEN_VISIBLE, 0x83,
                                0}),
    [](const testing::TestParamInfo<choice_case>& info) { return std::string(info.param.name); });

// The second choice, with no request, first returns H to the free set and then takes the first
// free letter, E. That leaves F and H free, 0x28.
TEST_F(letter_choice, ANewChoiceGivesTheHeldLetterBackFirst) {
  letter_hold held;
  choose_letter(disk_, held, 'H', false, HIDDEN_VISIBLE, 0x0B);
  ASSERT_EQ(held.letter, 'H');
  choose_letter(disk_, held, 0, false, HIDDEN_VISIBLE, 0x0B);
  EXPECT_EQ(held.letter, 'E');
  EXPECT_EQ(computer_->free_letters, bit('F') | bit('H'));
  give_back_letter(held);
  EXPECT_EQ(held.letter, 0);
  EXPECT_FALSE(held.has_computer);
  EXPECT_EQ(computer_->free_letters, bit('E') | bit('F') | bit('H'));
}

// With no_os_letter_scheme nothing is given, even for a pending request. A null disk gives none
// too, and the free set stays 0x2C.
TEST_F(letter_choice, AComputerThatGivesNoLettersOfItsOwnGivesNone) {
  computer_->os_letter_scheme = no_os_letter_scheme;
  letter_hold held;
  choose_letter(disk_, held, 'E', true, HIDDEN_VISIBLE, 0x0B);
  EXPECT_EQ(held.letter, 0);
  choose_letter(nullptr, held, 0, false, HIDDEN_VISIBLE, 0x0B);
  EXPECT_EQ(held.letter, 0);
  EXPECT_EQ(computer_->free_letters, bit('E') | bit('F') | bit('H'));
}

// Without a free letter, held is left with no letter and no computer.
TEST_F(letter_choice, NoFreeLetterLeavesNothingHeld) {
  computer_->free_letters = 0;
  letter_hold held;
  choose_letter(disk_, held, 0, false, HIDDEN_VISIBLE, 0x0B);
  EXPECT_EQ(held.letter, 0);
  EXPECT_FALSE(held.has_computer);
}

}  // namespace
