// Processes: starting programs without a shell, the state of children and of other processes.
#pragma once
#include <sys/types.h>

#include <cstdint>

#include <string>
#include <vector>

namespace os {

// Starts `path` with the argument vector `args` (args[0] included), without a shell: standard
// input from /dev/null, standard output and error inherited, every other descriptor closed, in
// a process group of its own (so that the terminal's interrupts do not reach it), with default
// signal handling and no signal blocked. 0 with the pid, else an errno value.
int spawn(const std::string& path, const std::vector<std::string>& args, pid_t& pid);
// The same, handing the descriptors of `pass` on: pass[i] becomes descriptor 3 + i in the
// child (every other descriptor is still closed).
int spawn(const std::string& path, const std::vector<std::string>& args, const std::vector<int>& pass, pid_t& pid);

// How a process ended: its exit value, or the signal that ended it.
struct Ending {
  bool signalled = false;
  int value = 0;  // exit value, or signal number
  bool normal() const { return !signalled && value == 0; }
};

constexpr int kRunning = 0, kEnded = 1, kUnknown = -1;
// A child's state, waiting up to `ms` milliseconds (0: not at all) for it to end; an ended
// child is reaped and its ending filled in. kRunning, kEnded or kUnknown (errno set).
int child_wait(pid_t pid, int ms, Ending& ending);

// A handle on any process (not only a child), which keeps naming that process even when its
// number is used again: a descriptor, or -1 with errno (ESRCH when there is no such process).
int process_handle(pid_t pid);
// Whether the process of a handle has ended (a process that has ended but not yet been reaped
// by its parent counts as ended), waiting up to `ms` milliseconds. kRunning, kEnded or kUnknown.
int handle_wait(int handle, int ms);
// Sends a signal through the handle; 0, or -1 with errno.
int handle_signal(int handle, int sig);
// Sends a signal to a process by its number; 0, or -1 with errno.
int process_kill(pid_t pid, int sig);
// Whether process `pid` has ended (or never existed): kEnded, kRunning or kUnknown.
int process_ended(pid_t pid);

// When a process started (clock ticks since the boot, from /proc), 0 when it cannot be read:
// with its number it names the process, whose number may be used again after its end.
uint64_t process_start(pid_t pid);
// The parent of a process (from /proc), or -1 when it cannot be read.
pid_t process_parent(pid_t pid);
// The program a process runs (the target of /proc/<pid>/exe), or empty when it cannot be read.
std::string process_program(pid_t pid);
// The real path of a file (symbolic links resolved), or empty when it cannot be made.
std::string real_path(const std::string& path);

}  // namespace os
