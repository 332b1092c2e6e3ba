// Renaming without ever replacing an existing target.
#pragma once

// renameat2 with RENAME_NOREPLACE; where the file system cannot do that,
// fs_move_by_link.  False with errno set (EEXIST when the target exists).
bool fs_move_without_replacing(const char* from, const char* to);

// The fallback: a hard link, which fails when the target exists, then the
// unlink of the source; where hard links are refused (FAT, folders), a
// look at the target and a plain rename.
bool fs_move_by_link(const char* from, const char* to);
