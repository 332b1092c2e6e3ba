// The program as a user starts it, on the test display over a copy of the
// sample disk image that tools/make_sample_disk.sh made, with settings and the
// single-instance lock in folders of the test's own: the message and exit
// code 0 without drives, a copy of the program finding its resources,
// Cancel at the start ending it, the range the last
// window left reopened from the settings file on the same disk only (and
// the window's placement written there when it closed), a second start
// ending with code 1 and a line naming the first while the first brings a
// new open dialog forward,
// starts on two displays each showing an open dialog of their own, and two
// such copies over one image, of which only the first may write it.
#include "engine/support/tool_run.h"
#include "platform/app/registry_files.h"
#include "platform/support/gui_harness.h"
#include "platform/support/program_watch.h"
#include "platform/support/settings_roots.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// The X headers last: their macros (None, ...) clash with names above.
#include <X11/Xlib.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testgui::child_program;

namespace {

// The sample disk's logical partition and its size.
constexpr uint32_t sample_last_sector = 524287;
constexpr uint32_t logical_start = 462848, logical_count = 47104;

const std::string open_suffix = ": Open";
// The title's end of a window on the logical partition.
const std::string logical_range = ": (disk 1, sectors 462848 - 509951)";

// Numbers without their digit grouping ("462,848" as "462848").
std::string withoutGrouping(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool grouping = text[i] == ',' && i > 0 && i + 1 < text.size() && std::isdigit(uint8_t(text[i - 1])) &&
                          std::isdigit(uint8_t(text[i + 1]));
    if (!grouping) out += text[i];
  }
  return out;
}

// Waits until no mapped window of the display is one `match` accepts.
bool waitUntilGone(Display* display, const std::function<bool(const testgui::top_window&)>& match,
                   std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto shown = testgui::topWindows(display);
    if (std::none_of(shown.begin(), shown.end(), [&](const testgui::top_window& w) { return w.mapped && match(w); }))
      return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GUI_SERVER(testgui::Screen::Depth24);
    display = XOpenDisplay(nullptr);
    if (!display) GUI_SKIP_OR_FAIL("cannot open the test display");
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    const tool_result made = run_tool({"cp", "--sparse=always", QV_SAMPLE_DISK, image()});
    ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
    std::string file;
    ASSERT_TRUE(registry_key_file("Software\\Zarvold\\Kelvandrix", file));
    settingsFile = home.path() + "/config/" + file;
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
  }

  std::string runtime() const { return home.path() + "/runtime"; }
  std::string image() const { return home.path() + "/sample.img"; }

  child_program::environment environment(const std::string& disks) const {
    return {{"HOME", home.path()},
            {"XDG_RUNTIME_DIR", runtime()},
            {"XDG_CONFIG_HOME", home.path() + "/config"},
            {"XDG_CONFIG_DIRS", home.path() + "/machine"},
            {"FRIMLOK_DISKS", disks}};
  }

  // The program over the sample image (or the drives given).
  std::unique_ptr<child_program> start(const std::string& disks) {
    return std::make_unique<child_program>(std::vector<std::string>{QV_PROGRAM}, environment(disks),
                                           home.file("qv.log"));
  }
  std::unique_ptr<child_program> start() { return start(image()); }
  std::unique_ptr<child_program> startProgram(const std::string& program) {
    return std::make_unique<child_program>(std::vector<std::string>{program}, environment(image()),
                                           home.file("qv.log"));
  }

  // What the program wrote, and the titles of the windows shown.
  std::string log() { return settings_roots::read_file(home.file("qv.log")).value_or("") + shownOn(display); }
  // The titles of the windows a display shows.
  static std::string shownOn(Display* on) {
    std::string text;
    for (const testgui::top_window& w : testgui::topWindows(on))
      if (w.mapped) text += "\nshown: " + w.title;
    return text;
  }

  uint32_t diskSignature() const {
    std::ifstream f(image(), std::ios::binary);
    f.seekg(440);
    unsigned char b[4] = {};
    f.read(reinterpret_cast<char*>(b), 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  }

  // What a window closed on the range (by default the logical partition,
  // at its fourth sector) leaves, for a disk of this signature.
  void writeSession(uint32_t signature, uint32_t first = logical_start, uint32_t count = logical_count,
                    uint32_t sector = logical_start + 3) {
    settings_roots::write_file(settingsFile,
                               "[SWITCHER]\n"
                               "DiskNum=1\n"
                               "FirstSector=" +
                                   std::to_string(first) +
                                   "\n"
                                   "SectorsCnt=" +
                                   std::to_string(count) +
                                   "\n"
                                   "Sector=" +
                                   std::to_string(sector) +
                                   "\n"
                                   "Pos=0\n"
                                   "DiskLastSector=" +
                                   std::to_string(sample_last_sector) +
                                   "\n"
                                   "DiskSignature=" +
                                   std::to_string(signature) + "\n");
  }

  // The first bytes of a sector of the image.
  std::string imageBytes(uint32_t sector, size_t count) const {
    std::ifstream f(image(), std::ios::binary);
    f.seekg(std::streamoff(sector) * 512);
    std::string bytes(count, '\0');
    f.read(bytes.data(), std::streamsize(count));
    return bytes;
  }
  // Waits until the sector of the image starts with `bytes`: a save is
  // done when the image holds it, however long the program took.
  bool waitUntilTheImageHolds(uint32_t sector, const std::string& bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (imageBytes(sector, bytes.size()) != bytes && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    return imageBytes(sector, bytes.size()) == bytes;
  }

  static testgui::top_window windowWithId(Display* on, unsigned long id) {
    for (const testgui::top_window& w : testgui::topWindows(on))
      if (w.id == id) return w;
    return {};
  }

  struct geometry {
    int x = 0, y = 0;
    unsigned int w = 0, h = 0;
    bool operator==(const geometry&) const = default;
  };
  geometry geometryOf(unsigned long id) {
    geometry g;
    Window root = 0;
    unsigned int border = 0, depth = 0;
    XGetGeometry(display, id, &root, &g.x, &g.y, &g.w, &g.h, &border, &depth);
    return g;
  }

  tool_temp_dir home;
  std::string settingsFile;
  Display* display = nullptr;
};

}  // namespace

