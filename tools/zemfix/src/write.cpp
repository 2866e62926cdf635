// zemfix: datasets written into a workspace through the feature and grid libraries.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "internal.h"
#include "mobase/intr.h"
#include "mobase/lun.h"
#include "mobase/scr.h"
#include "mobase/stream.h"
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
#include "mogridio/gwrite.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

// Ends the writing by throwing, so the functions below close their unit or handle before calling
// it.
[[noreturn]] void refused(const std::string& what, const std::string& name, const char* call, int32_t st) {
  throw Error("cannot write " + what + " " + name + ": " + call + " status " + std::to_string(st));
}

// The session's precision for new coverages, set through its state block.
void set_new_precision(int32_t precision) {
  // The setting takes a round trip: the block is sent to a scratch file, the file is closed, then
  // opened again and received back into the session. The close has to come before the reopening.
  Ftext<256> name;
  int32_t st = 0;
  SCRNAM(name, st);
  if (st != 0) throw Error("cannot make a scratch file for the precision setting");
  SSETFIL(name);
  SCREAT();
  int32_t w[2] = {precision, 0};
  STGSND("CPR1", w, 2);
  SCLOSE();
  SOPEN(st);
  if (st == 0) {
    CRCV();
    SCLOSE();
  }
  // The scratch file is removed whether or not it could be reopened, and its name is then dropped
  // from the list of temporaries.
  ADELET(name, st);
  BASE_TempDrop(std::string(name.trim()));
}

// One record of a table from the texts of a row.
std::vector<int32_t> encode(const Table& t, const std::vector<std::string>& row, int32_t reclen) {
  // The layout mirrors read_table: items are packed back to back in definition order, and row[i]
  // belongs to items[i], so a row needs a text for each item. The buffer starts as zeros and is
  // rounded up to whole words, 10 bytes giving 3.
  std::vector<int32_t> words(static_cast<size_t>(reclen) / 4 + 1, 0);
  char* rec = reinterpret_cast<char*>(words.data());
  int32_t at = 0;
  for (size_t i = 0; i < t.items.size(); ++i) {
    const auto& d = t.items[i].def;
    const int32_t type = d[0], width = d[1];
    char* p = rec + at;
    const std::string& v = row[i];
    switch (type) {
      case 1:
      case 2:
        // The field is filled with blanks first, so a short text is left-justified and padded; a
        // longer one is cut at the width to keep it out of the next item.
        std::memset(p, ' ', static_cast<size_t>(width));
        std::memcpy(p, v.data(), std::min(v.size(), static_cast<size_t>(width)));
        break;
      case 3:
      // These types are right-justified: "12" in a width of 5 leaves blanks in bytes 0 to 2 and
      // puts the digits in bytes 3 and 4.
      case 4: {
        std::memset(p, ' ', static_cast<size_t>(width));
        size_t n = std::min(v.size(), static_cast<size_t>(width));
        std::memcpy(p + width - n, v.data(), n);
        break;
      }
      case 5: {
        int64_t x = 0;
        read_int(v, x);
        // The widths split as in read_table: 1, 2, or else 4 bytes. memcpy is used because p need
        // not be aligned for the type.
        if (width == 1) {
          int8_t b = static_cast<int8_t>(x);
          std::memcpy(p, &b, 1);
        } else if (width == 2) {
          int16_t b = static_cast<int16_t>(x);
          std::memcpy(p, &b, 2);
        } else {
          int32_t b = static_cast<int32_t>(x);
          std::memcpy(p, &b, 4);
        }
        break;
      }
      case 6:
        if (width == 4) {
          float f = 0;
          read_single(v, f);
          std::memcpy(p, &f, 4);
        } else {
          double x = 0;
          read_real(v, x);
          std::memcpy(p, &x, 8);
        }
        break;
    }
    at += width;
  }
  return words;
}

