// The application class as the application of the process: the current
// application, its settings object and working folder, the image caches,
// the menu entries' marks its image factory makes, the owner of new
// dialogs, a second start served from the event loop, and the message
// box's way to the GUI thread.
#include "own_app.h"
#include "platform/app/FXZRegistry.h"
#include "platform/app/registry_files.h"
#include "platform/dialogs/FXZMessageBox.h"
#include "platform/dialogs/message_icons.h"
#include "platform/fxstring_convert.h"
#include "platform/look/FXLabel.h"
#include "platform/look/FXMenuCommand.h"
#include "platform/look/skin_image_data.h"
#include "platform/look/skin_image_specs.h"
#include "platform/resources/resource_store.h"
#include "platform/support/gui_harness.h"
#include "platform/support/settings_roots.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <fx.h>
#include <FXPNGImage.h>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(Application, IsTheCurrentApplicationOnceCreated) {
  OWN_APP(app);
  // Creating the application makes it the current one.
  EXPECT_EQ(FXZarvoldApp::getCurrent(), app);
  // A nested makeCurrent keeps what was current, releaseCurrent puts it back.
  app->makeCurrent();
  // The application was already current, so the nested makeCurrent records itself as the previous
  // one.
  EXPECT_EQ(app->getPrevious(), app);
  app->releaseCurrent();
  EXPECT_EQ(FXZarvoldApp::getCurrent(), app);
  // rfind with position 0 can only match at the start, so this checks that the key begins with the
  // prefix.
  EXPECT_EQ(app->getKey().rfind("OWNAPPTEST", 0), 0u);
}

TEST(Application, SettingsObjectIsTheSystemsRegistry) {
  OWN_APP(app);
  // dynamic_cast yields null when settings() is some other type, and the ASSERT then stops the
  // test before the read dereferences it.
  auto* registry = dynamic_cast<FXZRegistry*>(&app->settings());
  ASSERT_NE(registry, nullptr);
  // The "missing" default would show up if the entry were not found. Matching userValue shows the
  // read went through the user settings prepared by ownapp.
  EXPECT_STREQ(registry->readStringEntry(ownapp::userSection, ownapp::userEntry, "missing"), ownapp::userValue);
}

TEST(Application, WorkingFolderComesFromTheMachinesUninstallKey) {
  OWN_APP(app);
  const std::string keyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  std::string file;
  ASSERT_TRUE(registry_key_file(keyPath, file));
  const std::string path = ownapp::machineRoot() + "/" + file;
  FXString folder(u"unchanged");
  std::error_code ignored;
  // Removes any file an earlier run left behind. The error_code overload means a file that is
  // already missing raises nothing.
  fs::remove(path, ignored);
  // folder starts as "unchanged", so an empty result proves that getWorkingDir cleared it rather
  // than leaving it alone.
  app->getWorkingDir(folder);
  EXPECT_TRUE(folder.isEmpty());

  settings_roots::write_file(path, "[Kelvandrix]\nWorkingDir=/opt/kelvandrix/work\n");
  app->getWorkingDir(folder);
  EXPECT_EQ(folder, FXString(u"/opt/kelvandrix/work"));
  // Only the machine's settings count: the same value in the user's root
  // is not looked at.
  fs::remove(path);
  // The same section and entry are written under the user root only. An empty result shows that
  // getWorkingDir reads the machine root alone.
  settings_roots::write_file(ownapp::userRoot() + "/" + file, "[Kelvandrix]\nWorkingDir=/home/user/work\n");
  app->getWorkingDir(folder);
  EXPECT_TRUE(folder.isEmpty());
  fs::remove(ownapp::userRoot() + "/" + file, ignored);
}

