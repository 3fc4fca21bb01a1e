#pragma once

#include <sys/stat.h>

// Gives the open file `copy` what the open file `original` (whose status is `status`) grants:
// its owner and group where the program may set them, its permission bits, its access control
// list and its other extended attributes. The copy's own access control list, which a folder's
// default list gives every new file, goes first. An attribute that cannot be set (a file system
// without them, one only the kernel may set) is left out, but the copy never grants more than the
// original: without the list, the group bits are those the list gave the owning group. A failure
// to read the original's attributes, to remove the copy's list or to set the owner or the bits
// throws FileError.
void copyPermissions(int original, const struct stat& status, int copy);
