// PNG data from outside the program: every kind of image decodes to the
// pixels the toolkit's own reader gives, and damaged or crafted data gives
// nothing, at once and without keeping memory (the sanitizer build counts
// leaks), where the toolkit's reader would spin or leak.
#include "platform/app/png_decoder.h"

#include "platform/FXString.h"
#include "platform/app/png_images.h"
#include "platform/resources/resource_store.h"
#include "platform/resources/resources_fixture.h"
#include "platform/support/gui_harness.h"
#include "platform/support/zip_writer.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <fx.h>
#include <FXPNGIcon.h>
#include <FXPNGImage.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

namespace {

// The kind of image a test PNG is.
struct png_spec {
  const char* what;
  int colorType;
  int bitDepth;
  bool interlaced = false;
  bool transparentColor = false;  // a tRNS chunk
  png_uint_32 width = 13;
  png_uint_32 height = 7;
};

void appendToString(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A PNG of that kind written with libpng, its pixels a pattern that reaches
// every palette entry and value.
std::string writePng(const png_spec& spec) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, appendToString, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  std::vector<png_byte> alphas;
  if (spec.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < (1 << spec.bitDepth); ++i) {
      palette.push_back(png_color{png_byte(i * 37), png_byte(255 - i * 11), png_byte(i * 5)});
      alphas.push_back(png_byte(255 - i * 17));
    }
    png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (spec.transparentColor) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  } else if (spec.transparentColor) {
    png_color_16 key{};
    key.red = key.green = key.blue = key.gray = 1;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  const png_size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<std::vector<png_byte>> rows(spec.height, std::vector<png_byte>(rowBytes));
  for (png_uint_32 y = 0; y < spec.height; ++y)
    for (png_size_t i = 0; i < rowBytes; ++i) rows[y][i] = png_byte(y * 31 + i * 7);
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct fox_pixels {
  bool ok = false;
  std::vector<FX::FXColor> pixels;
  FXint width = 0;
  FXint height = 0;
};

// What the toolkit's own reader makes of well-formed data.
fox_pixels foxDecode(const std::string& png) {
  fox_pixels out;
  FX::FXMemoryStream stream;
  stream.open(FX::FXStreamLoad, static_cast<FXuval>(png.size()),
              reinterpret_cast<FXuchar*>(const_cast<char*>(png.data())));
  FX::FXColor* data = nullptr;
  out.ok = FX::fxloadPNG(stream, data, out.width, out.height);
  stream.close();
  if (out.ok) out.pixels.assign(data, data + static_cast<std::size_t>(out.width) * out.height);
  FXFREE(&data);
  return out;
}

bool decodes(const std::string& png, png_pixels& out) {
  return decodePng(png.data(), static_cast<FXuint>(png.size()), out);
}

class PngKinds : public ::testing::TestWithParam<png_spec> {};

TEST_P(PngKinds, DecodeToTheToolkitsOwnPixels) {
  const std::string png = writePng(GetParam());
  ASSERT_FALSE(png.empty());
  const fox_pixels expected = foxDecode(png);
  ASSERT_TRUE(expected.ok);
  png_pixels got;
  ASSERT_TRUE(decodes(png, got));
  EXPECT_EQ(got.width, expected.width);
  EXPECT_EQ(got.height, expected.height);
  EXPECT_EQ(std::vector<FX::FXColor>(got.data, got.data + static_cast<std::size_t>(got.width) * got.height),
            expected.pixels);
  std::free(got.data);
}

const png_spec pngKinds[] = {
    {"Rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"Rgb", PNG_COLOR_TYPE_RGB, 8},
    {"RgbWithTransparentColour", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"Rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"Grey", PNG_COLOR_TYPE_GRAY, 8},
    {"Grey1", PNG_COLOR_TYPE_GRAY, 1},
    {"Grey4WithTransparentColour", PNG_COLOR_TYPE_GRAY, 4, false, true},
    {"GreyAlpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"Palette8", PNG_COLOR_TYPE_PALETTE, 8},
    {"Palette2WithAlphas", PNG_COLOR_TYPE_PALETTE, 2, false, true},
    {"InterlacedRgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"InterlacedPalette4", PNG_COLOR_TYPE_PALETTE, 4, true},
    {"OnePixel", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Kinds, PngKinds, ::testing::ValuesIn(pngKinds),
                         [](const auto& info) { return std::string(info.param.what); });

// ---------------------------------------------------------------------------
// Damaged and crafted data

uint32_t be32(const std::string& s, std::size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) | (uint32_t(uint8_t(s[at + 2])) << 8) |
         uint8_t(s[at + 3]);
}

std::string be32Bytes(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A chunk with its length and CRC.
std::string pngChunk(const std::string& type, const std::string& data, uint32_t stated = UINT32_MAX) {
  const std::string body = type + data;
  const uint32_t crc =
      static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  return be32Bytes(stated == UINT32_MAX ? static_cast<uint32_t>(data.size()) : stated) + body + be32Bytes(crc);
}

const std::string pngSignature("\x89PNG\r\n\x1A\n", 8);

std::string ihdr(uint32_t width, uint32_t height, int depth = 8, int colorType = PNG_COLOR_TYPE_RGB_ALPHA) {
  return pngChunk("IHDR", be32Bytes(width) + be32Bytes(height) + char(depth) + char(colorType) + std::string(3, '\0'));
}

// The chunks of a well-formed PNG, in order, as (offset, type).
std::vector<std::pair<std::size_t, std::string>> chunksOf(const std::string& png) {
  std::vector<std::pair<std::size_t, std::string>> out;
  for (std::size_t at = 8; at + 12 <= png.size(); at += 12 + be32(png, at)) out.emplace_back(at, png.substr(at + 4, 4));
  return out;
}

// Image data whose compressed stream breaks half-way, with a CRC that
// agrees: the decoder fails in the middle of the image, after its pixels
// were allocated.
std::string brokenImageData() {
  png_spec spec{"noise", PNG_COLOR_TYPE_RGB_ALPHA, 8};
  spec.width = 64;
  spec.height = 64;
  std::string png = writePng(spec);
  for (const auto& [at, type] : chunksOf(png)) {
    if (type != "IDAT") continue;
    const uint32_t length = be32(png, at);
    std::string data = png.substr(at + 8, length);
    for (std::size_t i = length / 2; i < length / 2 + 16 && i < length; ++i) data[i] = char(0xFF);
    return png.substr(0, at) + pngChunk("IDAT", data) + png.substr(at + 12 + length);
  }
  return png;
}

// The 41 bytes of a PNG cut short: signature, IHDR, and the header of a
// text chunk whose data never comes.  The toolkit's reader, told nothing
// of the stream's end, goes on reading such a chunk for ever.
std::string truncatedAfterAChunkHeader() { return pngSignature + ihdr(16, 16) + be32Bytes(100) + "tEXt"; }

struct damage_case {
  const char* what;
  std::function<std::string()> bytes;
};

TEST(PngDamage, DamagedDataGivesNothingAndKeepsNothing) {
  const std::string good = writePng({"good", PNG_COLOR_TYPE_RGB_ALPHA, 8});
  const auto chunks = chunksOf(good);
  const std::size_t iend = chunks.back().first;
  const damage_case cases[] = {
      {"41 bytes: a chunk header without its data", truncatedAfterAChunkHeader},
      {"cut in the middle", [&] { return good.substr(0, good.size() / 2); }},
      {"no IEND", [&] { return good.substr(0, iend); }},
      {"signature only", [&] { return pngSignature; }},
      {"wrong signature", [&] { return "\x89PNG\r\n\x1A\r" + good.substr(8); }},
      {"IHDR not first", [&] { return pngSignature + pngChunk("tEXt", "a\0b") + good.substr(8); }},
      {"IHDR of the wrong length",
       [&] { return pngSignature + pngChunk("IHDR", std::string(12, '\1')) + good.substr(33); }},
      {"chunk stating more than the data",
       [&] { return pngSignature + ihdr(16, 16) + pngChunk("IDAT", "xx", 0x7FFFFFF0u) + pngChunk("IEND", ""); }},
      {"chunk length beyond 31 bits",
       [&] { return pngSignature + ihdr(16, 16) + pngChunk("IDAT", "xx", 0xFFFFFFF0u) + pngChunk("IEND", ""); }},
      {"image data broken half-way", brokenImageData},
      {"no image data", [&] { return pngSignature + ihdr(16, 16) + pngChunk("IEND", ""); }},
      {"damaged CRC of IHDR",
       [&] {
         std::string b = good;
         b[8 + 8 + 13] ^= 0x40;
         return b;
       }},
      {"size the image data cannot back",
       [&] {
         // 30,000 x 30,000 pixels (3.6 GB) from a few bytes of data.
         std::string b = pngSignature + ihdr(30000, 30000);
         for (const auto& [at, type] : chunks)
           if (type == "IDAT" || type == "IEND") b += good.substr(at, 12 + be32(good, at));
         return b;
       }},
      {"wider than an X pixmap",
       [&] {
         std::string b = pngSignature + ihdr(40000, 1, 1, PNG_COLOR_TYPE_GRAY);
         const std::string row(1 + 5000, '\0');
         uLongf packed = compressBound(static_cast<uLong>(row.size()));
         std::string data(packed, '\0');
         compress(reinterpret_cast<Bytef*>(data.data()), &packed, reinterpret_cast<const Bytef*>(row.data()),
                  static_cast<uLong>(row.size()));
         data.resize(packed);
         return b + pngChunk("IDAT", data) + pngChunk("IEND", "");
       }},
  };
  // A decoder that spins would hang the test: end the process instead.
  ::alarm(60);
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.bytes();
    png_pixels got;
    got.width = 5;
    EXPECT_FALSE(decodes(bytes, got));
    EXPECT_EQ(got.data, nullptr);
    EXPECT_EQ(got.width, 0);
  }
  ::alarm(0);
  EXPECT_EQ(truncatedAfterAChunkHeader().size(), 41u);
  png_pixels whole;
  ASSERT_TRUE(decodes(good, whole));
  std::free(whole.data);
}

TEST(PngDamage, ImageTheDataBacksIsDecodedUnderItsBound) {
  // A large plain image compresses very well, yet stays within what its
  // data can back.
  png_spec spec{"plain", PNG_COLOR_TYPE_GRAY, 8};
  spec.width = 2000;
  spec.height = 2000;
  std::string png;
  {
    png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(w);
    png_set_write_fn(w, &png, appendToString, nullptr);
    png_set_IHDR(w, info, spec.width, spec.height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(w, 9);
    png_write_info(w, info);
    std::vector<png_byte> row(spec.width, 0x80);
    for (png_uint_32 y = 0; y < spec.height; ++y) png_write_row(w, row.data());
    png_write_end(w, info);
    png_destroy_write_struct(&w, &info);
  }
  png_pixels got;
  ASSERT_TRUE(decodes(png, got));
  EXPECT_EQ(got.width, 2000);
  EXPECT_EQ(got.data[1999 * 2000 + 1999], FXRGBA(0x80, 0x80, 0x80, 0xFF));
  std::free(got.data);
}

// ---------------------------------------------------------------------------
// Images from resources: a loose file and a member of the archive beside the
// program, through the loaders the application's caches use.

// A folder of its own for the resources of one test, the store over a
// program in it in place of the process-wide one.
class resource_folder {
 public:
  resource_folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-pngs-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
    saved_ = resourceOpener;
  }
  ~resource_folder() {
    resourceOpener = saved_;
    store_.reset();
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  bool ok() const { return !root_.empty(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  void useStore() {
    store_ = std::make_unique<resource_store>(wide(root_ + "/prog"));
    current_ = store_.get();
    resourceOpener = [](const char* name) { return current_->open(name); };
  }

 private:
  static inline resource_store* current_ = nullptr;
  std::string root_;
  std::unique_ptr<resource_store> store_;
  resource_open_function saved_ = nullptr;
};

TEST(ResourcePngs, TruncatedLooseAndArchivedImagesGiveNullAndWholeOnesLoad) {
  GUI_APP(app, testgui::Screen::Depth24);
  resource_folder folder;
  ASSERT_TRUE(folder.ok());
  const std::string cut = truncatedAfterAChunkHeader();
  const std::string whole = writePng({"whole", PNG_COLOR_TYPE_RGB_ALPHA, 8});
  folder.put("loose-cut.png", cut);
  folder.put("loose-whole.png", whole);
  folder.put("prog.dat", write_zip({{"member-cut.png", cut, false}, {"member-whole.png", whole, true}}));
  folder.useStore();

  ::alarm(60);
  for (const char* name : {"loose-cut.png", "member-cut.png"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fxImageFromPngResource(app, name, 0), nullptr);
    EXPECT_EQ(fxIconFromPngResource(app, name, 0, 0), nullptr);
  }
  ::alarm(0);
  const fox_pixels expected = foxDecode(whole);
  // The toolkit's own icon of the same data, for its guess of the
  // transparent colour.
  FX::FXPNGIcon foxIcon(app, reinterpret_cast<const FXuchar*>(whole.data()), 0, FX::IMAGE_ALPHAGUESS);
  for (const char* name : {"loose-whole.png", "member-whole.png"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<FX::FXImage> image(fxImageFromPngResource(app, name, 0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), expected.width);
    EXPECT_EQ(image->getHeight(), expected.height);
    EXPECT_EQ(std::vector<FX::FXColor>(image->getData(), image->getData() + expected.pixels.size()), expected.pixels);
    std::unique_ptr<FX::FXIcon> icon(fxIconFromPngResource(app, name, 0, FX::IMAGE_ALPHAGUESS));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->getTransparentColor(), foxIcon.getTransparentColor());
  }
}

}  // namespace
