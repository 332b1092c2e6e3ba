// The root of the editor's plain (non-toolkit) polymorphic types: buffers,
// views, undo records, history entries and field links are all deleted
// through it, so that the editor's lists can own any of them.
#pragma once

class qv_object {
 public:
  qv_object() = default;
  qv_object(const qv_object&) = default;
  qv_object& operator=(const qv_object&) = default;
  virtual ~qv_object() = default;
};
