// Fuzz target: the readers of a QIRO directory: the directory file, a table file (items and
// records, decoding, search, sort into a new table, an update) and a raw data file attached
// to a table.
// Input: one control byte, then the bytes of one file. Control bits 0-1: which file (0 the
// directory file, 1 the table file of table "t1", 2 a raw data file attached to a new table,
// 3 the directory file beside a damaged second table); bit 2 the PRE-7.0 file names.
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"

namespace {

using namespace mofeat;

constexpr int32_t kMaxRecords = 500;
constexpr int32_t kMaxItems = 40;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

void word(std::string& b, int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// A directory file listing tables t1 (file 1) and t2 (file 2).
std::string valid_dir(bool pre) {
  std::string b("MFQD", 4);
  word(b, 1);
  word(b, 380);
  word(b, 2);
  for (int n = 1; n <= 2; ++n) {
    std::string r(380, '\0');
    std::string name = "t" + std::to_string(n);
    std::memset(r.data(), ' ', 32);
    std::memcpy(r.data(), name.data(), name.size());
    char stem[16];
    std::snprintf(stem, sizeof stem, pre ? "ZEM%03d  " : "ZEM%04d ", n);
    std::memcpy(r.data() + 32, stem, 8);
    std::memset(r.data() + 40, ' ', 8);
    std::memcpy(r.data() + 40, "ZEM", 3);
    r[78] = r[79] = ' ';
    b += r;
  }
  return b;
}

// A table of items CODE (binary integer 4), NAME (characters 6), V (binary float 8), D (date),
// N (number as text 8) and three records.
std::string valid_table() {
  struct Def {
    const char* name;
    int32_t type, width, out, dec;
  };
  const Def defs[] = {{"CODE", 5, 4, 5, 0}, {"NAME", 2, 6, 6, -1}, {"V", 6, 8, 18, 5},
                      {"D", 1, 8, 8, -1}, {"N", 4, 8, 8, 2}};
  std::string b("MFQT", 4);
  word(b, 1);
  word(b, 34);
  word(b, 3);
  word(b, 5);
  b.append(12, '\0');
  int32_t at = 0;
  for (const Def& d : defs) {
    std::string names(48, ' ');
    std::memcpy(names.data(), d.name, std::strlen(d.name));
    b += names;
    for (int32_t v : {d.type, d.width, d.out, d.dec, 4, 0, -1, -1, -1, -1, 0}) word(b, v);
    word(b, at);
    at += d.width;
  }
  for (int32_t r = 0; r < 3; ++r) {
    int32_t code = 7 - 3 * r;
    word(b, code);
    b += "road  ";
    double v = 0.5 * r;
    b.append(reinterpret_cast<const char*>(&v), 8);
    b += "19990131";
    b += r == 1 ? "   -2.50" : "   12.25";
  }
  return b;
}

std::string table_file(const std::string& qdir, bool pre, int n) {
  char name[16];
  std::snprintf(name, sizeof name, pre ? "zem%03ddat" : "zem%04d.dat", n);
  return qdir + "/" + name;
}

// Reads an open table whole: its properties, items, records and every item of each.
void read_table(int32_t h, int32_t nrec, int32_t reclen) {
  int32_t nitems = 0, st = 0;
  INFINF(h, 1, nitems);
  check(nitems >= 0);
  std::vector<std::vector<int32_t>> descs;
  for (int32_t i = 1; i <= nitems && i <= kMaxItems; ++i) {
    Ftext<16> name;
    int32_t def[kItemDef];
    INFITM(h, i, name, def, st);
    check(st == 0);
    std::vector<int32_t> desc(kItemDesc);
    int32_t found = 0;
    INFEXI(h, name, 16, desc.data(), found);
    if (found) descs.push_back(desc);
  }
  std::vector<int32_t> rec(static_cast<size_t>(reclen) / 4 + 2);
  for (int32_t r = 1; r <= nrec && r <= kMaxRecords; ++r) {
    INFGET(h, r, rec.data(), st);
    check(st == 0);
    for (auto& d : descs) {
      double v = 0;
      Ftext<64> text;
      INFDEC(rec.data(), d.data(), v, text, st);
    }
  }
  INFGET(h, nrec + 1, rec.data(), st);
  check(st != 0);
  if (!descs.empty()) {
    int32_t found = 0, recno = 0;
    INFBIN(h, descs[0].data(), 5.0, found, recno);
    check(recno >= 1 && recno <= nrec + 1);
  }
}

void exercise(const std::string& ws, bool attach_raw, const std::string& raw) {
  Ftext<128> dir((ws + "/qiro"));
  Ftext<8> wordf("ZEM");
  int32_t h = 0, nrec = 0, reclen = 0, st = 0;
  VIVIRU(Fstr("t1"), dir, wordf, 1, h, nrec, reclen, st);
  if (st == 0) {
    check(nrec >= 0 && reclen >= 0);
    read_table(h, nrec, reclen);
    // Sorted into a new table with the same items.
    int32_t out = 0;
    INFDEF(Fstr("sorted"), dir, wordf, h, out, st);
    if (st == 0) {
      Ftext<32> keys("NAME            CODE");
      INFSRT(h, out, keys, st);
      INFCLS(out);
    }
    if (attach_raw) {
      int32_t target = 0;
      INFDEF(Fstr("attached"), dir, wordf, h, target, st);
      if (st == 0) {
        INFXTN(target, Fstr(raw), st);
        INFCLS(target);
      }
      int32_t a = 0, an = 0, al = 0;
      VIVIRU(Fstr("attached"), dir, wordf, 1, a, an, al, st);
      if (st == 0) {
        read_table(a, an, al);
        INFCLS(a);
      }
    }
    INFCLS(h);
  }
  VIVIRU(Fstr("t2"), dir, wordf, 1, h, nrec, reclen, st);
  if (st == 0) INFCLS(h);
  // An update: the first record written back.
  VIVIRU(Fstr("t1"), dir, wordf, 2, h, nrec, reclen, st);
  if (st == 0) {
    std::vector<int32_t> rec(static_cast<size_t>(reclen) / 4 + 2);
    if (nrec > 0) {
      INFGET(h, 1, rec.data(), st);
      if (st == 0) INFPUT(h, 1, rec.data(), st);
    }
    INFCLS(h);
  }
  INFERS(Fstr("t2"), dir, wordf, st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::start();
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const bool pre = (control & 4) != 0;
  const int which = control & 3;

  const std::string ws = fuzz::scratch() + "/ws";
  const std::string qdir = ws + "/qiro";
  fuzz::clear(fuzz::scratch());
  ::mkdir(ws.c_str(), 0700);
  ::mkdir(qdir.c_str(), 0700);
  const std::string dirfile = qdir + (pre ? "/zemdr9" : "/zem.dir");
  fuzz::put(dirfile, which == 0 || which == 3 ? std::string(bytes) : valid_dir(pre));
  fuzz::put(table_file(qdir, pre, 1), which == 1 ? std::string(bytes) : valid_table());
  fuzz::put(table_file(qdir, pre, 2), which == 3 ? std::string(bytes.substr(0, bytes.size() / 2)) : valid_table());
  const std::string raw = ws + "/raw.dat";
  if (which == 2) fuzz::put(raw, bytes);
  fuzz::guarded([&] { exercise(ws, which == 2, raw); });
  return 0;
}
