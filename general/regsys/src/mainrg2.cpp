// Region maintenance: the arcs named by the region subclasses of a coverage are replaced by the
// new arcs made from them.
#include "regsys/mainrg2.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "mobase/mes.h"
#include "mobase/unit.h"
#include "mobase/vfile.h"
#include "mofeat/cover.h"
#include "mofeat/pal.h"
#include "regsys/setsys.h"

namespace {

// Rewrites the arc lists of region PAL files so that each old arc number gives way to the new arcs
// made from it. MAINRG2 has ARFLOD load the arc-reference file into sets keyed by old arc, then
// RGNPAL runs copy_subclass over the subclasses, which looks up the arcs with MBRNXT. When input
// and output are the same coverage, the copies go to a temporary coverage first and replace the
// originals afterwards. The sets live in the shared set block, so loading must come before
// copying, and one run must end before another begins.
constexpr int32_t kPart = mofeat::kPalPart;

// The region subclasses of a coverage, or false when its directory cannot be scanned.
bool subclasses(Fstr cover, std::vector<std::string>& out) {
  int32_t scan = 0, status = 0;
  COPEN(scan, cover, mofeat::kScanRegions, status);
  if (status != 0) return false;
  for (;;) {
    Ftext<32> name;
    int32_t kind = 0;
    CENTRY(scan, name, kind, status);
    if (status != 0 || kind != mofeat::kScanRegions) break;
    out.push_back(name.str());
  }
  CCLOSE(scan);
  return true;
}

// Copies one subclass PAL file with its arcs replaced. Status 0 or -1 (reported).
int32_t copy_subclass(Fstr cover, Fstr target, Fstr sub) {
  int32_t status = 0, unit = 0;
  PALOPN3(unit, cover, sub, 1, status);
  if (status != 0) {
    NONFTL("Cannot open input subclass PAL file", -1);
    return -1;
  }
  const UnitHandle in(unit, PALCLS);
  PALCRE3(unit, target, sub, 1, status);
  if (status != 0) {
    NONFTL("Cannot create output subclass PAL file", -1);
    return -1;
  }
  const UnitHandle out(unit, PALCLS);
  std::vector<int32_t> ipart(mofeat::kPalInt), more(3 * kPart), outbuf(mofeat::kPalInt);
  double rpart[mofeat::kPalReal];
  for (;;) {
    PALRD(in.get(), ipart.data(), rpart, status);
    if (status == -1) break;
    if (status != 0) {
      NONFTL("Cannot open input subclass PAL file", -1);
      return -1;
    }
    const int32_t total = ipart[1];
    int32_t held = 0;   // entries collected for the part being filled
    int32_t parts = 0;  // parts written of this record
    int32_t written = 0;
    auto flush = [&](bool last) {
      // A final call with nothing held writes nothing, unless no part has gone out yet: a record
      // whose arcs all vanished is still written, with 0 entries.
      if (held == 0 && !(last && parts == 0)) return 0;
      int32_t st = 0;
      if (parts == 0) {
        outbuf[0] = ipart[0];
        outbuf[1] = held;
        PALWT(out.get(), outbuf.data(), rpart, st);
      } else {
        // Later parts are placed by entry number counted from 1, so written + 1 is the first entry
        // not yet stored.
        PALWTM(out.get(), written + 1, outbuf.data() + 2, held, st);
      }
      written += held;
      held = 0;
      ++parts;
      return st;
    };
    auto emit = [&](int32_t a, int32_t b, int32_t c) {
      int32_t* e = outbuf.data() + 2 + 3 * held;
      e[0] = a, e[1] = b, e[2] = c;
      // One old arc may yield many new ones, so the part is flushed as soon as it holds kPart
      // entries, before another entry is placed in outbuf.
      if (++held == kPart && flush(false) != 0) return -1;
      return 0;
    };
    const int32_t* entries = ipart.data() + 2;
    int32_t base = 0;  // entry number of entries[0], from 0
    for (int32_t i = 0; i < total; ++i) {
      // Entries beyond the first kPart are fetched part by part. Were kPart 100, i = 100 would set
      // base to 100, read from entry 101 on, and find its entry at offset 0 of more.
      if (i - base >= kPart) {
        base = i;
        PALRDM(in.get(), i + 1, more.data(), status);
        if (status != 0) FATAL("Cannot read PAL extension record", -1);
        entries = more.data();
      }
      const int32_t* e = entries + 3 * (i - base);
      int32_t st = 0;
      // An entry with arc 0 names no arc and passes through unchanged.
      if (e[0] == 0) {
        st = emit(e[0], e[1], e[2]);
      } else {
        const int32_t key = std::abs(e[0]);
        int32_t member[2], end = 0;
        for (;;) {
          // An old arc without a set ends at once and so drops out of the list. Reading to the end
          // also resets the cursor, so the same arc met again starts from its first new arc.
          MBRNXT(1, key, member, end);
          if (end) break;
          // Only the number comes from the set; the old entry's sign and its other two words are
          // not carried over.
          st = emit(member[1], 0, 1);
          if (st != 0) break;
        }
      }
      if (st != 0) {
        NONFTL("Cannot create output subclass PAL file", -1);
        return -1;
      }
    }
    if (flush(true) != 0) {
      NONFTL("Cannot create output subclass PAL file", -1);
      return -1;
    }
  }
  return 0;
}

// The temporary coverage of a run, removed at the end.
struct TempCover {
  Ftext<128> name;
  bool made = false;
  ~TempCover() {
    if (made) {
      int32_t st = 0;
      CDELET(name, st);
    }
  }
};

// The set system of a run, ended on every way out.
struct Sets {
  Sets() { SETINI(1); }
  ~Sets() { SETEND(); }
};

}  // namespace

