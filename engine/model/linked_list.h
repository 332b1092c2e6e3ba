// The model's lists (computers, a computer's disks, a disk's regions) are
// doubly linked through two pointer members of their items, with both ends
// kept by the list's owner.  These keep such a list's links consistent;
// Next and Prev name the members, as in append<&holder::next, &holder::prev>.
#pragma once

namespace linked_list {

template <auto Next, auto Prev, class T>
void append(T*& first, T*& last, T* item) {
  item->*Next = nullptr;
  item->*Prev = last;
  if (last)
    last->*Next = item;
  else
    first = item;
  last = item;
}

// Inserts item after the given one, at the front when after is null.
template <auto Next, auto Prev, class T>
void insert_after(T*& first, T*& last, T* after, T* item) {
  T* const next = after ? after->*Next : first;
  item->*Prev = after;
  item->*Next = next;
  if (next)
    next->*Prev = item;
  else
    last = item;
  if (after)
    after->*Next = item;
  else
    first = item;
}

// Takes item out of the list and clears its links.  An item with no
// neighbours that is not the list's only one changes nothing at the ends.
template <auto Next, auto Prev, class T>
void unlink(T*& first, T*& last, T* item) {
  if (item->*Prev)
    (item->*Prev)->*Next = item->*Next;
  else if (first == item)
    first = item->*Next;
  if (item->*Next)
    (item->*Next)->*Prev = item->*Prev;
  else if (last == item)
    last = item->*Prev;
  item->*Next = item->*Prev = nullptr;
}

}  // namespace linked_list
