// What the disk objects need from the holders without seeing their classes;
// the holders module defines these functions.
#pragma once

class holder;
class stddisk;
class plain_disk;

// Destroys every holder of a list linked through its next pointers, starting
// at first (null: nothing).
void destroy_holder_list(holder* first);

// Unlinks every holder from the disk's region list, destroying the free and
// the unreadable regions; partitions and tables stay in the table tree.
void release_region_list(stddisk* disk);

// Destroys the disk's whole table tree and every holder of its region list,
// and clears its root table.
void destroy_table_tree(plain_disk* disk);
