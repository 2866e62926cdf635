// Node attribute tables and the node record file: loading and saving node records, carrying
// the node attribute records of the source coverages into the output under new numbers, and
// renumbering the nodes of an ARC file.
#include <algorithm>
#include <string>
#include <vector>

#include "build/nodes.h"
#include "build/sweep.h"
#include "mobase/lun.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"

namespace {

// Moves node records between files and the channels held in nodblk. A run may start from records
// that nrf_load brings back; at its end NODSAV writes them out again, or NODNAT turns the marked
// nodes into an output attribute table with dense new numbers. NODNAT leaves the old-to-new map in
// the order channel, and NODREN reads it through NORDER to rewrite the arcs, so it must follow
// NODNAT. NATRD and NATEND separately create and release a channel of decoded item values.
// Failures in the node steps are reported under the routine name passed here.
[[noreturn]] void fatal_in(const char* routine, const char* text) {
  MESRTN(routine);
  FATAL(text, -1);
}

// A file of the builder's own beside the coverage's ARC file, in the coverage's naming
// convention ("<name>.adf" or "<name>"). False when the coverage cannot be named.
bool member_path(Fstr cover, const char* name, PathText& path) {
  PathText arc;
  int32_t status = 0;
  CFNAME(cover, mofeat::kMemArc, " ", arc, status);
  if (status != 0) return false;
  std::string a = arc.str();
  size_t slash = a.rfind('/');
  // With the name nrf, an ARC path d/arc.adf gives d/nrf.adf, and d/arc gives d/nrf.
  bool dotted = a.size() >= 4 && a.compare(a.size() - 4, 4, ".adf") == 0;
  std::string p = (slash == std::string::npos ? std::string() : a.substr(0, slash + 1)) + name + (dotted ? ".adf" : "");
  if (static_cast<int32_t>(p.size()) > PathText::size) return false;
  c2f77(p.c_str(), path.f());
  return true;
}

// Opens a coverage's node attribute table for reading; 0 when it has none.
int32_t open_nat(Fstr cover, int32_t& nrec, int32_t& reclen) {
  Ftext<128> dir, table;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(cover, dir, word, prefix);
  INFCOV(prefix, 4, " ", table);
  if (table.trim().empty()) return 0;
  int32_t h = 0, status = 0;
  VIVIRU(table, dir, word, 1, h, nrec, reclen, status);
  return status == 0 ? h : 0;
}

}  // namespace

// Record k of the file becomes node k of the channel, so saved numbers stay valid, and last
// returns the highest one. A file that does not exist is no error and leaves last at 0; one that
// exists but cannot be read in records of two words is fatal.
void nrf_load(Fstr output, const int32_t& channel, int32_t& last) {
  last = 0;
  PathText path;
  if (!member_path(output, "nrf", path)) return;
  int32_t status = -1;
  AEXIST(path, status);
  if (status != 0) return;
  int32_t unit = 0;
  VOPEN(unit, path, 1, status);
  if (status != 0) fatal_in("NODINI", "Unable to read NRF.");
  int32_t n = VNREC(unit);
  for (int32_t k = 1; k <= n; ++k) {
    int32_t w[2] = {0, 0}, count = 0;
    VREADR(unit, k, w, 2, count, status);
    if (status != 0 || count != 2) {
      VCLOSE(unit);
      fatal_in("NODINI", "Unable to read NRF.");
    }
    MEMPUT(channel, k, w, status);
    if (status != 0) fatal_in("NODINI", "Unable to allocate virtual memory.");
  }
  VCLOSE(unit);
  last = n;
}

bool nat_exists(Fstr cover) {
  int32_t level = 0;
  CFCEXI(cover, 4, level);
  return level >= 2;
}

