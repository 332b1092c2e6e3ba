// The editor's object lists: ownership, append order, and the guard that
// keeps a walk from being pulled out from under it.
#include "editor/core/ptr_list.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Counts its deletions in a shared tally.
class tracked : public qv_object {
 public:
  tracked(int v, int& tally) : value(v), tally_(tally) {}
  ~tracked() override { ++tally_; }
  int value;

 private:
  int& tally_;
};

std::vector<int> values(ptr_list& list) {
  std::vector<int> out;
  for (ptr_list_iterator it(list); it.valid(); it.next()) out.push_back(it.currentAs<tracked>()->value);
  return out;
}

TEST(ptr_list, OwningListDeletesItsObjectsNonOwningOnlyItsNodes) {
  int deleted = 0;
  tracked kept(9, deleted);
  {
    ptr_list owning(true);
    for (int i = 0; i < 3; ++i) owning.append(new tracked(i, deleted));
    ptr_list borrowing(false);
    borrowing.append(&kept);
    EXPECT_TRUE(owning.clear());
    EXPECT_TRUE(owning.empty());
    EXPECT_EQ(deleted, 3);
    owning.append(new tracked(4, deleted));
  }  // the destructors clear: one more owned object, the borrowed one stays
  EXPECT_EQ(deleted, 4);
  EXPECT_EQ(kept.value, 9);
}

TEST(ptr_list, WalksKeepAppendOrderAndRemoveTakesTheFirstHolder) {
  int deleted = 0;
  ptr_list list(false);
  tracked a(1, deleted), b(2, deleted), c(3, deleted);
  list.append(&a);
  list.append(&b);
  list.append(&c);
  list.append(&b);
  EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 2}));
  EXPECT_EQ(list.remove(&b), &b);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3, 2}));
  // Removing the tail moves the tail: a later append lands at the end.
  EXPECT_EQ(list.remove(&b), &b);
  EXPECT_EQ(list.last(), &c);
  list.append(&a);
  EXPECT_EQ(values(list), (std::vector<int>{1, 3, 1}));
  EXPECT_EQ(list.remove(&b), nullptr);
  EXPECT_EQ(deleted, 0);
}

TEST(ptr_list, ChangesFromOutsideARunningWalkAreRefused) {
  int deleted = 0;
  ptr_list list(true);
  auto* a = new tracked(1, deleted);
  list.append(a);
  list.append(new tracked(2, deleted));
  {
    ptr_list_iterator walk(list);
    EXPECT_EQ(list.runningWalks(), 1);
    EXPECT_EQ(list.remove(a), nullptr);
    EXPECT_FALSE(list.clear());
    {
      ptr_list_iterator inner(list);
      // With two walks running neither may take a node.
      EXPECT_EQ(inner.take(), nullptr);
      EXPECT_EQ(walk.take(), nullptr);
    }
    EXPECT_EQ(walk.current(), a);
  }
  EXPECT_EQ(list.runningWalks(), 0);
  EXPECT_EQ(values(list), (std::vector<int>{1, 2}));
  EXPECT_EQ(deleted, 0);
}

TEST(ptr_list, TakeDuringAWalkContinuesWithTheSuccessor) {
  struct take_case {
    std::vector<int> taken;
    std::vector<int> left;
  };
  const take_case cases[] = {
      {{1}, {2, 3, 4}},    // the head
      {{2, 3}, {1, 4}},    // two neighbours in a row
      {{4}, {1, 2, 3}},    // the tail
      {{1, 2, 3, 4}, {}},  // everything
  };
  for (const take_case& c : cases) {
    int deleted = 0;
    ptr_list list(true);
    for (int v = 1; v <= 4; ++v) list.append(new tracked(v, deleted));
    std::vector<int> visited;
    for (ptr_list_iterator it(list); it.valid(); it.next()) {
      auto* t = it.currentAs<tracked>();
      visited.push_back(t->value);
      if (std::find(c.taken.begin(), c.taken.end(), t->value) != c.taken.end()) {
        EXPECT_EQ(it.take(), t);
        EXPECT_FALSE(it.valid());
        delete t;
      }
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(values(list), c.left);
    EXPECT_EQ(deleted, int(c.taken.size()));
    // The tail is right after any take: appending lands last.
    list.append(new tracked(5, deleted));
    std::vector<int> expected = c.left;
    expected.push_back(5);
    EXPECT_EQ(values(list), expected);
  }
}

}  // namespace
