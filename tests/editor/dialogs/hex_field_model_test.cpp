// The hex byte field's bytes and nibble cursor: typing inserts a byte per
// two digits (or overwrites in a full field), BackSpace clears a low digit
// and then deletes the byte, Delete, the moves with their limits, clicks
// and focus, the bytes replaced by fewer under the cursor, and the byte
// under a point.
#include "editor/dialogs/hex_field_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The caller's bytes, and a field of `rows` rows over them.
struct field {
  explicit field(uint32_t rows, const std::vector<uint8_t>& start = {}) : count(uint32_t(start.size())) {
    if (!start.empty()) {
      bytes.reset(new uint8_t[start.size()]);
      std::copy(start.begin(), start.end(), bytes.get());
    }
    model = std::make_unique<hex_field_model>(&bytes, &count, rows);
  }
  std::vector<uint8_t> now() const { return std::vector<uint8_t>(bytes.get(), bytes.get() + count); }
  // The caller puts other bytes in place of the field's, as the search
  // dialog does when the code page changes.
  void replace(const std::vector<uint8_t>& with) {
    bytes.reset(with.empty() ? nullptr : new uint8_t[with.size()]);
    std::copy(with.begin(), with.end(), bytes.get());
    count = uint32_t(with.size());
  }
  void type(const std::string& digits) {
    for (char c : digits) model->typeDigit(unsigned(std::stoi(std::string(1, c), nullptr, 16)));
  }
  std::unique_ptr<uint8_t[]> bytes;
  uint32_t count;
  std::unique_ptr<hex_field_model> model;
};

void expectCursor(const hex_field_model& m, uint32_t at, bool low) {
  EXPECT_EQ(m.cursor(), at);
  EXPECT_EQ(m.onLowNibble(), low);
}

}  // namespace

// A, B, C, D into an empty field: ABh CDh, cursor at the append position;
// BackSpace clears CDh's low digit (C0h) with the cursor on it; a second
// BackSpace deletes that byte.
TEST(hex_field_model, TypingAndBackSpace) {
  field f(3);
  EXPECT_EQ(f.model->capacity(), 48u);
  f.type("ABCD");
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{0xAB, 0xCD}));
  expectCursor(*f.model, 2, false);
  EXPECT_TRUE(f.model->backspace());
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{0xAB, 0xC0}));
  expectCursor(*f.model, 1, true);
  EXPECT_TRUE(f.model->backspace());
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{0xAB}));
  expectCursor(*f.model, 1, false);
  // Two digits typed in the middle insert one byte there.
  f.model->home();
  f.type("12");
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{0x12, 0xAB}));
  // A digit on a low nibble changes that nibble only.
  f.model->home();
  f.model->right();
  f.type("F");
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{0x1F, 0xAB}));
  expectCursor(*f.model, 1, false);
  f.model->home();
  EXPECT_FALSE(f.model->backspace()) << "nothing at the start";
}

// With a one-row field full, typing on byte 5's high digit overwrites it;
// no byte is inserted. The last byte's low digit keeps the cursor.
TEST(hex_field_model, AFullFieldOverwrites) {
  std::vector<uint8_t> full(16, 0x11);
  field f(1, full);
  ASSERT_TRUE(f.model->full());
  for (int i = 0; i < 5; ++i) {
    f.model->right();
    f.model->right();
  }
  expectCursor(*f.model, 5, false);
  f.type("9");
  full[5] = 0x91;
  EXPECT_EQ(f.now(), full);
  expectCursor(*f.model, 5, true);
  f.model->end();
  expectCursor(*f.model, 15, true);
  f.type("7");
  full[15] = 0x17;
  EXPECT_EQ(f.now(), full);
  expectCursor(*f.model, 15, true);
  f.model->right();
  expectCursor(*f.model, 15, true);
}

// Delete removes the byte under the cursor; on the last byte the cursor is
// then at the append position; at the append position nothing happens.
TEST(hex_field_model, Delete) {
  field f(2, {1, 2, 3});
  f.model->right();
  f.model->right();
  EXPECT_TRUE(f.model->deleteByte());
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{1, 3}));
  expectCursor(*f.model, 1, false);
  f.model->right();
  EXPECT_TRUE(f.model->deleteByte());
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{1}));
  expectCursor(*f.model, 1, false);
  EXPECT_FALSE(f.model->deleteByte());
  EXPECT_EQ(f.now(), (std::vector<uint8_t>{1}));
}