TEST_F(ProgramTest, WithoutDrivesItSaysSoAndEndsWithCodeZero) {
  auto program = start("");
  std::vector<unsigned long> boxes;
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  while (program->waitForExit(0ms) < 0 && std::chrono::steady_clock::now() < deadline) {
    // The error boxes, one after the other (the busy dialog of the engine's
    // start may still be under the first).
    const unsigned long box = testgui::waitForWindow(
        display,
        [&](const testgui::top_window& w) {
          return w.title == "Error" && std::find(boxes.begin(), boxes.end(), w.id) == boxes.end();
        },
        100ms);
    if (!box) continue;
    boxes.push_back(box);
    testgui::closeWindow(display, box);
  }
  EXPECT_EQ(testgui::waitForTitle(display, open_suffix, 0ms), 0u) << "no open dialog";
  EXPECT_EQ(program->waitForExit(10s), 0) << log();
  // The engine's start says no disk was found, then the editor does.
  EXPECT_EQ(boxes.size(), 2u);
}

// The program carries its catalog and images: a copy of it elsewhere (as
// an install makes) shows the catalog's texts.
TEST_F(ProgramTest, ACopyOfTheProgramElsewhereFindsItsResources) {
  const std::string copy = home.file("bin/qv");
  fs::create_directories(home.file("bin"));
  fs::copy_file(QV_PROGRAM, copy);
  auto program = startProgram(copy);
  const unsigned long dialog = testgui::waitForTitle(display, "Kelvandrix" + open_suffix, 20s);
  ASSERT_NE(dialog, 0u) << log();
  testgui::closeWindow(display, dialog);
  EXPECT_EQ(program->waitForExit(10s), 0) << log();
}

TEST_F(ProgramTest, CancelAtTheStartEndsTheProgram) {
  auto program = start();
  const unsigned long dialog = testgui::waitForTitle(display, open_suffix, 20s);
  ASSERT_NE(dialog, 0u) << log();
  EXPECT_EQ(program->waitForExit(0ms), -1) << "it waits for the user";
  testgui::closeWindow(display, dialog);
  EXPECT_EQ(program->waitForExit(10s), 0) << log();
}

TEST_F(ProgramTest, TheLastRangeReopensFromTheSettingsFileOnTheSameDisk) {
  writeSession(diskSignature());
  geometry first;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    auto program = start();
    const unsigned long window = testgui::waitForWindow(
        display,
        [&](const testgui::top_window& w) { return withoutGrouping(w.title).find(logical_range) != std::string::npos; },
        20s);
    ASSERT_NE(window, 0u) << log();
    EXPECT_EQ(testgui::waitForTitle(display, open_suffix, 0ms), 0u) << "no open dialog";
    if (run == 1)
      first = geometryOf(window);
    else
      EXPECT_EQ(geometryOf(window), first) << "the placement the first run's window left";
    testgui::closeWindow(display, window);
    ASSERT_EQ(program->waitForExit(10s), 0) << log();
    // What the closing window wrote reached the file.
    const std::string written = settings_roots::read_file(settingsFile).value_or("");
    EXPECT_NE(written.find("[MAIN]"), std::string::npos) << written;
    EXPECT_NE(written.find("FirstSector=" + std::to_string(logical_start)), std::string::npos) << written;
    EXPECT_NE(written.find("DiskSignature=" + std::to_string(diskSignature())), std::string::npos) << written;
  }
}

