// The skin images built into the program decode, without a display, to the
// sizes of the look's image table, and keep the colours of stretched
// images' edges constant along their length.
#include "platform/look/skin_image_data.h"
#include "platform/look/skin_image_specs.h"

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

namespace {

struct Decoded {
  bool ok = false;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
  unsigned at(int x, int y) const {
    const unsigned char* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
  }
};

Decoded decode(const FXZSkinImageData& data) {
  Decoded out;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.png, data.size)) return out;
  image.format = PNG_FORMAT_RGBA;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return out;
  out.ok = true;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

struct Expected {
  int index;
  int width;
  int height;
  bool alpha;
  bool opaque;
};

// Test names and failure messages show the image's name (not its bytes).
void PrintTo(const Expected& e, std::ostream* os) { *os << fxSkinImageSpecs[e.index].name; }

class SkinImages : public ::testing::TestWithParam<Expected> {};

TEST_P(SkinImages, DecodeToTheTabledSize) {
  const Expected& e = GetParam();
  const FXZSkinImageSpec& spec = fxSkinImageSpecs[e.index];
  EXPECT_EQ(spec.width, e.width);
  EXPECT_EQ(spec.height, e.height);
  EXPECT_EQ((spec.options & SKIN_ALPHA) != 0, e.alpha);
  EXPECT_EQ((spec.options & SKIN_OPAQUE) != 0, e.opaque);
  const FXZSkinImageData& data = fxSkinImageData[e.index];
  ASSERT_NE(data.png, nullptr);
  const Decoded d = decode(data);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, e.width);
  EXPECT_EQ(d.height, e.height);
  if (!e.alpha) {
    // Images without alpha are drawn as they are: every pixel opaque.
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) ASSERT_EQ(d.at(x, y) >> 24, 255u) << x << "," << y;
  }
}

// The painter's table (index 17 has no image), then the images the button,
// the status bar and the menu commands own.
INSTANTIATE_TEST_SUITE_P(
    Table, SkinImages,
    ::testing::Values(
        Expected{0, 11, 62, false, true}, Expected{1, 66, 58, false, true}, Expected{2, 66, 58, false, true},
        Expected{3, 21, 168, false, true}, Expected{4, 21, 168, false, true}, Expected{5, 21, 168, false, true},
        Expected{6, 21, 168, false, true}, Expected{7, 16, 128, true, true}, Expected{8, 16, 192, true, true},
        Expected{9, 10, 160, true, false}, Expected{10, 17, 272, false, true}, Expected{11, 17, 68, false, true},
        Expected{12, 17, 68, false, true}, Expected{13, 15, 88, false, true}, Expected{14, 22, 60, false, true},
        Expected{15, 8, 32, true, false}, Expected{16, 8, 32, true, false}, Expected{18, 10, 12, true, true},
        Expected{19, 9, 19, true, true}, Expected{20, 18, 90, false, false}, Expected{21, 4, 17, false, false},
        Expected{22, 66, 38, false, true}, Expected{23, 13, 104, false, true}, Expected{24, 13, 104, false, true},
        Expected{25, 13, 104, false, true}, Expected{26, 32, 17, true, true}, Expected{27, 15, 64, false, true},
        Expected{28, 22, 20, true, false}, Expected{29, 7, 7, true, true}, Expected{30, 21, 55, true, true},
        Expected{31, 21, 55, true, true}, Expected{32, 11, 105, true, true}, Expected{33, 11, 105, true, true},
        Expected{SKIN_BUTTON, 20, 115, true, true}, Expected{SKIN_TOOLBAR_BUTTON, 20, 138, true, true},
        Expected{SKIN_STATUSBAR, 68, 15, true, true}, Expected{SKIN_CHECK_MARK, 16, 48, true, false},
        Expected{SKIN_RADIO_MARK, 16, 48, true, false}),
    [](const ::testing::TestParamInfo<Expected>& info) {
      return std::string(fxSkinImageSpecs[info.param.index].name) + "_" + std::to_string(info.param.index);
    });

TEST(SkinImageTable, HasNoImageAtIndex17AndFramesDivideTheHeights) {
  EXPECT_EQ(fxSkinImageData[SKIN_NONE].png, nullptr);
  for (int i = 0; i < SKIN_IMAGE_COUNT; ++i) {
    const FXZSkinImageSpec& s = fxSkinImageSpecs[i];
    if (i == SKIN_NONE) continue;
    if (i == SKIN_DRAG_CORNER)
      EXPECT_EQ(s.width % s.frames, 0) << s.name;
    else
      EXPECT_EQ(s.height % s.frames, 0) << s.name;
  }
}

// The status bar and the trough backgrounds are stretched across their whole
// length, so their shading runs only across it: every row (or column) is
// one colour.
TEST(SkinImageTable, BackgroundsStretchedAlongTheirLengthAreShadedOnlyAcrossIt) {
  struct Case {
    int index;
    bool rowsUniform;
  };
  for (const Case& c : {Case{SKIN_STATUSBAR, true}, Case{SKIN_TROUGH_H, true}, Case{SKIN_TROUGH_V, false}}) {
    const FXZSkinImageSpec& s = fxSkinImageSpecs[c.index];
    const Decoded d = decode(fxSkinImageData[c.index]);
    ASSERT_TRUE(d.ok) << s.name;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        const unsigned first = c.rowsUniform ? d.at(0, y) : d.at(x, y - y % (s.height / s.frames));
        ASSERT_EQ(d.at(x, y), first) << s.name << " " << x << "," << y;
      }
  }
}

}  // namespace
