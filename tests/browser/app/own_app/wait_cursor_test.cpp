// The wait cursor's nesting, read and ended whole.
#include "browser/app/wait_cursor.h"

#include "da_test_app.h"

#include <gtest/gtest.h>

namespace {

TEST(WaitCursor, EndingItWholeSaysWhetherItWasOn) {
  DA_APP(app);
  EXPECT_EQ(waitCursorDepth(app), 0u);
  EXPECT_FALSE(endWaitCursorFully(app));
  app->beginWaitCursor();
  app->beginWaitCursor();
  app->beginWaitCursor();
  EXPECT_EQ(waitCursorDepth(app), 3u);
  EXPECT_TRUE(endWaitCursorFully(app));
  EXPECT_EQ(waitCursorDepth(app), 0u);
  app->beginWaitCursor();  // counts from nothing again
  EXPECT_EQ(waitCursorDepth(app), 1u);
}

}  // namespace
