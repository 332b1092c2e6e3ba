// The settings store's backing: a small registry of our own over text files.
//
// A key path is a backslash-separated path whose first key is "Software",
// such as "Software\Vendor\Application".  A key that holds sections is one
// text file in its root's folder, named after the key with ".conf" added and
// placed in the folder of its parent key:
//
//   Software\Desktop              <root>/Desktop.conf
//   Software\Vendor\Vendor        <root>/Vendor/Vendor.conf
//   Software\Vendor\Application   <root>/Vendor/Application.conf
//
// The file's sections are the key's subkeys, and a section's entries are the
// string values of that subkey:
//
//   [MAIN]
//   Width=640
//   Height=480
//
// A single value of key K is found in the file of K's parent key, in the
// section named after K's last key.
//
// Two roots: the machine's settings, read-only, from every folder of
// $XDG_CONFIG_DIRS (default /etc/xdg), and the user's own under
// $XDG_CONFIG_HOME (default ~/.config).  Only the user root is ever written,
// and every write replaces its file atomically.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

enum class registry_root { machine, user };

// Entries by name, text in UTF-8.
using registry_section = std::map<std::string, std::string>;
// Sections by name.
using registry_group = std::map<std::string, registry_section>;

// The only value type the store holds: a string.
constexpr std::uint32_t registry_type_string = 1;

// Folders of a root, the most preferred first.  Only absolute paths count
// (relative entries of the environment variables are ignored); empty when
// the root has no folder at all (no home folder).
std::vector<std::string> registry_root_folders(registry_root root);

// The file of a key, relative to a root folder.  False for a key that would
// leave the root: not under "Software", or with a key that is empty, "." or
// "..", or that holds '/' or a NUL.
bool registry_key_file(std::string_view key_path, std::string& relative_file);

// Merges the key's sections from one root into `into` (a value read later
// replaces the one read before; the machine's folders are read from the
// least preferred on).  True when at least one file was read.
bool read_registry_group(registry_root root, std::string_view key_path, registry_group& into);

// Replaces the key's file in the user root by exactly these sections
// (sections without entries are left out), creating missing folders.
// Readers see either the old file or the new one, never a part of it.
bool write_registry_group(std::string_view key_path, const registry_group& group);

// One string value of a key; for the machine root from the most preferred
// folder that holds it.  False when the key or the value is missing.
bool read_registry_value(registry_root root, std::string_view key_path, std::string_view value_name,
                         std::string& value);

// The text form of one key's file.
void parse_registry_text(std::string_view text, registry_group& into);
std::string format_registry_text(const registry_group& group);
