// Map libraries: the tile index, the layers table and the layer iteration.
#include "mllsys/mllsys.h"

#include <algorithm>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/maplib.h"
#include "mobase/mes.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"

namespace {

// The layer iteration: the open layers table, the library, the layer names asked for (upper
// case) and the last record read.
struct MllBlock {
  // 0 means no table is open: MLLNXT then reports the end and MLLEND closes nothing.
  int32_t handle = 0, nrec = 0, reclen = 0;
  int32_t name_desc[mofeat::kItemDesc] = {}, coverage_desc[mofeat::kItemDesc] = {};
  bool items = false;  // both items are there
  std::string library;
  std::vector<std::string> names;
  // Records count from 1, so 0 stands before the first; MLLNXT steps forward before it reads.
  int32_t position = 0;
};
MllBlock mllcmn;

// Callers pass width 16, the size of the name buffers in MLLNXT, so a longer requested name is
// compared by its first 16 characters.
std::string upper_field(Fstr f, int32_t width) {
  Ftext<128> t(f.trim().substr(0, static_cast<size_t>(std::min(width, 128))));
  CHRCAS(t);
  return t.str();
}

// The feature-class code of a coverage: points (mofeat class 3) add 3, arcs (2) add 2, polygons
// (1) turn v into v * 3 / 2 + 1; a class counts when its feature file and attribute table are
// there.
int32_t class_code(const std::string& cover) {
  auto present = [&](int32_t fclass) {
    int32_t level = 0;
    CFCEXI(Fstr(cover), fclass, level);
    return level == 2;
  };
  int32_t v = 0;
  if (present(3)) v += 3;
  if (present(2)) v += 2;
  // Polygons must come last because they rescale the sum: arcs alone give 2 * 3 / 2 + 1 = 4, and
  // all three classes give 5 * 3 / 2 = 7 in integer division, plus 1 = 8.
  if (present(1)) v = v * 3 / 2 + 1;
  return v;
}

}  // namespace

void MLOPEN(Fstr library, const int32_t& kind, int32_t& handle, int32_t& nrec, int32_t& reclen, int32_t& status) {
  handle = nrec = reclen = 0;
  if (kind != 1 && kind != 2) {
    MESRTN(Fstr("MLOPEN"));
    FATAL(Fstr("Illegal code"), -1);
  }
  if (kind == 1) {
    Ftext<256> index;
    Ftext<128> dir;
    Ftext<8> word;
    Ftext<32> prefix, table;
    MLNAME(library, Fstr(" "), 2, index);
    INFARC(index, dir, word, prefix);
    INFNAM(prefix, mofeat::kTabPat, table, status);
    if (index.f().blank() || status != 0) {
      status = -1;
      return;
    }
    VIVIRU(table, dir, word, 1, handle, nrec, reclen, status);
    return;
  }
  Ftext<256> dir;
  MLNAME(library, Fstr(" "), 1, dir);
  if (dir.f().blank()) {
    status = -1;
    return;
  }
  VIVIRU(Fstr("layers"), dir, Fstr("zem"), 1, handle, nrec, reclen, status);
}

void MLLSTA(Fstr library, Fstr names, const int32_t& count, int32_t& status) {
  MllBlock& m = mllcmn;
  m.position = 0;
  int32_t st = 0;
  // Overwrites the shared handle without closing it, so an earlier iteration must have been ended
  // with MLLEND.
  MLOPEN(library, 2, m.handle, m.nrec, m.reclen, st);
  if (st != 0) {
    m.handle = 0;
    status = -1;
    return;
  }
  int32_t found_name = 0, found_coverage = 0;
  INFEXI(m.handle, Fstr("NAME"), 4, m.name_desc, found_name);
  INFEXI(m.handle, Fstr("COVERAGE"), 8, m.coverage_desc, found_coverage);
  // A missing item does not fail the start: status is still 0 and the table stays open, but MLLNXT
  // reports the end at once.
  m.items = found_name && found_coverage;
  int32_t n = std::max(count, 0);
  if (n > kMllMaxLayers) {
    MESINT(n);
    MESINT(kMllMaxLayers);
    INFORM(Fstr("%1% layers exceeds the allowed maximum of %2%"), -1);
    MESINT(kMllMaxLayers);
    WARN(Fstr("Only the first %1% will be processed"), -1);
    n = kMllMaxLayers;
  }
  m.names.clear();
  const int32_t width = names.len();
  for (int32_t i = 0; i < n; ++i) {
    // Fields lie back to back: with width 32, name 2 (counting from 0) starts at character 64.
    Fstr f(names.data() + static_cast<size_t>(i) * static_cast<size_t>(width), width);
    m.names.push_back(upper_field(f, 16));
  }
  m.library = library.str();
  status = 0;
}

void MLLNXT(Fstr layer, Fstr coverage, int32_t& code, int32_t& status) {
  MllBlock& m = mllcmn;
  code = 0;
  status = 1;
  if (m.handle <= 0 || !m.items) return;
  // The extra word covers a length that is not a multiple of 4: 50 bytes need 12 + 1 = 13 words.
  std::vector<int32_t> rec(static_cast<size_t>(m.reclen) / 4 + 1);
  while (m.position < m.nrec) {
    int32_t st = 0;
    // Advancing before the status test means an unreadable record is skipped, not read again
    // forever.
    INFGET(m.handle, ++m.position, rec.data(), st);
    if (st != 0) continue;
    double value = 0;
    Ftext<16> name;
    INFDEC(rec.data(), m.name_desc, value, name, st);
    if (st != 0) continue;
    CHRCAS(name);
    Ftext<16> history;
    HSTNAM_F(name, history);
    CHRCAS(history);
    bool by_history = false, hit = false;
    // The order of the request decides: a history name listed before the layer's own name wins,
    // and the caller gets the history names.
    for (const std::string& wanted : m.names) {
      if (name.trim() == wanted) {
        hit = true;
        break;
      }
      if (!history.f().blank() && history.trim() == wanted) {
        hit = by_history = true;
        break;
      }
    }
    if (!hit) continue;
    // Decoded afresh because the copy used for comparing was put in upper case; the caller's
    // fields stay untouched until a record matches.
    INFDEC(rec.data(), m.name_desc, value, layer, st);
    INFDEC(rec.data(), m.coverage_desc, value, coverage, st);
    if (by_history) {
      HSTNAM_F(layer, layer);
      HSTNAM_F(coverage, coverage);
    }
    Ftext<256> path;
    MLNAME(Fstr(m.library), coverage, 0, path);
    // A layer without a path is still returned with status 0, only with code 0.
    code = path.f().blank() ? 0 : class_code(path.str());
    status = 0;
    return;
  }
}

void MLLEND() {
  MllBlock& m = mllcmn;
  // Resetting the handle afterwards makes a second call harmless.
  if (m.handle > 0) INFCLS(m.handle);
  m.handle = 0;
  m.position = m.nrec = 0;
}
