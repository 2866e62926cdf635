// The coverage describer: gathers the counts of a coverage into a new block, which replaces
// the coverage block only when the whole description has succeeded, and writes the printed
// description (rptprint.cpp) when asked.
#include "rptcov/rptcov.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/text.h"
#include "binsys/binsys.h"
#include "internal.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/vfile.h"
#include "mobase/wsnames.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/covinfo.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"

namespace rptcov {

CovBlock& block() {
  static CovBlock b;
  return b;
}

namespace {

using base::upper;

// The size of an open table, which is closed.
bool size_of(int32_t handle, TableSize& t) {
  INFINF(handle, 6, t.records);
  INFINF(handle, 2, t.length);
  INFCLS(handle);
  return true;
}

// A table of the coverage's QIRO directory by INFNAM kind; `handle` stays open when asked.
bool named_table(Fstr dir, Fstr word, Fstr prefix, int32_t kind, TableSize& t, int32_t* keep = nullptr) {
  Ftext<32> table;
  int32_t st = 0;
  INFNAM(prefix, kind, table, st);
  if (st != 0) return false;
  int32_t h = 0;
  VIVIRU(table, dir, word, 1, h, t.records, t.length, st);
  if (st != 0) return false;
  if (keep)
    *keep = h;
  else
    INFCLS(h);
  return true;
}

// The attribute table of a feature class (QIROAT) by class code and subclass.
bool class_table(const std::string& path, int32_t code, const std::string& sub, TableSize& t) {
  int32_t h = 0, st = 0;
  QIROAT(h, Fstr(path), code, Fstr(sub.empty() ? std::string(" ") : sub), 1, st);
  return st == 0 && size_of(h, t);
}

// The AREA and PERIMETER of record 1 of an open polygon-or-point table; false for both when
// either item is missing or does not decode.
void area_perimeter(int32_t handle, int32_t length, double& area, double& perimeter) {
  area = perimeter = 0;
  int32_t a[5], p[5], fa = 0, fp = 0;
  INFEXI(handle, Fstr("AREA"), 4, a, fa);
  INFEXI(handle, Fstr("PERIMETER"), 9, p, fp);
  if (!fa || !fp) return;
  std::vector<int32_t> rec(static_cast<size_t>(length) / 4 + 2, 0);
  int32_t st = 0;
  INFGET(handle, 1, rec.data(), st);
  if (st != 0) return;
  char text[64];
  double va = 0, vp = 0;
  int32_t sa = 0, sp = 0;
  INFDEC(rec.data(), a, va, Fstr(text), sa);
  INFDEC(rec.data(), p, vp, Fstr(text), sp);
  if (sa != 0 || sp != 0) return;
  area = va;
  perimeter = vp;
}

// Spatial index of a feature kind (1 points .. 5 regions); absent when the test fails.
int32_t has_index(const std::string& path, const std::string& sub, int32_t kind) {
  int32_t exists = 0, st = 0;
  BINEX2(Fstr(path), Fstr(sub.empty() ? std::string(" ") : sub), kind, exists, st);
  return st == 0 && exists == 1 ? 1 : 0;
}

// Appends entries to a group of parallel lists: each list gains its value and a comma, or,
// when any of them would pass 1024 characters, none does and the group stays closed.
struct ListGroup {
  std::vector<std::string*> lists;
  bool closed = false;
  void add(const std::vector<std::string>& values) {
    if (closed) return;
    for (size_t i = 0; i < lists.size(); ++i)
      if (lists[i]->size() + values[i].size() + 1 > kListChars) {
        closed = true;
        return;
      }
    for (size_t i = 0; i < lists.size(); ++i) *lists[i] += values[i] + ",";
  }
};

// The listing of one subclass kind, up to kMaxSubclasses names, through `each`; false when the
// listing cannot be opened or `each` fails (the listing is then closed). `limited` tells
// whether a name beyond the limit was met.
template <typename Each>
bool list_subclasses(const std::string& path, int32_t kind, bool& limited, Each each) {
  limited = false;
  int32_t scan = 0, st = 0;
  COPEN(scan, Fstr(path), kind, st);
  if (st != 0) {
    meschrC(path.c_str(), -1);
    NONFTL(Fstr("COPEN failed on coverage %1%"), -1);
    return false;
  }
  int32_t count = 0;
  for (;;) {
    char name[33];
    int32_t code = 0;
    CENTRY(scan, Fstr(name, 32), code, st);
    if (st != 0) break;
    if (count == kMaxSubclasses) {
      limited = true;
      break;
    }
    ++count;
    if (!each(Fstr(name, 32).str())) {
      CCLOSE(scan);
      return false;
    }
  }
  CCLOSE(scan);
  return true;
}

void subclass_warning(const char* tmpl) {
  MESINT(kMaxSubclasses);
  WARN(Fstr(tmpl), -1);
}

// Fails a subclass whose file does not open: the message of its kind with the subclass.
bool subclass_failed(const char* tmpl, const std::string& name) {
  meschrC(name.c_str(), -1);
  NONFTL(Fstr(tmpl), -1);
  return false;
}

// Gathers the description of the coverage at `path` (its type known) into `g` and `b`. False
// when a subclass listing or file fails (its message given).
bool gather(const std::string& path, bool print, Gathered& g, CovBlock& b) {
  int32_t st = 0, maxnode = 0;
  if (print)
    CNTARC(Fstr(path), g.arcs, g.segments, maxnode, st);
  else
    QKCNTA(Fstr(path), g.arcs, g.segments, st);
  CNTLAB(Fstr(path), g.labels, st);
  BOXGET(Fstr(path), b.dbl + 2, st);
  {
    const int32_t kinds[2] = {1, mofeat::kTolDangle};
    int32_t verified[2] = {0, 0};
    double values[2] = {0, 0};
    TOLGTV(Fstr(path), 2, kinds, verified, values, st);
    b.dbl[0] = values[0];
    b.dbl[1] = values[1];
    g.fuzzy_verified = verified[0];
    g.dangle_verified = verified[1];
  }
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix;
  INFARC(Fstr(path), dir, word, prefix);
  TableSize t;
  if (named_table(dir, word, prefix, mofeat::kTabAat, t)) g.aat_bytes = t.length;
  // The polygon-or-point table: its record length, and AREA and PERIMETER of record 1.
  double area = 0, perimeter = 0;
  int32_t pat = 0;
  if (named_table(dir, word, prefix, mofeat::kTabPat, t, &pat)) {
    g.pat_opened = true;
    g.pat_length = t.length;
    area_perimeter(pat, t.length, area, perimeter);
    INFCLS(pat);
  }
  if (class_table(path, 4, "", t)) {
    g.nodes = t.records;
    g.nat_bytes = t.length;
  } else {
    g.nodes = maxnode;
  }
  if (named_table(dir, word, prefix, mofeat::kTabTurn, t)) g.turn = t;
  if (named_table(dir, word, prefix, mofeat::kTabAddr, t)) g.addr = t;

  bool route_limit = false, limited = false;
  auto routes = [&](int32_t kind, std::vector<Subclass>& out, const char* failure) {
    return list_subclasses(path, kind, limited, [&](const std::string& name) {
      TableSize s;
      if (!class_table(path, kind, name, s)) return subclass_failed(failure, name);
      out.push_back({upper(name).substr(0, kNameChars), s.records, s.length});
      return true;
    });
  };
  if (!routes(mofeat::kScanRoutes, g.routes, "Error opening RAT file for subclass %1%.")) return false;
  if ((route_limit = limited)) subclass_warning(kRouteLimit);
  if (!routes(mofeat::kScanSections, g.sections, "Error opening SEC file for subclass %1%.")) return false;
  if (limited && !route_limit) subclass_warning(kRouteLimit);

  ListGroup regions{{&b.lists[6], &b.lists[7], &b.lists[8], &b.lists[9], &b.lists[11]}};
  const bool listed = list_subclasses(path, mofeat::kScanRegions, limited, [&](const std::string& name) {
    Subclass r;
    r.index = has_index(path, name, 5);
    TableSize s;
    if (!class_table(path, 11, name, s)) return subclass_failed("Error opening Region PAT file for subclass %1%.", name);
    RTSTAT(Fstr(path), Fstr(name), r.state);
    r.name = upper(name);
    r.records = s.records;
    r.length = s.length;
    regions.add({r.name, std::to_string(r.records), std::to_string(r.length), std::to_string(r.state),
                 r.index ? ".TRUE." : ".FALSE."});
    r.name = r.name.substr(0, kNameChars);
    g.regions.push_back(r);
    return true;
  });
  if (!listed) return false;
  if (limited) subclass_warning("Maximum number of subclasses for regions exceeded./&Only first %1% subclasses are displayed.");

  CFCNT(Fstr(path), mofeat::kCountTic, Fstr(" "), g.tics, st);

  ListGroup annos{{&b.lists[4], &b.lists[5], &b.lists[10]}};
  const bool annotated = list_subclasses(path, mofeat::kScanAnno, limited, [&](const std::string& name) {
    Subclass a;
    a.name = name.empty() ? "(blank)" : upper(name).substr(0, kNameChars);
    a.index = has_index(path, name, 4);
    CFCNT(Fstr(path), mofeat::kCountAnno, Fstr(name.empty() ? std::string(" ") : name), a.records, st);
    if (st != 0) return subclass_failed("Error opening Annotation file for subclass %1%.", name);
    g.annos_total += a.records;
    TableSize s;
    if (class_table(path, 6, name, s)) a.length = s.length;
    annos.add({name.empty() ? std::string("-") : a.name, std::to_string(a.records), a.index ? ".TRUE." : ".FALSE."});
    g.annos.push_back(a);
    return true;
  });
  if (!annotated) return false;
  if (limited) subclass_warning("Maximum number of annotation subclasses exceeded./&Only first %1% subclasses are displayed.");

  // Edit masks: the share of the coverage's boundary they cover.
  int32_t masked = 0;
  double masks = 0, bound[4] = {};
  MSKGET(Fstr(path), mofeat::kMaskEdit, masked, masks, bound, st);
  if (masked == 1) {
    g.edited = 1;
    const double box = (bound[2] - bound[0]) * (bound[3] - bound[1]);
    if (bound[0] > bound[2])
      g.mask_percent = 0;
    else if (!(box > 0))
      g.mask_percent = 100;
    else
      g.mask_percent = static_cast<int32_t>(std::min(std::floor(masks / box * 100 + 0.5), 100.0));
  }

  // Polygons: the topology file, else the edit's polygon record file, else preliminary
  // polygons read from an attribute table with AREA and PERIMETER.
  bool topology = true, preliminary = false;
  CFCNT(Fstr(path), mofeat::kCountPal, Fstr(" "), g.polygons, st);
  if (st != 0) {
    g.polygons = 0;
    Ftext<128> pax;
    ANAME(Fstr(path), pax, 29);
    int32_t unit = 0;
    VOPEN(unit, pax, 1, st);
    if (!pax.trim().empty() && st == 0) {
      g.edited = 1;
      g.polygons = VNREC(unit);
      VCLOSE(unit);
    } else {
      topology = false;
      if (area != 0 && perimeter != 0 && class_table(path, 3, "", t)) {
        g.polygons = t.records;
        preliminary = true;
      }
    }
  }
  if (g.pat_length != 0) (topology || preliminary ? g.pat_bytes : g.xat_bytes) = g.pat_length;
  if (g.polygons == 0) topology = false;
  g.topology = topology ? 1 : 0;
  CFCNT(Fstr(path), mofeat::kCountLink, Fstr(" "), g.links, st);
  for (int32_t k = 1; k <= 4; ++k) g.index[k] = has_index(path, "", k);
  g.state = !topology && !preliminary ? 0 : (g.edited || preliminary) ? 1 : 2;
  if (topology && !g.pat_opened) g.state = 1;
  return true;
}

// Integers and the route-system lists of the block from what was gathered.
void fill(const Gathered& g, int32_t precision, CovBlock& b) {
  int32_t* v = b.ints;
  v[1] = g.arcs, v[2] = g.nodes, v[3] = g.segments, v[4] = g.polygons, v[5] = g.tics, v[6] = g.labels;
  v[7] = g.annos_total, v[8] = g.pat_bytes, v[9] = g.aat_bytes, v[10] = g.xat_bytes, v[11] = g.edited;
  v[12] = g.links, v[13] = g.topology, v[14] = g.fuzzy_verified, v[15] = g.dangle_verified;
  v[16] = precision, v[20] = g.nat_bytes;
  for (int32_t k = 1; k <= 4; ++k) v[20 + k] = g.index[k];
  v[25] = static_cast<int32_t>(g.annos.size());
  v[26] = static_cast<int32_t>(g.regions.size());
  v[27] = g.state;
  // Route systems: each route subclass with the section subclass of its name, then the
  // sections with records that no route subclass names.
  ListGroup systems{{&b.lists[1], &b.lists[2], &b.lists[3]}};
  std::vector<bool> marked(g.sections.size(), false);
  for (const Subclass& r : g.routes) {
    std::string sections = "0";
    for (size_t i = 0; i < g.sections.size(); ++i)
      if (!marked[i] && g.sections[i].name == r.name) {
        sections = std::to_string(g.sections[i].records);
        marked[i] = true;
        break;
      }
    systems.add({r.name, std::to_string(r.records), sections});
    ++v[19];
  }
  for (size_t i = 0; i < g.sections.size(); ++i)
    if (!marked[i] && g.sections[i].records != 0) {
      systems.add({g.sections[i].name, "0", std::to_string(g.sections[i].records)});
      ++v[19];
    }
  // The trailing comma of each list goes; an empty list is a single blank.
  for (int32_t k = 1; k <= kLists; ++k) {
    std::string& l = b.lists[k];
    if (!l.empty() && l.back() == ',') l.pop_back();
    if (l.empty()) l.assign(1, ' ');
  }
}

}  // namespace
}  // namespace rptcov

