// mofeat: coverages as directories: member-file names, creation and completion, deletion,
// directory scans, and the PUT writer of the coverage being written.
//
// Overview
// - A coverage is a directory (its name lower-cased; the directories above keep their case)
//   in a workspace; the workspace's QIRO tables live beside it in "qiro". Its files are named
//   by one service, CFNAME, in the coverage's convention: NEW ("arc.adf", "lab.adf", ...) or
//   PRE-7.0 ("arc", "lab", ...). The convention of an existing coverage is read from its
//   files; a new coverage takes its workspace's (a "qiro/zemdr9" directory file means
//   PRE-7.0, anything else NEW). Call sites never spell file names.
// - A new coverage (COVCRE, CCREAT, or the first file created in a coverage that does not
//   exist: ARCCRE, LABCRE, PALCRE, TICOPN with access 2, BOXSET, TOLSET) is built in a hidden
//   temporary directory beside its final place. Every call that names the coverage finds it
//   there. EXTCOV completes it: once EXTCOV has run and none of its files is open any more,
//   the directory is moved into place (replacing an existing coverage only then, for COVCRE
//   mode 2), together with the attribute tables defined for it in the meantime. A coverage
//   that is never completed, or whose files failed to write, is removed when the process
//   ends (mobase's EXIT hook; also at a plain exit) and never appears under its name.
// - Precision: 1 single, 2 double. A coverage created from nothing takes the session's
//   precision for new coverages; one made by CCREAT after CMODE1 takes the precision of the
//   coverage named to CMODE1 (by the session's rule for derived coverages).
// - Status words: 0 success; -1 missing (no such coverage or file); -2 refused (bad argument,
//   already exists, wrong state); -4 a corrupt file (a message names it); -5 a write failed.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "mobase/export.h"

namespace mofeat {
// Member files of a coverage (CFNAME).
constexpr int32_t kMemArc = 1;     // "arc.adf" / "arc": the ARC file
constexpr int32_t kMemArcTmp = 2;  // "arc.tmp" / "arctmp": the temporary ARC file
constexpr int32_t kMemLab = 3;     // "lab.adf" / "lab": label points
constexpr int32_t kMemPal = 4;     // "pal.adf" / "pal": polygons
constexpr int32_t kMemTic = 5;     // "tic.adf" / "tic"; "dbltic.adf" / "dbltic" when double
constexpr int32_t kMemBnd = 6;     // "bnd.adf" / "bnd"
constexpr int32_t kMemTol = 7;     // "tol.adf" / "tol": tolerances
constexpr int32_t kMemSubPal = 8;  // "<sub>.pal" / "<sub>pal": a region subclass's PAL
constexpr int32_t kMemRxp = 9;     // "<sub>.rxp" / "<sub>rxp": a region subclass's RXP
constexpr int32_t kMemTxt = 10;    // "txt.adf" / "txt", "<sub>.txt" / "<sub>txt": annotation
constexpr int32_t kMemLnk = 11;    // "lnk.adf" / "lnk": links
constexpr int32_t kMemMsk = 12;    // "msk.adf" / "msk": edit masks
constexpr int32_t kMemPrj = 13;    // "prj.adf" / "prj": the projection file

// Scan kinds of COPEN / entry kinds of CENTRY.
constexpr int32_t kScanAll = 0;       // every feature class and subclass (covinfo.h lists the codes)
constexpr int32_t kScanAnno = 6;      // annotation subclasses (their annotation files; "" the plain one)
constexpr int32_t kScanRoutes = 8;    // route tables "<cover>.rat<name>" of the QIRO directory
constexpr int32_t kScanSections = 7;  // section tables "<cover>.sec<name>" of the QIRO directory
constexpr int32_t kScanRegions = 11;  // region subclasses (subclass PAL files)

// COVCRE modes.
constexpr int32_t kCovNew = 1;      // refuse (-2) when the coverage exists
constexpr int32_t kCovReplace = 2;  // replace an existing coverage once the new one is complete

// EXTCOV: what to make external.
constexpr int32_t kExtBnd = 1;
constexpr int32_t kExtTic = 2;
constexpr int32_t kExtBndTic = 4;
}  // namespace mofeat

// A command's outputs appear only when the command ends well: while the hold is on
// (FEATHOLD(1), set by the start-up of every command), a coverage completed by EXTCOV waits;
// FEATCOMMIT(kind), called by the exit routine, moves every completed coverage into place for
// kind 1 and discards every coverage still being built for any other kind. Status 0, or -5
// when a coverage could not be moved into place.
MO_EXPORT void FEATHOLD(const int32_t& on);
MO_EXPORT void FEATCOMMIT(const int32_t& kind, int32_t& status);

// The path where a member file of the coverage is now (inside the temporary directory while
// the coverage is being built), named in the coverage's convention. `subclass` is used by
// kMemSubPal and kMemRxp only (lower-cased). Status 0; -1 blank name or a path that does not
// fit the field; -2 unknown member or a blank subclass where one is needed.
MO_EXPORT void CFNAME(Fstr cover, const int32_t& member, Fstr subclass, Fstr path, int32_t& status);

