// Build tool: draws the skin images of the skinned look and writes them as
// PNG data in a C++ source file compiled into the platform library.
//
//   qv_make_skin_images <output.cpp> [<folder for the PNG files>]
//
// Every image has the size, frame layout and options of the table in
// platform/look/skin_image_specs.h.  The pictures are drawn here from simple
// shapes (rounded boxes with a vertical or horizontal shading, glyphs), each
// sampled 4 x 4 times per pixel.  Images that are stretched by keeping their
// corners have edges whose colour does not change along their length.
#include "platform/look/skin_image_specs.h"
#include "resources/tools/generated_source.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <png.h>

namespace {

struct Colour {
  double r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

Colour rgb(int r, int g, int b, double a = 1.0) { return Colour{r / 255.0, g / 255.0, b / 255.0, a}; }

Colour mix(const Colour& x, const Colour& y, double t) {
  return Colour{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

class Picture {
 public:
  Picture(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
  int width() const { return w_; }
  int height() const { return h_; }
  Colour& at(int x, int y) { return px_[static_cast<size_t>(y) * w_ + x]; }

  // Paints `colour` over the pixel with `coverage` (0..1), "over" in
  // straight alpha.
  void over(int x, int y, const Colour& c, double coverage) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0) return;
    Colour& d = at(x, y);
    const double sa = c.a * std::min(1.0, coverage);
    const double oa = sa + d.a * (1 - sa);
    if (oa <= 0) {
      d = Colour{};
      return;
    }
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  // Fills the shape `inside` (in pixel coordinates) within the box, each
  // pixel covered by the share of its 16 samples inside; the colour may
  // depend on the position.
  void fill(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside,
            const std::function<Colour(double, double)>& colour) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
          for (int sx = 0; sx < 4; ++sx)
            if (inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) ++hits;
        if (hits) over(x, y, colour(x + 0.5, y + 0.5), hits / 16.0);
      }
  }

  void fillSolid(int x0, int y0, int x1, int y1, const Colour& c) {
    for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) over(x, y, c, 1.0);
  }

  // Puts every pixel over an opaque colour (images without alpha).
  void flatten(const Colour& backdrop) {
    for (Colour& c : px_) {
      Colour out = backdrop;
      out.r = c.r * c.a + backdrop.r * (1 - c.a);
      out.g = c.g * c.a + backdrop.g * (1 - c.a);
      out.b = c.b * c.a + backdrop.b * (1 - c.a);
      out.a = 1;
      c = out;
    }
  }

