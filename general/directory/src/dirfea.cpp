// The paged listing of a workspace or directory: datasets of a kind in batches, the QIRO
// tables of a directory, the feature classes of a coverage.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "directory/directory.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "mobase/pager.h"
#include "mobase/tok.h"
#include "mofeat/cover.h"
#include "mofeat/qiro.h"
#include "mofeat/qiroat.h"
#include "mofeat/wrk.h"
#include "mogridio/stkquery.h"
#include "wrksys/wrksys.h"

namespace {

using namespace directory;

// Turns a name and a kind into one paged listing. DIRFEA resolves the name and picks the routine
// for the kind; that routine sends its lines through a Pager between P23INI and P23END, so each
// way out after P23INI has to reach P23END. Dataset and feature class listings test that their
// place exists before the pager starts, so a missing one is reported with no heading printed. The
// Pager remembers a refusal to continue, and that one flag ends the loops that feed it.
constexpr int32_t kNameField = 128;
constexpr size_t kPattern = 32;
constexpr int32_t kLine = 80;

// The paged writer: a line of at most 80 characters; false once the listing is to stop.
struct Pager {
  // Once set this is never cleared: later calls return false without writing, so callers can chain
  // lines with && and test the flag in their loops.
  bool stopped = false;
  bool line(const std::string& text) {
    if (stopped) return false;
    char b[kLine];
    // An empty text is sent as a single blank character; any other text uses the full 80-character
    // buffer.
    Fstr f(b, text.empty() ? 1 : kLine);
    f.set(text.empty() ? std::string(" ") : text);
    int32_t st = 0;
    P23WRT(f, st);
    stopped = st != 0;
    return !stopped;
  }
};

std::string file_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Directory and name pattern of a name: a name ending in "*" gives its directory part and its
// file part as the pattern; any other name is the directory, with the pattern "*". A blank
// name is the current directory.
void split(Fstr name, std::string& dir, std::string& pattern) {
  Ftext<kNameField> full;
  ANAME(name.blank() ? Fstr(".") : name, full, -17);
  dir = full.str();
  pattern = "*";
  if (!dir.empty() && dir.back() == '*') {
    pattern = file_part(dir).substr(0, kPattern);
    const size_t slash = dir.rfind('/');
    // "/ws/a*" gives "/ws" with pattern "a*", and "/a*" keeps "/" as its directory. With no slash
    // the directory is empty, which the existence tests treat as missing.
    dir = slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : dir.substr(0, slash);
  }
}

bool matches(const std::string& pattern, const std::string& name) {
  return CHRMWD(Fstr(pattern), Fstr(name)) == 0;
}

bool is_workspace(const std::string& dir) {
  int32_t flags = 0;
  if (!dir.empty()) WRKEXI(Fstr(dir), flags);
  return (flags & 1) != 0;
}

bool is_directory(const std::string& dir) {
  // Starts as missing, so an empty name is refused without asking DEXIST.
  int32_t st = -1;
  if (!dir.empty()) DEXIST(Fstr(dir), st);
  return st == 0;
}

// One batch of names of a dataset kind from `position` on.
void fetch(int32_t kind, const std::string& dir, int32_t& position, std::vector<char>& names, int32_t& count,
           int32_t& status) {
  Fstr first(names.data(), kNameField);
  switch (kind) {
    case kCoverages:
      WRKCOV(Fstr(dir), kBatch, position, first, count, status);
      return;
    case kTins:
      WRKTIN(Fstr(dir), kBatch, position, first, count, status);
      return;
    case kGrids:
      WRKGRD(Fstr(dir), kBatch, position, first, count, status);
      return;
    case kStacks:
      WRKSTK(Fstr(dir), kBatch, position, first, count, status);
      return;
    default: {
      // WRKIMG also fills a type for each image; the listing has no use for them, but the array
      // must hold a full batch of fields.
      std::vector<char> types(static_cast<size_t>(kBatch) * kNameField, ' ');
      WRKIMG(Fstr(dir), kBatch, position, first, Fstr(types.data(), kNameField), count, status);
      return;
    }
  }
}

// Datasets of kinds 1, 2, 3, 6 and 7, in batches of 200.
void list_datasets(int32_t kind, const std::string& dir, const std::string& pattern, int32_t& status) {
  // Coverages, grids and stacks need a workspace; TINs and images are listed from any directory.
  const bool workspace = kind == kCoverages || kind == kGrids || kind == kStacks;
  if (workspace ? !is_workspace(dir) : !is_directory(dir)) {
    meschrC(dir.c_str(), -1);
    NONFTL(Fstr(workspace ? "Workspace %1% does not exist" : "Directory %1% does not exist"), -1);
    status = -1;
    return;
  }
  static const char* const kHeading[] = {"", " Available Coverages", " Available TINs", " Available GRIDs", "", "",
                                         " Available STACKs", " Available IMAGEs"};
  static const char* const kWarning[] = {"", "WARNING - Too many coverages to sort.", "WARNING - Too many TINs to sort.",
                                         "WARNING - Too many grids to sort.", "", "",
                                         "WARNING - Too many stacks to sort.", "WARNING - Too many images to sort."};
  Pager out;
  P23INI();
  if (out.line(" Workspace:        " + dir) && out.line("") && out.line(kHeading[kind]) &&
      out.line(" -------------------")) {
    std::vector<char> names(static_cast<size_t>(kBatch) * kNameField, ' ');
    int32_t position = 1;
    for (int32_t batch = 1; !out.stopped; ++batch) {
      // Blanked before each fetch so that no field keeps text from the batch before.
      std::fill(names.begin(), names.end(), ' ');
      int32_t count = 0, st = 0;
      fetch(kind, dir, position, names, count, st);
      if (st != 0) {
        // A lister that fails is not an empty workspace.
        meschrC(dir.c_str(), -1);
        NONFTL(Fstr("~ list the datasets of %1%"), -1);
        status = st;
        break;
      }
      // Tested before the pattern is applied, so NONE means that the first batch held no datasets,
      // not that no name matched. When the first batch is exactly full, an empty second one ends
      // here, before the sorting warning.
      if (count == 0) {
        if (batch == 1) {
          out.line("   ** NONE **");
          TTBELL();
        }
        break;
      }
      std::vector<std::string> batch_names;
      for (int32_t i = 0; i < count; ++i)
        batch_names.push_back(file_part(Fstr(names.data() + static_cast<size_t>(i) * kNameField, kNameField).str()));
      // Only the first batch is sorted, because sorting later ones separately would not give one
      // overall order. The warning comes once, ahead of the second batch.
      if (batch == 1)
        std::sort(batch_names.begin(), batch_names.end());
      else if (batch == 2 && !(out.line("") && out.line(kWarning[kind]) && out.line("")))
        break;
      std::string line(kLine, ' ');
      int32_t placed = 0;
      for (const std::string& n : batch_names) {
        // The name is cut to 32 characters before matching, the same limit that split puts on the
        // pattern.
        const std::string shown = n.substr(0, kPattern);
        if (!matches(pattern, shown)) continue;
        // Columns start at offsets 1, 19, 37 and 55. In the last one 80 - 55 leaves 25 characters,
        // so a longer name is clipped there and the line stays 80 long.
        const size_t column = 1 + 18 * static_cast<size_t>(placed % 4);
        line.replace(column, std::min(shown.size(), line.size() - column), shown.substr(0, line.size() - column));
        if (++placed % 4 == 0) {
          // This leaves only the loop over names; the outer loop then ends on out.stopped. The
          // count is a multiple of 4 here, so the partial row below is not written either.
          if (!out.line(line)) break;
          line.assign(kLine, ' ');
        }
      }
      // The count restarts with each batch, so a partial row is written now: 6 matching names give
      // a row of four and a row of two.
      if (placed % 4 != 0) out.line(line);
      // A batch that is not full means that the directory is exhausted, which saves another fetch.
      if (count < kBatch) break;
    }
  }
  P23END();
}

// Kind 4: the QIRO tables of a directory whose names match the pattern.
void list_tables(Fstr name, int32_t& status) {
  Ftext<kNameField> full;
  ANAME(name.blank() ? Fstr(".") : name, full, -17);
  std::string path = full.str();
  if (is_directory(path)) path += "/*";
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> pattern;
  INFPTH(Fstr(path), dir, word, pattern);
  Pager out;
  P23INI();
  int32_t h = 0, st = 0;
  QIROD0(dir, 1, h, st);
  if (st == 0) {
    char rec[mofeat::kDirRecord];
    for (int32_t n = 1; !out.stopped; ++n) {
      IRDDIR(h, n, rec, st);
      if (st != 0) break;
      // Deleted entries still occupy record numbers, so they are skipped rather than ending the
      // scan.
      if (IRDDEL(rec) == 1) continue;
      const std::string table = Fstr(rec, 32).str();
      if (!matches(pattern.str(), table)) continue;
      std::string shown = table;
      // The cast matters: toupper is undefined for a negative char. Matching was done on the
      // stored spelling, before this change of case.
      for (char& c : shown) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      out.line(shown);
    }
    ICLOSE(h);
  }
  P23END();
  status = 0;
}

// Kind 5: the feature classes and subclasses of a coverage.
void list_classes(Fstr name, const std::string& cover, const std::string& pattern, int32_t& status) {
  status = 0;
  int32_t exists = 0;
  if (!cover.empty()) CEXIST(Fstr(cover), exists);
  if (!exists) {
    meschrC(cover.c_str(), -1);
    NONFTL(Fstr("Coverage %1% does not exist"), -1);
    return;
  }
  int32_t scan = 0, st = 0;
  COPEN(scan, Fstr(cover), mofeat::kScanAll, st);
  if (st != 0) {
    meschrC(cover.c_str(), -1);
    NONFTL(Fstr("Cannot open %1% for scanning"), -1);
    return;
  }
  static const char* const kClass[] = {"",        "POINT",   "ARC",   "POLYGON", "NODE", "TIC",
                                       "ANNOTATION", "SECTION", "ROUTE", "LINK",    "",     "REGION"};
  Pager out;
  P23INI();
  if (out.line(" Coverage:        " + cover) && out.line("Class         Subclass                            Attributes") &&
      out.line("----------    --------------------------------    ----------")) {
    for (;;) {
      char sub[33];
      int32_t code = 0, flag = 0;
      CENTRF(scan, Fstr(sub, 32), code, flag, st);
      // Besides ending the scan on a nonzero status, this keeps the code within the 12 entries of
      // kClass.
      if (st != 0 || code < 1 || code > 11) break;
      const std::string cls = kClass[code];
      if (!matches(pattern, cls)) continue;
      std::string line = cls;
      // Padding to 14 and then 36 characters puts the subclass and the attribute answer under
      // their headings, at offsets 14 and 50.
      line.resize(14, ' ');
      std::string subclass = Fstr(sub, 32).str();
      for (char& c : subclass) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      subclass.resize(36, ' ');
      if (!out.line(line + subclass + (flag == 1 ? "No" : "Yes"))) break;
    }
  }
  CCLOSE(scan);
  DRFEA2(name);
  P23END();
}

}  // namespace

void DIRFEA(Fstr name, const int32_t& kind, int32_t& status) {
  status = 0;
  std::string dir, pattern;
  switch (kind) {
    case kCoverages:
    case kTins:
    case kGrids:
    case kStacks:
    case kImages:
      split(name, dir, pattern);
      list_datasets(kind, dir, pattern, status);
      return;
    case kQiroTables:
      // The name goes on unsplit, since list_tables has INFPTH separate directory and pattern.
      list_tables(name, status);
      return;
    case kFeatureClasses: {
      // The coverage is the name; a trailing pattern ("ws/cov/a*") selects classes.
      split(name, dir, pattern);
      list_classes(name, dir, pattern, status);
      return;
    }
    // Any kind without a case above, such as 0 or 11, also ends here with nothing written.
    default:
      // No Kelvarn database can be defined yet: the listing query has nothing to give.
      status = -1;
      return;
  }
}

void DRFEA2(Fstr) {}
