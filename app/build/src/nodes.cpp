// Node numbering and node records, the node order channel, and the node value taken from a
// node attribute channel.
#include "build/nodes.h"

#include <cstdlib>
#include <cstring>

#include "build/sweep.h"
#include "build/arctab.h"
#include "mobase/mem.h"
#include "mobase/mes.h"

// Packs an id and its coverage into one word, and keeps a two-word record for each node from
// NODINI to NODEND. Ids of 0 or below are shifted to kCoverFlag and up, which leaves the sign free
// to mark coverage 2. NODNID issues numbers from nodblk.counter and stores a source value and a
// segment count; NODMRK later replaces the count by a negated mark. NODEND hands these records to
// NODNAT or NODSAV before releasing the channels.
int32_t covid_encode(int32_t id, int32_t coverage) {
  int32_t w = id <= 0 ? kCoverFlag - id : id;
  return coverage == 2 ? -w : w;
}

// Undoes covid_encode: id -5 of coverage 2 was stored as -(kCoverFlag + 5), its magnitude is at
// least kCoverFlag, and kCoverFlag - (kCoverFlag + 5) gives -5. The 64-bit step lets the smallest
// int32_t be negated without overflow.
int32_t covid_decode(int32_t word) {
  int64_t a = word < 0 ? -static_cast<int64_t>(word) : word;
  return static_cast<int32_t>(a >= kCoverFlag ? kCoverFlag - a : a);
}

int32_t covid_cover(int32_t word) { return word < 0 ? 2 : 1; }

namespace {

void get_node(int32_t node, int32_t* w, const char* message) {
  // Starting at -1 makes a missing channel or a number outside 1 to counter - 1 fatal without
  // calling MEMGET.
  int32_t status = -1;
  if (nodblk.channel > 0 && node >= 1 && node < nodblk.counter) MEMGET(nodblk.channel, node, w, status);
  if (status != 0) FATAL(message, -1);
}

void put_node(int32_t node, const int32_t* w, const char* message) {
  int32_t status = 0;
  MEMPUT(nodblk.channel, node, w, status);
  if (status != 0) FATAL(message, -1);
}

void drop_channels() {
  if (nodblk.channel > 0) MEMDEL(nodblk.channel);
  if (nodblk.order_channel > 0) MEMDEL(nodblk.order_channel);
  nodblk.channel = 0;
  nodblk.order_channel = 0;
  nodblk.order_arc_unit = 0;
}

}  // namespace

// Numbering continues after the records loaded for the output: with 40 saved nodes the next one is
// 41. A blank output leaves the channel at 0, and NODNID then only counts.
void NODINI(Fstr cover1, Fstr cover2, Fstr output, const int32_t& kind) {
  if (kind < 1 || kind > 5) {
    MESINT(kind);
    MESRTN("NODINI");
    FATAL("%1% is an illegal value for KIND.", -1);
  }
  std::memset(nodblk.stats, 0, sizeof nodblk.stats);
  drop_channels();
  nodblk.counter = 1;
  nodblk.kind = kind;
  Fstr(nodblk.cover1).clear();
  Fstr(nodblk.cover2).clear();
  Fstr(nodblk.output).set(output.trim());
  if (!output.blank()) {
    int32_t status = 0;
    MEMCRE(2, nodblk.channel, status);
    if (status != 0) FATAL("Unable to allocate virtual memory. (NODINI)", -1);
    int32_t last = 0;
    nrf_load(output, nodblk.channel, last);
    nodblk.counter = last + 1;
  }
  if (kind >= 2 && kind <= 4) {
    if (!nat_exists(cover1)) {
      // Kind 1 turns NODMRK into a no-op and makes NODEND skip NODNAT, as there are no attributes
      // to carry.
      nodblk.kind = 1;
    } else {
      Fstr(nodblk.cover1).set(cover1.trim());
      Fstr(nodblk.cover2).set(cover2.trim());
    }
  }
}