// The coverage's precision: 0 not a coverage, 1 single, 2 double.
MO_EXPORT void CTYPE(Fstr cover, int32_t& type);

// Creates a coverage (being built) and makes it the coverage the PUT calls write to; a
// coverage being written by an earlier COVCRE is closed first (COVCLS). Mode kCovNew or
// kCovReplace. Status 0; -1 the parent directory is missing or not writable; -2 the coverage
// exists (mode 1) or is already being built, or a bad mode.
MO_EXPORT void COVCRE(Fstr cover, const int32_t& mode, int32_t& status);
// Closes the files the PUT calls opened (ARC, LAB) of the coverage being written. The
// coverage itself is completed by EXTCOV.
MO_EXPORT void COVCLS();
// Appends an arc to the coverage being written: its number (also its user id), its vertex
// count (0 allowed) and vertices as (x, y) double pairs. A failure (no coverage being written,
// a negative count, a vertex that the coverage's precision cannot hold, a write error) is
// reported as a non-fatal error and spoils the coverage; nothing of the arc is stored.
MO_EXPORT void PUTLIN(const int32_t& number, const int32_t& npts, const double* xy);
// Appends a point: a label point with number and identifier `number`, values 0 and 1.
MO_EXPORT void PUTPNT(const int32_t& number, const double& x, const double& y);
// Appends a label point: number (its PAT record), identifier, x, y and the two values kept
// with it (real words 3 and 4 of the label record). Failures as PUTLIN.
MO_EXPORT void PUTLAB(const int32_t& number, const int32_t& id, const double& x, const double& y,
                      const double& v1, const double& v2);

// Makes the BND and TIC external and completes the coverage. `what` kExtBnd, kExtTic or
// kExtBndTic. A missing BND is computed from the arcs and label points (0, 0, 0, 0 when there
// are none); a missing TIC gets four tics at the BND's corners (1 lower left, 2 upper left,
// 3 upper right, 4 lower right); the QIRO tables "<cover>.bnd" (XMIN, YMIN, XMAX, YMAX) and
// "<cover>.tic" (IDTIC, XTIC, YTIC) are written from them. A coverage being built is then
// moved into place (at once, or when its last open file is closed). Status 0; -1 no such
// coverage; -2 bad `what`, or the coverage was spoiled by a failed write (it is discarded);
// -4 a corrupt BND or TIC; -5 a write or the move into place failed.
MO_EXPORT void EXTCOV(Fstr cover, const int32_t& what, int32_t& status);

// The next CCREAT makes a coverage derived from `source`: its precision follows the
// session's rule for derived coverages (as the source, single or double).
MO_EXPORT void CMODE1(Fstr source);
// Creates an empty coverage (being built, as COVCRE mode 1, without making it the PUT
// target). Status as COVCRE.
MO_EXPORT void CCREAT(Fstr cover, int32_t& status);
// Deletes a coverage: its directory and its attribute tables ("<cover>.<suffix>" in the
// workspace's QIRO directory). A coverage being built is discarded. Status 0; -1 no such
// coverage; -2 the directory is not a coverage; -5 a file could not be removed.
MO_EXPORT void CDELET(Fstr cover, int32_t& status);
// A dataset name that is not in use, in the directory of `near`: the seed (blank: "xx")
// followed by random lower-case letters and digits. Status 0; -1 when it does not fit.
MO_EXPORT void GENNAM(Fstr near, Fstr seed, Fstr name, int32_t& status);

// Directory scan of a coverage: kScanSections lists the names after ".sec" of the coverage's
// section tables, kScanRoutes those after ".rat" of its route tables; kScanRegions lists its
// region subclasses (sorted), kScanAnno its annotation subclasses (sorted; the plain
// annotation file is the subclass ""); kScanAll every feature class present (covinfo.h).
// COPEN gives a scan number; CENTRY gives the next entry's name (lower case) and kind (the
// scan kind; for kScanAll the entry's class code), status -1 and kind 0 after the last;
// CENTRF also gives the entry's flag (1 when it has no attribute table, else 0); CCLOSE ends
// the scan. COPEN status 0; -1 no such coverage; -2 a bad kind or no free scan (16 at once).
MO_EXPORT void COPEN(int32_t& scan, Fstr cover, const int32_t& kind, int32_t& status);
MO_EXPORT void CENTRY(const int32_t& scan, Fstr name, int32_t& kind, int32_t& status);
MO_EXPORT void CENTRF(const int32_t& scan, Fstr name, int32_t& kind, int32_t& flag, int32_t& status);
MO_EXPORT void CCLOSE(const int32_t& scan);
// Whether the coverage has the region subclass (1) or not (0); "*" asks for any.
MO_EXPORT void REGEXI(Fstr cover, Fstr subclass, int32_t& exists);
// Level of a feature class (1 polygons, 2 arcs, 3 label points, 4 nodes): 0 absent, 1 its
// feature file exists, 2 with its attribute table (PAT, AAT, PAT, NAT).
MO_EXPORT void CFCEXI(Fstr cover, const int32_t& fclass, int32_t& level);