namespace {

// Resources of a test store: loose files beside a made-up program.
class ResourceImages : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown checks app, so it undoes nothing unless this setup produced an application.
    GUI_SETUP_APP(app, testgui::Screen::Depth24, ownapp::make);
    std::string pattern = (fs::temp_directory_path() / "qv-app-images-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place. Writing through data() therefore leaves pattern
    // holding the name of the directory it made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    // The store's program sits in the temporary folder, so put() places resources as loose files
    // beside it.
    store = std::make_unique<resource_store>(fromFox((folder + "/program").c_str()));
    // The opener installed below is a lambda with no captures and cannot reach the fixture's
    // members. It finds the store through this static instead.
    current = store.get();
    saved = resourceOpener;
    resourceOpener = [](const char* name) { return current->open(name); };
  }
  void TearDown() override {
    if (!app) return;
    // The opener is restored before the store is reset, so resourceOpener never points into a
    // store that has been freed.
    resourceOpener = saved;
    store.reset();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  void put(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  OwnTestApp* app = nullptr;
  std::string folder;
  std::unique_ptr<resource_store> store;
  static inline resource_store* current = nullptr;
  resource_open_function saved = nullptr;
};

}  // namespace

TEST_F(ResourceImages, TheFirstImageOfAKeyIsReturnedWhateverTheOptions) {
  // The bytes are static so they stay at one address for the whole run. Images made from data are
  // looked up by the bytes themselves, not by name.
  static const std::vector<unsigned char> png = ownapp::makePng(8, 6, FXRGB(200, 30, 30));
  FX::FXImage* first = app->getImage(png.data(), 0, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getWidth(), 8);
  EXPECT_EQ(first->getHeight(), 6);
  // The second call asks for other options and still gets the first image: options count only when
  // an entry is first made.
  EXPECT_EQ(app->getImage(png.data(), FX::IMAGE_KEEP | FX::IMAGE_NEAREST, false), first);

  put("cached.png", ownapp::makePng(5, 4, FXRGB(0, 90, 0)));
  FX::FXImage* named = app->getImage("cached.png", FX::IMAGE_KEEP, true);
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->getWidth(), 5);
  EXPECT_EQ(app->getImage("cached.png", 0, true), named);
  // Even when the resource itself changed or went.
  fs::remove(folder + "/cached.png");
  // The name still hits the cache after the file has been deleted, so no reload is attempted.
  EXPECT_EQ(app->getImage("cached.png", 0, true), named);
}

TEST_F(ResourceImages, IconsImagesNamesAndAddressesAreSeparateEntries) {
  const std::vector<unsigned char> bytes = ownapp::makePng(7, 7, FXRGB(10, 10, 200));
  put("separate.png", bytes);
  // A static buffer that gets a copy of the file's bytes: the same contents reached by name and by
  // address, which must still give separate entries.
  static std::vector<unsigned char> data;
  data = bytes;
  FX::FXImage* byData = app->getImage(data.data(), 0, false);
  FX::FXIcon* iconByData = app->getIcon(data.data(), 0, FXRGB(255, 255, 255), false);
  FX::FXImage* byName = app->getImage("separate.png", 0, true);
  FX::FXIcon* iconByName = app->getIcon("separate.png", 0, FXRGB(255, 255, 255), true);
  ASSERT_NE(byData, nullptr);
  ASSERT_NE(iconByData, nullptr);
  ASSERT_NE(byName, nullptr);
  ASSERT_NE(iconByName, nullptr);
  // The icon is cast to its FXImage base so the two pointers can be compared. An icon and an image
  // made from the same data are distinct objects.
  EXPECT_NE(static_cast<FX::FXImage*>(iconByData), byData);
  EXPECT_NE(byName, byData);
  EXPECT_NE(iconByName, iconByData);
  EXPECT_NE(static_cast<FX::FXImage*>(iconByName), byName);
  // A different colour and different options still return the first icon, as with images.
  EXPECT_EQ(app->getIcon(data.data(), FX::IMAGE_KEEP, FXRGB(0, 0, 0), false), iconByData);
  EXPECT_EQ(app->getIcon("separate.png", FX::IMAGE_KEEP, FXRGB(0, 0, 0), true), iconByName);
}

TEST_F(ResourceImages, MissingOrDamagedResourceGivesNullAndIsTriedAgain) {
  // A missing resource gives null, and that failure is not remembered: once the file exists, the
  // same name loads.
  EXPECT_EQ(app->getImage("later.png", 0, true), nullptr);
  EXPECT_EQ(app->getIcon("later.png", 0, 0, true), nullptr);
  // A PNG cut short is not read past its end, and not kept.
  std::vector<unsigned char> cut = ownapp::makePng(16, 16, FXRGB(1, 2, 3));
  // Keeping only the first half of the PNG gives a file that ends inside its data.
  cut.resize(cut.size() / 2);
  put("later.png", cut);
  EXPECT_EQ(app->getImage("later.png", 0, true), nullptr);
  put("later.png", ownapp::makePng(3, 2, FXRGB(1, 2, 3)));
  FX::FXImage* image = app->getImage("later.png", 0, true);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->getWidth(), 3);
  FX::FXIcon* icon = app->getIcon("later.png", 0, 0, true);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->getHeight(), 2);
}