  std::vector<unsigned char> rgba() const {
    std::vector<unsigned char> out;
    out.reserve(px_.size() * 4);
    for (const Colour& c : px_) {
      for (double v : {c.r, c.g, c.b, c.a})
        out.push_back(static_cast<unsigned char>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
    }
    return out;
  }

 private:
  int w_, h_;
  std::vector<Colour> px_;
};

// Inside a rounded box.
bool inRoundBox(double x, double y, double bx, double by, double bw, double bh, double r) {
  if (x < bx || y < by || x > bx + bw || y > by + bh) return false;
  const double cx = std::clamp(x, bx + r, bx + bw - r);
  const double cy = std::clamp(y, by + r, by + bh - r);
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

// The look of a part in one state.
struct Shade {
  Colour border;
  Colour light;  // the shading's start (top or left)
  Colour dark;   // its end
};

// Normal, hot, pressed, disabled, focused.
const Shade kStates[5] = {
    {rgb(127, 157, 185), rgb(253, 253, 254), rgb(226, 231, 239)},
    {rgb(49, 106, 197), rgb(255, 255, 255), rgb(206, 224, 250)},
    {rgb(0, 60, 116), rgb(190, 208, 238), rgb(162, 186, 226)},
    {rgb(188, 188, 188), rgb(244, 244, 242), rgb(232, 232, 230)},
    {rgb(49, 106, 197), rgb(246, 249, 255), rgb(216, 228, 246)},
};

const Colour kBase = rgb(212, 208, 200);  // behind images without alpha
const Colour kGlyph[4] = {rgb(77, 97, 133), rgb(49, 106, 197), rgb(0, 60, 116), rgb(170, 170, 170)};

// A bordered rounded box shaded along y (vertical) or x.
void box(Picture& p, double bx, double by, double bw, double bh, double r, const Shade& s, bool alongY,
         bool border = true) {
  const double inset = border ? 1.0 : 0.0;
  auto shading = [=](double x, double y) {
    const double t = alongY ? (y - by) / std::max(1.0, bh) : (x - bx) / std::max(1.0, bw);
    return mix(s.light, s.dark, std::clamp(t, 0.0, 1.0));
  };
  const int x0 = static_cast<int>(std::floor(bx)), y0 = static_cast<int>(std::floor(by));
  const int x1 = static_cast<int>(std::ceil(bx + bw)), y1 = static_cast<int>(std::ceil(by + bh));
  if (border)
    p.fill(
        x0, y0, x1, y1, [=](double x, double y) { return inRoundBox(x, y, bx, by, bw, bh, r); },
        [&](double, double) { return s.border; });
  p.fill(
      x0, y0, x1, y1,
      [=](double x, double y) {
        return inRoundBox(x, y, bx + inset, by + inset, bw - 2 * inset, bh - 2 * inset, std::max(0.0, r - inset));
      },
      shading);
}

// A filled polygon (convex, points in order).
void polygon(Picture& p, int x0, int y0, int x1, int y1, const std::vector<std::pair<double, double>>& pts,
             const Colour& c) {
  p.fill(
      x0, y0, x1, y1,
      [&](double x, double y) {
        bool pos = false, neg = false;
        for (size_t i = 0; i < pts.size(); ++i) {
          const auto& a = pts[i];
          const auto& b = pts[(i + 1) % pts.size()];
          const double cross = (b.first - a.first) * (y - a.second) - (b.second - a.second) * (x - a.first);
          if (cross > 0) pos = true;
          if (cross < 0) neg = true;
        }
        return !(pos && neg);
      },
      [&](double, double) { return c; });
}

// A thick polyline.
void stroke(Picture& p, int x0, int y0, int x1, int y1, const std::vector<std::pair<double, double>>& pts, double width,
            const Colour& c) {
  p.fill(
      x0, y0, x1, y1,
      [&](double x, double y) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
          const double ax = pts[i].first, ay = pts[i].second;
          const double bx = pts[i + 1].first, by = pts[i + 1].second;
          const double vx = bx - ax, vy = by - ay;
          const double t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0, 1.0);
          const double dx = x - (ax + t * vx), dy = y - (ay + t * vy);
          if (dx * dx + dy * dy <= width * width / 4) return true;
        }
        return false;
      },
      [&](double, double) { return c; });
}

void disc(Picture& p, double cx, double cy, double r, const Colour& c) {
  p.fill(
      static_cast<int>(cx - r - 1), static_cast<int>(cy - r - 1), static_cast<int>(cx + r + 2),
      static_cast<int>(cy + r + 2),
      [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; },
      [&](double, double) { return c; });
}

// ---------------------------------------------------------------------------

void drawPanel(Picture& p, int frames) {
  const int fh = p.height() / std::max(1, frames);
  for (int f = 0; f < frames; ++f) box(p, 0, f * fh, p.width(), fh, 2, kStates[f % 4], true);
}

void drawCheckBox(Picture& p, int frames) {
  const int fh = p.height() / frames;
  for (int f = 0; f < frames; ++f) {
    const int state = f % 4;
    const int kind = f / 4;  // 0 unchecked, 1 checked, 2 mixed
    const double top = f * fh;
    Shade s = kStates[state];
    s.light = rgb(255, 255, 255);
    if (state == 3) s.light = rgb(244, 244, 242);
    box(p, 1, top + 1, 14, 14, 2, s, true);
    const Colour mark = state == 3 ? rgb(160, 160, 160) : rgb(33, 64, 132);
    if (kind == 1)
      stroke(p, 0, static_cast<int>(top), 16, static_cast<int>(top) + fh,
             {{4.5, top + 8}, {7, top + 10.8}, {11.8, top + 5}}, 2.0, mark);
    else if (kind == 2)
      p.fillSolid(5, static_cast<int>(top) + 5, 11, static_cast<int>(top) + 11, mark);
  }
}

