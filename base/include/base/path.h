// Path routines: joining and splitting names, the lexical absolute form, what a name is on
// disk, and opening a regular file for reading.
#pragma once

#include <string>

namespace base {

// Whether a symbolic link is followed to what it points at, or judged as itself.
enum class Links { follow, nofollow };

// dir and name with one "/" between them: no "/" is added after a dir that ends in one; an
// empty dir gives the name as it is. The name is appended as given (a leading "/" included).
std::string join(const std::string& dir, const std::string& name);
// The directory part of a path, "" for a name without "/", "/" for an entry of the root.
std::string dir_of(const std::string& path);
// The last component of a path (all of a name without "/", "" after a trailing "/").
std::string base_of(const std::string& path);

// The path made absolute against the working directory, with ".", ".." and repeated "/"
// resolved as text (no link is read; ".." at the root stays at the root; a trailing "/" goes).
// Empty when the working directory cannot be read.
std::string absolute(const std::string& path);

// A directory / a regular file of the name (false for an empty name or a failing look-up).
bool is_dir(const std::string& path, Links links = Links::follow);
bool is_file(const std::string& path, Links links = Links::follow);
// Anything of the name. Unlike the two above, a symbolic link counts as itself (dangling or
// not) unless following it is asked for.
bool exists(const std::string& path, Links links = Links::nofollow);

// A descriptor open for reading on a regular file, or -1 with errno set (EISDIR for a
// directory, EINVAL for anything else that is not a regular file). A FIFO's writer is not
// waited for, a terminal does not become the controlling one, and what was opened is checked
// before anything is read.
int open_regular(const char* path);

}  // namespace base
