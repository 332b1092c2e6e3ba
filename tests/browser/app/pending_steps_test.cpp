// The step list of a run of queued operations, and the plug-ins that answer
// the engine's plug-in steps.
#include "browser/app/FXZDaPlugin.h"
#include "browser/app/pending_step_list.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Converts a framework string to UTF-8 so it can be compared with plain literals.
std::string utf8(const FXString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// The two weights add up to 5,000,000,000, more than 32 bits can hold, so the total must be kept
// in 64 bits. Before the first advance there is no current step, so the text is empty.
TEST(PendingSteps, AdvancingCountsTheFinishedWeightsOncePerStep) {
  pending_step_list steps;
  steps.add(FXString(u"Copy"), 3000000000u);
  steps.add(FXString(u"Resize"), 2000000000u);
  EXPECT_EQ(steps.totalWeight(), 5000000000u);  // beyond 32 bits
  EXPECT_EQ(utf8(steps.currentText()), "");

  // The expected current step and the finished weight after each advance.
  struct expectation {
    const char* text;
    FXuint weight;
    std::uint64_t finished;
  };
  // The first advance enters "Copy" with nothing finished yet; the second finishes Copy's
  // 3,000,000,000 and enters "Resize". A third advance past the last step stays on Resize and does
  // not count any weight again.
  const expectation after[] = {
      {"Copy", 3000000000u, 0},
      {"Resize", 2000000000u, 3000000000u},
      // The run advanced once per step: more advances change nothing.
      {"Resize", 2000000000u, 3000000000u},
  };
  for (const expectation& e : after) {
    steps.advance();
    EXPECT_EQ(utf8(steps.currentText()), e.text);
    EXPECT_EQ(steps.currentWeight(), e.weight);
    EXPECT_EQ(steps.finishedWeight(), e.finished);
  }
}

// With no steps, an advance has nothing to enter, and every figure stays 0.
TEST(PendingSteps, AnEmptyListHasNoStep) {
  pending_step_list steps;
  steps.advance();
  EXPECT_EQ(utf8(steps.currentText()), "");
  EXPECT_EQ(steps.currentWeight(), 0u);
  EXPECT_EQ(steps.finishedWeight(), 0u);
  EXPECT_EQ(steps.totalWeight(), 0u);
}

// A plugin whose answer and value are fixed, and which counts its own deletion through a shared
// counter.
class CountingPlugin : public FXZDaPlugin {
 public:
  CountingPlugin(std::uintptr_t key, FXuint id, bool allow, std::uintptr_t value, int* deleted)
      : FXZDaPlugin(key, id), allow(allow), value(value), deleted(deleted) {}
  // Lets the test see when a release actually deleted the object.
  ~CountingPlugin() override { ++*deleted; }
  bool answerQuery(FXuint, FXuint, std::uintptr_t*) override { return allow; }
  std::uintptr_t lookupValue() override { return value; }

  bool allow;
  std::uintptr_t value;
  int* deleted;
};

// The plugins are never stored by the test; the counts show that they are reachable through the
// FXZDaPlugin statics until they are released by id. For key 5, the first plugin (id 100, answers
// false) decides the query even though the second would answer true, and lookup returns that first
// plugin's value, 11.
TEST(Plugins, TheFirstWithTheKeyAnswersAndAReleaseDeletesById) {
  int deleted = 0;
  new CountingPlugin(5, 100, false, 11, &deleted);
  new CountingPlugin(5, 101, true, 12, &deleted);
  new CountingPlugin(6, 102, true, 13, &deleted);
  std::uintptr_t argument = 5;
  EXPECT_FALSE(FXZDaPlugin::query(5, 1, 0, &argument));
  EXPECT_TRUE(FXZDaPlugin::query(6, 1, 0, &argument));
  EXPECT_FALSE(FXZDaPlugin::query(7, 1, 0, &argument));
  std::uintptr_t out = 0;
  EXPECT_TRUE(FXZDaPlugin::lookup(5, &out));
  EXPECT_EQ(out, 11u);
  out = 99;
  // A key that nothing has leaves the output untouched at 99.
  EXPECT_FALSE(FXZDaPlugin::lookup(7, &out));
  EXPECT_EQ(out, 99u);

  // Releasing id 100 deletes that plugin and hands key 5 to id 101. A second release of the same
  // id finds nothing and returns false.
  EXPECT_TRUE(FXZDaPlugin::release(100));
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(FXZDaPlugin::query(5, 1, 0, &argument));  // the second one now
  EXPECT_FALSE(FXZDaPlugin::release(100));
  EXPECT_TRUE(FXZDaPlugin::release(101));
  EXPECT_TRUE(FXZDaPlugin::release(102));
  EXPECT_EQ(deleted, 3);
  // After all three releases nothing is left registered.
  EXPECT_EQ(FXZDaPlugin::count(), 0u);
}

}  // namespace