// Another disk in the same place (the same size, another signature): the
// open dialog instead.
TEST_F(ProgramTest, TheLastRangeOfAnotherDiskInTheSamePlaceIsNotReopened) {
  writeSession(diskSignature() ^ 0x5A5A5A5A);
  auto program = start();
  const unsigned long dialog = testgui::waitForTitle(display, open_suffix, 20s);
  ASSERT_NE(dialog, 0u) << log();
  for (const testgui::top_window& w : testgui::topWindows(display))
    EXPECT_FALSE(w.mapped && withoutGrouping(w.title).find(logical_range) != std::string::npos) << w.title;
  testgui::closeWindow(display, dialog);
  EXPECT_EQ(program->waitForExit(10s), 0) << log();
}

TEST_F(ProgramTest, ASecondStartEndsWithCodeOneAndTheFirstBringsANewOpenDialogForward) {
  auto first = start();
  const unsigned long dialog = testgui::waitForTitle(display, open_suffix, 20s);
  ASSERT_NE(dialog, 0u) << log();
  // A window of another client over it.
  const Window cover = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 800, 600, 0, 0, 0);
  XMapRaised(display, cover);
  XSync(display, False);

  // Another start over a disk of its own hands over and says so: which copy
  // took it, and that its disk was not opened.
  const std::string otherImage = home.file("other.img");
  { std::ofstream(otherImage, std::ios::binary) << std::string(1 << 20, '\0'); }
  child_program::environment secondEnvironment = environment(otherImage);
  secondEnvironment["LSAN_OPTIONS"] = testgui::leakCheckOptionsForChild();
  auto second =
      std::make_unique<child_program>(std::vector<std::string>{QV_PROGRAM}, secondEnvironment, home.file("second.log"));
  EXPECT_EQ(second->waitForExit(20s), 1);
  EXPECT_EQ(settings_roots::read_file(home.file("second.log")).value_or(""),
            "qv: A copy of this program already runs on this display (process " + std::to_string(first->pid()) +
                "): it was brought forward, and the disks of this start were not opened.\n");
  const unsigned long another = testgui::waitForWindow(
      display,
      [&](const testgui::top_window& w) {
        return w.id != dialog && w.title.size() > open_suffix.size() &&
               w.title.compare(w.title.size() - open_suffix.size(), open_suffix.size(), open_suffix) == 0;
      },
      10s);
  ASSERT_NE(another, 0u) << log();
  EXPECT_GT(testgui::stackIndex(display, another), testgui::stackIndex(display, cover));

  XDestroyWindow(display, cover);
  testgui::closeWindow(display, another);
  // Once the new dialog is gone the first copy handled its closing; the
  // first dialog keeps it running.
  EXPECT_TRUE(waitUntilGone(
      display, [&](const testgui::top_window& w) { return w.id == another; }, 20s));
  EXPECT_EQ(first->waitForExit(500ms), -1) << "the first dialog is still shown";
  EXPECT_TRUE(windowWithId(display, dialog).mapped);
  testgui::closeWindow(display, dialog);
  EXPECT_EQ(first->waitForExit(10s), 0) << log();
}