void AONADD(const int32_t& old_arc, const int32_t& new_arc) {
  if (old_arc <= 0) FATAL("Invalid old arc number (AONADD)", -1);
  if (new_arc <= 0) FATAL("Invalid new arc number (AONADD)", -1);
  const int32_t member[2] = {0, new_arc};
  ADDMBR(1, old_arc, member);
}

void ARFLOD(const int32_t& arcref, int32_t& status) {
  VREWND(arcref);
  const int32_t n = VNREC(arcref);
  std::vector<int32_t> words(1 << 16);
  // Going from the last record to the first makes each new arc no larger than those already in its
  // set, so ADDMBR finds its place at the head without walking the list.
  for (int32_t r = n; r >= 1; --r) {
    int32_t count = 0, st = 0;
    VREADR(arcref, r, words.data(), static_cast<int32_t>(words.size()), count, st);
    if (st != 0) FATAL("Cannot read arc ancestry record", -1);
    // The last word of the record is left out: a count of 4 gives three old arcs. A zero among
    // them is fatal in AONADD.
    for (int32_t k = 0; k + 1 < count; ++k) AONADD(std::abs(words[static_cast<size_t>(k)]), r);
  }
  status = 0;
}

void RGNPAL(Fstr cover, Fstr target, int32_t& status) {
  std::vector<std::string> subs;
  if (!subclasses(cover, subs)) {
    NONFTL("Cannot open coverage for subclass scan", -1);
    status = -1;
    return;
  }
  for (const std::string& s : subs) {
    Ftext<32> sub(s);
    if (copy_subclass(cover, target, sub) != 0) {
      status = -1;
      return;
    }
  }
  status = 0;
}

void MAINRG2(Fstr cover, Fstr output, const int32_t& arcref, int32_t& status) {
  int32_t exists = 0;
  REGEXI(cover, "*", exists);
  if (exists == 0) return;
  Sets sets;
  status = 0;
  const bool in_place = cover == output;
  TempCover temp;
  // Source and target would be the same PAL files here, so the copies need a coverage of their
  // own.
  if (in_place) {
    int32_t st = 0;
    GENNAM(cover, " ", temp.name, st);
    if (st == 0) {
      CMODE1(cover);
      CCREAT(temp.name, st);
    }
    if (st != 0) {
      NONFTL("Cannot create temporary cover", -1);
      status = -1;
      return;
    }
    // Set only once CCREAT has succeeded, so the destructor does not try to delete a coverage that
    // was not made.
    temp.made = true;
  }
  ARFLOD(arcref, status);
  Fstr target = in_place ? temp.name.f() : output;
  RGNPAL(cover, target, status);
  // On an in-place run, leaving here keeps the coverage's own PAL files as they were, since none
  // is replaced before every subclass has been copied.
  if (status != 0) {
    NONFTL("Cannot update region PAL files", -1);
    status = -1;
    return;
  }
  std::vector<std::string> subs;
  if (!subclasses(cover, subs)) {
    NONFTL("Cannot open input cover for subclass scan", -1);
    status = -1;
    return;
  }
  for (const std::string& s : subs) {
    Ftext<32> sub(s);
    int32_t st = 0;
    if (in_place) {
      // The copy replaces the output's PAL file in one step, so a failed copy keeps the old one.
      PALCPY2(temp.name, output, sub, st);
      if (st != 0) FATAL("Cannot copy PAL file from temp to out (MAINRG2)", -1);
    }
    // The RXP file is replaced by an empty one, so none of its old contents stay beside the new
    // arcs. Status -1 from the delete is let pass.
    RXPDEL(output, sub, st);
    if (st != 0 && st != -1) FATAL("Cannot delete RXP file (MAINRG2)", -1);
    int32_t unit = 0;
    RXPCRE(unit, output, sub, st);
    if (st != 0) FATAL("Cannot create empty RXP file (MAINRG2)", -1);
    RXPCLS(unit);
  }
  status = 0;
}
