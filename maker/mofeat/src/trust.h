// mofeat internals: what users see of failed opens, reads and writes (the file and the cause),
// files that are no regular files, the modes of rewritten files, and the sweep of a workspace
// for the temporaries of ended processes.
#pragma once
#include <cstdint>
#include <string>

namespace mofeat_impl {

// The name a user knows a file by: a file inside a coverage being built under the coverage's
// own name, a hidden temporary file under the name it will take.
std::string user_path(const std::string& path);
// "<path>: <the system's text for err>", with the user's name of the file.
std::string cause_text(const std::string& path, int err);
// Records the cause of a failed write of `path` (errno err) for the next error message.
void note_write_failure(const std::string& path, int err);
// Why the last open for reading of this thread failed.
struct OpenProblem {
  int err = 0;
  bool not_regular = false;  // a FIFO, a device, a directory
};
OpenProblem& last_open_problem();
// Opens a file for reading without ever waiting on it: a FIFO or a device is refused (errno
// EINVAL). The descriptor, or -1 with errno; the problem is kept in last_open_problem().
int open_regular(const std::string& path);
// open_regular with the file's size: kOk with the descriptor, kMissing for no such file, or
// kCorrupt for one refused or unreadable (the problem kept in last_open_problem()).
int32_t open_sized(const std::string& path, int& fd, uint64_t& size);
// The opening of a report on the last failed open: "Not a regular file" or "Cannot read file
// (<the system's text>)", to be followed by the path.
std::string unreadable_text();
// Gives a new file that is to replace `old` the mode and group of `old` (when it exists), so
// that a rewritten file keeps what its owner gave it. Failures to change the group are
// ignored (the user may not belong to it).
void keep_mode(const std::string& fresh, const std::string& old);
// Removes the temporaries of ended processes from a workspace (`dir`) and its QIRO directory,
// once per process.
void sweep_workspace(const std::string& dir);

}  // namespace mofeat_impl
