// mofeat: what a coverage holds, counted for its description: arcs, segments and nodes, label
// points, tolerances with their verified flags, the record counts of its tic, polygon, link
// and annotation files, its edit masks and the topology state of its region subclasses; and
// the writers of the link, annotation and edit-mask files.
//
// - Link, annotation and edit-mask files have the 32-byte header of every coverage file
//   (docs/formats.md, "Coverages"); annotation files exist per subclass, "" being the plain
//   annotation of the coverage.
// - A region subclass's topology is complete (2) when it has its PAL and RXP files,
//   preliminary (1) with the PAL file only, none (0) without a PAL file.
// - Status words as cover.h: 0; -1 missing; -2 refused; -4 a corrupt file (a message names
//   it); -5 a write failed.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
// Class codes of the entry listing (COPEN kScanAll).
constexpr int32_t kClassPoint = 1;
constexpr int32_t kClassArc = 2;
constexpr int32_t kClassPolygon = 3;
constexpr int32_t kClassNode = 4;
constexpr int32_t kClassTic = 5;
constexpr int32_t kClassAnno = 6;
constexpr int32_t kClassSection = 7;
constexpr int32_t kClassRoute = 8;
constexpr int32_t kClassLink = 9;
constexpr int32_t kClassRegion = 11;
// Files counted by CFCNT.
constexpr int32_t kCountTic = 1;
constexpr int32_t kCountPal = 2;   // the polygon topology file
constexpr int32_t kCountLink = 3;
constexpr int32_t kCountAnno = 4;  // of a subclass
// The edit-mask code of MSKGET.
constexpr int32_t kMaskEdit = 21;
// Tolerance kinds of TOLGTV beside the fuzzy tolerance (tol.h).
constexpr int32_t kTolDangle = 4;
}  // namespace mofeat

// Arcs, arc segments (the vertex count less one, summed) and the highest node number of the
// coverage's ARC file. A coverage without arcs gives zeros. Status 0; -1 no such coverage;
// -4 a corrupt ARC file.
MO_EXPORT void CNTARC(Fstr cover, int32_t& arcs, int32_t& segments, int32_t& maxnode, int32_t& status);
// The quick count: arcs and segments, without the node numbers.
MO_EXPORT void QKCNTA(Fstr cover, int32_t& arcs, int32_t& segments, int32_t& status);
// Label points (0 without a label file). Status as CNTARC.
MO_EXPORT void CNTLAB(Fstr cover, int32_t& labels, int32_t& status);

// `n` tolerances of the kinds given: each one's value (0 when not set) and verified flag (1 when
// a topology build checked it). Status 0; -1 no such coverage; -2 a kind outside 1 .. 10; -4
// a corrupt TOL file.
MO_EXPORT void TOLGTV(Fstr cover, const int32_t& n, const int32_t* kinds, int32_t* verified, double* values,
                      int32_t& status);
// Marks a set tolerance verified (the TOL file is replaced in one step). Status 0; -1 no such
// coverage or the tolerance is not set; -2 a bad kind; -4; -5.
MO_EXPORT void TOLVER(Fstr cover, const int32_t& kind, int32_t& status);

// Opens one of the coverage's files (kCountTic, kCountPal, kCountLink, kCountAnno with its
// subclass), reads its record count and closes it. Status 0; -1 the file (or coverage) is
// missing; -2 a bad kind or subclass; -4 a corrupt file.
MO_EXPORT void CFCNT(Fstr cover, const int32_t& what, Fstr subclass, int32_t& count, int32_t& status);

// The coverage's masks of a code (kMaskEdit): present 1 when it has any; the area they cover
// (the sum of their areas); the coverage's boundary (its BND, else the extent of its
// features). Status 0; -1 no such coverage; -2 another code; -4 a corrupt file.
MO_EXPORT void MSKGET(Fstr cover, const int32_t& code, int32_t& present, double& area, double* box,
                      int32_t& status);
// The topology state of a region subclass: 0 none, 1 preliminary, 2 complete.
MO_EXPORT void RTSTAT(Fstr cover, Fstr subclass, int32_t& state);

// Writers, each replacing its file in one step in a coverage that exists (or is being built):
// `n` annotation texts of a subclass placed at the points xy (x, y pairs), level 1, texts blank;
// `n` links given as from and to points (4 doubles each); `n` edit masks given as boxes
// (xmin, ymin, xmax, ymax). Status 0; -1 no such coverage; -2 a bad count, subclass or box;
// -5 the write failed; -6 a coordinate the coverage's precision cannot hold.
MO_EXPORT void ANOWRT(Fstr cover, Fstr subclass, const int32_t& n, const double* xy, int32_t& status);
MO_EXPORT void LNKWRT(Fstr cover, const int32_t& n, const double* links, int32_t& status);
MO_EXPORT void MSKWRT(Fstr cover, const int32_t& n, const double* boxes, int32_t& status);