void NODNID(const int32_t& value, const int32_t& kind, const int32_t& nseg, int32_t& node) {
  if (value < 0) {
    node = -value;
    int32_t w[2];
    if (nodblk.channel > 0) {
      get_node(node, w, "BAD NODE (NODNID)");
      // A stored count below 1 is taken as 1 before adding, so 3 plus 2 segments gives 5, while a
      // marked -4 plus 2 gives 3.
      w[1] = (w[1] > 1 ? w[1] : 1) + nseg;
      put_node(node, w, "BAD NODE (NODNID)");
    }
    return;
  }
  node = nodblk.counter;
  nodblk.counter += 1;
  if (nodblk.channel > 0) {
    // The factor is 1 for kind 1 and -1 for kind 2, so value 6 of kind 2 is stored as -6, the sign
    // NODNAT uses to choose the table.
    int32_t w[2] = {value * (3 - 2 * kind), nseg};
    put_node(node, w, "Unable to allocate virtual memory. (NODNID)");
  }
}

void NODMRK(const int32_t& node, const int32_t& v) {
  if (nodblk.kind == 1) return;
  int32_t w[2];
  get_node(node, w, "BAD NODE (NODMRK)");
  // A negative word is an earlier mark and is kept, so the first positive v wins.
  if (w[1] < 0) return;
  w[1] = -v;
  put_node(node, w, "BAD NODE (NODMRK)");
}

void NODVAL(const int32_t& node, int32_t& v) {
  int32_t w[2];
  get_node(node, w, "BAD NODE (NODVAL)");
  v = w[0];
}

void NODSVL(const int32_t& node, const int32_t& v) {
  int32_t w[2];
  get_node(node, w, "BAD NODE (NODSVL)");
  w[0] = v;
  put_node(node, w, "BAD NODE (NODSVL)");
}

void NODORD(const int32_t& arc_unit) {
  nodblk.order_arc_unit = arc_unit;
  if (nodblk.order_channel > 0) MEMDEL(nodblk.order_channel);
  int32_t status = 0;
  MEMCRE(1, nodblk.order_channel, status);
  if (status != 0) FATAL("Unable to allocate virtual memory. (NODORD)", -1);
}

void NORDER(const int32_t& node, int32_t& newnode) {
  int32_t status = -1;
  if (nodblk.order_channel > 0 && node >= 1) MEMGET(nodblk.order_channel, node, &newnode, status);
  if (status != 0) FATAL("Error while reading NFR (NORDER).", -1);
}

void NODEND(float* stats) {
  if (nodblk.kind >= 2 && nodblk.kind <= 4) {
    NODNAT();
    if (nodblk.order_arc_unit != 0 && nodblk.renumbered) NODREN();
  } else if (nodblk.kind == 5) {
    NODSAV();
  }
  drop_channels();
  // The table is handed out column by column: row 2 of column 1 lands in stats[7].
  for (int32_t col = 0; col < 4; ++col)
    for (int32_t row = 0; row < 5; ++row) stats[col * 5 + row] = nodblk.stats[row][col];
}

// Returns the coded flag of the winning slot, not its attribute value, or 0 when no slot has a
// flag. Among equal ranks the first slot in node order wins. On a conflict status becomes -1;
// otherwise it keeps the caller's value.
void nat_node_value(const int32_t& natchn, const double* point, int32_t& value, int32_t& status) {
  int32_t best_rank = 0, best_flag = 0, first4 = 0, first4_flag = 0;
  bool conflict = false;
  int32_t conflict_flag = 0;
  for (int32_t k = 1; k <= nodblk.n; ++k) {
    const NodeSlot& s = nodblk.slot[nodblk.order[k]];
    if (s.near_flag == 0) continue;
    int32_t v = 0, st = -1;
    int32_t rec = covid_decode(s.near_flag);
    if (rec >= 1) MEMGET(natchn, rec, &v, st);
    if (st != 0) FATAL("Memsys node ID get error", -1);
    int32_t rank = v == -888888888 ? 2 : (v == -999999999 ? 3 : 4);
    if (rank == 4) {
      if (first4_flag == 0) {
        first4 = v, first4_flag = s.near_flag;
      } else if (v != first4 && !conflict) {
        conflict = true, conflict_flag = s.near_flag;
      }
    }
    if (rank > best_rank) best_rank = rank, best_flag = s.near_flag;
  }
  value = best_flag;
  if (conflict) {
    NONFTL("There is a -ID conflict between node attributes records", -1);
    MESINT(first4_flag);
    MESINT(conflict_flag);
    MESDBL(point[0], 3);
    MESDBL(point[1], 3);
    NONFTL("%1% and %2% at location X = %3% Y = %4%", -1);
    nodblk.nat_conflicts += 1;
    status = -1;
  }
}