using namespace rptcov;

void RPTCOV(Fstr name, const int32_t& print, int32_t& status) {
  status = 0;
  Ftext<128> full;
  ANAME(name, full, 0);
  const std::string path = wsn_lower_dataset(full.str());
  int32_t precision = 0;
  if (!path.empty()) CTYPE(Fstr(path), precision);
  if (precision == 0) {
    if (print) {
      MESCHR(name, 0, -1);
      NONFTL(Fstr("Coverage %1% not found"), -1);
    }
    status = -1;
    return;
  }
  // The description is made in a block of its own and replaces the coverage block only
  // once complete: a failure leaves the previous description whole.
  CovBlock b;
  const size_t slash = path.rfind('/');
  b.text[1] = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, kTextChars);
  b.text[2] = path.substr(0, kTextChars);
  Gathered g;
  if (!gather(path, print != 0, g, b)) {
    status = -1;
    return;
  }
  fill(g, precision, b);
  b.made = 1;
  block() = b;
  if (print) status = print_description(name.str(), precision, g, b);
}

namespace {

[[noreturn]] void invalid(const char* getter) {
  const std::string t = std::string("Invalid CODE (") + getter + ")";
  FATAL(Fstr(t), -1);
}

}  // namespace

void RPTINT(const int32_t& code, int32_t& value) {
  if (code < 1 || code > 27 || code == 17 || code == 18) invalid("RPTINT");
  value = block().ints[code];
}