TEST_F(ResourceImages, ReleasedImageStaysUsable) {
  static const std::vector<unsigned char> png = ownapp::makePng(4, 4, FXRGB(9, 9, 9));
  FX::FXImage* image = app->getImage(png.data(), FX::IMAGE_KEEP, false);
  ASSERT_NE(image, nullptr);
  // Releasing does not take the image out of the cache. The next lookup returns the same object,
  // and it can still be created and read.
  app->releaseImage(image);
  EXPECT_EQ(app->getImage(png.data(), 0, false), image);
  image->create();
  // A nonzero id means create() got a server-side image for it.
  EXPECT_NE(image->id(), 0u);
  EXPECT_EQ(image->getWidth(), 4);
}

namespace {

// A mark strip of the menu entries, counted while it lives.
class CountedMark : public FX::FXPNGImage {
 public:
  // The 1x1 size passed here is only the starting size. live goes up and down with construction
  // and destruction, so it counts the marks that exist.
  CountedMark(FX::FXApp* app, const void* png, FXuint opts) : FX::FXPNGImage(app, png, opts, 1, 1) { ++live; }
  ~CountedMark() override { --live; }
  static inline int live = 0;
};

// The application class whose image factory makes the menu entries'
// marks as counted images.
class MarkCountingApp : public OwnTestApp {
 public:
  using OwnTestApp::OwnTestApp;
  FX::FXImage* createImage(const void* png, FXuint opts, FXbool byName) override {
    // The two marks are recognised by the address of their skin data. Every other image goes to
    // the ordinary factory.
    if (png == fxSkinImageData[SKIN_CHECK_MARK].png || png == fxSkinImageData[SKIN_RADIO_MARK].png)
      return new CountedMark(this, png, opts | FX::IMAGE_KEEP);
    return OwnTestApp::createImage(png, opts, byName);
  }
};

MarkCountingApp* makeMarkCountingApp() {
  // Called for its side effect of preparing the process's settings and runtime folders before the
  // application exists.
  ownapp::runtimeFolder();  // the process's settings and runtime folders
  // The key includes the process id so that processes running in parallel do not collide. It is
  // static so the c_str() pointer stays valid after the function returns.
  static const std::string key = "OWNAPPMARKS" + std::to_string(::getpid());
  return new MarkCountingApp(key.c_str());
}

}  // namespace

// The image caches own what they hand out, so the application releases no
// image; the marks its factory made for the menu entries go with the last
// entry, each time the entries come and go.
TEST(Application, MenuEntryMarksGoWithTheLastEntry) {
  GUI_APP_MADE_BY(app, testgui::Screen::Depth24, makeMarkCountingApp);
  // The second round shows that the marks are made again after the last entry has freed them.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    auto* main = new FX::FXMainWindow(app, "menu", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 120, 80);
    new FXMenuCommand(main, u"&Open");
    new FXMenuCommand(main, u"&Close");
    main->create();
    // Two entries but only two marks: one check mark and one radio mark, shared by both entries.
    EXPECT_EQ(CountedMark::live, 2) << "a check and a radio mark for every entry";
    delete main;
    EXPECT_EQ(CountedMark::live, 0);
  }
}

TEST(Application, NewDialogsAreOwnedByTheShownWindowOfTheInnermostModal) {
  OWN_APP(app);
  auto* main = new FX::FXMainWindow(app, "owner", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 100, 80);
  auto* hidden = new FX::FXDialogBox(main, "hidden", FX::DECOR_TITLE, 0, 0, 60, 40);
  main->create();
  hidden->create();
  main->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  FX::FXWindow* before = app->getActiveWindow();
  // Nothing modal: the toolkit's active window when shown, else the root.
  EXPECT_TRUE(before == app->getRootWindow() || before->shown());

  app->pushModal(hidden);
  // The innermost modal is the dialog, but it is not shown yet, so its owner, main, is the active
  // window.
  EXPECT_EQ(app->getActiveWindow(), main);
  hidden->show(FX::PLACEMENT_OWNER);
  EXPECT_EQ(app->getActiveWindow(), hidden);
  hidden->hide();
  main->hide();
  // Once both are hidden, the answer falls back to whatever applied before anything was modal.
  EXPECT_EQ(app->getActiveWindow(), before == main ? app->getRootWindow() : before);
  // The modal is popped before main, and the dialog it owns, are deleted.
  app->popModal(hidden);
  delete main;
}