// Adds the items and rows to a table just defined, and closes it.
void fill_table(int32_t handle, const Table& t, const std::string& what) {
  // The handle is taken over here: it is closed after the last row and also before either refusal,
  // so callers must not close it again.
  int32_t st = 0;
  for (auto& it : t.items) {
    INFADI(handle, Fstr(it.name), " ", " ", it.def.data(), mofeat::kAddLast, st);
    if (st != 0) {
      INFCLS(handle);
      refused(what, t.name + " (item " + it.name + ")", "INFADI", st);
    }
  }
  int32_t reclen = 0;
  const int32_t length = 2;
  // The record length is asked for after the items are added, because it depends on them; encode
  // sizes its buffer from it.
  INFINF(handle, length, reclen);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    std::vector<int32_t> rec = encode(t, t.rows[r], reclen);
    // Records are numbered from 1 while rows count from 0, so row 0 becomes record 1.
    const int32_t recno = static_cast<int32_t>(r) + 1;
    INFPUT(handle, recno, rec.data(), st);
    if (st != 0) {
      INFCLS(handle);
      refused(what, t.name, "INFPUT", st);
    }
  }
  INFCLS(handle);
}

// Looks for the table by opening it for reading, and closes it at once if that works, so the test
// leaves no handle behind.
bool table_exists(const std::string& path) {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr(path), dir, word, table);
  int32_t h = 0, n = 0, len = 0, st = 0;
  const int32_t read = 1;
  VIVIRU(table, dir, word, read, h, n, len, st);
  if (st == 0 && h > 0) {
    INFCLS(h);
    return true;
  }
  return false;
}

void write_table(const Table& t, const std::string& ws) {
  std::string path = ws + "/" + t.name;
  // build does no path check for tables, so this test is what keeps an existing table from being
  // defined again.
  if (table_exists(path)) throw Error("table " + t.name + " exists already in " + ws);
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> table;
  INFPTH(Fstr(path), dir, word, table);
  int32_t handle = 0, st = 0;
  const int32_t none = 0;
  INFDEF(table, dir, word, none, handle, st);
  if (st != 0) refused("table", t.name, "INFDEF", st);
  fill_table(handle, t, "table");
}