void drawArrows(Picture& p) {
  // Frames 0-3 up, 4-7 down, 8-11 left, 12-15 right.
  for (int f = 0; f < 16; ++f) {
    const int dir = f / 4, state = f % 4;
    const double t = f * 10.0;
    std::vector<std::pair<double, double>> pts;
    switch (dir) {
      case 0: pts = {{5, t + 2.5}, {8.5, t + 7}, {1.5, t + 7}}; break;
      case 1: pts = {{1.5, t + 3}, {8.5, t + 3}, {5, t + 7.5}}; break;
      case 2: pts = {{2.5, t + 5}, {7, t + 1.5}, {7, t + 8.5}}; break;
      default: pts = {{3, t + 1.5}, {7.5, t + 5}, {3, t + 8.5}}; break;
    }
    polygon(p, 0, static_cast<int>(t), 10, static_cast<int>(t) + 10, pts, kGlyph[state]);
  }
}

void drawFramed(Picture& p, int frames, double radius, bool alongY, int stateModulo = 4) {
  const int fh = p.height() / frames;
  for (int f = 0; f < frames; ++f) box(p, 0, f * fh, p.width(), fh, radius, kStates[f % stateModulo], alongY);
}

void drawTrough(Picture& p, bool vertical) {
  const int fh = p.height() / 4;
  const Colour light[4] = {rgb(243, 243, 238), rgb(236, 238, 240), rgb(214, 220, 232), rgb(246, 246, 246)};
  const Colour dark[4] = {rgb(252, 252, 249), rgb(248, 249, 251), rgb(228, 233, 242), rgb(250, 250, 250)};
  for (int f = 0; f < 4; ++f) {
    const Shade s{Colour{}, light[f], dark[f]};
    box(p, 0, f * fh, p.width(), fh, 0, s, !vertical, false);
  }
}

void drawGrip(Picture& p, bool vertical) {
  for (int f = 0; f < 4; ++f) {
    const int t = f * 8;
    const Colour dark = f == 3 ? rgb(190, 190, 190) : kStates[f].border;
    for (int k = 0; k < 3; ++k) {
      const int at = 1 + 2 * k;
      if (vertical) {  // ridges across a vertical thumb run left to right
        p.fillSolid(1, t + at, 7, t + at + 1, rgb(255, 255, 255));
        p.fillSolid(2, t + at + 1, 8, t + at + 2, dark);
      } else {
        p.fillSolid(at, t + 1, at + 1, t + 7, rgb(255, 255, 255));
        p.fillSolid(at + 1, t + 2, at + 2, t + 8, dark);
      }
    }
  }
}

void drawProgressCell(Picture& p) {
  const Shade s{rgb(40, 150, 60), rgb(150, 225, 150), rgb(40, 170, 60)};
  box(p, 1, 0, 8, 12, 1, s, true, false);
}

void drawProgressGroove(Picture& p) {
  const Shade s{rgb(127, 157, 185), rgb(236, 236, 232), rgb(252, 252, 250)};
  box(p, 0, 0, 9, 19, 3, s, true);
}

void drawHeaderItem(Picture& p) {
  for (int f = 0; f < 5; ++f) {
    const int t = f * 18;
    const Shade& s = kStates[f % 5];
    box(p, 0, t, 18, 18, 0, Shade{s.border, s.light, s.dark}, true, false);
    p.fillSolid(0, t + 16, 18, t + 18, f == 1 ? rgb(248, 179, 48) : rgb(214, 210, 194));
    p.fillSolid(16, t + 3, 17, t + 14, rgb(199, 197, 178));
  }
}