TEST(Application, SecondStartIsAnsweredFromTheEventLoop) {
  OWN_APP(app);
  auto* main = new FX::FXMainWindow(app, "running copy", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 120, 80);
  main->create();
  main->show(FX::PLACEMENT_SCREEN);
  testgui::pump(app);
  struct Case {
    FX::FXWindow* window;
    single_instance::answer expected;
  };
  // Two cases: a set window is answered with that window and its id, and no window is answered
  // with zero.
  for (const Case& c : {Case{main, single_instance::answer::window}, Case{nullptr, single_instance::answer::zero}}) {
    app->secondInstanceWindow = c.window;
    const int asked = app->secondInstances;
    std::atomic<bool> done{false};
    single_instance::answer got = single_instance::answer::none;
    std::uint64_t window = 0;
    std::thread second([&] {
      // This thread acts as a second start and reaches the running copy through the runtime
      // folder. The GUI thread keeps pumping events in the meantime, because the answer comes from
      // its event loop.
      single_instance start(app->getInstanceName(), ownapp::runtimeFolder());
      got = start.ask(window);
      done = true;
    });
    EXPECT_TRUE(testgui::pumpUntil(app, [&] { return done.load(); }));
    second.join();
    EXPECT_EQ(got, c.expected);
    // Each case must raise the count by exactly one, so the start is served once.
    EXPECT_EQ(app->secondInstances, asked + 1);
    if (c.window) {
      EXPECT_EQ(window, static_cast<std::uint64_t>(main->id()));
    }
  }
  app->secondInstanceWindow = nullptr;
  delete main;
}

TEST(Application, MessageBoxReachesTheGuiThreadThroughTheApplication) {
  OWN_APP(app);
  // If the runner were still the one that runs in place, the box would never be handed to the GUI
  // thread, and nothing else here would mean anything.
  ASSERT_NE(messagebox_gui_runner, &messageBoxRunHere);
  // Static, because the callback is a lambda without captures and can only record where it ran
  // through a static.
  static std::thread::id ranOn;
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<FXint> result{0};
  std::thread worker([&] {
    result = messagebox_gui_runner(
        [](void*) -> FXint {
          ranOn = std::this_thread::get_id();
          return MSGBOX_OK;
        },
        nullptr);
  });
  // The wait treats a result of 0 as "not returned yet".
  EXPECT_TRUE(testgui::pumpUntil(app, [&] { return result.load() != 0; }));
  worker.join();
  EXPECT_EQ(result.load(), static_cast<FXint>(MSGBOX_OK));
  EXPECT_EQ(ranOn, gui);

  // Its icons come from the application's cache, made once.
  const std::vector<FXuchar>& png = messageIconPng(FXZMessageIcon::Warning);
  FX::FXIcon* icon = messagebox_icon_source(app, png.data());
  ASSERT_NE(icon, nullptr);
  // The cache ignores options and colour once an entry exists, so getting the same pointer shows
  // only that both use the same cache entry for these bytes.
  EXPECT_EQ(icon, app->getIcon(png.data(), 0, FXRGBA(0, 0, 0, 255), false));
  EXPECT_EQ(icon, messagebox_icon_source(app, png.data()));
}

TEST(Application, MessageBoxIconsFromItsCacheShowTheBoxsBackground) {
  OWN_APP(app);
  // Not opaque to the cache: the icon's shape comes from its alpha channel.
  const std::vector<FXuchar>& png = messageIconPng(FXZMessageIcon::Error);
  FX::FXIcon* icon = messagebox_icon_source(app, png.data());
  ASSERT_NE(icon, nullptr);
  // With IMAGE_OPAQUE clear, the icon is drawn through its alpha mask rather than as a full
  // square.
  EXPECT_EQ(icon->getOptions() & FX::IMAGE_OPAQUE, 0u);
  FXZMessageBox* box = FXZMessageBox::create(app->getRootWindow(), MSGBOX_TYPE_ERROR, FXString(u"Cannot read."),
                                             FXString(), 0, FXString(), FXString());
  box->create();
  box->show(FX::PLACEMENT_SCREEN);
  auto* label = dynamic_cast<FXLabel*>(box->getIconLabel());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->getIcon(), icon);
  const FXZLabelRect r = label->getIconRect();
  FXint x = r.x, y = r.y;
  // The icon rectangle is relative to the label. Adding each ancestor's position, up to but not
  // including the box, gives the rectangle in box coordinates for pixel().
  for (FX::FXWindow* w = label; w != box; w = w->getParent()) {
    x += w->getX();
    y += w->getY();
  }
  // The pixel at (2, 2) serves as the box's background colour.
  const FXColor back = testgui::pixel(box, 2, 2);
  const FXint last = messageIconSize - 1;
  // Each of the icon's four corner pixels must show that background.
  for (const auto& [dx, dy] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
    EXPECT_EQ(testgui::pixel(box, x + dx, y + dy), back) << dx << ", " << dy;
  delete box;
}
