// mobase: logical file units, text records on them, file and directory services.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Take a free logical unit (units 1 .. 512; -1 when none is free) / give it back. Giving a
// unit back closes whatever is still open on it.
MO_EXPORT void LUNGET(int32_t& unit);
MO_EXPORT void LUNGIV(const int32_t& unit);

// Open a file on a taken unit (a file still open on it is closed first): mode 1 read an
// existing file, 2 write after the end of an existing file (also the writability probe),
// 3 create anew (truncated, no symlink followed, mode 0644), 4 append (created, mode 0644, when
// missing). A directory is refused. Status 0 or -1.
MO_EXPORT void MOPEN(const int32_t& unit, Fstr name, const int32_t& mode, int32_t& status);
MO_EXPORT void MCLOSE(const int32_t& unit);
// One "(A)" text record: the line without its newline (and a trailing CR), blank-padded or cut
// to the field; length out is the number of characters placed. Status 0, -1 end of file, > 0
// read error (also for a unit with no file open for reading).
MO_EXPORT void MREADA(const int32_t& unit, Fstr line, int32_t& length, int32_t& status);
// Writes the first n characters of the text and a newline. Status 0 or -1.
MO_EXPORT void MWRITA(const int32_t& unit, Fstr text, const int32_t& n, int32_t& status);
// Back to the first record of a file open for reading.
MO_EXPORT void MREWND(const int32_t& unit);
// Name of the file open on a unit (text file, scratch unit or record file; blank when none).
MO_EXPORT void MUNAME(const int32_t& unit, Fstr name);

// Existence: AEXIST / MEXIST 0 when a file of the name exists; DEXIST 0 when it is a directory.
MO_EXPORT void AEXIST(Fstr name, int32_t& status);
MO_EXPORT void MEXIST(Fstr name, int32_t& status);
MO_EXPORT void DEXIST(Fstr name, int32_t& status);
// Delete a file; status 0 or -1.
MO_EXPORT void ADELET(Fstr name, int32_t& status);
// Access settings of a newly created regular file: the read and write bits it was created with
// (0644 less the umask) are kept, execute and set-id bits dropped. Status 0 or -1.
MO_EXPORT void SETACL(Fstr name, int32_t& status);
// Full names of the given kind (128 characters; blank when the name does not fit the field).
// Kind -17: the file's absolute, normalised path (the name's case kept). Kind 0: a name as a
// user gives it: environment references ($NAME, ${NAME}) substituted, then as kind -17.
// Kinds -7, -13, -16, -22, -26, -32 and -33: the installation directories (mobase/names.h). The
// files of a dataset, named by the workspace naming service (mobase/wsnames.h) in the
// dataset's convention, inside the dataset the name gives (its last component lower-cased, as
// dataset names are): kind 18 the PAT data file of a coverage ("pat.adf" / "pat"), kind 29
// the polygon record file an edit of a coverage keeps ("pax.adf" / "pax"), kind 31
// the log file of a dataset ("log", its path made full as kind 0), kinds 46, 47, 48 the
// spatial index files of a coverage's points, arcs, polygons (FNAME gives those of its
// sub-classes), and the TIN name codes 51 .. 55, 74, 75 (NEW or 6.1 names) and 81 .. 85, 87,
// 88 (6.0 names). Other kinds give the name unchanged until the Parts that use them come.
MO_EXPORT void ANAME(Fstr name, Fstr full, const int32_t& kind);
// The spatial index file of a coverage's sub-class, by its word: kind 49 annotation, 93
// regions (blank when it does not fit). Other kinds give the name unchanged.
MO_EXPORT void FNAME(Fstr name, Fstr word, Fstr full, const int32_t& kind);
// Table of open files, kept for the traceback and for leak checks in tests. A close removes
// the owner's entry of the unit (else of the name); OPENFILES counts the entries.
MO_EXPORT void ISOPENFILE(Fstr owner, Fstr name, const int32_t& access, const int32_t& zero,
                          const int32_t& unit);
MO_EXPORT void ISCLOSEDFILE(Fstr owner, Fstr name, const int32_t& unit);
MO_EXPORT int32_t OPENFILES();