void drawHeaderRest(Picture& p) {
  box(p, 0, 0, 4, 17, 0, kStates[0], true, false);
  p.fillSolid(0, 15, 4, 17, rgb(214, 210, 194));
}

void drawDragCorner(Picture& p) {
  for (int half = 0; half < 2; ++half) {
    const int x0 = half * 16;
    const Colour dark = half == 0 ? rgb(127, 157, 185) : rgb(170, 170, 170);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b <= a; ++b) {
        const int x = x0 + 12 - 4 * b, y = 5 + 4 * a;
        p.fillSolid(x + 1, y + 1, x + 3, y + 3, rgb(255, 255, 255));
        p.fillSolid(x, y, x + 2, y + 2, dark);
      }
  }
}

void drawSliderGroove(Picture& p) {
  const Shade s{rgb(157, 157, 161), rgb(220, 220, 214), rgb(240, 240, 236)};
  box(p, 0, 0, 7, 7, 2, s, true);
}

void drawSliderHead(Picture& p, bool up) {
  // States 0 normal, 1 hot, 2 focused, 3 disabled, then one spare.
  const int order[5] = {0, 1, 4, 3, 2};
  for (int f = 0; f < 5; ++f) {
    const double t = f * 21.0;
    const Shade& s = kStates[order[f]];
    std::vector<std::pair<double, double>> outer, inner;
    if (up) {
      outer = {{5.5, t + 0.5}, {10.5, t + 5.5}, {10.5, t + 20.5}, {0.5, t + 20.5}, {0.5, t + 5.5}};
      inner = {{5.5, t + 2}, {9.5, t + 6}, {9.5, t + 19.5}, {1.5, t + 19.5}, {1.5, t + 6}};
    } else {
      outer = {{0.5, t + 0.5}, {10.5, t + 0.5}, {10.5, t + 15.5}, {5.5, t + 20.5}, {0.5, t + 15.5}};
      inner = {{1.5, t + 1.5}, {9.5, t + 1.5}, {9.5, t + 15}, {5.5, t + 19}, {1.5, t + 15}};
    }
    polygon(p, 0, static_cast<int>(t), 11, static_cast<int>(t) + 21, outer, s.border);
    polygon(p, 0, static_cast<int>(t), 11, static_cast<int>(t) + 21, inner, mix(s.light, s.dark, 0.5));
  }
}

void drawToolbarButton(Picture& p) {
  // Frame 0 at rest (nothing), 1 hot, 2 pressed, 3 disabled, 4 checked, 5 checked and hot.
  const int states[6] = {-1, 1, 2, 3, 4, 1};
  for (int f = 0; f < 6; ++f)
    if (states[f] >= 0) box(p, 0, f * 23, 20, 23, 3, kStates[states[f]], true);
}

void drawButton(Picture& p) {
  for (int f = 0; f < 5; ++f) {
    box(p, 0, f * 23, 20, 23, 3, kStates[f], true);
    if (f == 4) {
      // The focused or default button: a second ring inside the border.
      p.fill(
          0, f * 23, 20, f * 23 + 23,
          [=](double x, double y) {
            return inRoundBox(x, y, 1, f * 23 + 1, 18, 21, 2) && !inRoundBox(x, y, 2, f * 23 + 2, 16, 19, 1);
          },
          [](double, double) { return rgb(152, 184, 235); });
    }
  }
}

void drawStatusBar(Picture& p) {
  const Shade s{Colour{}, rgb(236, 235, 229), rgb(222, 220, 210)};
  box(p, 0, 0, p.width(), p.height(), 0, s, true, false);
  p.fillSolid(0, 0, p.width(), 1, rgb(174, 172, 160));
  p.fillSolid(0, 1, p.width(), 2, rgb(252, 252, 250));
}

