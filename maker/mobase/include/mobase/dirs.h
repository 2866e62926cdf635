// mobase: directories: create, enter, copy, rename and delete trees, and the directory reader.
//
// - Trees are copied and deleted without ever following a symbolic link: a link is copied as a
//   link and deleted as a link, so nothing outside the tree is read or changed; directories
//   already visited (the same device and inode) are not entered again.
// - A rename never replaces anything: a name that exists is a failure, and so is a move to
//   another file system.
// - The reader lists a directory's entries (without "." and "..") in byte order of their
//   names, so that positions in a listing stay the same from one call to the next.
// - Status words: 0 success, -1 failure, as each routine says.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/fstr.h"
#include "mobase/export.h"

// Creates a directory (one level; the parent must exist). Status 0, -1.
MO_EXPORT void DCREAT(Fstr dir, int32_t& status);
// Makes the directory the current one. Status 0, -1.
MO_EXPORT void DSET(Fstr dir, int32_t& status);
// Copies the tree `from` to the new directory `to` (which must not exist), keeping the access
// bits. A copy that fails part-way removes what it made. Status 0, -1.
MO_EXPORT void DDCOPY(Fstr from, Fstr to, int32_t& status);
// Renames a file or directory; the new name must not exist. Status 0, -1.
MO_EXPORT void DRENAM(Fstr from, Fstr to, int32_t& status);
// Deletes a tree (a symbolic link given as the tree is refused). Everything that can be
// removed is; status 0, or -1 when anything is left.
MO_EXPORT void DDELET(Fstr dir, int32_t& status);

// NUL-terminated forms, with the same results.
MO_EXPORT int32_t dcreatC(const char* dir);
MO_EXPORT int32_t ddcopyC(const char* from, const char* to);
// A failed rename leaves errno set (EEXIST for a name that exists, EXDEV across file systems).
MO_EXPORT int32_t drenamC(const char* from, const char* to);
MO_EXPORT int32_t ddeletC(const char* dir);
// ANAME for NUL-terminated text: the name of the kind into `out` (capacity cap); empty when
// it does not fit. Returns its length.
MO_EXPORT int32_t anameC(const char* name, char* out, int32_t cap, int32_t kind);

// ---- The directory reader ----------------------------------------------------------------
// Entry kinds.
constexpr int32_t kEntryOther = 0;  // a device, pipe or socket
constexpr int32_t kEntryFile = 1;
constexpr int32_t kEntryDir = 2;
constexpr int32_t kEntryLink = 3;   // a symbolic link (never looked through)

struct DirEntry {
  std::string name;
  int32_t kind = kEntryOther;
};
// The entries of a directory in byte order of their names. 0, or -1 when it cannot be read.
MO_EXPORT int32_t dentriesC(const char* dir, std::vector<DirEntry>& entries);

// DOPEN gives a reader of the directory (16 may be open at once): status 0; -1 the directory
// cannot be read; -2 no free reader. DENTRY gives the next entry's name (cut to the field)
// and kind, status -1 after the last and -2 for a reader that is not open; DENTSC is the same
// call under the name the image listing uses. DCLOSE ends the reading.
MO_EXPORT void DOPEN(Fstr dir, int32_t& reader, int32_t& status);
MO_EXPORT void DENTRY(const int32_t& reader, Fstr name, int32_t& kind, int32_t& status);
MO_EXPORT void DENTSC(const int32_t& reader, Fstr name, int32_t& kind, int32_t& status);
MO_EXPORT void DCLOSE(const int32_t& reader);
// One batch of the datasets of a directory, the protocol of the workspace batch listers:
// entries numbered from 1 in the reader's order, those below `position` skipped, the position
// advanced past each entry examined; `hit` takes the entry's full path and kind and says
// whether it is one (with its second text, for `seconds`). The entry names go into the fields
// of `names` (the first field of the caller's array, fields of names.len() characters; the
// same for `seconds` unless it is empty) until `batch` were found or the directory ends.
// Status 0, or the reader's status.
MO_EXPORT void dbatchC(Fstr dir, int32_t batch, int32_t& position, Fstr names, Fstr seconds, int32_t& count,
                       int32_t& status, const std::function<bool(const std::string&, int32_t, std::string&)>& hit);

// ---- The clock ---------------------------------------------------------------------------
// The local date as YYYYMMDD and the time as HHMM.
MO_EXPORT void GETIME(int32_t& date, int32_t& time);