void RPTDBL(const int32_t& code, double& value) {
  if (code < 1 || code > 6) invalid("RPTDBL");
  value = block().dbl[code - 1];
}

void RPTCHR(const int32_t& code, Fstr value) {
  if (code < 1 || code > 2) invalid("RPTCHR");
  value.set(block().text[code]);
}

void RPTCH2(const int32_t& code, Fstr value) {
  if (code < 1 || code > kLists) invalid("RPTCH2");
  value.set(block().lists[code]);
}

int32_t RPTVLD() { return block().made; }

void RPTCSV(RptcovPart& out) {
  const CovBlock& b = block();
  std::memcpy(out.dbl, b.dbl, sizeof out.dbl);
  for (int32_t k = 1; k <= 25; ++k) out.ints[k - 1] = b.ints[k];
  for (int k = 0; k < 2; ++k) {
    std::memset(out.text[k], ' ', sizeof out.text[k]);
    std::memcpy(out.text[k], b.text[k + 1].data(), std::min(b.text[k + 1].size(), sizeof out.text[k]));
  }
}

void RPTCLD(const RptcovPart& in) {
  CovBlock& b = block();
  std::memcpy(b.dbl, in.dbl, sizeof in.dbl);
  for (int32_t k = 1; k <= 25; ++k) b.ints[k] = in.ints[k - 1];
  for (int k = 0; k < 2; ++k)
    b.text[k + 1] = std::string(Fstr(const_cast<char*>(in.text[k]), static_cast<int32_t>(sizeof in.text[k])).trim());
}

void RPTCLR() { block().made = 0; }