// Takes the coverage by value because build_topology replaces its arcs and PAL records and empties
// its polygons; the caller's description is left as it was. Without polygons, the arcs and PAL
// records given are written as they stand.
void write_coverage(Coverage c, const std::string& ws) {
  build_topology(c);
  const std::string path = ws + "/" + c.name;
  Fstr cov(path);
  int32_t st = 0, unit = 0;
  const int32_t one = 1;
  // The precision is a session setting, not an argument of CCREAT, so it must be set before the
  // coverage is made.
  set_new_precision(c.precision);
  CCREAT(cov, st);
  if (st != 0) refused("coverage", c.name, "CCREAT", st);
  if (!c.arcs.empty()) {
    ARCCRE(unit, cov, one, one, st);
    if (st != 0) refused("coverage", c.name, "ARCCRE", st);
    for (auto& a : c.arcs) {
      const int32_t n = static_cast<int32_t>(a.xy.size() / 2);
      // Six integers come first, then four words a point, since x and y are doubles of two words
      // each: an arc of 2 points takes 6 + 8 = 14 words.
      std::vector<int32_t> body(6 + 4 * static_cast<size_t>(n), 0);
      body[0] = a.id;
      body[1] = a.from;
      body[2] = a.to;
      body[3] = a.left;
      body[4] = a.right;
      body[5] = n;
      if (n) std::memcpy(body.data() + 6, a.xy.data(), a.xy.size() * sizeof(double));
      // The arc's own number is not passed on. build_topology numbers arcs by their place in this
      // list, which is also the order they are written in.
      int32_t head[2] = {0, a.reserved};
      ARCWT(unit, head, body.data(), st);
      if (st != 0) {
        ARCCLS(unit);
        refused("coverage", c.name, "ARCWT", st);
      }
    }
    ARCCLS(unit);
  }
  if (!c.labels.empty()) {
    LABCRE(unit, cov, one, one, st);
    if (st != 0) refused("coverage", c.name, "LABCRE", st);
    for (auto& l : c.labels) {
      int32_t ipart[mofeat::kLabInt] = {l.number, l.id};
      LABWT(unit, ipart, l.r, st);
      if (st != 0) {
        LABCLS(unit);
        refused("coverage", c.name, "LABWT", st);
      }
    }
    LABCLS(unit);
  }
  if (!c.pals.empty()) {
    PALCRE(unit, cov, one, one, st);
    if (st != 0) refused("coverage", c.name, "PALCRE", st);
    // The buffer is shared by all polygons, so triples of an earlier, longer one can remain behind
    // the current ones; the count in ipart[1] marks where the current ones end.
    std::vector<int32_t> ipart(mofeat::kPalInt, 0);
    for (auto& p : c.pals) {
      const size_t total = p.entries.size();
      size_t part = std::min(total, static_cast<size_t>(mofeat::kPalPart));
      ipart[0] = p.number;
      ipart[1] = static_cast<int32_t>(part);
      for (size_t k = 0; k < part; ++k) {
        ipart[2 + 3 * k] = p.entries[k].arc;
        ipart[3 + 3 * k] = p.entries[k].node;
        ipart[4 + 3 * k] = p.entries[k].poly;
      }
      PALWT(unit, ipart.data(), p.box, st);
      // Entries that do not fit the first record follow in pieces. With kPalPart + 2 entries the
      // loop runs once, with done = kPalPart, first = kPalPart + 1 and part = 2. It stops at a
      // nonzero status, so the one test below covers both calls.
      for (size_t done = part; st == 0 && done < total; done += part) {
        part = std::min(total - done, static_cast<size_t>(mofeat::kPalPart));
        std::vector<int32_t> more(3 * part);
        for (size_t k = 0; k < part; ++k) {
          more[3 * k] = p.entries[done + k].arc;
          more[3 * k + 1] = p.entries[done + k].node;
          more[3 * k + 2] = p.entries[done + k].poly;
        }
        const int32_t first = static_cast<int32_t>(done) + 1, count = static_cast<int32_t>(part);
        PALWTM(unit, first, more.data(), count, st);
      }
      if (st != 0) {
        PALCLS(unit);
        refused("coverage", c.name, "PALWT", st);
      }
    }
    PALCLS(unit);
  }
  if (!c.tics.empty()) {
    // Tics have no create call of their own here; the open mode 2 does that, where read_coverage
    // opens with 1.
    const int32_t create = 2;
    TICOPN(unit, cov, create, one, st);
    if (st != 0) refused("coverage", c.name, "TICOPN", st);
    for (auto& t : c.tics) {
      TICWT(unit, t.id, t.x, t.y, st);
      if (st != 0) {
        TICCLS(unit);
        refused("coverage", c.name, "TICWT", st);
      }
    }
    TICCLS(unit);
  }
  if (c.bnd) {
    BOXSET(cov, c.bnd->data(), st);
    if (st != 0) refused("coverage", c.name, "BOXSET", st);
  }
  for (auto& [kind, value] : c.tolerances) {
    TOLSET(cov, kind, value, st);
    if (st != 0) refused("coverage", c.name, "TOLSET", st);
  }
  for (auto& t : c.tables) {
    int32_t handle = 0;
    // INFCAT makes the table as part of the coverage from its short name, such as "pat", and
    // fill_table then closes the handle it returned.
    INFCAT(cov, Fstr(t.name), handle, st);
    if (st != 0) refused("coverage", c.name + " (table " + t.name + ")", "INFCAT", st);
    fill_table(handle, t, "coverage " + c.name + " table");
  }
  const int32_t what = mofeat::kExtBndTic;
  // This comes last, when the sections and tables written above have been closed.
  EXTCOV(cov, what, st);
  if (st != 0) refused("coverage", c.name, "EXTCOV", st);
}

