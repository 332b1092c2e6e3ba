/*
 * Draws every tool-bar, menu and window icon in code rather than loading image files. Each design
 * function returns stacked layers, each pairing an inside-test on a 16-unit plan with a colour.
 * render samples those layers at the icon's pixel size, and each point takes the colour of the
 * last layer that covers it. The specs table maps each qv_icon value to a name, a size and a
 * design. PNG bytes are built once in function statics and kept. qv_loadToolbarIcons turns them
 * into toolkit icons held in the file-wide loaded array, which qv_toolbarIcon reads and
 * qv_freeToolbarIcons empties, so a later load makes them again.
 */
#include "editor/app/toolbar_icons.h"

#include "editor/dialogs/qv_widgets.h"
#include "platform/dialogs/message_icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

#include <fx.h>

namespace {

// Every image is drawn on a 16 x 16 unit plan and sampled at its size.
constexpr double plan_size = 16.0;

// Channels on a 0..255 scale, kept as doubles and handed unchanged to the renderer's sample.
struct rgb {
  double r, g, b;
};

using area = std::function<bool(double x, double y)>;

// Layer order is paint order: a later layer whose test holds at a point hides every earlier one
// there.
struct layer {
  area inside;
  rgb colour;
};

// The layers of one image, the later ones above; `px` is one pixel in
// plan units.
using design = std::vector<layer> (*)(double px);

constexpr rgb white{250, 250, 250};
constexpr rgb page_edge{100, 100, 110};
constexpr rgb text_line{120, 140, 180};
constexpr rgb green{30, 150, 55};
constexpr rgb dark_green{15, 90, 30};
constexpr rgb blue{40, 100, 210};
constexpr rgb dark_blue{20, 50, 120};

// Half-open on both axes, so framedRect's inner rectangle, inset by px on each side, leaves an
// edge exactly px wide on all four sides.
area rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

// Closed disc: points at exactly distance r count as inside.
area disc(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; };
}

area ring(double cx, double cy, double inner, double outer) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d >= inner && d <= outer;
  };
}

// Projects the point onto the segment and clamps the parameter to 0..1, so past either end the
// distance is to the nearest endpoint; a zero-length segment gives t = 0. Example: segment
// (0,0)-(4,0) and point (6,3) give t = 24 / 16 = 1.5, clamped to 1, so the distance is hypot(2,
// 3), about 3.61.
double segmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

// A thick line with round ends: every point within radius of the segment.
area capsule(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) { return segmentDistance(x, y, x0, y0, x1, y1) <= radius; };
}

using points = std::vector<std::pair<double, double>>;