// Without a table for coverage 1 nothing is written and renumbered stays 0, which makes NODEND
// skip NODREN. Otherwise nodes are taken in old order and the kept ones numbered from 1. If nodes
// 1, 2 and 3 hold second words -5, 0 and -9, node 1 stays 1, node 2 is dropped and node 3 becomes
// 2, which sets renumbered.
void NODNAT() {
  nodblk.renumbered = 0;
  int32_t n1 = 0, len1 = 0, n2 = 0, len2 = 0;
  int32_t h1 = open_nat(Fstr(nodblk.cover1), n1, len1);
  if (h1 == 0) return;
  int32_t h2 = 0;
  if (nodblk.kind == 4) {
    h2 = open_nat(Fstr(nodblk.cover2), n2, len2);
    if (h2 == 0) fatal_in("NODNAT", "Unable to open overlay coverage NAT.");
  }
  // The output table: kind 3 a plain record file, else a table with coverage 1's items.
  int32_t out = 0, status = 0;
  bool plain = nodblk.kind == 3;
  if (plain) {
    PathText path;
    if (!member_path(Fstr(nodblk.output), "natrec", path)) fatal_in("NODNAT", "Unable to create New NAT.");
    VCREAT(out, path, 0, 0, 0, 0, 0, status);
  } else {
    Ftext<128> dir, table;
    Ftext<8> word;
    Ftext<32> prefix;
    INFARC(Fstr(nodblk.output), dir, word, prefix);
    INFCOV(prefix, 4, " ", table);
    INFDEF(table, dir, word, h1, out, status);
  }
  if (status != 0) fatal_in("NODNAT", "Unable to create New NAT.");
  if (nodblk.order_channel == 0) {
    MEMCRE(1, nodblk.order_channel, status);
    if (status != 0) fatal_in("NODNAT", "Unable to allocate virtual memory.");
  }
  const int32_t words = (len1 + 3) / 4;
  // At least two words are needed because rec[0] and rec[1] are written below whatever the table's
  // record length.
  std::vector<int32_t> rec(static_cast<size_t>(words < 2 ? 2 : words));
  std::vector<int32_t> rec2(static_cast<size_t>((len2 + 3) / 4 + 1));
  int32_t newnode = 0;
  for (int32_t node = 1; node < nodblk.counter; ++node) {
    int32_t w[2] = {0, 0};
    MEMGET(nodblk.channel, node, w, status);
    if (status != 0) fatal_in("NODNAT", "NAT record read error");
    // A positive second word is still the segment count from NODNID, so NODMRK has not reached
    // this node. A mark is stored negated, and zero means the node gets no output record.
    if (w[1] > 0) {
      MESINT(node);
      fatal_in("NODNAT", "NODE#%1% is not marked.");
    }
    if (w[1] == 0) continue;
    ++newnode;
    std::fill(rec.begin(), rec.end(), 0);
    // The sign of the first word picks the source table: 12 is record 12 of coverage 1, -12 is
    // record 12 of coverage 2. With 0 the record stays zero apart from its first two words.
    if (w[0] > 0) {
      INFGET(h1, w[0], rec.data(), status);
      if (status != 0) fatal_in("NODNAT", "NAT record read error");
    } else if (w[0] < 0 && h2 != 0) {
      INFGET(h2, -w[0], rec2.data(), status);
      if (status != 0) fatal_in("NODNAT", "NAT record read error");
      // The two tables may differ in record length, so the copy stops at the shorter buffer and
      // the rest of rec keeps its zeros.
      std::copy(rec2.begin(), rec2.begin() + std::min(rec2.size(), rec.size()), rec.begin());
    }
    // The mark, turned positive again, and the new number replace what the source record held in
    // these two words.
    rec[0] = -w[1];
    rec[1] = newnode;
    if (plain) {
      VWRITE(out, newnode, rec.data(), static_cast<int32_t>(rec.size()));
    } else {
      INFPUT(out, newnode, rec.data(), status);
      if (status != 0) fatal_in("NODNAT", "Unable to create New NAT.");
    }
    MEMPUT(nodblk.order_channel, node, &newnode, status);
    if (newnode != node) nodblk.renumbered = 1;
  }
  if (plain)
    VCLOSE(out);
  else
    INFCLS(out);
  INFCLS(h1);
  if (h2) INFCLS(h2);
}

