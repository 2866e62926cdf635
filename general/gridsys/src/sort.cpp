// The steps the gridding commands' sorts share: the arcs read one by one, the sweep order of
// segments by their upper ends, the scratch file of the sorted records, the sort's outcome.
#include "gridsys/sort.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include "mobase/mes.h"
#include "mobase/scr.h"

// Sorts records made from arcs and keeps the result in a scratch file for the gridding commands.
// grsarcsrt fills grsscm, prepares the arc buffer and runs SRTFIL with the caller's supply and
// compare routines and TOVWRS as the writer. TOVWRS receives nothing but the record, so the unit,
// the record length and the failure flag reach it through grsscm, which therefore serves one sort
// at a time. grssrt then folds the possible failures into one status, and grsrwd rewinds the
// scratch file for reading.
GrsScratchBlock grsscm;

bool GrsArcFile::open(Fstr cover, int32_t& status) {
  int32_t st = 0;
  ARCOPN(unit, cover, 1, 1, st);
  if (st == 0) return true;
  unit = 0;
  NONFTL("Cannot open input coverage ARC file.", -1);
  status = -4;
  return false;
}

void GrsArcFile::close() {
  if (unit != 0) ARCCLS(unit);
  unit = 0;
}

void GrsArcs::start(int32_t arc_unit) {
  unit = arc_unit;
  vertex = 0;
  left = 0;
  failure = 0;
  int32_t n = 0;
  ARCMAX(arc_unit, n);
  maxpts = n > 1 ? n : 1;
  // Two words go into one buffer element, rounded up: 7 words take 4 elements.
  buf.assign((static_cast<size_t>(mofeat::arc_words(maxpts)) + 1) / 2, 0);
}

void GrsArcs::release() {
  buf.clear();
  buf.shrink_to_fit();
}

void GrsArcs::unreadable() {
  NONFTL("Cannot read input coverage ARC file.", -1);
  failure = -4;
}

int64_t grsbudget() {
  if (const char* text = std::getenv("ZEM_SORT_BUDGET"); text && *text) {
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text, &end, 10);
    // The whole text must be one positive decimal number that fits; "12x", "0" or an overflow
    // gives the default of 16777216 instead.
    if (errno == 0 && *end == '\0' && n > 0) return n;
  }
  return int64_t{16} << 20;
}

int32_t grsarcsrt(GrsArcs& arcs, int32_t unit, int32_t scratch, int32_t words, SrtSupply supply,
                  SrtCompare compare, const char* unsorted) {
  grsscm = GrsScratchBlock{scratch, words, false};
  try {
    arcs.start(unit);
  } catch (const std::bad_alloc&) {
    NONFTL("Cannot read input coverage ARC file.", -1);
    return -4;
  }
  int32_t st = 0;
  SRTFIL(supply, compare, TOVWRS, words, 1000, st);
  const int32_t status = grssrt(arcs.failure, st, grsscm.write_failed, unsorted);
  arcs.release();
  return status;
}

int32_t TOVCMP(const int32_t* a, const int32_t* b) { return grsupper<float>(a, b); }

void TOVWRS(const int32_t* rec) {
  int32_t st = 0;
  BWRITE(grsscm.unit, grsscm.words, rec, st);
  // The flag is not cleared until the next sort starts, so one failed write fails the whole sort
  // even if later writes succeed.
  if (st != 0) grsscm.write_failed = true;
}

bool grsscr(GrsOutput& out, int32_t& status) {
  int32_t st = 0;
  SCRGET(out.scratch, st);
  if (st == 0) return true;
  out.scratch = 0;
  NONFTL("Unable to create a scratch file.", -1);
  status = -8;
  return false;
}

bool grsrwd(int32_t scratch, const char* unsorted, int32_t& status) {
  BREWND(scratch);
  // Records that could not be stored in the scratch file would be missing from the grid.
  int32_t end = 0, none = 0;
  BREAD(scratch, 0, &none, end);
  if (end >= 0) return true;
  NONFTL(unsorted, -1);
  status = -8;
  return false;
}

int32_t grssrt(int32_t failure, int32_t sort_status, bool write_failed, const char* unsorted) {
  // Nothing is printed for a supply failure, because unreadable() reports when it sets one.
  if (failure != 0) return failure;
  if (sort_status == 0 && !write_failed) return 0;
  NONFTL(unsorted, -1);
  return -8;
}
