// mobase: temporaries that record their owner, the removal of those whose owner has ended,
// output locks, and the free space of a file system.
#pragma once
#include <cstdint>
#include <string>
#include "mobase/export.h"

// A new name for a temporary in `dir` (not created): ".<stem>.<kind><6 random>.<pid>.<host>"
// with this process's number and a tag of its host, so that a later process can tell whether
// its owner still runs. Kinds: "tmp" (a dataset or file being written), "old" (a dataset moved
// aside while its replacement takes its place).
MO_EXPORT std::string BASE_TempName(const std::string& dir, const std::string& stem, const char* kind);
// Makes a private (0700) directory in `dir` under a new temporary name of kind "tmp", registered
// for an immediate end (BASE_TempAdd, mobase/intr.h) from before it exists: its name, or empty
// with errno set. Whoever removes it or renames it into place gives the registration back.
MO_EXPORT std::string BASE_MakeTempDir(const std::string& dir, const std::string& stem);
// Puts the directory `fresh` (built under a temporary name beside `place`, registered as
// BASE_MakeTempDir registers it) at `place`: moved there when the name is free; otherwise
// exchanged in one step with the directory there, whose tree is then removed (where the file
// system has no exchange, the old directory steps aside under an "old" name first and is put
// back when the move fails). 0, or -1 with the cause set; `place` is then as it was and `fresh`
// still holds the new tree. Each move counts as a rename for ZEM_FAULT.
MO_EXPORT int32_t BASE_PutDirInPlace(const std::string& fresh, const std::string& place);
// A new name for a scratch file in `dir`: "morvane-<random>.<pid>.<host>"; the shell names its
// private directories so with the prefix "zemexec".
MO_EXPORT std::string BASE_ScratchName(const std::string& dir, const char* prefix = "morvane");
// Removes from `dir` the temporaries of processes of this host that have ended (and the output
// lock files nobody holds), once per directory and process, with a line for each temporary:
// "Removed ws/.roads.tmpk3v9aa.4242.5d1c0e, left by process 4242 that has ended." An "old"
// dataset whose place is empty goes back into it instead ("Restored ..."). Nothing is done
// while the process ends.
MO_EXPORT void BASE_SweepStale(const std::string& dir);

// Output locks. A command holds an exclusive lock on each output name while it writes it: an
// open-file-description lock (fcntl) on the lock file ".<name>.lock" beside the output, which
// the kernel releases however the process ends; the file is removed when the lock is given
// back. `path` is the output's path, `shown` its name as the user gave it. Returns 0 when the
// lock is taken (or this process holds it already; each take needs a give), -1 when the lock
// file cannot be made (the cause is set). When another process holds it, the command ends with
// the error "Output <shown> is being written by process <pid> (<PROGRAM>)."
MO_EXPORT int32_t BASE_ClaimOutput(const std::string& path, const std::string& shown);
MO_EXPORT void BASE_ReleaseOutput(const std::string& path);
// Whether this process holds the lock of an output.
MO_EXPORT bool BASE_OutputClaimed(const std::string& path);

// Bytes free for this user on the file system of `dir` (-1 when unknown).
MO_EXPORT int64_t BASE_FreeBytes(const std::string& dir);
// A size for messages: "512 bytes", "3.4 MB", "3.0 TB" (powers of 1024).
MO_EXPORT std::string BASE_SizeText(double bytes);
// A count with thousands separators: "866,026".
MO_EXPORT std::string BASE_CountText(uint64_t n);