// Needs the order channel, so it has to run before NODEND drops the channels. Arcs are rewritten
// in place by record number, and an arc whose two nodes keep their numbers is not written. NORDER
// is fatal for a node number below 1.
void NODREN() {
  const int32_t unit = nodblk.order_arc_unit;
  int32_t count = 0, maxpts = 0;
  ARCREC(unit, count);
  ARCMAX(unit, maxpts);
  std::vector<int32_t> rec(static_cast<size_t>(mofeat::arc_words(maxpts)));
  for (int32_t r = 1; r <= count; ++r) {
    int32_t status = 0;
    ARCRDR(unit, r, rec.data(), maxpts, status);
    if (status != 0) fatal_in("NODREN", "Error while reading NFR (NORDER).");
    int32_t from = 0, to = 0;
    NORDER(rec[mofeat::kArcFrom], from);
    NORDER(rec[mofeat::kArcTo], to);
    if (from == rec[mofeat::kArcFrom] && to == rec[mofeat::kArcTo]) continue;
    rec[mofeat::kArcFrom] = from;
    rec[mofeat::kArcTo] = to;
    ARCWTR(unit, r, rec.data(), status);
    if (status != 0) fatal_in("NODREN", "Unable to rewrite arc (NODREN).");
  }
}

// Writes node k as record k with two words, the layout nrf_load expects. The counter is the next
// free number, so the loop stops one short of it.
void NODSAV() {
  PathText path;
  int32_t unit = 0, status = -1;
  if (member_path(Fstr(nodblk.output), "nrf", path)) VCREAT(unit, path, 8, 0, 0, 0, 0, status);
  if (status != 0) fatal_in("NODSAV", "Unable to save NRF.");
  for (int32_t node = 1; node < nodblk.counter; ++node) {
    int32_t w[2] = {0, 0};
    MEMGET(nodblk.channel, node, w, status);
    if (status != 0) {
      VCLOSE(unit);
      fatal_in("NODSAV", "Unable to save NRF.");
    }
    VWRITE(unit, node, w, 2);
  }
  VCLOSE(unit);
}

// Fills a new channel with the value of one item, record r of the table going to entry r, which is
// how nat_node_value looks it up. The channel stays 0 when there is no table or the INFINF query
// does not answer 1.
void NATRD(Fstr cover, const int32_t&, int32_t& channel) {
  channel = 0;
  int32_t nrec = 0, reclen = 0;
  int32_t h = open_nat(cover, nrec, reclen);
  if (h == 0) return;
  int32_t held = 0;
  INFINF(h, 16, held);
  if (held != 1) {
    INFCLS(h);
    return;
  }
  int32_t status = 0;
  MEMCRE(1, channel, status);
  if (status != 0) FATAL("Cannot creat NAT memsys channel", -1);
  Ftext<16> item;
  FATITM(cover, 2, item);
  int32_t desc[mofeat::kItemDesc] = {}, found = 0;
  INFEXI(h, item, 16, desc, found);
  if (!found) FATAL("NAT -ID item definition error", -1);
  std::vector<int32_t> rec(static_cast<size_t>((reclen + 3) / 4 + 1));
  for (int32_t r = 1; r <= nrec; ++r) {
    INFGET(h, r, rec.data(), status);
    if (status != 0) FATAL("NAT record read error", -1);
    double value = 0;
    Ftext<32> text;
    INFDEC(rec.data(), desc, value, text, status);
    // The range is tested before the cast because converting a double outside the int32_t range is
    // undefined. The negated form also rejects a NaN, which fails both comparisons.
    if (status != 0 || !(value >= -2147483648.0 && value <= 2147483647.0)) FATAL("NAT record decoding error", -1);
    int32_t v = static_cast<int32_t>(value);
    MEMPUT(channel, r, &v, status);
  }
  INFCLS(h);
}

// Accepts the 0 that NATRD returns when it made no channel.
void NATEND(const int32_t& channel) {
  if (channel != 0) MEMDEL(channel);
}