void drawMarks(Picture& p, bool radio) {
  const Colour colours[3] = {rgb(0, 0, 0), rgb(255, 255, 255), rgb(160, 160, 160)};
  for (int f = 0; f < 3; ++f) {
    const double t = f * 16.0;
    if (radio)
      disc(p, 8, t + 8, 3, colours[f]);
    else
      stroke(p, 0, static_cast<int>(t), 16, static_cast<int>(t) + 16, {{4.5, t + 8}, {7, t + 10.8}, {11.8, t + 5}}, 1.8,
             colours[f]);
  }
}

Picture draw(const FXZSkinImageSpec& s) {
  Picture p(s.width, s.height);
  switch (s.art) {
    case FXZSkinArt::None: break;
    case FXZSkinArt::Panel: drawPanel(p, s.frames); break;
    case FXZSkinArt::CheckBox: drawCheckBox(p, s.frames); break;
    case FXZSkinArt::Arrows: drawArrows(p); break;
    case FXZSkinArt::ArrowButton: drawFramed(p, s.frames, 1, true); break;
    case FXZSkinArt::TroughV: drawTrough(p, true); break;
    case FXZSkinArt::TroughH: drawTrough(p, false); break;
    case FXZSkinArt::ThumbV: drawFramed(p, 4, 2, false); break;
    case FXZSkinArt::ThumbH: drawFramed(p, 4, 2, true); break;
    case FXZSkinArt::GripV: drawGrip(p, true); break;
    case FXZSkinArt::GripH: drawGrip(p, false); break;
    case FXZSkinArt::ProgressCell: drawProgressCell(p); break;
    case FXZSkinArt::ProgressGroove: drawProgressGroove(p); break;
    case FXZSkinArt::HeaderItem: drawHeaderItem(p); break;
    case FXZSkinArt::HeaderRest: drawHeaderRest(p); break;
    case FXZSkinArt::DragCorner: drawDragCorner(p); break;
    case FXZSkinArt::MenuButton: drawFramed(p, 4, 2, true); break;
    case FXZSkinArt::SliderGroove: drawSliderGroove(p); break;
    case FXZSkinArt::SliderHeadUp: drawSliderHead(p, true); break;
    case FXZSkinArt::SliderHead: drawSliderHead(p, false); break;
    case FXZSkinArt::Button: drawButton(p); break;
    case FXZSkinArt::ToolbarButton: drawToolbarButton(p); break;
    case FXZSkinArt::StatusBar: drawStatusBar(p); break;
    case FXZSkinArt::CheckMark: drawMarks(p, false); break;
    case FXZSkinArt::RadioMark: drawMarks(p, true); break;
  }
  if (!(s.options & SKIN_ALPHA)) p.flatten(kBase);
  return p;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool encode(const Picture& p, std::vector<unsigned char>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, nullptr);
  png_set_IHDR(png, info, p.width(), p.height(), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::vector<unsigned char> pixels = p.rgba();
  for (int y = 0; y < p.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * p.width() * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: qv_make_skin_images <output.cpp> [<png folder>]\n";
    return 2;
  }
  std::string source =
      "// Generated by qv_make_skin_images from platform/look/skin_image_specs.h: do not edit.\n"
      "#include \"platform/look/skin_image_data.h\"\n\nnamespace {\n";
  std::string table = "const FXZSkinImageData fxSkinImageData[SKIN_IMAGE_COUNT] = {\n";
  for (const FXZSkinImageSpec& spec : fxSkinImageSpecs) {
    if (spec.art == FXZSkinArt::None) {
      table += "    {nullptr, 0},\n";
      continue;
    }
    std::vector<unsigned char> png;
    if (!encode(draw(spec), png)) {
      std::cerr << "qv_make_skin_images: cannot encode " << spec.name << "\n";
      return 1;
    }
    if (argc > 2) {
      std::ofstream file(std::string(argv[2]) + "/" + spec.name + ".png", std::ios::binary);
      file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    source += byteArraySource(spec.name, png);
    table += "    {" + std::string(spec.name) + ", sizeof " + spec.name + "},\n";
  }
  source += "}  // namespace\n\n" + table + "};\n";
  return writeSourceFile("qv_make_skin_images", argv[1], source) ? 0 : 1;
}
