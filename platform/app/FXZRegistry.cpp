/*
 * Merges registry groups, read from the system's registry files, into the toolkit's section
 * dictionaries, and writes selected entries back as one group. Each group read from a root is
 * folded section by section into the dictionaries. Its entries are flagged by a mark only when
 * they come from the user's application group. Writing collects just the marked entries and
 * replaces the application's group with them. Keys pass between ICU, toolkit and std strings as
 * UTF-8.
 */
#include "platform/app/FXZRegistry.h"

#include <string>

FXIMPLEMENT(FXZRegistry, FX::FXRegistry, nullptr, 0)

namespace {

// ICU text reaches the toolkit as UTF-8; an empty key gives an empty toolkit string.
FX::FXString toolkitText(const icu::UnicodeString& text) {
  std::string utf8;
  text.toUTF8String(utf8);
  return FX::FXString(utf8.c_str());
}

// Copies exactly length() bytes instead of reading up to a terminator.
std::string plain(const FX::FXString& text) { return std::string(text.text(), text.length()); }

}  // namespace

FXZRegistry::FXZRegistry(const icu::UnicodeString& applicationKey, const icu::UnicodeString& vendorKey)
    : FX::FXRegistry(toolkitText(applicationKey), toolkitText(vendorKey)) {}

FXZRegistry::~FXZRegistry() = default;

// Example: vendor "Tools" and application "Edit" give Software\Tools\Edit; an empty vendor gives
// Software\Edit.
std::string FXZRegistry::applicationGroupKey() const {
  std::string key = "Software\\";
  if (!vendorkey.empty()) key += plain(vendorkey) + "\\";
  return key + plain(applicationkey);
}

// False only when the group could not be read. A section that can be neither found nor inserted is
// skipped while the others still merge. Later reads replace earlier values, which is how the user
// root overrides the machine root.
bool FXZRegistry::readGroup(registry_root root, const std::string& keyPath, bool mark) {
  registry_group group;
  if (!read_registry_group(root, keyPath, group)) return false;
  for (const auto& [sectionName, entries] : group) {
    FX::FXStringDict* section = find(sectionName.c_str());
    if (!section) section = insert(sectionName.c_str());
    if (!section) continue;
    for (const auto& [name, value] : entries) section->replace(name.c_str(), value.c_str(), mark);
  }
  return true;
}

bool FXZRegistry::read() {
  bool any = false;
  for (registry_root root : {registry_root::machine, registry_root::user}) {
    // The user's own application settings are what a run writes back.
    bool userRoot = root == registry_root::user;
    any |= readGroup(root, "Software\\Desktop", false);
    if (!vendorkey.empty()) {
      std::string vendorFolder = "Software\\" + plain(vendorkey) + "\\";
      // The vendor's own group sits in the vendor folder under the vendor's name, e.g.
      // Software\Tools\Tools.
      any |= readGroup(root, vendorFolder + plain(vendorkey), false);
      if (!applicationkey.empty()) any |= readGroup(root, applicationGroupKey(), userRoot);
    } else if (!applicationkey.empty()) {
      any |= readGroup(root, applicationGroupKey(), userRoot);
    }
  }
  return any;
}

bool FXZRegistry::write() {
  if (!isModified()) return true;
  if (applicationkey.empty()) return false;
  registry_group group;
  for (FX::FXint s = first(); s < size(); s = next(s)) {
    const FX::FXStringDict* section = data(s);
    if (!section) continue;
    for (FX::FXint e = section->first(); e < section->size(); e = section->next(e)) {
      // Unmarked entries from the machine root, Desktop or vendor groups stay out, so the user's
      // file never takes copies of them.
      if (section->mark(e) && section->data(e)) group[key(s)][section->key(e)] = section->data(e);
    }
  }
  if (!write_registry_group(applicationGroupKey(), group)) return false;
  // Cleared only after a successful write, so after a failure the next call tries again.
  setModified(false);
  return true;
}
