/*
 * Keeps a process-wide, mutex-guarded list of live FXZDaPlugin objects and answers the static
 * query, lookup, release and count calls from it. Constructors append themselves and destructors
 * erase themselves, so membership follows object lifetime; the list's own destructor at exit
 * deletes whatever is left. Each search holds the lock only long enough to find the first match.
 * It drops the lock before calling into the plugin or deleting it, because a destructor takes the
 * same lock.
 */
#include "browser/app/FXZDaPlugin.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The list, emptied at exit: each object's destructor takes it out.
struct PluginList {
  std::mutex lock;
  std::vector<FXZDaPlugin*> plugins;

  ~PluginList() {
    // Deletes from the back one object at a time, outside the lock: each destructor locks the
    // non-recursive mutex and erases its own entry, which is what shrinks the list and ends the
    // loop.
    for (;;) {
      FXZDaPlugin* last = nullptr;
      {
        std::lock_guard<std::mutex> hold(lock);
        if (plugins.empty()) break;
        last = plugins.back();
      }
      delete last;
    }
  }
};

PluginList& pluginList() {
  static PluginList list;
  return list;
}

template <class Match>
FXZDaPlugin* findFirst(PluginList& list, Match match) {
  auto it = std::find_if(list.plugins.begin(), list.plugins.end(), match);
  return it != list.plugins.end() ? *it : nullptr;
}

}  // namespace

FXZDaPlugin::FXZDaPlugin(std::uintptr_t key, FXuint id) : key(key), id(id) {
  PluginList& list = pluginList();
  std::lock_guard<std::mutex> hold(list.lock);
  list.plugins.push_back(this);
}

FXZDaPlugin::~FXZDaPlugin() {
  PluginList& list = pluginList();
  std::lock_guard<std::mutex> hold(list.lock);
  list.plugins.erase(std::remove(list.plugins.begin(), list.plugins.end(), this), list.plugins.end());
}

bool FXZDaPlugin::query(std::uintptr_t key, FXuint pluginId, FXuint pluginValue, std::uintptr_t* argument) {
  PluginList& list = pluginList();
  FXZDaPlugin* plugin = nullptr;
  {
    std::lock_guard<std::mutex> hold(list.lock);
    plugin = findFirst(list, [key](FXZDaPlugin* p) { return p->key == key; });
  }
  return plugin && plugin->answerQuery(pluginId, pluginValue, argument);
}

bool FXZDaPlugin::lookup(std::uintptr_t key, std::uintptr_t* out) {
  PluginList& list = pluginList();
  FXZDaPlugin* plugin = nullptr;
  {
    std::lock_guard<std::mutex> hold(list.lock);
    plugin = findFirst(list, [key](FXZDaPlugin* p) { return p->key == key; });
  }
  if (!plugin) return false;
  if (out) *out = plugin->lookupValue();
  return true;
}

bool FXZDaPlugin::release(FXuint id) {
  PluginList& list = pluginList();
  FXZDaPlugin* plugin = nullptr;
  {
    std::lock_guard<std::mutex> hold(list.lock);
    plugin = findFirst(list, [id](FXZDaPlugin* p) { return p->id == id; });
  }
  delete plugin;
  return plugin != nullptr;
}

std::size_t FXZDaPlugin::count() {
  PluginList& list = pluginList();
  std::lock_guard<std::mutex> hold(list.lock);
  return list.plugins.size();
}
