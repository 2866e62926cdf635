// mobase: the session stream of 4-byte words and the state blocks it carries.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// Derives the stream file name and the status-file name (128 characters each) from a base
// name: "<base>.arg" and "<base>.sts".
MO_EXPORT void GENSFN(Fstr stream, Fstr status_file, Fstr base);
// Names the one current stream file.
MO_EXPORT void SSETFIL(Fstr name);
// Opens the named stream for reading; status non-zero on failure.
MO_EXPORT void SOPEN(int32_t& status);
// Creates the named stream anew, empty, for writing; status non-zero on failure.
MO_EXPORT void SCREAT();
MO_EXPORT int32_t SCRSTS();
// Reads n words; status non-zero when fewer than n words are left (nothing is then consumed
// beyond the end).
MO_EXPORT void SREAD(const int32_t& n, int32_t* words, int32_t& status);
// Writes n words to the stream open for writing.
MO_EXPORT void SWRITE(const int32_t& n, const int32_t* words);
// Closes the stream (flushing a written one). Status of the last close: 0 or non-zero when a
// write failed.
MO_EXPORT void SCLOSE();
MO_EXPORT int32_t SCLSTS();

// State blocks. Each is written as a tag word, a word count and its words; a receiver that
// meets another tag, a bad count or the end of the stream ends the command "FATAL" with
// "End of SFILE (<receiver>)".
MO_EXPORT void MESRCV();
MO_EXPORT void MESSND();
MO_EXPORT void WRKRCV();
MO_EXPORT void WRKSND();
MO_EXPORT void PRJRCV();
MO_EXPORT void PRJSND();
MO_EXPORT void LOGRCV(const int32_t& which);
MO_EXPORT void LOGSND(const int32_t& which);
MO_EXPORT void CPGRCV();
MO_EXPORT void CPGSND();
MO_EXPORT void P23RCV();
MO_EXPORT void P23SND();

// Helpers shared by the libraries' own state blocks: write / read one tagged block.
MO_EXPORT void STGSND(const char tag[4], const int32_t* words, int32_t n);
// Reads a block with the tag into words (capacity cap); returns its word count. A wrong tag,
// a count above cap or a short read is fatal "End of SFILE (<who>)".
MO_EXPORT int32_t STGRCV(const char tag[4], int32_t* words, int32_t cap, const char* who);

// Words <-> text: n characters from a word buffer into a blank-padded field, and the first n
// characters of a field into a word buffer (bytes after them up to the word end are zero).
MO_EXPORT void STRCH(const int32_t* words, const int32_t& n, Fstr out);
MO_EXPORT void CHRSTR(Fstr in, const int32_t& n, int32_t* words, int32_t& nbytes);
