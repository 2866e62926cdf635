// mofeat: a coverage's ARC file: arcs with their nodes, polygons and vertices.
//
// Overview
// - Open with ARCOPN (read, or update), create with ARCCRE; both give a unit (a mobase
//   logical unit) that the other calls take, ARCCLS ends it. Kind 1 is the ARC file, kind 2
//   the temporary ARC file that ARCREN later renames over the ARC file (ARCDEL of the ARC
//   file while a complete temporary file of this process waits only marks it for that
//   rename: the coverage is never without arcs, and the ARC file reads as deleted meanwhile).
// - The arc record, in 4-byte words (a caller's buffer of at least kArcHead + 4 * maxpts
//   words; ArcBuf below is one):
//     word 1 number (= its AAT record), 2 reserved (0), 3 user id, 4 from-node, 5 to-node,
//     6 left polygon, 7 right polygon, 8 vertex count n, then from word 9 the n vertices as
//     (x, y) double pairs (2 n doubles = 4 n words).
//   Coordinates are doubles at the interface whatever the coverage's precision; a
//   single-precision coverage stores them as singles.
// - Readers take the capacity of their buffer in vertices (`maxpts`): an arc with more
//   vertices gives status -3, its first 8 words filled (word 8 tells the count needed) and is
//   not consumed. ARCMAX gives the largest vertex count of the file.
// - Files are read and written record by record on disk through bounded memory, whatever
//   their size. A file created is written as it comes under a hidden temporary name and
//   replaces the file only once it is complete, when the unit is closed; an update (access 2)
//   works on a hidden copy made at its first write and likewise replaces the file at ARCCLS.
//   Reads of a unit see what was written on it.
// - Status words: 0; -1 end of file / no such record / missing file; -2 refused (bad unit,
//   access or kind, an ARC file that already exists for ARCCRE kind 1, a negative count,
//   read-only unit); -3 the buffer is too small; -4 a corrupt file (a message names it);
//   -5 a write failed; -6 a vertex that the coverage's precision cannot hold (infinite, NaN,
//   or beyond the largest single in a single-precision coverage): nothing is written.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
constexpr int32_t kArcHead = 8;  // words before the vertices
// Word positions (0-based) in an arc record.
constexpr int32_t kArcNumber = 0;
constexpr int32_t kArcUserId = 2;
constexpr int32_t kArcFrom = 3;
constexpr int32_t kArcTo = 4;
constexpr int32_t kArcLeft = 5;
constexpr int32_t kArcRight = 6;
constexpr int32_t kArcCount = 7;
// Words of a record buffer for n vertices.
constexpr int32_t arc_words(int32_t n) { return kArcHead + 4 * n; }

// A record buffer for up to N vertices, laid out as the records (pass head as the record).
template <int32_t N>
struct ArcBuf {
  int32_t head[kArcHead] = {};
  double xy[2 * N] = {};
  int32_t* rec() { return head; }
  static constexpr int32_t capacity = N;
};
static_assert(offsetof(ArcBuf<1>, xy) == kArcHead * 4, "vertices follow the head");
}  // namespace mofeat

// Open the ARC file (kind 1) or the temporary ARC file (kind 2) of a coverage; access 1 read,
// 2 update (ARCWTR rewrites, ARCWT appends; the file is replaced at ARCCLS).
MO_EXPORT void ARCOPN(int32_t& unit, Fstr cover, const int32_t& access, const int32_t& kind, int32_t& status);
// Create the ARC file (kind 1) or the temporary ARC file (kind 2); mode 1. Kind 1 refuses a
// coverage that already has an ARC file (-2); a coverage that does not exist is created
// (being built). The file takes the coverage's precision.
MO_EXPORT void ARCCRE(int32_t& unit, Fstr cover, const int32_t& mode, const int32_t& kind, int32_t& status);
// The next record (after the last one read or written); -1 at the end.
MO_EXPORT void ARCRD(const int32_t& unit, int32_t* rec, const int32_t& maxpts, int32_t& status);
// Record n (from 1); -1 when there is no such record.
MO_EXPORT void ARCRDR(const int32_t& unit, const int32_t& recno, int32_t* rec, const int32_t& maxpts,
                      int32_t& status);
// Appends an arc given as a head of two words and a body: user id, from-node, to-node, left
// and right polygon, vertex count n, then the vertices (the body's words 7 .. 6 + 4 n).
// head[0] receives the new record number, which is also stored as the arc's number; head[1]
// is stored as the reserved word.
MO_EXPORT void ARCWT(const int32_t& unit, int32_t* head, const int32_t* body, int32_t& status);
// Writes record n (1 .. count + 1; count + 1 appends) from a whole record as ARCRD gives it.
MO_EXPORT void ARCWTR(const int32_t& unit, const int32_t& recno, const int32_t* rec, int32_t& status);
// Number of records / largest vertex count of the file (0 for a bad unit).
MO_EXPORT void ARCREC(const int32_t& unit, int32_t& count);
MO_EXPORT void ARCMAX(const int32_t& unit, int32_t& maxpts);
// Closes the unit; a file created or updated is completed and put in place now (a failure is
// reported as a non-fatal error, the old file stays, and a coverage being built is spoiled).
MO_EXPORT void ARCCLS(const int32_t& unit);
// Deletes the ARC file (kind 1) or the temporary ARC file (kind 2). Status 0; -1 missing.
MO_EXPORT void ARCDEL(Fstr cover, const int32_t& kind, int32_t& status);
// Renames the temporary ARC file into place as the ARC file (kind 1), replacing it in one
// step. Status 0; -1 no temporary ARC file; -5 the rename failed.
MO_EXPORT void ARCREN(Fstr cover, const int32_t& kind, int32_t& status);
