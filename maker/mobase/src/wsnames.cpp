// The naming service of workspaces: the conventions NEW and PRE-7.0 and the file names of
// datasets, TINs, map compositions, world files and QIRO directories in each.
#include "mobase/wsnames.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/path.h"
#include "mobase/mes.h"
#include "wsnames_impl.h"

namespace {

using base::exists;
using base::join;

// A regular file of the name; a symbolic link of the name is not followed.
bool plain_file(const std::string& path) { return base::is_file(path, base::Links::nofollow); }

// "a/b/" gives "a", "/x" gives "/", and a name without a slash gives ".", the current directory.
std::string parent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool digits(const std::string& s, size_t from, size_t to) {
  // The range is from up to but not including to, and an empty one is refused, so "qx" forms with
  // a missing number do not pass as tiles.
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// The three-letter endings of feature and subclass files that get a dot in NEW names.
const char* const kEndings[] = {"txt", "txh", "txi", "txx", "sec", "sex", "tmp", "tmx", "trf", "trx",
                                "tbn", "tbx", "pal", "pah", "pai", "pax", "pat", "cnt", "cnx", "rbn",
                                "rbx", "grp", "grx", "rat", "rax", "tat", "tax", "rxp", "rxh", "rxx"};

bool has_ending(const std::string& s, size_t before) {
  // The last `before` characters are skipped and the three ahead of them compared; the length test
  // keeps the subtraction from wrapping round.
  if (s.size() < before + 3) return false;
  for (const char* e : kEndings)
    if (s.compare(s.size() - before - 3, 3, e) == 0) return true;
  return false;
}

// Names that keep themselves in both conventions: ".qex" and ".dbf" files and the grid cells.
bool kept(const std::string& s) {
  return (s.size() > 3 && (ends_with(s, ".qex") || ends_with(s, ".dbf"))) || s == "cells.tif";
}

// Whole names that to_new returns as they are, where others would get ".adf".
const char* const kUnchangedToNew[] = {"log",  "tenv", "tnxy", "tnz",  "tnod", "tedg", "thul",
                                       "tnid", "tmsk", "tdenv", "env.", "nxy.", "nz.",  "nod.",
                                       "edg.", "hul.", "nid.", "msk.", "denv."};

// The tests run from the special to the general: names kept in both conventions, the three-letter
// endings, grid tiles, the list of unchanged names, and last ".adf" for the rest. So "arc" becomes
// "arc.adf" and "q0x3y12" becomes "w003012.adf".
std::string to_new(const std::string& s) {
  if (kept(s)) return s;
  // Something must stand before the ending: "roadspat" becomes "roads.pat", but "pat" alone goes
  // on to the last line and becomes "pat.adf".
  if (s.size() > 3 && has_ending(s, 0)) return s.substr(0, s.size() - 3) + "." + s.substr(s.size() - 3);
  // q k x n y m [x]: a grid tile.
  if (s.size() >= 6 && s[0] == 'q' && s[1] >= '0' && s[1] <= '3' && s[2] == 'x') {
    size_t y = s.find('y', 3);
    if (y != std::string::npos && digits(s, 3, y)) {
      // A closing x is not part of the second number; it is set aside and handed to wsn_tile as a
      // flag. "q0x3y12x" gives 0, 3, 12 and true, hence "w003012x.adf".
      size_t end = s.size();
      bool x = s.back() == 'x';
      if (x) --end;
      if (digits(s, y + 1, end)) {
        // wsn_tile has room for three digits a number and would return an empty name; checking the
        // lengths here also keeps atoi to small values.
        if (y - 3 > 3 || end - y - 1 > 3) return s;  // a number of more than three digits
        int n = std::atoi(s.substr(3, y - 3).c_str()), m = std::atoi(s.substr(y + 1, end - y - 1).c_str());
        return wsn_tile(kNamesNew, s[1] - '0', n, m, x);
      }
    }
  }
  for (const char* u : kUnchangedToNew)
    if (s == u) return s;
  return s + ".adf";
}

std::string to_old(const std::string& s) {
  if (kept(s)) return s;
  if (s.size() > 3 && has_ending(s, 0)) return s.substr(0, s.size() - 4) + s.substr(s.size() - 3);
  // letter, six digits, ".adf" or "x.adf": a grid tile.
  const bool x = s.size() == 12 && ends_with(s, "x.adf");
  // A letter, six digits and ".adf" make 11 characters, 12 with the x. "w003012.adf" splits into
  // 003 and 012 and becomes "q0x3y12", the leading zeros lost through atoi.
  if ((s.size() == 11 || x) && s[0] >= 'w' && s[0] <= 'z' && digits(s, 1, 7) && ends_with(s, ".adf")) {
    int n = std::atoi(s.substr(1, 3).c_str()), m = std::atoi(s.substr(4, 3).c_str());
    return wsn_tile(kNamesPre, s[0] - 'w', n, m, x);
  }
  if (s.size() > 4 && ends_with(s, ".adf")) return s.substr(0, s.size() - 4);  // never an empty name
  return s;
}

bool give(const std::string& in, const std::string& result, char* out, size_t cap) {
  // The output is emptied first, so the caller finds an empty text when the answer is false. False
  // means either that the name does not change or that it does not fit with its closing NUL.
  if (cap) out[0] = '\0';
  if (result == in || result.size() + 1 > cap) return false;
  std::memcpy(out, result.c_str(), result.size() + 1);
  return true;
}

// Whether the text holds six numbers separated by white space (what a world file must hold).
bool six_numbers(const std::string& path) {
  if (!plain_file(path)) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  double v[6];
  // White space of any kind, line ends included, may separate the numbers; text after the sixth is
  // not looked at.
  int n = std::fscanf(f, "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  std::fclose(f);
  return n == 6;
}

struct TinRow {
  // Indexed by the form value that wsn_tin receives.
  const char* form[3];  // NEW, PRE-7.0 6.1, 6.0
};
// Component numbers start at 1, so row 0 is an empty filler and a component indexes its row
// directly. The order of the rows must follow the component constants.
const TinRow kTin[kTinComponents + 1] = {
    {{"", "", ""}},
    {{"tdenv.adf", "tdenv", "denv."}},  // header
    {{"tedg.adf", "tedg", "edg."}},     // triangle edges
    {{"thul.adf", "thul", "hul."}},     // hull
    {{"tmsk.adf", "tmsk", "msk."}},     // mask
    {{"tmsx.adf", "tmsx", "mskx"}},     // mask extension
    {{"tnod.adf", "tnod", "nod."}},     // triangle nodes
    {{"tnxy.adf", "tnxy", "nxy."}},     // node coordinates
    {{"tnz.adf", "tnz", "nz."}},        // node heights
    {{"prj.adf", "prj", "prj"}},        // projection
    {{"tnid", "tnid", "nid."}},         // node identifiers: never renamed
};

}  // namespace

// ---- Conventions -------------------------------------------------------------------------

int32_t wsn_session() {
  // The environment is read at each call, and only the exact value PRE70 selects the old
  // convention; unset or different means NEW.
  const char* v = std::getenv("ZEM_NAMES");
  return v && std::strcmp(v, "PRE70") == 0 ? kNamesPre : kNamesNew;
}

int32_t YES83ISON() { return wsn_session() == kNamesNew ? 1 : 0; }

int32_t wsn_qiro(const std::string& qiro_dir) {
  // The directory's own file decides, the NEW name first; the session's convention applies only
  // when neither is a regular file there.
  if (plain_file(join(qiro_dir, "zem.dir"))) return kNamesNew;
  if (plain_file(join(qiro_dir, "zemdr9"))) return kNamesPre;
  return wsn_session();
}

int32_t wsn_workspace(const std::string& workspace) {
  return wsn_qiro(join(workspace.empty() ? "." : workspace, "qiro"));
}

// The answer comes from the nearest evidence: the dataset's marker files, then the files of an
// unfinished coverage, then the workspace around it, and through wsn_qiro the session.
int32_t wsn_dataset(const std::string& dataset) {
  int32_t names = 0;
  // A TIN known only by "env." is reported without a convention, so names is still 0 and the
  // search goes on.
  if (wsn_kind(dataset, &names) != kDsNone && names != 0) return names;
  // A coverage being built has arcs, label points, polygons or its BND before its TIC.
  for (const char* f : {"arc", "lab", "pal", "bnd"}) {
    // For each file the NEW name is tried before the old one, and the first hit decides: "arc.adf"
    // wins over "arc", but "arc" wins over "lab.adf".
    if (exists(join(dataset, to_new(f)))) return kNamesNew;
    if (exists(join(dataset, f))) return kNamesPre;
  }
  return wsn_workspace(parent(dataset));
}

int32_t is83workspaceC(const char* path) {
  if (!path) return YES83ISON();
  // The path names something inside a workspace, so its parent is examined: "ws/roads" is judged
  // by "ws/qiro". A null path asks for the session's convention.
  return wsn_workspace(parent(path)) == kNamesNew ? 1 : 0;
}

int32_t IS83WORKSPACE(Fstr path) { return is83workspaceC(path.str().c_str()); }

// Nothing needs resetting, as the convention is worked out afresh at each question.
void RESET83() {}

// ---- Dataset kinds -----------------------------------------------------------------------

std::vector<std::string> wsn_cover_markers(int32_t names) {
  // Any one of these marks a coverage for wsn_kind. Grids and stacks have "hdr" and "stk" and so
  // fall under the same kind there; dataset_kind tells them apart.
  std::vector<std::string> m = {"tic", "dbltic", "stk", "hdr"};
  if (names == kNamesNew)
    for (auto& s : m) s += ".adf";
  return m;
}

std::vector<std::string> wsn_tin_markers(int32_t names) {
  if (names == kNamesNew) return {"tdenv.adf"};
  // The old convention has two header names, one for each of the older forms in kTin.
  return {"tdenv", "denv."};
}

const char* const kDatasetNameRule =
    "the name of a coverage, grid or table is made of ASCII letters, digits, \"_\", \"-\" and \".\", and "
    "begins with a letter or a digit";

std::string wsn_lower_dataset(std::string path) {
  // Only the last part of the path is lowered, as the directories above may have capitals:
  // "Data/ROADS" becomes "Data/roads". With a slash at the end there is no last part and nothing
  // changes, so callers strip it first.
  const size_t slash = path.rfind('/');
  for (size_t i = slash == std::string::npos ? 0 : slash + 1; i < path.size(); ++i)
    path[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
  return path;
}

std::string wsn_name_problem(const std::string& path_in) {
  std::string path = path_in;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The ranges are written out because isalnum depends on the locale and could let other letters
  // through.
  auto ascii_alnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
  bool ok = !name.empty() && ascii_alnum(name[0]);
  for (char c : name) ok = ok && (ascii_alnum(c) || c == '_' || c == '-' || c == '.');
  // An empty result means the name is acceptable. "/" leaves an empty name and is refused, as is
  // one that begins with "." or "_".
  if (ok) return {};
  return "'" + name + "' is not a dataset name: " + kDatasetNameRule;
}

namespace {

// What a directory holds, by its files in either convention.
std::string dataset_kind(const std::string& dir) {
  auto has = [&](const char* pre_name) {
    return exists(join(dir, pre_name)) || exists(join(dir, std::string(pre_name) + ".adf"));
  };
  // Grid and stack must be tested before coverage: wsn_kind counts "hdr" and "stk" as coverage
  // markers and could not name them.
  if (has("hdr")) return "grid";
  if (has("stk")) return "stack";
  for (const char* f : {"tic", "dbltic", "arc", "lab", "pal", "bnd"})
    if (has(f)) return "coverage";
  switch (wsn_kind(dir, nullptr)) {
    case kDsTin:
    case kDsTinPre60: return "TIN";
    case kDsMapComp: return "map composition";
    default: return "directory";
  }
}

}  // namespace

// Explains in words why the path cannot be used as a dataset of the kind, to read or, with output,
// to create. An empty text means that no reason was found.
std::string wsn_dataset_cause(const std::string& path_in, const std::string& kind, bool output) {
  std::string path = path_in;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return {};
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // For an output a missing path is what is wanted, so just the directory above has to exist.
    if (output && errno == ENOENT) {
      const size_t slash = path.rfind('/');
      const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
      struct stat pst {};
      return ::stat(parent.c_str(), &pst) == 0 && S_ISDIR(pst.st_mode) ? std::string() : parent + ": no such directory";
    }
    // Errors other than a missing name are reported with the system's text. This must come before
    // the second stat, which can change errno.
    if (errno != ENOENT) return path + ": " + std::strerror(errno);
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat pst {};
    // The nearer cause is named: a missing directory above is reported rather than the missing
    // dataset in it.
    if (::stat(parent.c_str(), &pst) != 0 || !S_ISDIR(pst.st_mode)) return parent + ": no such directory";
    return path + ": no such " + kind;
  }
  if (!S_ISDIR(st.st_mode)) return path + " is a file, not a " + kind;
  const std::string found = dataset_kind(path);
  // An output must not exist yet, whatever kind of directory stands there, even one holding no
  // dataset.
  if (output) return path + ": a " + found + " of that name exists";
  if (found == "directory") return path + " holds no " + kind;
  if (found != kind) return path + " is a " + found + ", not a " + kind;
  return {};
}

void wsn_give_cause(const std::string& path, const std::string& kind, bool output) {
  // A cause already recorded is nearer to the failure and is not replaced by this general one.
  if (!mescauseGet().empty()) return;
  const std::string why = wsn_dataset_cause(path, kind, output);
  if (!why.empty()) mescauseC(why.c_str());
}

std::string wsn_mapcomp(int32_t names) { return names == kNamesNew ? "env.dat" : "env"; }

// Coverage markers are tried first, then TINs, then map compositions, and within each kind NEW
// before the old convention, so a directory holding both "tic.adf" and "tic" counts as NEW.
int32_t wsn_kind(const std::string& dir, int32_t* names) {
  auto found = [&](int32_t kind, int32_t n) {
    // names is written only on the returns that pass through here. For kDsTinPre60 and kDsNone it
    // keeps the caller's value, so a caller who reads it must set it beforehand.
    if (names) *names = n;
    return kind;
  };
  for (int32_t n : {kNamesNew, kNamesPre})
    for (const auto& m : wsn_cover_markers(n))
      if (exists(join(dir, m))) return found(kDsCover, n);
  for (int32_t n : {kNamesNew, kNamesPre})
    for (const auto& m : wsn_tin_markers(n))
      if (exists(join(dir, m))) return found(kDsTin, n);
  if (exists(join(dir, "env."))) return kDsTinPre60;
  for (int32_t n : {kNamesNew, kNamesPre})
    if (exists(join(dir, wsn_mapcomp(n)))) return found(kDsMapComp, n);
  return kDsNone;
}

// ---- Dataset files -----------------------------------------------------------------------

bool cvt_name_to_new(const char* name, char* out, size_t cap) {
  std::string s = name ? name : "";
  return give(s, to_new(s), out, cap);
}

bool cvt_name_to_old(const char* name, char* out, size_t cap) {
  std::string s = name ? name : "";
  return give(s, to_old(s), out, cap);
}

// Callers name a file by its old form whatever the convention; it is translated only for NEW.
std::string wsn_file(int32_t names, const std::string& pre_name) {
  return names == kNamesNew ? to_new(pre_name) : pre_name;
}

std::string wsn_dataset_file(const std::string& dataset, const std::string& pre_name) {
  // The convention is looked up on disk at each call, so the answer can change as files are
  // created in the dataset.
  return join(dataset, wsn_file(wsn_dataset(dataset), pre_name));
}

std::string wsn_projection_name(int32_t names) { return wsn_file(names, "prj"); }

std::string wsn_projection_file(const std::string& dataset) {
  std::string d = dataset;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  // The trailing slashes had to go first, since wsn_lower_dataset lowers only what follows the
  // last slash.
  d = wsn_lower_dataset(d);
  return join(d, wsn_projection_name(wsn_dataset(d)));
}

std::string wsn_tile(int32_t names, int32_t k, int32_t n, int32_t m, bool x) {
  // A number above 999 would widen the fixed three-digit fields of the NEW form, and to_old could
  // no longer split the name. Out of range gives an empty name.
  if (k < 0 || k > 3 || n < 0 || n > 999 || m < 0 || m > 999) return {};
  char b[32];
  if (names == kNamesNew)
    std::snprintf(b, sizeof b, "%c%03d%03d%s.adf", "wxyz"[k], n, m, x ? "x" : "");
  else
    std::snprintf(b, sizeof b, "q%dx%dy%d%s", k, n, m, x ? "x" : "");
  return b;
}

// ---- TINs --------------------------------------------------------------------------------

std::string wsn_tin(int32_t component, int32_t form) {
  // The bounds protect the table lookup; an empty name tells the caller that there is no such
  // component or form.
  if (component < 1 || component > kTinComponents || form < kTinNew || form > kTinPre60) return {};
  return kTin[component].form[form];
}

std::string wsn_tin_alias() { return "tenv"; }

// Splits a kind code into component and form. The outputs are written only when the code is found,
// so after false they hold what they held before.
bool wsn_tin_code(int32_t code, int32_t names, int32_t& component, int32_t& form) {
  struct Code {
    int32_t code, component;
  };
  static const Code k61[] = {{51, kTinXY}, {52, kTinZ},    {53, kTinNodes}, {54, kTinEdges},
                             {55, kTinHull}, {74, kTinMask}, {75, kTinHeader}};
  static const Code k60[] = {{81, kTinXY}, {82, kTinZ},    {83, kTinNodes}, {84, kTinEdges},
                             {85, kTinHull}, {87, kTinMask}, {88, kTinHeader}};
  for (const Code& c : k61)
    if (c.code == code) {
      component = c.component;
      // These codes follow the convention: 75 means the header in the kTinNew or the kTinPre61
      // form.
      form = names == kNamesNew ? kTinNew : kTinPre61;
      return true;
    }
  for (const Code& c : k60)
    if (c.code == code) {
      component = c.component;
      // These codes fix the form themselves, so names has no effect: 88 means the header in the
      // kTinPre60 form.
      form = kTinPre60;
      return true;
    }
  return false;
}

// ---- World files -------------------------------------------------------------------------

std::string wsn_squeeze(const std::string& name) {
  size_t dot = name.rfind('.');
  // The extension of the file's own name: a "." of a directory above it is none.
  if (dot == std::string::npos || name.size() - dot != 5 || name.find('/', dot) != std::string::npos) return name;
  char last = name.back();
  if (last != 'w' && last != 'W') return name;
  // Of the four letters after the dot the second is left out: "photo.tifw" becomes "photo.tfw". A
  // longer extension such as ".tiffw" failed the length test above and is kept whole.
  std::string s = name.substr(0, dot + 1);
  s += name[dot + 1];
  s += name[dot + 3];
  s += last;
  return s;
}

std::string wsn_world(int32_t names, const std::string& image) {
  // The name to use for a new world file; it equals the first of the candidates that
  // wsn_world_find tries.
  return names == kNamesNew ? wsn_squeeze(image + "w") : image + "w";
}

std::vector<std::string> wsn_world_candidates(int32_t names, const std::string& image) {
  // The order matters, as the search stops at the first name that exists: lower case goes before
  // upper case.
  if (names == kNamesNew) return {wsn_squeeze(image + "w"), wsn_squeeze(image + "W")};
  return {image + "w", image + "W", image + ".world", image + ".WORLD"};
}

int32_t wsn_world_find(int32_t names, const std::string& image, std::string& found) {
  for (const auto& c : wsn_world_candidates(names, image)) {
    if (!exists(c)) continue;
    // The first candidate that is there decides: a world file counts only with six numbers.
    found = c;
    // A damaged first candidate gives -1 even if a good one follows, and found then names the
    // damaged file.
    return six_numbers(c) ? 1 : -1;
  }
  // With no candidate on disk, found gets the name that was expected, so that a message can show
  // it.
  found = wsn_world(names, image);
  return -1;
}

// ---- QIRO directories --------------------------------------------------------------------

std::string wsn_qiro_file(int32_t names) { return names == kNamesNew ? "zem.dir" : "zemdr9"; }
std::string wsn_namespace(int32_t names) { return names == kNamesNew ? "zem.nsp" : "zemnsp"; }

const std::vector<std::string>& wsn_table_exts() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> e = {"dat", "nit", "his", "sav", "acc", "src", "obj",
                                             "scr", "idx", "set", "lim", "syr", "szc", "ndx"};
  return e;
}

std::string wsn_table_file(int32_t names, int32_t number, const std::string& ext) {
  char b[64];
  if (names == kNamesNew) {
    if (number < 0 || number > 9999 || ext.size() > 16) return {};
    // Number 12 with "dat" gives "zem0012.dat" here and "zem012dat" in the old form. The limits
    // keep the digits to their fixed width and the whole name within the buffer.
    std::snprintf(b, sizeof b, "zem%04d.%s", number, ext.c_str());
  } else {
    if (number < 0 || number > 999 || ext.size() > 16) return {};
    std::snprintf(b, sizeof b, "zem%03d%s", number, ext.c_str());
  }
  return b;
}

std::string wsn_index_part(int32_t names, int32_t number, int32_t k, char which, bool alt) {
  // strchr also finds the closing NUL of its text, so a NUL letter needs its own test.
  if (!std::strchr("rhci", which) || which == '\0') return {};
  char b[64];
  if (names == kNamesNew) {
    // k is written as three hexadecimal digits, which end at 0xfff: number 12, k 26 and 'r' give
    // "zem0012r.01a". The alt flag has no effect in this convention.
    if (number < 0 || number > 9999 || k < 1 || k > 0xfff) return {};
    std::snprintf(b, sizeof b, "zem%04d%c.%03x", number, which, static_cast<unsigned>(k));
    return b;
  }
  if (number < 0 || number > 999 || k < 1 || k > 9999) return {};
  static const char* const kShort[] = {"", "h", "c", "i"};
  static const char* const kLong[] = {"", ".his", ".cti", ".his.cti"};
  // The letter becomes an index into both tables: number 12, k 26 and 'h' give "zem0120026h", or
  // "zem0120026.his" with alt.
  int w = which == 'r' ? 0 : which == 'h' ? 1 : which == 'c' ? 2 : 3;
  std::snprintf(b, sizeof b, "zem%03d%04d%s", number, k, alt ? kLong[w] : kShort[w]);
  return b;
}

// ---- Names by kind (ANAME) ---------------------------------------------------------------

namespace mobase_impl {

// False means that the kind is not handled here and leaves full untouched. True with an empty full
// means that the kind is known but no name could be made.
bool workspace_name(const std::string& name, int32_t kind, std::string& full) {
  int32_t component = 0, form = 0;
  // This call only asks whether the kind is a TIN code. The dataset is not known yet, so the form
  // found here is provisional and is worked out again below.
  const bool tin = wsn_tin_code(kind, kNamesNew, component, form);
  if (kind != kNameLog && kind != kNamePat && kind != kNamePax && !tin) return false;
  full.clear();
  std::string d = name;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  if (d.empty()) return true;
  if (kind == kNameLog) {
    // The path is completed before the lowering, so the lowering acts on the last part of the full
    // path.
    d = full_path(d);
    if (d.empty()) return true;
  }
  d = wsn_lower_dataset(d);
  if (kind == kNameLog) {
    // "log" is on the unchanged list, so both conventions give the same file name here, while
    // "pat" becomes "pat.adf" in NEW.
    full = wsn_dataset_file(d, "log");
  } else if (kind == kNamePat) {
    full = wsn_dataset_file(d, "pat");
  } else if (kind == kNamePax) {
    full = wsn_dataset_file(d, "pax");
  } else {
    // Now the dataset's own convention is used, which may turn the provisional NEW form into an
    // older one.
    wsn_tin_code(kind, wsn_dataset(d), component, form);
    full = join(d, wsn_tin(component, form));
  }
  return true;
}

}  // namespace mobase_impl
