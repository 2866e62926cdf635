// mobase: the fault-injection test switch ZEM_FAULT: the n-th write, rename or big allocation
// of a process fails, so that tests can drive every failure path of the writers.
#pragma once
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <new>

#include "mobase/export.h"

// ZEM_FAULT holds one or more settings joined by commas, each "<kind>:<n>" or
// "<kind>:<n>@<program>": kind "write" (writes of file data and syncs), "rename" (a file or
// directory moved into place), "alloc" (a big buffer) or "read" (a line read from a text file,
// which then reads as a read error); n counts the operations of that kind
// in the process from 1; with "@<program>" only the process of that program name (the base
// name of its executable) is affected. Kind "kill" counts writes and renames together and
// kills the process (SIGKILL) at the n-th, as a crash would stop it there; kind "interrupt"
// raises SIGINT at the n-th rename, as the interrupt key would; kind "stop" makes the process
// wait at its n-th write or rename (at most a minute) until a signal interrupts it or SIGUSR1
// lets it go on, so that a test can signal it at that moment. Without the setting
// nothing ever fails. What is injected is reported on standard error first ("ZEM_FAULT: write 3
// failed in tovran", "ZEM_FAULT: kill 5 in tovran", "ZEM_FAULT: stop 5 in tovran").
enum class FaultKind : int32_t { kWrite = 0, kRename = 1, kAlloc = 2, kRead = 6 };

// Counts one operation of the kind; true when it is the one that must fail.
MO_EXPORT bool FaultInject(FaultKind kind);

// The system calls of the writers, each failing when its count comes up: -1 with errno ENOSPC
// (writes, syncs), EIO (renames). fault_alloc throws std::bad_alloc.
inline ssize_t fault_write(int fd, const void* p, size_t n) {
  if (FaultInject(FaultKind::kWrite)) {
    errno = ENOSPC;
    return -1;
  }
  return ::write(fd, p, n);
}
inline ssize_t fault_pwrite(int fd, const void* p, size_t n, off_t at) {
  if (FaultInject(FaultKind::kWrite)) {
    errno = ENOSPC;
    return -1;
  }
  return ::pwrite(fd, p, n, at);
}
inline size_t fault_fwrite(const void* p, size_t size, size_t n, std::FILE* f) {
  if (FaultInject(FaultKind::kWrite)) {
    errno = ENOSPC;
    return 0;
  }
  return std::fwrite(p, size, n, f);
}
inline int fault_fsync(int fd) {
  if (FaultInject(FaultKind::kWrite)) {
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}
inline int fault_rename(const char* from, const char* to) {
  if (FaultInject(FaultKind::kRename)) {
    errno = EIO;
    return -1;
  }
  return std::rename(from, to);
}
inline void fault_alloc() {
  if (FaultInject(FaultKind::kAlloc)) throw std::bad_alloc();
}