// Even-odd ray casting: each edge crossing a rightward ray from the point flips the result. Edges
// with both ends on the same side of y are skipped, so the division never meets yj == yi. Example:
// the triangle (0,0),(4,0),(0,4) and the point (1,1) give one crossing, at x = 3, so the point is
// inside.
bool inPolygon(const points& p, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    const auto [xi, yi] = p[i];
    const auto [xj, yj] = p[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Starts far above any plan distance so the first edge always replaces it.
double edgeDistance(const points& p, double x, double y) {
  double d = 1e9;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    d = std::min(d, segmentDistance(x, y, p[j].first, p[j].second, p[i].first, p[i].second));
  return d;
}

// The closure owns its moved point list, so the layer stays valid after the caller's list is gone.
area polygon(points p) {
  return [p = std::move(p)](double x, double y) { return inPolygon(p, x, y); };
}

// A polygon filled with `fill` inside an edge of `edge`, one pixel wide.
void framed(std::vector<layer>& out, const points& p, rgb edge, rgb fill, double px) {
  // The edge layer covers the whole polygon, including the part the fill will hide.
  out.push_back({polygon(p), edge});
  // Fill only where the point is at least px from every edge, so a one-pixel rim of the edge
  // colour stays visible around it.
  out.push_back({[p, px](double x, double y) { return inPolygon(p, x, y) && edgeDistance(p, x, y) >= px; }, fill});
}

void framedRect(std::vector<layer>& out, double x0, double y0, double x1, double y1, rgb edge, rgb fill, double px) {
  out.push_back({rect(x0, y0, x1, y1), edge});
  out.push_back({rect(x0 + px, y0 + px, x1 - px, y1 - px), fill});
}

// Lines of text on a page.
void textLines(std::vector<layer>& out, double x0, double x1, std::initializer_list<double> ys, double px) {
  // Each line is one pixel tall, starting at its y, at whatever the pixel size is.
  for (double y : ys) out.push_back({rect(x0, y, x1, y + px), text_line});
}

std::vector<layer> save(double px) {
  std::vector<layer> l;
  framedRect(l, 1, 1, 15, 15, dark_blue, {50, 90, 175}, px);
  l.push_back({rect(4, 1 + px, 12, 6.5), {205, 210, 220}});
  l.push_back({rect(9, 2.2, 10.8, 5.3), dark_blue});
  // Its bottom stops at 15 - px, so the outer frame's bottom rim is never painted over.
  framedRect(l, 3, 8.5, 13, 15 - px, {200, 200, 205}, white, px);
  textLines(l, 4.5, 11.5, {10.5, 12.5}, px);
  return l;
}

// The undo arrow: a bow over the top from the right leg down to the head
// on the left; `heads` arrow heads, one below the other.
std::vector<layer> undoArrow(double px, int heads) {
  // With two heads the bow sits higher, at cy 8 instead of 9.5. That leaves room for the second
  // head: its top is 8 - 0.5 + 3.6 = 11.1 and its tip is at 15.5.
  const double cx = 9, cy = heads > 1 ? 8 : 9.5, radius = 4.2, half = 1.35;
  std::vector<layer> l;
  const rgb colour = blue;
  l.push_back({[=](double x, double y) {
                 const double d = std::hypot(x - cx, y - cy);
                 // Only the upper half of a band 2 * half wide around the radius is kept, which
                 // leaves the bow.
                 return y <= cy && d >= radius - half && d <= radius + half;
               },
               colour});
  // The right leg has the bow's width and runs from the bow's centre line down to y = 14.
  l.push_back({rect(cx + radius - half, cy, cx + radius + half, 14), colour});
  const double tip = cx - radius;
  for (int i = 0; i < heads; ++i) {
    const double top = cy - 0.5 + i * 3.6;
    // The triangle is 7.2 wide at its top and 4.4 tall, centred on the bow's left end at x = 9 -
    // 4.2 = 4.8.
    l.push_back({polygon({{tip - 3.6, top}, {tip + 3.6, top}, {tip, top + 4.4}}), colour});
  }
  return l;
}

std::vector<layer> undo(double px) { return undoArrow(px, 1); }
std::vector<layer> undoAll(double px) { return undoArrow(px, 2); }

std::vector<layer> copy(double px) {
  std::vector<layer> l;
  framedRect(l, 1, 1, 10, 11, page_edge, white, px);
  textLines(l, 2.5, 8.5, {3.5, 5.5, 7.5}, px);
  // The second page is added later, so it hides the lower right of the first.
  framedRect(l, 6, 5, 15, 15, page_edge, white, px);
  textLines(l, 7.5, 13.5, {7.5, 9.5, 11.5}, px);
  return l;
}

std::vector<layer> paste(double px) {
  std::vector<layer> l;
  framedRect(l, 1.5, 2.5, 12.5, 15, {95, 60, 25}, {195, 140, 70}, px);
  framedRect(l, 4.5, 1, 9.5, 4.5, {70, 70, 75}, {190, 195, 205}, px);
  framedRect(l, 7, 6.5, 15, 15.5, page_edge, white, px);
  textLines(l, 8.5, 13.5, {9, 11, 13}, px);
  return l;
}

// A page with its top right corner folded, from x0 to x1.
void page(std::vector<layer>& l, double x0, double x1, double px) {
  // A five-point outline whose top right corner is cut diagonally from (x1 - 3.5, 1) to (x1, 4.5).
  framed(l, {{x0, 1}, {x1 - 3.5, 1}, {x1, 4.5}, {x1, 15}, {x0, 15}}, page_edge, white, px);
  // Fills the cut corner's triangle so the corner shows as folded over.
  l.push_back({polygon({{x1 - 3.5, 1}, {x1 - 3.5, 4.5}, {x1, 4.5}}), {200, 200, 205}});
  textLines(l, x0 + 1.5, x1 - 1.5, {7, 9, 11, 13}, px);
}

// An arrow pointing right, its shaft from x0, its tip at x1.
void rightArrow(std::vector<layer>& l, double x0, double x1, double y, rgb colour) {
  const double head = 5.0;
  // The shaft ends 0.5 inside the head's base, so no gap shows between the shaft and the head at
  // any size.
  l.push_back({rect(x0, y - 1.6, x1 - head + 0.5, y + 1.6), colour});
  l.push_back({polygon({{x1 - head, y - 4.5}, {x1 - head, y + 4.5}, {x1, y}}), colour});
}

std::vector<layer> writeToFile(double px) {
  std::vector<layer> l;
  page(l, 5.5, 15, px);
  rightArrow(l, 0.5, 11, 8.5, green);
  return l;
}

std::vector<layer> readFromFile(double px) {
  std::vector<layer> l;
  page(l, 1, 10.5, px);
  rightArrow(l, 5.5, 15.5, 8.5, blue);
  return l;
}

void magnifier(std::vector<layer>& l, double cx, double cy, double r, double px) {
  // The handle lies on the diagonal from the centre, from 0.6 to 1.32 times reach. For search, r =
  // 3.8 and reach = 5, so it runs from (9.3, 9.3) to (12.9, 12.9).
  const double reach = r + 1.2;
  l.push_back({capsule(cx + reach * 0.6, cy + reach * 0.6, cx + reach * 1.32, cy + reach * 1.32, 1.7), {120, 70, 30}});
  // The lens is drawn after the handle, so it hides the handle's inner end.
  l.push_back({disc(cx, cy, r), {190, 220, 250}});
  l.push_back({disc(cx - r * 0.35, cy - r * 0.35, r * 0.28), white});
  // The rim is drawn last; it starts half a pixel inside r, so no gap shows between the lens and
  // the rim.
  l.push_back({ring(cx, cy, r - px * 0.5, r + 1.6), {60, 60, 70}});
}

std::vector<layer> search(double px) {
  std::vector<layer> l;
  magnifier(l, 6.3, 6.3, 3.8, px);
  return l;
}

std::vector<layer> searchAgain(double px) {
  std::vector<layer> l;
  magnifier(l, 8.3, 6.0, 3.4, px);
  l.push_back({polygon({{0.5, 9.5}, {0.5, 15.5}, {6.0, 12.5}}), green});
  return l;
}

std::vector<layer> gotoSector(double px) {
  std::vector<layer> l;
  rightArrow(l, 1, 12.5, 8.5, green);
  l.push_back({rect(13.2, 1.5, 15.5, 15.5), {70, 70, 75}});
  return l;
}

std::vector<layer> back(double px) {
  std::vector<layer> l;
  l.push_back({polygon({{0.5, 8.5}, {7, 2}, {7, 15}}), green});
  l.push_back({rect(6.5, 6, 15.5, 11), green});
  // A thin band along the head's upper left edge, laid over the head.
  l.push_back({polygon({{0.5, 8.5}, {7, 2}, {7, 3.2}, {1.9, 8.5}}), dark_green});
  return l;
}

std::vector<layer> webLink(double px) {
  std::vector<layer> l;
  const double c = 8, r = 7.5;
  l.push_back({disc(c, c, r), dark_blue});
  // Inset by one pixel, so the darker disc shows as a one-pixel outline.
  l.push_back({disc(c, c, r - px), blue});
  // Half the line width, so every grid line is about 1.1 pixels wide.
  const double w = px * 0.55;
  auto onGlobe = [=](double x, double y) { return std::hypot(x - c, y - c) <= r - px; };
  l.push_back({[=](double x, double y) {
                 if (!onGlobe(x, y)) return false;
                 // ex and ey place the point on an ellipse 3.4 wide and r - px tall, so e is 1 on
                 // that curve.
                 const double ex = (x - c) / 3.4, ey = (y - c) / (r - px);
                 const double e = std::sqrt(ex * ex + ey * ey);
                 // The lines drawn are a meridian, the ellipse (|e - 1| * 3.4 approximates the
                 // distance to it), the equator and two parallels 3.8 above and below the centre.
                 return std::fabs(x - c) <= w || std::fabs(e - 1.0) * 3.4 <= w || std::fabs(y - c) <= w ||
                        std::fabs(y - (c - 3.8)) <= w || std::fabs(y - (c + 3.8)) <= w;
               },
               {225, 235, 250}});
  return l;
}

std::vector<layer> driveIcon(double px) {
  std::vector<layer> l;
  framedRect(l, 0.5, 4, 15.5, 12, {70, 70, 80}, {190, 195, 205}, px);
  l.push_back({rect(2.5, 6.5, 10, 7.5), {90, 90, 100}});
  l.push_back({rect(12, 8.5, 14, 10.5), {40, 200, 60}});
  return l;
}

struct icon_spec {
  const char* name;
  FXint size;
  design draw;
};

// The order must follow qv_icon's, since every lookup indexes this table by the enum's value.
constexpr std::array<icon_spec, qv_toolbar_icon_count> specs = {{
    {"save.png", 16, save},
    {"icon_undo_16.png", 16, undo},
    {"icon_undo_all_16.png", 16, undoAll},
    {"copy.png", 16, copy},
    {"paste.png", 16, paste},
    {"write_to_file.png", 16, writeToFile},
    {"read_from_file.png", 16, readFromFile},
    {"search.png", 16, search},
    {"search_again.png", 16, searchAgain},
    {"goto.png", 16, gotoSector},
    {"back.png", 16, back},
    {"24-save.png", 24, save},
    {"icon_undo_24.png", 24, undo},
    {"icon_undo_all_24.png", 24, undoAll},
    {"24-copy.png", 24, copy},
    {"24-paste.png", 24, paste},
    {"24-write_to_file.png", 24, writeToFile},
    {"24-read_from_file.png", 24, readFromFile},
    {"24-search.png", 24, search},
    {"24-search_again.png", 24, searchAgain},
    {"24-goto.png", 24, gotoSector},
    {"24-back.png", 24, back},
    {"zarvold_link_old.png", 24, webLink},
}};

constexpr FXint window_icon_size = 16;
constexpr FXint about_icon_size = 48;

std::vector<FXuchar> render(design draw, FXint size) {
  // One pixel in plan units: 1.0 at 16 pixels, 0.667 at 24, 0.333 at 48. It is passed to the
  // design as px, so rims and lines stay one pixel wide at every size.
  const double unit = plan_size / size;
  const std::vector<layer> layers = draw(unit);
  std::vector<FXuchar> pixels = renderIconShape(size, size, unit, [&](double x, double y) {
    // The last layer in order that covers the point wins; with none, the sample stays
    // default-constructed.
    const layer* top = nullptr;
    for (const layer& l : layers)
      if (l.inside(x, y)) top = &l;
    if (!top) return FXZIconSample{};
    return FXZIconSample{true, top->colour.r, top->colour.g, top->colour.b};
  });
  // A disabled entry shows the icon's pixels darker than the icon's mean
  // (the toolkit's etching), clear ones counted in: clear pixels are white,
  // so that every shape stands out from them.
  for (size_t i = 0; i < pixels.size(); i += 4)
    if (pixels[i + 3] == 0) pixels[i] = pixels[i + 1] = pixels[i + 2] = 255;
  // Every pixel is four bytes, with alpha at offset 3.
  return pixels;
}

// Null until loaded, again null after freeing, and null where making an icon failed.
std::array<FX::FXIcon*, qv_toolbar_icon_count> loaded{};

}  // namespace

const char* qv_iconName(qv_icon icon) { return specs[static_cast<size_t>(icon)].name; }

FXint qv_iconSize(qv_icon icon) { return specs[static_cast<size_t>(icon)].size; }

// Renders anew at each call, unlike qv_iconPng, which keeps its bytes.
std::vector<FXuchar> qv_iconPixels(qv_icon icon) {
  const icon_spec& s = specs[static_cast<size_t>(icon)];
  return render(s.draw, s.size);
}

const std::vector<FXuchar>& qv_iconPng(qv_icon icon) {
  // The lambda runs once, at the first call, and encodes all the images then; later calls return
  // the same vectors.
  static const std::array<std::vector<FXuchar>, qv_toolbar_icon_count> images = [] {
    std::array<std::vector<FXuchar>, qv_toolbar_icon_count> made;
    for (int i = 0; i < qv_toolbar_icon_count; ++i)
      made[i] = encodePng(render(specs[i].draw, specs[i].size), specs[i].size, specs[i].size);
    return made;
  }();
  return images[static_cast<size_t>(icon)];
}

std::vector<FXuchar> qv_windowIconPixels() { return render(driveIcon, window_icon_size); }

const std::vector<FXuchar>& qv_windowIconPng() {
  // Built on first call and kept, so the returned reference stays valid until exit.
  static const std::vector<FXuchar> image = encodePng(qv_windowIconPixels(), window_icon_size, window_icon_size);
  return image;
}

const std::vector<FXuchar>& qv_aboutIconPng() {
  static const std::vector<FXuchar> image =
      encodePng(render(driveIcon, about_icon_size), about_icon_size, about_icon_size);
  return image;
}

void qv_loadToolbarIcons(FX::FXApp* app) {
  for (int i = 0; i < qv_toolbar_icon_count; ++i) {
    // Entries already made are skipped, so calling again only retries those left null.
    if (loaded[i]) continue;
    const std::vector<FXuchar>& png = qv_iconPng(static_cast<qv_icon>(i));
    // Data that does not load gives no icon; the entry shows its text alone.
    loaded[i] = qv_makeIcon(app, png.data(), static_cast<FXuint>(png.size()));
  }
}

void qv_freeToolbarIcons() {
  // Deleting null does nothing; resetting each slot to null lets a later load make the icons anew.
  for (FX::FXIcon*& icon : loaded) {
    delete icon;
    icon = nullptr;
  }
}

// Null before loading, after freeing, or where making the icon failed.
FX::FXIcon* qv_toolbarIcon(qv_icon icon) { return loaded[static_cast<size_t>(icon)]; }
