/*
 * Each iterator raises the list's walk count for its lifetime, and an unlink goes ahead only when
 * that count equals what the caller expects. The iterator's take unlinks through this check and
 * keeps the successor so that next can continue the walk.
 */
#include "editor/core/ptr_list.h"

ptr_list::ptr_list(bool owning) : owning_(owning) {}

ptr_list::~ptr_list() {
  // Destruction with a walk running is a caller's bug; freeing anyway keeps
  // the objects from leaking.
  walks_ = 0;
  clear();
}

bool ptr_list::clear() {
  if (walks_ != 0) return false;
  node* n = head_;
  // Head and tail are reset before anything is freed, so the list already reads as empty while
  // objects are deleted.
  head_ = tail_ = nullptr;
  while (n) {
    node* next = n->next;
    if (owning_) delete n->object;
    delete n;
    n = next;
  }
  return true;
}

void ptr_list::append(qv_object* object) {
  node* n = new node{object, nullptr};
  if (tail_)
    tail_->next = n;
  else
    head_ = n;
  tail_ = n;
}

qv_object* ptr_list::unlink(node* n, int expected_walks) {
  if (!n || walks_ != expected_walks) return nullptr;
  node* before = nullptr;
  node* at = head_;
  // A singly linked node has no back pointer, so the predecessor is found by walking from the
  // head.
  while (at && at != n) {
    before = at;
    at = at->next;
  }
  if (!at) return nullptr;
  if (before)
    before->next = at->next;
  else
    head_ = at->next;
  // Removing the last node moves tail back to its predecessor, or to null when the list becomes
  // empty.
  if (tail_ == at) tail_ = before;
  qv_object* object = at->object;
  delete at;
  return object;
}

qv_object* ptr_list::remove(qv_object* object) {
  for (node* n = head_; n; n = n->next)
    if (n->object == object) return unlink(n, 0);
  return nullptr;
}

std::size_t ptr_list::count() const {
  std::size_t k = 0;
  for (node* n = head_; n; n = n->next) ++k;
  return k;
}

ptr_list_iterator::ptr_list_iterator(ptr_list& list) : list_(list), current_(list.head_) { ++list_.walks_; }

ptr_list_iterator::~ptr_list_iterator() { --list_.walks_; }

void ptr_list_iterator::next() {
  if (taken_) {
    current_ = pending_next_;
    pending_next_ = nullptr;
    taken_ = false;
  } else if (current_) {
    current_ = current_->next;
  }
}

qv_object* ptr_list_iterator::take() {
  if (!current_) return nullptr;
  // The successor is read first because unlink frees the node.
  ptr_list::node* successor = current_->next;
  // One expected walk: this iterator's own.
  qv_object* object = list_.unlink(current_, 1);
  if (!object) return nullptr;
  pending_next_ = successor;
  current_ = nullptr;
  taken_ = true;
  return object;
}