// The grid needs at least one row, because the column count is taken from the first, and the other
// rows must be at least that long.
void write_grid(const Grid& g, const std::string& ws) {
  const std::string path = ws + "/" + g.name;
  const int32_t nrows = static_cast<int32_t>(g.rows.size());
  const int32_t ncols = static_cast<int32_t>(g.rows[0].size());
  // The upper corner is derived from the counts: x0 = 10 with 4 columns of width 2.5 gives a right
  // edge of 20.
  double box[4] = {g.x0, g.y0, g.x0 + ncols * g.width, g.y0 + nrows * g.height};
  ginitC();
  int32_t handle = 0;
  int32_t st = ggrcrtC(&handle, path.c_str(), g.type, box, g.width, g.height);
  if (st != 0) refused("grid", g.name, "ggrcrtC", st);
  std::vector<int32_t> ints(static_cast<size_t>(ncols));
  std::vector<float> reals(static_cast<size_t>(ncols));
  for (int32_t r = 0; r < nrows; ++r) {
    for (int32_t k = 0; k < ncols; ++k) {
      // An empty cell is written as the empty mark for the grid's type. Just the buffer of that
      // type is filled, and the same type test picks it for the write.
      const auto& v = g.rows[static_cast<size_t>(r)][static_cast<size_t>(k)];
      if (g.type == 1)
        ints[static_cast<size_t>(k)] = v ? static_cast<int32_t>(*v) : kGridEmptyInt;
      else
        reals[static_cast<size_t>(k)] = v ? static_cast<float>(*v) : kGridEmptyFloat;
    }
    const void* row = g.type == 1 ? static_cast<const void*>(ints.data()) : static_cast<const void*>(reals.data());
    // Rows are numbered from 1 here, while read_grid asks GetWindowRow for them from 0.
    st = ggrwrtC(handle, g.type, ncols, row, r + 1);
    if (st != 0) {
      gclsvtC(handle, 0);
      refused("grid", g.name, "ggrwrtC", st);
    }
  }
  // The status of the final close counts too: a grid that fails to close is reported as not
  // written.
  st = gclsvtC(handle, 0);
  if (st != 0) refused("grid", g.name, "gclsvtC", st);
}

}  // namespace

// Makes the workspace if needed, starts the feature library, then writes the datasets in the order
// of the description. The first failure throws and ends the run; datasets written before it stay
// in the workspace.
void build(const Description& d, const std::string& workspace) {
  std::error_code ec;
  std::filesystem::create_directories(workspace, ec);
  // A directory that exists already is no error for create_directories, so adding to an existing
  // workspace works; the second test makes sure that the path really is a directory.
  if (ec || !std::filesystem::is_directory(workspace))
    throw Error("cannot make the workspace " + workspace + ": " + ec.message());
  int32_t st = 0;
  FEATINIT(st);
  for (auto& ds : d) {
    const std::string path = workspace + "/" + ds.name();
    // True for datasets that must not find their path taken. Tables are left out because
    // write_table looks them up itself, and so are the convention and erase parts.
    const bool named = !(ds.kind == Dataset::kTable ||
                         (ds.kind == Dataset::kPart && (ds.part.what == WorkspacePart::kConvention ||
                                                        ds.part.what == WorkspacePart::kErase)));
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing and is not written through.
    if (named && std::filesystem::exists(std::filesystem::symlink_status(path)))
      throw Error(ds.name() + " exists already in " + workspace);
    if (ds.kind == Dataset::kCoverage) {
      write_coverage(ds.cover, workspace);
    } else if (ds.kind == Dataset::kTable) {
      write_table(ds.table, workspace);
      build_table_files(ds.table, workspace);
    } else if (ds.kind == Dataset::kGrid) {
      write_grid(ds.grid, workspace);
    } else {
      build_part(ds.part, workspace);
    }
  }
}

}  // namespace zemfix
