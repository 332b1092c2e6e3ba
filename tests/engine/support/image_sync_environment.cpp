// Image drives' flushes, in every test program of the engine and of the
// subsystems over it, go no further than the kernel's cache: the tests read
// the images back through it, and make a write-back fail through the
// layer's hooks. Dozens of test programs flushing at once would otherwise
// wait on each other in the file system's journal for most of their time.
// The tests of a block device's write-back (a loop device over a full file
// system) still flush it for real.
#include "engine/local/frimlok_test_hooks.h"

#include <gtest/gtest.h>

namespace {

class ImageSyncEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { fk_test_sync_image_files(false); }
};

::testing::Environment* const imageSyncEnvironment = ::testing::AddGlobalTestEnvironment(new ImageSyncEnvironment);

}  // namespace
