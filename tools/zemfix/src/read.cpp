// zemfix: datasets of a workspace read back through the feature and grid libraries.
#include <cstring>

#include "base/text.h"
#include "internal.h"
#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mofeat/label.h"
#include "mofeat/pal.h"
#include "mofeat/qiro.h"
#include "mofeat/tic.h"
#include "mofeat/tol.h"
#include "mogridio/grid.h"
#include "mogridio/gread.h"
#include "mobase/wsnames.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Throws on every call and returns to no caller, so a caller holding an open unit or handle has to
// release it first, or leave that to a catch block around the call.
[[noreturn]] void unreadable(const std::string& what, const std::string& name, const char* call, int32_t st) {
  throw Error("cannot read " + what + " " + name + ": " + call + " status " + std::to_string(st));
}

// A field of a record: trailing blanks and NULs dropped, leading blanks too when asked.
std::string trim(const char* p, size_t n, bool left) {
  // The blank set is given with its length of 2, because a view built from the bare literal would
  // stop at the NUL and trim blanks alone.
  const std::string_view v = base::trim_right({p, n}, std::string_view(" \0", 2));
  return std::string(left ? base::trim_left(v) : v);
}

// Turns an open table into texts: the item definitions are collected first, then each record is
// cut up by walking those definitions in order. The handle stays the caller's to close, also when
// this throws.
Table read_table(int32_t handle, const std::string& name) {
  Table t;
  t.name = name;
  int32_t nitems = 0, nrec = 0, reclen = 0, st = 0;
  INFINF(handle, 1, nitems);
  INFINF(handle, 6, nrec);
  INFINF(handle, 2, reclen);
  for (int32_t i = 1; i <= nitems; ++i) {
    Item it;
    Ftext<16> iname;
    INFITM(handle, i, iname, it.def.data(), st);
    if (st != 0) unreadable("table", name, "INFITM", st);
    it.name = iname.str();
    t.items.push_back(it);
  }
  // One word more than reclen / 4 rounds the buffer up to hold the whole record: 10 bytes give 3
  // words, and a length of 0 still gives one.
  std::vector<int32_t> words(static_cast<size_t>(reclen) / 4 + 1, 0);
  for (int32_t r = 1; r <= nrec; ++r) {
    INFGET(handle, r, words.data(), st);
    if (st != 0) unreadable("table", name, "INFGET", st);
    const char* rec = reinterpret_cast<const char*>(words.data());
    std::vector<std::string> row;
    int32_t at = 0;
    for (auto& it : t.items) {
      const int32_t type = it.def[0], width = it.def[1];
      const char* p = rec + at;
      // Items lie back to back, so the offset plus the width must stay inside the record before
      // anything is copied. The -4 is set here and is not a status returned by a library call.
      if (at + width > reclen) unreadable("table", name, "an item beyond the record", -4);
      switch (type) {
        // Leading blanks are kept for type 2 but dropped for types 1, 3 and 4. For 3 and 4 this
        // undoes the right-justification in encode, so "   12" comes back as "12".
        case 2: row.push_back(trim(p, static_cast<size_t>(width), false)); break;
        case 1:
        case 3:
        case 4: row.push_back(trim(p, static_cast<size_t>(width), true)); break;
        // Binary values are copied out with memcpy because an item can start at any byte: a 4-byte
        // integer after a 1-byte item sits at offset 1. The signed temporaries keep negative
        // values negative when widened.
        case 5: {
          int64_t v = 0;
          if (width == 1) {
            int8_t b;
            std::memcpy(&b, p, 1);
            v = b;
          } else if (width == 2) {
            int16_t b;
            std::memcpy(&b, p, 2);
            v = b;
          } else {
            int32_t b;
            std::memcpy(&b, p, 4);
            v = b;
          }
          row.push_back(std::to_string(v));
          break;
        }
        default:
          // A 4-byte value goes through num_single, which gives the shortest text for a float: 0.1
          // stays "0.1" instead of showing the extra digits it has as a double.
          if (width == 4) {
            float f;
            std::memcpy(&f, p, 4);
            row.push_back(num_single(f));
          } else {
            double x;
            std::memcpy(&x, p, 8);
            row.push_back(num(x));
          }
      }
      at += width;
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

// Gathers a coverage section by section. A section whose open call gives a nonzero status is
// passed over and its list stays empty, which write_coverage in turn takes as nothing to create.
Coverage read_coverage(const std::string& path, const std::string& name, int32_t precision) {
  Coverage c;
  c.name = name;
  c.precision = precision;
  Fstr cov(path);
  int32_t unit = 0, st = 0;
  const int32_t one = 1;

  ARCOPN(unit, cov, one, one, st);
  if (st == 0) {
    int32_t maxpts = 0;
    ARCMAX(unit, maxpts);
    // The record buffer is sized once, for the largest arc that ARCMAX reports, and is reused for
    // all arcs; a maximum below 1 is raised to 1.
    std::vector<int32_t> rec(static_cast<size_t>(mofeat::arc_words(maxpts < 1 ? 1 : maxpts)));
    while (true) {
      ARCRD(unit, rec.data(), maxpts, st);
      if (st != 0) break;
      Arc a;
      a.number = rec[mofeat::kArcNumber];
      a.reserved = rec[1];
      a.id = rec[mofeat::kArcUserId];
      a.from = rec[mofeat::kArcFrom];
      a.to = rec[mofeat::kArcTo];
      a.left = rec[mofeat::kArcLeft];
      a.right = rec[mofeat::kArcRight];
      const int32_t n = rec[mofeat::kArcCount];
      // Each point is an x and a y, so n points need 2n doubles; they start at word kArcHead of
      // the integer record and are copied as bytes.
      a.xy.resize(2 * static_cast<size_t>(n));
      if (n) std::memcpy(a.xy.data(), rec.data() + mofeat::kArcHead, a.xy.size() * sizeof(double));
      c.arcs.push_back(std::move(a));
    }
    ARCCLS(unit);
    // The loop ends on any nonzero status, and -1 is the normal end of the section. The unit is
    // closed before the test so that the throw does not leave it open.
    if (st != -1) unreadable("coverage", name, "ARCRD", st);
  }

  LABOPN(unit, cov, one, one, st);
  if (st == 0) {
    while (true) {
      int32_t ipart[mofeat::kLabInt];
      Label l;
      LABRD(unit, ipart, l.r, st);
      if (st != 0) break;
      l.number = ipart[0];
      l.id = ipart[1];
      c.labels.push_back(l);
    }
    LABCLS(unit);
    if (st != -1) unreadable("coverage", name, "LABRD", st);
  }

  PALOPN(unit, cov, one, one, st);
  if (st == 0) {
    std::vector<int32_t> ipart(mofeat::kPalInt), more(3 * mofeat::kPalPart);
    while (true) {
      Pal p;
      PALRD(unit, ipart.data(), p.box, st);
      if (st != 0) break;
      p.number = ipart[0];
      const int32_t total = ipart[1];
      // An entry is three words after two head words, so entry k = 1 is in words 5, 6 and 7. This
      // record holds at most kPalPart entries; the loop below fetches the rest.
      for (int32_t k = 0; k < total && k < mofeat::kPalPart; ++k)
        p.entries.push_back({ipart[2 + 3 * k], ipart[3 + 3 * k], ipart[4 + 3 * k]});
      // Continuation reads are numbered from entry 1. With 2 * kPalPart + 1 entries they start at
      // kPalPart + 1 and 2 * kPalPart + 1, and the test on first + k stops the last one after a
      // single entry.
      for (int32_t first = mofeat::kPalPart + 1; first <= total; first += mofeat::kPalPart) {
        int32_t rst = 0;
        PALRDM(unit, first, more.data(), rst);
        if (rst != 0) unreadable("coverage", name, "PALRDM", rst);
        for (int32_t k = 0; k < mofeat::kPalPart && first + k <= total; ++k)
          p.entries.push_back({more[3 * k], more[3 * k + 1], more[3 * k + 2]});
      }
      c.pals.push_back(std::move(p));
    }
    PALCLS(unit);
    if (st != -1) unreadable("coverage", name, "PALRD", st);
  }

  TICOPN(unit, cov, one, one, st);
  if (st == 0) {
    while (true) {
      Tic t;
      TICRD(unit, t.id, t.x, t.y, st);
      if (st != 0) break;
      c.tics.push_back(t);
    }
    TICCLS(unit);
  }

  std::array<double, 4> box;
  BNDGET(cov, box.data(), st);
  // The box stays unset when BNDGET gives a nonzero status, and likewise just the tolerance kinds
  // that answer with 0 are listed, so a missing value is not confused with a stored zero.
  if (st == 0) c.bnd = box;
  for (int32_t kind = 1; kind <= mofeat::kTolKinds; ++kind) {
    double v = 0;
    TOLGET(cov, kind, v, st);
    if (st == 0) c.tolerances.emplace_back(kind, v);
  }

  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(cov, dir, word, prefix);
  // Kinds run from 1 to 3, so slot 0 is not used. The tables get these short names instead of the
  // full ones from INFNAM; write_coverage passes such a name to INFCAT along with the coverage.
  static const char* const kNames[] = {"", "pat", "aat", "nat"};
  for (int32_t kind = 1; kind <= 3; ++kind) {
    Ftext<32> table;
    INFNAM(prefix, kind, table, st);
    if (st != 0) continue;
    int32_t h = 0, n = 0, len = 0;
    const int32_t read = 1;
    VIVIRU(table, dir, word, read, h, n, len, st);
    // A coverage need not have all three tables; one that does not open is skipped without an
    // error.
    if (st != 0 || h <= 0) continue;
    try {
      c.tables.push_back(read_table(h, kNames[kind]));
    } catch (...) {
      // read_table leaves the handle open when it throws, so it is closed here before the same
      // exception goes on.
      INFCLS(h);
      throw;
    }
    INFCLS(h);
  }
  return c;
}

Grid read_grid(const std::string& path, const std::string& name) {
  Grid g;
  g.name = name;
  GridIOInit();
  int32_t type = 0;
  double box[4], cell[2];
  int32_t h = CellLyrOpen(path.c_str(), "VALUE", 1, 1, &type, box, cell);
  if (h < 0) unreadable("grid", name, "CellLyrOpen", h);
  double used[4];
  // The window is set to the grid's own box and cell size. WindowRows and WindowCols take no
  // handle and depend on this call, so it has to come before them.
  if (WindowSet(box, cell, used) != 0) {
    CellLyrClose(h);
    unreadable("grid", name, "WindowSet", -1);
  }
  g.type = type;
  g.x0 = box[0];
  g.y0 = box[1];
  g.width = cell[0];
  g.height = cell[1];
  const int32_t rows = WindowRows(), cols = WindowCols();
  std::vector<int32_t> ints(static_cast<size_t>(cols));
  std::vector<float> reals(static_cast<size_t>(cols));
  for (int32_t r = 0; r < rows; ++r) {
    // Type 1 rows are read as 32-bit integers and others as floats; the buffer must match, since
    // GetWindowRow gets an untyped pointer.
    void* buf = type == 1 ? static_cast<void*>(ints.data()) : static_cast<void*>(reals.data());
    int32_t st = GetWindowRow(h, r, buf);
    if (st != 0) {
      CellLyrClose(h);
      unreadable("grid", name, "GetWindowRow", st);
    }
    std::vector<std::optional<double>> row;
    for (int32_t k = 0; k < cols; ++k) {
      if (type == 1) {
        int32_t v = ints[static_cast<size_t>(k)];
        // The nodata mark becomes an empty optional, so no marker number gets into the values. A
        // double holds every 32-bit integer and every float exactly.
        row.push_back(v == kGridNodataInt ? std::optional<double>() : std::optional<double>(v));
      } else {
        float v = reals[static_cast<size_t>(k)];
        row.push_back(v == MISSINGFLOAT ? std::optional<double>() : std::optional<double>(v));
      }
    }
    g.rows.push_back(std::move(row));
  }
  CellLyrClose(h);
  return g;
}

}  // namespace

// Finds out what the name stands for by trying coverage, then grid, then table, and returns the
// first that fits; kind tells which member of the result was filled. The name is checked first and
// lowercased before the path is built.
Dataset read_dataset(const std::string& workspace, const std::string& name) {
  const std::string why = wsn_name_problem(name);
  if (!why.empty()) throw Error(why);
  const std::string n = lower(name);
  const std::string path = workspace + "/" + n;
  int32_t st = 0;
  FEATINIT(st);
  Dataset d;
  int32_t precision = 0;
  CTYPE(Fstr(path), precision);
  if (precision > 0) {
    d.kind = Dataset::kCoverage;
    d.cover = read_coverage(path, n, precision);
    return d;
  }
  if (gexistC(path.c_str()) == 1) {
    d.kind = Dataset::kGrid;
    d.grid = read_grid(path, n);
    return d;
  }
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr(path), dir, word, table);
  int32_t h = 0, nrec = 0, len = 0;
  const int32_t read = 1;
  VIVIRU(table, dir, word, read, h, nrec, len, st);
  // Both the status and the handle must be good before the table is read; otherwise control falls
  // to the error at the end, as this is the last kind tried.
  if (st == 0 && h > 0) {
    d.kind = Dataset::kTable;
    try {
      d.table = read_table(h, n);
    } catch (...) {
      INFCLS(h);
      throw;
    }
    INFCLS(h);
    return d;
  }
  throw Error("no coverage, grid or table named " + n + " in " + workspace);
}

}  // namespace zemfix
