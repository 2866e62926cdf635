// The label sort: the label points of one or two coverages into a scratch unit, in sweep order.
#include <cstring>

#include "build/labels.h"
#include "mobase/mes.h"
#include "mobase/scr.h"
#include "mobase/srt.h"
#include "mofeat/label.h"

// Merges the labels of up to two units into one scratch file through callbacks given to SRTFIL.
// LABSRT opens the units and fills lsrblk, LBSRD then feeds records from the first unit and the
// second, LBSCMP orders them and LBSWR writes them out.
LabelSortBlock lsrblk;

void LBSRD(int32_t* rec, int32_t& end) {
  end = 1;
  while (lsrblk.current < 2 && lsrblk.units[lsrblk.current] != 0) {
    int32_t ipart[mofeat::kLabInt] = {};
    double rpart[mofeat::kLabReal] = {};
    int32_t status = 0;
    LABRD(lsrblk.units[lsrblk.current], ipart, rpart, status);
    if (status == 0) {
      std::memcpy(rec, &rpart[0], sizeof(double));
      std::memcpy(rec + 2, &rpart[1], sizeof(double));
      // The sign carries the coverage: id 7 is stored as 7 from the first unit and as -7 from the
      // second.
      rec[4] = lsrblk.current == 1 ? -ipart[1] : ipart[1];
      end = 0;
      return;
    }
    if (status != -1) FATAL("Unable to read label points (LBSRD)", -1);
    ++lsrblk.current;
  }
}

int32_t LBSCMP(const int32_t* a, const int32_t* b) {
  double ax, ay, bx, by;
  std::memcpy(&ax, a, sizeof ax);
  std::memcpy(&ay, a + 2, sizeof ay);
  std::memcpy(&bx, b, sizeof bx);
  std::memcpy(&by, b + 2, sizeof by);
  // Larger y sorts first, then smaller x: (5, 9) precedes (1, 8), which precedes (2, 8).
  if (ay > by) return -1;
  if (ay < by) return 1;
  if (ax < bx) return -1;
  if (ax > bx) return 1;
  return 0;
}

void LBSWR(const int32_t* rec) {
  int32_t status = 0;
  BWRITE(lsrblk.scratch, kLabelWords, rec, status);
  if (status != 0) FATAL("Unable to write label points (LBSWR)", -1);
}

void LABSRT(Fstr cover1, Fstr cover2, Fstr cover3, int32_t& unit, const int32_t& work_size, const int32_t&,
            int32_t& status) {
  status = -1;
  lsrblk = LabelSortBlock{};
  int32_t st = -1, u1 = 0, u2 = 0;
  if (!cover3.blank()) LABOPN(u1, cover3, 1, 1, st);
  // st starts at -1, so cover1 is opened both when cover3 is blank and when it fails to open.
  if (st != 0) LABOPN(u1, cover1, 1, 1, st);
  if (st != 0) return;
  if (!cover2.blank()) {
    LABOPN(u2, cover2, 1, 1, st);
    if (st != 0) {
      LABCLS(u1);
      return;
    }
  }
  SCRGET(unit, st);
  if (st != 0) {
    LABCLS(u1);
    if (u2) LABCLS(u2);
    return;
  }
  lsrblk.units[0] = u1, lsrblk.units[1] = u2, lsrblk.scratch = unit;
  int32_t memrecs = work_size / kLabelWords;
  SRTFIL(LBSRD, LBSCMP, LBSWR, kLabelWords, memrecs < 1 ? 1 : memrecs, st);
  LABCLS(u1);
  if (u2) LABCLS(u2);
  BREWND(unit);
  status = st == 0 ? 0 : -1;
}
