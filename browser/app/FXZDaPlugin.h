// A plug-in that a host adds to answer the engine's plug-in steps: the
// engine asks whether a step may run (the query), asks for a value to
// estimate it with (the lookup) and says when its journal entry goes (the
// release, which deletes the object).  Objects join the process-wide list
// when made and leave it when deleted; whatever is still in it at exit is
// deleted.  Nothing in this program adds one, so the query answers false,
// the lookup leaves its output alone and a release finds nothing.
//
// The list is changed on the GUI thread only; the query searches it on the
// engine's thread, under the list's lock.
#pragma once

#include "platform/fxtypes.h"

#include <cstdint>

class FXZDaPlugin {
 public:
  FXZDaPlugin(std::uintptr_t key, FXuint id);
  virtual ~FXZDaPlugin();
  FXZDaPlugin(const FXZDaPlugin&) = delete;
  FXZDaPlugin& operator=(const FXZDaPlugin&) = delete;

  std::uintptr_t getKey() const { return key; }
  FXuint getId() const { return id; }

  // May the step run?  (plug-in id, current plug-in value, the argument)
  virtual bool answerQuery(FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument) = 0;
  // The value a step's estimate records.
  virtual std::uintptr_t lookupValue() = 0;

  // The first plug-in whose key is `key`: its answer; false without one.
  static bool query(std::uintptr_t key, FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument);
  // The first plug-in whose key is `key`: its value into out; true when
  // there was one.
  static bool lookup(std::uintptr_t key, std::uintptr_t* out);
  // Deletes the first plug-in with this id; false when there is none.
  static bool release(FXuint id);
  static std::size_t count();

 private:
  std::uintptr_t key;
  FXuint id;
};
