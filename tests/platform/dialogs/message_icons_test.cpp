// The message box's built-in icons: real PNG files (read back with libpng)
// holding the pictures they are named after.
#include "platform/dialogs/message_icons.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace {

// Result of decoding one PNG. ok stays false when libpng rejects the header or the read fails, and
// then width, height and rgba carry no meaningful picture.
struct Decoded {
  bool ok = false;
  FXint width = 0, height = 0;
  std::vector<FXuchar> rgba;
};

// Decodes with libpng's simplified API. begin_read parses only the header from memory, the format
// is then switched to RGBA so finish_read converts whatever the file stores into four bytes per
// pixel, and a row stride of 0 asks for tightly packed rows.
Decoded decode(const std::vector<FXuchar>& file) {
  Decoded d;
  png_image image;
  // The simplified API needs a zeroed png_image with its version set before begin_read is called.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return d;
  // Set after begin_read, because begin_read fills format with the file's own layout. Overriding
  // it here makes every icon come back as RGBA whatever colour type was written.
  image.format = PNG_FORMAT_RGBA;
  d.width = static_cast<FXint>(image.width);
  d.height = static_cast<FXint>(image.height);
  // PNG_IMAGE_SIZE uses the RGBA format just set: width × height × 4 bytes, so a 60 × 60 icon
  // needs 14400 bytes.
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr) != 0;
  return d;
}

struct Pixel {
  FXuchar r, g, b, a;
};

// Rows are taken as messageIconSize pixels wide, not as any decoded width, so this reads correctly
// only from buffers of that size. There is no bounds check. With a size of 60, (30, 8) is byte (8
// × 60 + 30) × 4 = 2040.
Pixel at(const std::vector<FXuchar>& rgba, FXint x, FXint y) {
  const FXuchar* p = &rgba[(static_cast<size_t>(y) * messageIconSize + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The four icons that the loop tests walk through.
const FXZMessageIcon allIcons[] = {FXZMessageIcon::Error, FXZMessageIcon::Information, FXZMessageIcon::Question,
                                   FXZMessageIcon::Warning};

// The decoded file must equal messageIconPixels byte for byte, so the PNG is a lossless encoding
// of exactly those pixels.
TEST(MessageIcons, AreSixtyPixelPngFilesOfTheirPixels) {
  for (FXZMessageIcon icon : allIcons) {
    const std::vector<FXuchar>& png = messageIconPng(icon);
    Decoded d = decode(png);
    ASSERT_TRUE(d.ok) << static_cast<int>(icon);
    EXPECT_EQ(d.width, messageIconSize);
    EXPECT_EQ(d.height, messageIconSize);
    EXPECT_EQ(d.rgba, messageIconPixels(icon));
    // Made once: the cache keys on the address.
    EXPECT_EQ(messageIconPng(icon).data(), png.data());
  }
}

// Starting at index 3 and stepping by 4 visits every alpha byte and no colour byte.
TEST(MessageIcons, CornersAreTransparentAndAlphaIsAllOrNothing) {
  for (FXZMessageIcon icon : allIcons) {
    const std::vector<FXuchar> rgba = messageIconPixels(icon);
    EXPECT_EQ(at(rgba, 0, 0).a, 0);
    EXPECT_EQ(at(rgba, messageIconSize - 1, 0).a, 0);
    for (size_t i = 3; i < rgba.size(); i += 4) ASSERT_TRUE(rgba[i] == 0 || rgba[i] == 255);
  }
}

// Needs full opacity, so a transparent pixel never counts as white whatever its colour bytes hold.
bool isWhite(Pixel p) { return p.a == 255 && p.r > 230 && p.g > 230 && p.b > 230; }

// Coordinates are on the icon grid, with the centre near (30, 30). Each negative check sits in a
// gap: off the cross's diagonals for the error icon, between dot and stem for information, and
// inside the question mark's bowl.
TEST(MessageIcons, ShowTheirPictures) {
  const std::vector<FXuchar> error = messageIconPixels(FXZMessageIcon::Error);
  const Pixel redDisc = at(error, 30, 8);
  EXPECT_TRUE(redDisc.r > 150 && redDisc.g < 80 && redDisc.b < 80);
  EXPECT_TRUE(isWhite(at(error, 30, 30)));  // where the cross's bars meet
  EXPECT_TRUE(isWhite(at(error, 21, 21)));
  EXPECT_FALSE(isWhite(at(error, 30, 20)));

  const std::vector<FXuchar> information = messageIconPixels(FXZMessageIcon::Information);
  const Pixel greenDisc = at(information, 10, 30);
  EXPECT_TRUE(greenDisc.g > 120 && greenDisc.r < 90 && greenDisc.b < 110);
  EXPECT_TRUE(isWhite(at(information, 30, 17)));  // the dot
  EXPECT_TRUE(isWhite(at(information, 30, 35)));  // the stem
  EXPECT_FALSE(isWhite(at(information, 30, 21)));

  const std::vector<FXuchar> question = messageIconPixels(FXZMessageIcon::Question);
  const Pixel blueDisc = at(question, 10, 30);
  EXPECT_TRUE(blueDisc.b > 150 && blueDisc.r < 90);
  EXPECT_TRUE(isWhite(at(question, 30, 45)));   // the dot
  EXPECT_TRUE(isWhite(at(question, 30, 14)));   // the top of the bowl
  EXPECT_FALSE(isWhite(at(question, 30, 22)));  // inside the bowl

  const std::vector<FXuchar> warning = messageIconPixels(FXZMessageIcon::Warning);
  const Pixel yellow = at(warning, 20, 48);
  EXPECT_TRUE(yellow.r > 200 && yellow.g > 170 && yellow.b < 60);
  const Pixel bar = at(warning, 30, 28);
  EXPECT_TRUE(bar.a == 255 && bar.r < 40 && bar.g < 40 && bar.b < 40);
  const Pixel dot = at(warning, 30, 47);
  EXPECT_TRUE(dot.a == 255 && dot.r < 40 && dot.g < 40);
  EXPECT_EQ(at(warning, 5, 10).a, 0);  // beside the triangle's top
}

}  // namespace
