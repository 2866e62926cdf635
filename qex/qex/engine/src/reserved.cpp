// The reserved system variables, answered from the descriptions of &DESCRIBE, the last point,
// the interpreter's own blocks and the projection report; and the small queries and settings
// of the interpreter by code.
#include "qex/reserved.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "qex/engine.h"
#include "qex/entry.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/quote.h"
#include "qex/srcsys.h"
#include "qex/thrsys.h"
#include "qex/srcsys.h"
#include "qex/names.h"
#include "qex/qexmsg.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

namespace {

// Answers names such as GRD$XMIN by splitting them into a four-character prefix and a variable
// name, finding the row in a constant table and formatting its value as text. QEXGCM drives this:
// kPrefixes picks the table, present checks that its source has data, and value_of fetches the
// value by the row's origin and code. Values are not kept between lookups, so each one reads the
// hooks and shared blocks as they stand. The other functions turn numeric codes into settings, set
// variables, translate function names and codes, and describe the host; the C forms wrap the Fstr
// ones for null-terminated strings.
constexpr int32_t kTextWidth = 128, kValueWidth = 1024;

// Only logical and integer change how a value is produced: logical turns a From::integer number
// into .TRUE. or .FALSE., and integer makes a QEX$ row print its number instead of its text. A
// numeric QEX$ row marked as text would come out empty.
enum class Type { integer, logical, real, dbl, text, list };
// Where a value comes from: a description getter of the prefix's kind, or a value of its own.
enum class From { chr, dbl, integer, rl, ch2, precision, lattice, point, qex, prj };

// The code has a meaning only together with from and, for the description getters, with the
// prefix's kind: XMIN is double 3 for a cover, 5 for an image and 1 for a tin.
struct Var {
  const char* name;  // without the prefix
  From from;
  int32_t code;
  Type type;
};

// Description kinds of the getters.
constexpr int32_t kCover = 1, kGrid = 2, kImage = 3, kStack = 4, kTin = 5, kCoverLists = 6;

// Codes are the numbers passed to the getters and need not follow the row order: QEDIT is integer
// 11 but sits among the logical rows. The From::ch2 rows are fetched with kCoverLists, yet their
// presence is still tested with kCover.
const Var kDsc[] = {
    {"COVER", From::chr, 1, Type::text},         {"FULL_COVER", From::chr, 2, Type::text},
    {"FUZZY", From::dbl, 1, Type::dbl},          {"DANGLE", From::dbl, 2, Type::dbl},
    {"XMIN", From::dbl, 3, Type::dbl},           {"YMIN", From::dbl, 4, Type::dbl},
    {"XMAX", From::dbl, 5, Type::dbl},           {"YMAX", From::dbl, 6, Type::dbl},
    {"ARCS", From::integer, 1, Type::integer},   {"MAX_NODE", From::integer, 2, Type::integer},
    {"SEGMENTS", From::integer, 3, Type::integer}, {"POLYGONS", From::integer, 4, Type::integer},
    {"TICS", From::integer, 5, Type::integer},   {"POINTS", From::integer, 6, Type::integer},
    {"ANNOS", From::integer, 7, Type::integer},  {"PAT_BYTES", From::integer, 8, Type::integer},
    {"AAT_BYTES", From::integer, 9, Type::integer}, {"XAT_BYTES", From::integer, 10, Type::integer},
    {"LINKS", From::integer, 12, Type::integer}, {"ROUTESYSTEMS", From::integer, 19, Type::integer},
    {"NAT_BYTES", From::integer, 20, Type::integer},
    {"ANNOTATIONSUBCLASSES", From::integer, 25, Type::integer},
    {"REGIONSUBCLASSES", From::integer, 26, Type::integer},
    {"TOPOLOGY_POLYGONS", From::integer, 27, Type::integer},
    {"QEDIT", From::integer, 11, Type::logical}, {"QTOPOLOGY", From::integer, 13, Type::logical},
    {"QFUZZY_VERIFIED", From::integer, 14, Type::logical},
    {"QDANGLE_VERIFIED", From::integer, 15, Type::logical},
    {"INDEX_POINTS", From::integer, 21, Type::logical}, {"INDEX_ARCS", From::integer, 22, Type::logical},
    {"INDEX_POLYGONS", From::integer, 23, Type::logical}, {"INDEX_ANNOS", From::integer, 24, Type::logical},
    {"PRECISION", From::precision, 16, Type::text},
    {"ROUTENAMES", From::ch2, 1, Type::list},    {"ROUTES", From::ch2, 2, Type::list},
    {"SECTIONS", From::ch2, 3, Type::list},      {"ANNOTATIONNAMES", From::ch2, 4, Type::list},
    {"ANNOTATIONS", From::ch2, 5, Type::list},   {"REGIONNAMES", From::ch2, 6, Type::list},
    {"REGIONS", From::ch2, 7, Type::list},       {"REGION_PAT_BYTES", From::ch2, 8, Type::list},
    {"TOPOLOGY_REGIONS", From::ch2, 9, Type::list}, {"INDEX_ANNOTATIONS", From::ch2, 10, Type::list},
    {"INDEX_REGIONS", From::ch2, 11, Type::list},
};
// The lattice case of value_of reads double codes 1 to 6 of this kind by number, so a change to
// DX, DY or the four extent codes must be made there too.
const Var kGrd[] = {
    {"GRID", From::chr, 1, Type::text},     {"FULL_GRID", From::chr, 2, Type::text},
    {"DX", From::dbl, 1, Type::dbl},        {"DY", From::dbl, 2, Type::dbl},
    {"XMIN", From::dbl, 3, Type::dbl},      {"YMIN", From::dbl, 4, Type::dbl},
    {"XMAX", From::dbl, 5, Type::dbl},      {"YMAX", From::dbl, 6, Type::dbl},
    {"ZMIN", From::dbl, 7, Type::dbl},      {"ZMAX", From::dbl, 8, Type::dbl},
    {"MEAN", From::dbl, 9, Type::dbl},      {"STDV", From::dbl, 10, Type::dbl},
    {"NCOLS", From::integer, 1, Type::integer}, {"NROWS", From::integer, 2, Type::integer},
    {"NCLASS", From::integer, 3, Type::integer}, {"TYPE", From::integer, 4, Type::integer},
    {"VAT_BYTES", From::integer, 5, Type::integer},
};
// TYPE is a text for an image, while the grid and stack tables give it as an integer.
const Var kImg[] = {
    {"IMAGE", From::chr, 1, Type::text},     {"FULL_IMAGE", From::chr, 2, Type::text},
    {"FORMAT", From::chr, 3, Type::text},    {"TYPE", From::chr, 4, Type::text},
    {"COMPRESSED", From::chr, 5, Type::text}, {"COLORMAP", From::chr, 6, Type::text},
    {"ROTATED", From::chr, 7, Type::text},
    {"ZMIN", From::dbl, 1, Type::dbl},  {"ZMAX", From::dbl, 2, Type::dbl},  {"MEAN", From::dbl, 3, Type::dbl},
    {"STDV", From::dbl, 4, Type::dbl},  {"XMIN", From::dbl, 5, Type::dbl},  {"YMIN", From::dbl, 6, Type::dbl},
    {"XMAX", From::dbl, 7, Type::dbl},  {"YMAX", From::dbl, 8, Type::dbl},  {"DX", From::dbl, 9, Type::dbl},
    {"DY", From::dbl, 10, Type::dbl},
    {"DEPTH", From::integer, 1, Type::integer}, {"NCOLS", From::integer, 2, Type::integer},
    {"NROWS", From::integer, 3, Type::integer}, {"NBANDS", From::integer, 4, Type::integer},
};
// Double codes 1 to 6 agree with the grid table, but integer 3 is NLAYERS here and NCLASS there,
// so rows cannot simply be copied between the two.
const Var kStk[] = {
    {"STACK", From::chr, 1, Type::text}, {"FULL_STACK", From::chr, 2, Type::text},
    {"DX", From::dbl, 1, Type::dbl},     {"DY", From::dbl, 2, Type::dbl},
    {"XMIN", From::dbl, 3, Type::dbl},   {"YMIN", From::dbl, 4, Type::dbl},
    {"XMAX", From::dbl, 5, Type::dbl},   {"YMAX", From::dbl, 6, Type::dbl},
    {"NCOLS", From::integer, 1, Type::integer}, {"NROWS", From::integer, 2, Type::integer},
    {"NLAYERS", From::integer, 3, Type::integer}, {"TYPE", From::integer, 4, Type::integer},
    {"STK_BYTES", From::integer, 5, Type::integer},
};
// ZMIN and ZMAX are single reals fetched with described_real, so they print in the shortest float
// form; the extent values are doubles.
const Var kTinVars[] = {
    {"TIN", From::chr, 1, Type::text},  {"FULL_TIN", From::chr, 2, Type::text},
    {"XMIN", From::dbl, 1, Type::dbl},  {"YMIN", From::dbl, 2, Type::dbl},
    {"XMAX", From::dbl, 3, Type::dbl},  {"YMAX", From::dbl, 4, Type::dbl},
    {"ZMIN", From::rl, 1, Type::real},  {"ZMAX", From::rl, 2, Type::real},
    {"NNODES", From::integer, 1, Type::integer}, {"NTRIS", From::integer, 2, Type::integer},
};
// LAT$: the lattice of cell centres of the described grid; codes give the grid's extent.
const Var kLat[] = {
    {"XMIN", From::lattice, 1, Type::dbl}, {"YMIN", From::lattice, 2, Type::dbl},
    {"XMAX", From::lattice, 3, Type::dbl}, {"YMAX", From::lattice, 4, Type::dbl},
};
// These codes select members of entry_block.point in value_of and are not passed to a getter.
const Var kPnt[] = {
    {"KEY", From::point, 1, Type::integer}, {"X", From::point, 2, Type::dbl}, {"Y", From::point, 3, Type::dbl},
};
// These numbers join the kQex rows to the cases of qex_value; a new variable needs an entry in
// both.
enum QexCode : int32_t {
  kSev = 1, kLine, kErrorSev, kErrorLine, kThread, kFullFile, kFile, kErrorThread, kErrorFullFile, kErrorFile,
  kMessage, kMenuKey
};
// The ERROR rows read the values held in engine_block, so they can differ from SEV, LINE, THREAD
// and the file rows, which describe the present state.
const Var kQex[] = {
    {"SEV", From::qex, kSev, Type::integer},
    {"LINE", From::qex, kLine, Type::integer},
    {"ERRORSEV", From::qex, kErrorSev, Type::integer},
    {"ERRORLINE", From::qex, kErrorLine, Type::integer},
    {"THREAD", From::qex, kThread, Type::text},
    {"FULLFILE", From::qex, kFullFile, Type::text},
    {"FILE", From::qex, kFile, Type::text},
    {"ERRORTHREAD", From::qex, kErrorThread, Type::text},
    {"ERRORFULLFILE", From::qex, kErrorFullFile, Type::text},
    {"ERRORFILE", From::qex, kErrorFile, Type::text},
    {"MESSAGE", From::qex, kMessage, Type::text},
    {"MENUKEY", From::qex, kMenuKey, Type::text},
};
// Each code goes unchanged to report_hooks.value, which supplies the text. The numbers run from 1
// to 14 and from 101 to 121.
const Var kPrj[] = {
    {"NAME", From::prj, 1, Type::list},       {"DATUM", From::prj, 2, Type::list},
    {"UNITS", From::prj, 3, Type::list},      {"DENSIFY", From::prj, 4, Type::list},
    {"FIPSZONE", From::prj, 5, Type::list},   {"FLIP", From::prj, 6, Type::list},
    {"FORMAT", From::prj, 7, Type::list},     {"GENERALIZE", From::prj, 8, Type::list},
    {"QUADRANT", From::prj, 9, Type::list},   {"SPHEROID", From::prj, 10, Type::list},
    {"XSHIFT", From::prj, 11, Type::list},    {"YSHIFT", From::prj, 12, Type::list},
    {"ZONE", From::prj, 13, Type::list},      {"ZUNITS", From::prj, 14, Type::list},
    {"SP1", From::prj, 101, Type::list},      {"SP2", From::prj, 102, Type::list},
    {"CM", From::prj, 103, Type::list},       {"FE", From::prj, 104, Type::list},
    {"FN", From::prj, 105, Type::list},       {"LATORIG", From::prj, 106, Type::list},
    {"LONGORIG", From::prj, 107, Type::list}, {"TRUELAT", From::prj, 108, Type::list},
    {"SCALE", From::prj, 109, Type::list},    {"RADIUS", From::prj, 110, Type::list},
    {"HEIGHT", From::prj, 111, Type::list},   {"LONG1", From::prj, 112, Type::list},
    {"LAT1", From::prj, 113, Type::list},     {"LONG2", From::prj, 114, Type::list},
    {"LAT2", From::prj, 115, Type::list},     {"AZIMUTH", From::prj, 116, Type::list},
    {"LONG3", From::prj, 117, Type::list},    {"LAT3", From::prj, 118, Type::list},
    {"VEHICLE", From::prj, 119, Type::list},  {"PATH", From::prj, 120, Type::list},
    {"TYPE", From::prj, 121, Type::list},
};

// The source of a prefix's values and how its presence is tested.
enum class Source { described, point, always, report };

// The text must be exactly four characters, because QEXGCM compares it with the first four of the
// name. The kind is read only for described sources, so the others carry 0.
struct Prefix {
  const char* text;
  int32_t kind;  // description kind of the getters
  Source source;
  const Var* vars;
  size_t count;
};

// N is deduced from the array, so the count follows the table when rows are added or removed.
template <size_t N>
constexpr Prefix prefix(const char* text, int32_t kind, Source source, const Var (&vars)[N]) {
  return {text, kind, source, vars, N};
}

// LAT$ has the kind of GRD$, so one grid description makes both available. No two prefixes are
// equal, so their order does not affect the result.
const Prefix kPrefixes[] = {
    prefix("DSC$", kCover, Source::described, kDsc),  prefix("GRD$", kGrid, Source::described, kGrd),
    prefix("IMG$", kImage, Source::described, kImg),  prefix("STK$", kStack, Source::described, kStk),
    prefix("TIN$", kTin, Source::described, kTinVars), prefix("LAT$", kGrid, Source::described, kLat),
    prefix("PNT$", 0, Source::point, kPnt),           prefix("QEX$", 0, Source::always, kQex),
    prefix("PRJ$", 0, Source::report, kPrj),
};

std::string entry_name(Fstr file) {
  Ftext<kTextWidth> entry;
  EFILE(file, entry);
  return entry.str();
}

// curthr counts from 1, so thread 1 is name[0]; zero or below gives an empty text.
std::string current_thread() {
  const ThreadTable& t = thread_table;
  return t.curthr > 0 ? t.name[static_cast<size_t>(t.curthr - 1)].str() : std::string();
}

// The value of a QEX$ variable: a number or a text.
void qex_value(int32_t code, int32_t& number, std::string& text) {
  switch (code) {
    case kSev: number = MESSEV(); break;
    case kLine: number = source_block.fillin; break;
    case kErrorSev: number = engine_block.err_kind; break;
    case kErrorLine: number = engine_block.err_line; break;
    case kThread: text = current_thread(); break;
    case kFullFile: text = source_block.filnam.str(); break;
    case kFile: text = entry_name(source_block.filnam); break;
    case kErrorThread: text = engine_block.err_thread.str(); break;
    case kErrorFullFile: text = engine_block.err_file.str(); break;
    case kErrorFile: text = entry_name(engine_block.err_file); break;
    case kMessage: {
      Ftext<kValueWidth> last;
      int32_t n = 0;
      MESLST(last, n);
      // The length comes back from MESLST and is held to 0..1024, so the copy stays inside the
      // local buffer.
      text.assign(last.c, static_cast<size_t>(std::clamp(n, 0, kValueWidth)));
      break;
    }
    case kMenuKey: {
      Ftext<1> key;
      int32_t n = 0;
      hooks.menu_key(0, key, n);
      text = key.str();
      break;
    }
    // An unknown code leaves number and text as the caller set them, which in value_of means 0 and
    // empty.
    default: break;
  }
}

// QEXGCM asks this before value_of, so the getters are not called for a kind that has no
// description.
bool present(const Prefix& p) {
  switch (p.source) {
    case Source::described: return hooks.described(p.kind) != 0;
    case Source::point: return entry_block.point.set != 0;
    case Source::report: return report_hooks.made() != 0;
    case Source::always: return true;
  }
  return false;
}

// CHRINT gives the length in n, and only those characters are taken. The argument's type selects
// the overload, so a float widened to double on the way would lose its short form.
std::string number_text(int32_t v) {
  Ftext<32> t;
  int32_t n = 0;
  CHRINT(v, t, n);
  return std::string(t.c, static_cast<size_t>(n));
}

std::string number_text(double v) {
  Ftext<64> t;
  int32_t n = 0;
  CHRDBL(v, t, n);
  return std::string(t.c, static_cast<size_t>(n));
}

// A single real in its shortest form that reads back as the same single real.
std::string number_text(float v) {
  // The single real nearest 0.1 prints as 0.1, where the same value as a double would need many
  // more digits. 64 characters are more than a shortest float text takes.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The formatted value of one variable of a prefix that is present.
std::string value_of(const Prefix& p, const Var& v) {
  const Hooks& h = hooks;
  const int32_t kind = p.kind;
  // The numeric locals start at 0, so a getter that stores nothing yields a zero or .FALSE. for
  // the plain number cases.
  switch (v.from) {
    case From::chr: {
      Ftext<kTextWidth> t;
      h.described_text(kind, v.code, t);
      return t.str();
    }
    case From::ch2: {
      Ftext<kValueWidth> t;
      h.described_text(kCoverLists, v.code, t);
      return t.str();
    }
    case From::dbl: {
      double d = 0;
      h.described_double(kind, v.code, d);
      return number_text(d);
    }
    case From::rl: {
      float r = 0;
      h.described_real(kind, v.code, r);
      return number_text(r);
    }
    case From::integer: {
      int32_t i = 0;
      h.described_int(kind, v.code, i);
      if (v.type == Type::logical) return i != 0 ? ".TRUE." : ".FALSE.";
      return number_text(i);
    }
    case From::precision: {
      int32_t i = 0;
      h.described_int(kind, v.code, i);
      // Only 1 means SINGLE; any other number, 0 included, is reported as DOUBLE.
      return i == 1 ? "SINGLE" : "DOUBLE";
    }
    case From::lattice: {
      // Cell centres: half a cell inside the grid's extent, the cell width across and the
      // cell height up, so that rectangular cells keep their centres.
      double dx = 0, dy = 0, edge = 0;
      h.described_double(kGrid, 1, dx);
      h.described_double(kGrid, 2, dy);
      // LAT$ codes 1 to 4 become grid codes 3 to 6. Odd codes lie across and use dx, even ones lie
      // up and use dy; 1 and 2 move inward by adding, 3 and 4 by subtracting. With dx 10 and a
      // grid from 100 to 200, XMIN is 105 and XMAX is 195.
      h.described_double(kGrid, v.code + 2, edge);
      const double half = (v.code % 2 == 1 ? dx : dy) / 2;
      return number_text(v.code <= 2 ? edge + half : edge - half);
    }
    case From::point: {
      const LastPoint& pt = entry_block.point;
      if (v.code == 1) return number_text(pt.key);
      return number_text(v.code == 2 ? pt.x : pt.y);
    }
    case From::qex: {
      int32_t number = 0;
      std::string text;
      qex_value(v.code, number, text);
      return v.type == Type::integer ? number_text(number) : text;
    }
    case From::prj: {
      Ftext<kValueWidth> t;
      report_hooks.value(t, v.code);
      return t.str();
    }
  }
  return std::string();
}

// The reported length is capped at the field's width: a 200-character text for a 128-character
// field reports 128.
void set_value(Fstr field, int32_t& length, std::string_view text) {
  field.set(text);
  length = std::min(static_cast<int32_t>(text.size()), field.len());
}

}  // namespace

// Gives found 1 with value and length set, or found 0 with a cleared value and length 0. For
// GRD$DX the prefix selects kGrd and the rest selects the row with double code 1.
void QEXGCM(Fstr name, Fstr value, int32_t& length, int32_t& found) {
  value.clear();
  length = 0;
  found = 0;
  std::string n(name.trim());
  // Case is folded in a local copy, so the caller's name is left as it was.
  if (!n.empty()) CHRFCS(Fstr(n.data(), static_cast<int32_t>(n.size())));
  // Shorter names cannot hold a prefix, and substr(4) would throw on them. A bare prefix passes
  // with an empty rest, matches no row and is not found.
  if (n.size() < 4) return;
  const std::string_view head = std::string_view(n).substr(0, 4), rest = std::string_view(n).substr(4);
  for (const Prefix& p : kPrefixes) {
    if (head != p.text) continue;
    for (size_t i = 0; i < p.count; ++i) {
      const Var& v = p.vars[i];
      if (rest != v.name) continue;
      // The row is matched first, so an unknown name such as GRD$XX fails without a message, while
      // a known one whose source has no data raises one. PRJ$ shares the &DESCRIBE wording.
      if (!present(p)) {
        QEXMSG(2, Fstr(p.source == Source::point ? "Variable not set by previous &GETPOINT directive"
                                                  : "Variable not set by previous &DESCRIBE directive"));
        return;
      }
      set_value(value, length, value_of(p, v));
      found = 1;
      return;
    }
    return;
  }
}

// Returns 1 when found, else 0, with status 0 or -1; status may be null. The buffer must have
// length + 1 bytes, since a value that fills the field puts the terminator at buffer[length]. A
// null name counts as empty and is not found.
int32_t qexgcmC(const char* name, char* buffer, int32_t length, int32_t* status) {
  std::string n = name ? name : "";
  int32_t found = 0, got = 0;
  if (!buffer || length < 0) {
    if (status) *status = -1;
    return 0;
  }
  QEXGCM(Fstr(n), Fstr(buffer, length), got, found);
  buffer[std::clamp(got, 0, length)] = '\0';
  if (status) *status = found ? 0 : -1;
  return found & 1;
}

// The value's length is taken with lenchr rather than from the full field width. For the trace,
// the two texts are queued in the order of %1 and %2 before QEXMSG runs.
void QEXSVR(Fstr name, Fstr value) {
  SYMSET(name, value, value.lenchr());
  if (tracing(Trace::gen)) {
    queue_value(name.trim());
    queue_value(value.trim());
    QEXMSG(4, Fstr("setting variable %1,32% value %2%"));
  }
}

// Null pointers become empty texts, and QEXSVR still runs with them.
void qexsvrC(const char* name, const char* value) {
  std::string n = name ? name : "", v = value ? value : "";
  QEXSVR(Fstr(n), Fstr(v));
}

// Writes one text setting, chosen by code, into the first length characters of the field; an
// unknown code ends in fatalC. Stored lengths are clamped to 16 or 128 before a view is built from
// them, so a negative or oversized one cannot stretch the read.
void QEXCHR(Fstr field, const int32_t& length, const int32_t& code) {
  Fstr out = field.sub(0, length);
  // The second argument picks a part of the setting: codes 5007 and 5008 are parts 0 and 1 of
  // functions, and 5001 is part 0 of continuation.
  auto special = [&](const SpecialSetting& s, int32_t which) {
    out.set(std::string_view(s.text[which], static_cast<size_t>(std::clamp(s.length[which], 0, 16))));
  };
  switch (code) {
    case 5001: special(special_chars.continuation, 0); return;
    case 5002: out.set(source_block.filnam.trim()); return;
    case 5003:
      out.set(std::string_view(entry_block.prompt.c, static_cast<size_t>(std::clamp(entry_block.prompt_length, 0, 128))));
      return;
    case 5004: out.set(entry_block.watch_file.trim()); return;
    case 5005: {
      const SearchPath& p = source_block.paths[0];
      // Only the first directory of the first path is given; an empty path answers a single blank.
      out.set(p.count > 0 ? strview(p.dir[0]) : std::string_view(" "));
      return;
    }
    case 5006:
      out.set(std::string_view(line_block.eof_line.c, static_cast<size_t>(std::clamp(line_block.eof_length, 0, 128))));
      return;
    case 5007: special(special_chars.functions, 0); return;
    case 5008: special(special_chars.functions, 1); return;
    case 5009: out.set(entry_block.terminal_set ? "1" : "0"); return;
    default: fatalC("Invalid VARNUM (QEXCHR)", -1);
  }
}

// The room is taken from the text itself, up to 128 characters.
void QEXCHS(const int32_t& code, Fstr text) { QEXCHR(text, std::min(text.len(), 128), code); }

// A positive entry means the name was found and its code is returned. Otherwise the entry itself,
// zero or negative, is the result, so callers must test the sign before using it as a code.
int32_t FUNCOD(Fstr name) {
  int32_t entry = 0, code = 0;
  FUNLKP(name, entry, code);
  return entry > 0 ? code : entry;
}

// This and FUNNDC differ only in the order of their arguments.
void FUNNDX(Fstr name, const int32_t& code) { FUNNAM(code, name); }
void FUNNDC(const int32_t& code, Fstr name) { FUNNAM(code, name); }

int32_t funnamC(const char* name) {
  std::string n = name ? name : "";
  return FUNCOD(Fstr(n));
}

// The buffer needs length + 1 bytes, as f772cee is given one more than the name field. A null
// buffer or a negative length leaves everything untouched.
void funndxC(int32_t code, char* buffer, int32_t length) {
  if (!buffer || length < 0) return;
  FUNNDC(code, Fstr(buffer, length));
  f772cee(buffer, length + 1);
}

void QEXYTT() { SRCYTT(); }

void OSHOST(Fstr field, const int32_t& length) {
  utsname u{};
  int build = 0, major = 0, minor = 0;
  // Numbers that sscanf cannot read stay 0, as do all three when uname fails. A release of 6.8.12
  // sets major 6, minor 8 and build 12.
  if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
  const char* computer = std::getenv("COMPUTERNAME");
  char buf[256];
  // The build comes before the version, so release 6.8.12 without COMPUTERNAME gives
  // Windows_NT,12,6.8,Unknown,Unknown. An empty COMPUTERNAME counts as missing, and the text is
  // cut at 255 characters.
  std::snprintf(buf, sizeof buf, "%s,%d,%d.%d,%s,%s", "Windows_NT", build, major, minor, "Unknown",
                computer && *computer ? computer : "Unknown");
  field.sub(0, length).set(buf);
}

}  // namespace qex
