// Priority queue on a memory channel: a binary heap with the top at position 1.
#include "hpsort/hpsort.h"

#include "mobase/mem.h"
#include "mobase/mes.h"

namespace {

int32_t get(const int32_t* h, int32_t pos) {
  int32_t v = 0, status = 0;
  MEMGET(h[0], pos + 2, &v, status);
  if (status != 0) FATAL("CORRUPTED HEAP (HSGET)", -1);
  return v;
}

bool put(const int32_t* h, int32_t pos, int32_t v) {
  int32_t status = 0;
  MEMPUT(h[0], pos + 2, &v, status);
  return status == 0;
}

}  // namespace

void HSNOAR() {}

void HSINIT(int32_t* h) {
  int32_t status = 0;
  MEMCRE(1, h[0], status);
  if (status != 0) h[0] = 0;
  h[1] = 0;
}

void HSADD(int32_t* h, const int32_t& elem, HsArg arg1, HsCompare cmp, HsArg arg2, int32_t& status) {
  status = 0;
  int32_t p = h[1] + 1;
  if (h[0] <= 0 || !put(h, p, elem)) {
    status = -1;
    return;
  }
  h[1] = p;
  // Parents move down into the hole; the element goes where the hole stops.
  const int32_t start = p;
  while (p > 1) {
    int32_t parent = get(h, p / 2);
    int32_t r = cmp(elem, parent, arg1, arg2);
    if (r <= 0) break;
    if (r != 1) {
      MESINT(r);
      FATAL("ILLEGAL VALUE %1% RETURNED FROM HSCOMP (HSADD)", -1);
    }
    put(h, p, parent);
    p /= 2;
  }
  if (p != start) put(h, p, elem);
}

void HSRMOV(int32_t* h, int32_t& elem, HsArg arg1, HsCompare cmp, HsArg arg2, int32_t& status) {
  int32_t n = h[1];
  if (n <= 0) {
    status = -1;
    return;
  }
  status = 0;
  elem = get(h, 1);
  int32_t x = get(h, n);
  put(h, 1, x);
  put(h, n, 0);
  n -= 1;
  h[1] = n;
  // Children move up into the hole; x goes where the hole stops.
  int32_t p = 1;
  for (;;) {
    int32_t c = 2 * p;
    if (c > n) break;
    int32_t child = get(h, c);
    if (c < n) {
      int32_t right = get(h, c + 1);
      if (cmp(child, right, arg1, arg2) < 0) {
        c += 1;
        child = right;
      }
    }
    if (cmp(x, child, arg1, arg2) >= 0) break;
    put(h, p, child);
    p = c;
  }
  if (p != 1) put(h, p, x);
}

void HSPEEK(const int32_t* h, int32_t& elem, int32_t& status) {
  if (h[1] <= 0) {
    status = -1;
    return;
  }
  elem = get(h, 1);
  status = 0;
}

void HSDEL(int32_t* h) {
  if (h[0] > 0) MEMDEL(h[0]);
  h[0] = 0;
  h[1] = 0;
}