// Two copies over one image, on two displays, each reopening the free
// space at the disk's end: the second finds the disk held by the first,
// opens it in read-only mode and says why in a box; the first goes on
// saving, and the image keeps what it saved whatever the second typed.
TEST_F(ProgramTest, ACopyOnAnotherDisplayFindsTheDiskHeldAndOpensItReadOnly) {
  testgui::OtherServer other;
  if (other.display().empty()) GUI_SKIP_OR_FAIL(other.why());
  Display* there = XOpenDisplay(other.display().c_str());
  ASSERT_NE(there, nullptr) << other.display();
  constexpr uint32_t free_sector = 520000;
  writeSession(diskSignature(), 0, sample_last_sector + 1, free_sector);
  const std::string range = ": (disk 1, sectors 0 - 524287)";
  const auto titled = [&](const std::string& title) {
    return [title](const testgui::top_window& w) { return withoutGrouping(w.title) == title; };
  };
  const std::string product = "Zarvold\u00A0Kelvandrix";

  auto first = start();
  const unsigned long writer = testgui::waitForWindow(display, titled(product + range), 20s);
  ASSERT_NE(writer, 0u) << log();

  child_program::environment onOther = environment(image());
  onOther["DISPLAY"] = other.display();
  child_program second({QV_PROGRAM}, onOther, home.file("qv-other.log"));
  const std::string otherLog = home.file("qv-other.log");
  const unsigned long reader = testgui::waitForWindow(
      there,
      [&](const testgui::top_window& w) {
        const std::string title = withoutGrouping(w.title);
        return title.size() > range.size() && title.compare(title.size() - range.size(), range.size(), range) == 0;
      },
      20s);
  ASSERT_NE(reader, 0u) << settings_roots::read_file(otherLog).value_or("");
  XSync(there, False);
  EXPECT_EQ(withoutGrouping(windowWithId(there, reader).title), product + " - read-only mode" + range);
  const std::string boxTitle = "Warning!";
  const unsigned long why = testgui::waitForWindow(there, titled(boxTitle), 10s);
  EXPECT_NE(why, 0u) << "the second copy says why";

  // The first copy types 11 at byte 0 and saves.
  const std::string saved = "\x11" + std::string(1, '\0');
  ASSERT_EQ(imageBytes(free_sector, 2), std::string("\0\0", 2));
  // The keys come in one go, as a busy machine hands them over: the Save
  // command takes its Ctrl-S although no update pass has seen the edit.
  ASSERT_TRUE(testgui::typeKeys(display, writer, {"1", "1", "ctrl+s"}));
  EXPECT_TRUE(waitUntilTheImageHolds(free_sector, saved, 20s)) << log();

  // The second, still showing 00 there, types 22 at byte 1 and saves; it
  // handles those keys before the close request, which the server hands it
  // after them: had it taken the bytes, it would ask about them then
  // instead of ending.
  if (why) testgui::closeWindow(there, why);
  EXPECT_TRUE(waitUntilGone(there, titled(boxTitle), 20s));
  EXPECT_TRUE(testgui::typeKeys(there, reader, {"Right", "Right", "2", "2", "ctrl+s"}));
  testgui::closeWindow(there, reader);
  EXPECT_EQ(second.waitForExit(10s), 0) << settings_roots::read_file(otherLog).value_or("") << shownOn(there);
  EXPECT_EQ(imageBytes(free_sector, 2), saved) << "the first copy's save stays";

  testgui::closeWindow(display, writer);
  EXPECT_EQ(first->waitForExit(10s), 0) << log();
  EXPECT_EQ(imageBytes(free_sector, 2), saved);
  XCloseDisplay(there);
}

// A start on another display shows its own open dialog there and stays;
// the copy on the test's display is not asked and shows nothing new.
TEST_F(ProgramTest, StartsOnTwoDisplaysEachShowAWindowOfTheirOwn) {
  testgui::OtherServer other;
  if (other.display().empty()) GUI_SKIP_OR_FAIL(other.why());
  Display* there = XOpenDisplay(other.display().c_str());
  ASSERT_NE(there, nullptr) << other.display();
  auto first = start();
  const unsigned long dialog = testgui::waitForTitle(display, open_suffix, 20s);
  ASSERT_NE(dialog, 0u) << log();

  child_program::environment onOther = environment(image());
  onOther["DISPLAY"] = other.display();
  child_program second({QV_PROGRAM}, onOther, home.file("qv-other.log"));
  const unsigned long otherDialog = testgui::waitForTitle(there, open_suffix, 20s);
  EXPECT_NE(otherDialog, 0u) << settings_roots::read_file(home.file("qv-other.log")).value_or("");
  EXPECT_EQ(second.waitForExit(0ms), -1) << "it runs as a copy of its own";
  int openDialogs = 0;
  for (const testgui::top_window& w : testgui::topWindows(display))
    if (w.mapped && w.title.size() > open_suffix.size() &&
        w.title.compare(w.title.size() - open_suffix.size(), open_suffix.size(), open_suffix) == 0)
      ++openDialogs;
  EXPECT_EQ(openDialogs, 1) << "nothing new on the first display";

  if (otherDialog) testgui::closeWindow(there, otherDialog);
  EXPECT_EQ(second.waitForExit(10s), 0);
  testgui::closeWindow(display, dialog);
  EXPECT_EQ(first->waitForExit(10s), 0) << log();
  XCloseDisplay(there);
}
