// A singly linked list of qv_object pointers, owning or not, and the iterator
// that every walk over the editor's lists uses.
//
// The list counts the iterators that walk it. A removal says how many walks
// it expects to be running (0 for a plain removal, 1 for a removal through
// the one running iterator); when the list's count differs, nothing is
// removed. So an edit of a list from inside some other walk over it is
// refused instead of leaving that walk on a freed node.
#pragma once

#include "editor/core/qv_object.h"

#include <cstddef>

class ptr_list {
 public:
  struct node {
    qv_object* object;
    node* next;
  };

  // An owning list deletes its objects when it is cleared or destroyed.
  explicit ptr_list(bool owning);
  ~ptr_list();
  ptr_list(const ptr_list&) = delete;
  ptr_list& operator=(const ptr_list&) = delete;

  // Frees every node and, when owning, deletes its object. Refused (false)
  // while a walk is running.
  bool clear();
  void append(qv_object* object);
  // Unlinks node when the number of running walks equals expected_walks and
  // returns its object (not deleted); null when refused or not in the list.
  qv_object* unlink(node* n, int expected_walks);
  // Unlinks the first node that holds object (no walk may be running);
  // returns object, or null when refused or not found. Never deletes.
  qv_object* remove(qv_object* object);

  bool empty() const { return head_ == nullptr; }
  std::size_t count() const;
  qv_object* first() const { return head_ ? head_->object : nullptr; }
  qv_object* last() const { return tail_ ? tail_->object : nullptr; }
  bool owning() const { return owning_; }
  int runningWalks() const { return walks_; }

 private:
  friend class ptr_list_iterator;

  node* head_ = nullptr;
  node* tail_ = nullptr;
  bool owning_;
  int walks_ = 0;
};

// Walks a list from its head; counts as a running walk from construction to
// destruction.
class ptr_list_iterator {
 public:
  explicit ptr_list_iterator(ptr_list& list);
  ~ptr_list_iterator();
  ptr_list_iterator(const ptr_list_iterator&) = delete;
  ptr_list_iterator& operator=(const ptr_list_iterator&) = delete;

  bool valid() const { return current_ != nullptr; }
  qv_object* current() const { return current_ ? current_->object : nullptr; }
  template <class T>
  T* currentAs() const {
    return static_cast<T*>(current());
  }
  // Steps to the successor (after take: to the node that followed the
  // taken one).
  void next();
  // Unlinks the current node and returns its object (not deleted); null
  // when another walk runs at the same time.
  qv_object* take();

 private:
  ptr_list& list_;
  ptr_list::node* current_;
  ptr_list::node* pending_next_ = nullptr;
  bool taken_ = false;
};