TEST(hex_field_model, MovesStayInsideTheField) {
  std::vector<uint8_t> twenty(20, 0);
  field f(3, twenty);
  // Left and Right by nibbles; Right stops at the append position.
  f.model->left();
  expectCursor(*f.model, 0, false);
  f.model->right();
  expectCursor(*f.model, 0, true);
  f.model->right();
  expectCursor(*f.model, 1, false);
  f.model->left();
  expectCursor(*f.model, 0, true);
  f.model->end();
  expectCursor(*f.model, 20, false);
  f.model->right();
  expectCursor(*f.model, 20, false);
  // Up from the first row to the start; down past the bytes to the append
  // position; from the second row down past the capacity.
  f.model->home();
  f.model->right();
  f.model->right();
  f.model->right();  // byte 1, low digit
  f.model->down();
  expectCursor(*f.model, 17, true);
  f.model->down();
  expectCursor(*f.model, 20, false);
  f.model->up();
  expectCursor(*f.model, 4, false);
  f.model->up();
  expectCursor(*f.model, 0, false);
  std::vector<uint8_t> full(48, 0);
  field g(3, full);
  g.model->click(40, false);
  g.model->down();
  expectCursor(*g.model, 47, true);
}

// A click past the last byte in the same row moves the cursor only onto
// the append position's first digit.
TEST(hex_field_model, ClicksAndFocus) {
  field f(3, {1, 2, 3});
  EXPECT_TRUE(f.model->click(2, true));
  expectCursor(*f.model, 2, true);
  EXPECT_FALSE(f.model->click(5, false));
  EXPECT_FALSE(f.model->click(3, true));
  expectCursor(*f.model, 2, true);
  EXPECT_TRUE(f.model->click(3, false));
  expectCursor(*f.model, 3, false);
  // Bytes taken away behind the cursor: focus brings it back.
  f.count = 1;
  f.model->focusIn();
  expectCursor(*f.model, 1, false);
}

// The caller's bytes replaced by fewer while the cursor stood past them (a
// pattern of 16 bytes becomes one of 8 with the cursor at byte 16, or on
// byte 12's low digit): the next key works on the bytes there are, never
// past them (under AddressSanitizer, any access past them ends the test).
TEST(hex_field_model, BytesReplacedByFewerUnderTheCursor) {
  using op = void (*)(hex_field_model&);
  struct Case {
    const char* what;
    uint32_t cursorAt;
    bool low;
    uint32_t fewer;
    op key;
    std::vector<uint8_t> after;
    uint32_t cursor;
    bool cursorLow;
  };
  const std::vector<uint8_t> eight{0, 1, 2, 3, 4, 5, 6, 7};
  const std::vector<uint8_t> eightA0{0, 1, 2, 3, 4, 5, 6, 7, 0xA0};
  const std::vector<uint8_t> seventhCleared{0, 1, 2, 3, 4, 5, 6, 0};
  const Case cases[] = {
      {"a digit at the append position", 16, false, 8, [](hex_field_model& m) { m.typeDigit(0xA); }, eightA0, 8, true},
      {"a digit on a low digit past the bytes", 12, true, 8, [](hex_field_model& m) { m.typeDigit(0xA); }, eightA0, 8,
       true},
      {"a digit into no bytes at all", 16, false, 0, [](hex_field_model& m) { m.typeDigit(0xA); }, {0xA0}, 0, true},
      {"BackSpace", 16, false, 8, [](hex_field_model& m) { m.backspace(); }, seventhCleared, 7, true},
      {"Delete", 12, false, 8, [](hex_field_model& m) { m.deleteByte(); }, eight, 8, false},
      {"Right", 12, true, 8, [](hex_field_model& m) { m.right(); }, eight, 8, false},
      {"Left", 16, false, 8, [](hex_field_model& m) { m.left(); }, eight, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    field f(3, std::vector<uint8_t>(16, 0xEE));
    if (c.cursorAt < 16)
      ASSERT_TRUE(f.model->click(c.cursorAt, c.low));
    else
      f.model->end();
    f.replace(std::vector<uint8_t>(eight.begin(), eight.begin() + c.fewer));
    c.key(*f.model);
    EXPECT_EQ(f.now(), c.after);
    expectCursor(*f.model, c.cursor, c.cursorLow);
  }
}

TEST(hex_field_model, ByteUnderAPoint) {
  constexpr int W = 8, H = 14;
  struct Case {
    int x, y;
    uint32_t index;
    bool low;
  };
  const Case cases[] = {
      {0, 0, 0, false},          // first digit
      {W + 1, 3, 0, true},       // second digit
      {2 * W + 3, 0, 0, false},  // the blank's left half: the same byte
      {2 * W + 4, 0, 1, false},  // its right half: the next byte
      {3 * W, H, 17, false},     // second row
      {45 * W, 2 * H + 1, 47, false},
      {46 * W + 7, 2 * H, 47, true},
      {60 * W, 0, 15, true},  // beyond the row: its last digit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    uint32_t index = 99;
    bool low = false;
    hex_field_model::positionAt(c.x, c.y, W, H, &index, &low);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(low, c.low);
  }
}
