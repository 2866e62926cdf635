// The label-point stream: 5-word records (x, y, id) read ahead from a scratch unit.
#include "build/labels.h"

#include <cstring>

#include "mobase/mes.h"
#include "mobase/scr.h"

// Keeps one label point ahead of the caller: CNTINI resets the state and fetches the first record,
// CNTPEK shows the held point without consuming it, and CNTGET hands it out and fetches the next.
LabelStreamBlock labblk;

namespace {

void read_ahead() {
  int32_t w[kLabelWords] = {}, end = 0;
  BREAD(labblk.unit, kLabelWords, w, end);
  labblk.eof = end != 0 ? 1 : 0;
  if (labblk.eof) return;
  std::memcpy(&labblk.x, w, sizeof(double));
  std::memcpy(&labblk.y, w + 2, sizeof(double));
  labblk.id = w[4];
}

}  // namespace

void CNTINI(const int32_t& sw, const int32_t& unit) {
  labblk = LabelStreamBlock{};
  // With sw 0 the stream stays closed, and CNTPEK then reports the end.
  if (sw == 0) return;
  labblk.open = 1;
  labblk.unit = unit;
  read_ahead();
}

void CNTPEK(double& x, double& y, int32_t& eof) {
  eof = labblk.open ? labblk.eof : 1;
  if (eof == 0) x = labblk.x, y = labblk.y;
}

void CNTGET(int32_t& id, double& x, double& y) {
  if (!labblk.open || labblk.eof) FATAL("READING PAST EOF (PNTGET)", -1);
  id = labblk.id, x = labblk.x, y = labblk.y;
  read_ahead();
}
