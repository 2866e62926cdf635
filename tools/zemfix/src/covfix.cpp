// zemfix: the coverage fixtures of the macro tests: a polygon coverage with its attribute
// table, tics, BND and tolerances; a point coverage; a coverage with route and section
// subclasses, regions, annotation subclasses, spatial indexes, an edit mask and a node
// table; and a coverage with preliminary polygons. The plain parts come from a description,
// the rest through the feature library's writers.
#include <string>
#include <vector>

#include "mobase/lun.h"
#include "mobase/vfile.h"
#include "mofeat/covinfo.h"
#include "mofeat/pal.h"
#include "zemfix/zemfix.h"

namespace zemfix {

namespace {

const char* const kCoverages = R"(
coverage cov double
  polygon 2
    ring 0 0, 0 10, 10 10, 10 0
  polygon 3
    ring 10 0, 10 10, 20 10, 20 0
  label 1 id 1 at 5 5
  label 2 id 2 at 15 5
  tic 1 0 0
  tic 2 0 10
  tic 3 20 10
  tic 4 20 0
  bnd 0 0 20 10
  tolerance 1 0.002
  tolerance 4 0.5
  table pat
    item AREA       4  12  F  3
    item PERIMETER  4  12  F  3
    item LANDUSE   16  16  C
    item CLASS      4   5  B  0
    rows
      -200  60  Universe  3
       100  40  "New York" 10
       100  40  "New York" 10
  end
end

coverage pts single
  label 1 id 1 at 2 18
  label 2 id 2 at 20 5
  label 3 id 3 at 7 9
  table pat
    item VALUE 4 5 B 0
    rows
      7
      4
      9
  end
end

coverage subs double
  arc 1 from 1 to 2
    0 0
    10 0
    20 0
  arc 2 from 2 to 3
    20 0
    20 20
  bnd 0 0 20 20
  table nat
    item ELEV 4 5 B 0
    rows
      1
      2
      3
  end
end

coverage prelim double
  arc 1 from 1 to 2
    0 0
    10 10
  table pat
    item AREA       4  12  F  3
    item PERIMETER  4  12  F  3
    rows
      50  30
      50  30
  end
end
)";

// A table of `n` records of one binary item, named as the feature library names a subclass
// table.
std::string records(const std::string& table, int n) {
  std::string t = "table " + table + "\n  item ID 4 5 B 0\n  rows\n";
  for (int i = 1; i <= n; ++i) t += "    " + std::to_string(i) + "\n";
  return t + "end\n";
}

void check(int32_t status, const std::string& what) {
  if (status != 0) throw Error("cannot write " + what + ": status " + std::to_string(status));
}

// A region subclass: its PAL with one region (and the RXP when complete).
void region(const std::string& cover, const std::string& sub, bool complete) {
  int32_t unit = 0, st = 0;
  PALCRE3(unit, Fstr(cover), Fstr(sub), 1, st);
  check(st, "the region PAL of " + sub);
  int32_t ipart[mofeat::kPalHead + 3] = {1, 1, 1, 0, 0};
  const double box[4] = {0, 0, 20, 20};
  PALWT(unit, ipart, box, st);
  PALCLS(unit);
  check(st, "the region PAL of " + sub);
  if (!complete) return;
  RXPCRE(unit, Fstr(cover), Fstr(sub), st);
  check(st, "the RXP of " + sub);
  RXPCLS(unit);
}

// A spatial index file: a record file of one record where the base library names it.
void index_file(const std::string& cover, int32_t kind, const std::string& sub) {
  Ftext<128> name;
  if (sub.empty())
    ANAME(Fstr(cover), name, kind);
  else
    FNAME(Fstr(cover), Fstr(sub), name, kind);
  int32_t unit = 0, st = 0;
  VCREAT(unit, name, 0, 0, 0, 0, 0, st);
  check(st, "the index " + name.str());
  const int32_t w[1] = {1};
  VWRITE(unit, 1, w, 1);
  VCLOSE(unit);
}

}  // namespace

void build_coverage_fixtures(const std::string& ws) {
  std::string text = kCoverages;
  // Routes R1 (12), sections R1 (7) and S2 (3); region tables; annotation attribute tables.
  text += records("subs.ratr1", 12) + records("subs.secr1", 7) + records("subs.secs2", 3);
  text += records("subs.patparcels", 2) + records("subs.patzones", 4);
  text += records("subs.tatstreets", 5);
  build(parse(text, "coverage fixtures"), ws);

  const std::string cov = ws + "/cov", subs = ws + "/subs";
  int32_t st = 0;
  TOLVER(Fstr(cov), 1, st);
  check(st, "the verified fuzzy tolerance of cov");
  region(subs, "parcels", true);
  region(subs, "zones", false);
  const double plain[4] = {1, 1, 2, 2}, streets[10] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  ANOWRT(Fstr(subs), Fstr(" "), 2, plain, st);
  check(st, "the plain annotation of subs");
  ANOWRT(Fstr(subs), Fstr("streets"), 5, streets, st);
  check(st, "the annotation streets of subs");
  const double link[4] = {0, 0, 20, 20};
  LNKWRT(Fstr(subs), 1, link, st);
  check(st, "the links of subs");
  // An edit mask over a quarter of the 20 x 20 boundary.
  const double mask[4] = {0, 0, 10, 10};
  MSKWRT(Fstr(subs), 1, mask, st);
  check(st, "the edit mask of subs");
  index_file(subs, 47, "");          // arcs
  index_file(subs, 49, "streets");   // annotation streets
  index_file(subs, 93, "parcels");   // region parcels
}

}  // namespace zemfix
