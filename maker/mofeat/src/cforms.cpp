// NUL-terminated forms of the coverage, arc, label and attribute-table calls.
#include "mofeat/cforms.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mofeat/arc.h"
#include "mofeat/box.h"
#include "mofeat/cover.h"
#include "mofeat/label.h"
#include "mofeat/qiro.h"
#include "qtab.h"

using namespace mofeat_impl;

namespace {

// A null pointer becomes an empty text, so the wrapped calls get a valid Fstr in either case.
Fstr text(const char* s) { return Fstr(s ? s : ""); }

// A unit or handle as the result: itself on success, else the (negative) status.
int32_t unit_or(int32_t unit, int32_t status) { return status == 0 ? unit : (status < 0 ? status : -status); }

constexpr int32_t kHiddenItem = 5001;  // the pseudo item "$hidden"

}  // namespace

int32_t ccreatC(const char* cover) {
  int32_t st = 0;
  CCREAT(text(cover), st);
  return st;
}

int32_t cdeletC(const char* cover) {
  int32_t st = 0;
  CDELET(text(cover), st);
  return st;
}

int32_t boxsetC(const char* cover, const double* box) {
  // Checked here because BOXSET reads the four values without testing the pointer.
  if (!box) return kRefused;
  int32_t st = 0;
  BOXSET(text(cover), box, st);
  return st;
}

int32_t arccreC(const char* cover, int32_t mode, int32_t kind) {
  int32_t unit = 0, st = 0;
  ARCCRE(unit, text(cover), mode, kind, st);
  // unit_or makes a positive status negative as well, so a caller can take a result below 0 as
  // failure.
  return unit_or(unit, st);
}

int32_t arcwtC(int32_t unit, int32_t id, int32_t from, int32_t to, int32_t left, int32_t right, int32_t n,
               const double* xy) {
  // A null xy is accepted for an arc without vertices.
  if (n < 0 || (n > 0 && !xy)) return kRefused;
  // The body: user id, nodes, polygons, the count, then the vertices as doubles.
  std::vector<int32_t> body(6 + 4 * static_cast<size_t>(n));
  const int32_t words[6] = {id, from, to, left, right, n};
  std::memcpy(body.data(), words, sizeof words);
  // A vertex is two doubles, 16 bytes or four words: with n = 3 the body has 6 + 12 = 18 words and
  // 48 bytes are copied behind the first six.
  if (n > 0) std::memcpy(body.data() + 6, xy, 16 * static_cast<size_t>(n));
  int32_t head[2] = {0, 0}, st = 0;
  ARCWT(unit, head, body.data(), st);
  // ARCWT puts the new record's number in head[0]; it is the result on success.
  return st == 0 ? head[0] : st;
}

void arcclsC(int32_t unit) { ARCCLS(unit); }

int32_t labopnC(const char* cover, int32_t access, int32_t kind) {
  int32_t unit = 0, st = 0;
  LABOPN(unit, text(cover), access, kind, st);
  return unit_or(unit, st);
}

int32_t labcreC(const char* cover, int32_t mode, int32_t kind) {
  int32_t unit = 0, st = 0;
  LABCRE(unit, text(cover), mode, kind, st);
  return unit_or(unit, st);
}

int32_t labrdC(int32_t unit, int32_t* ipart, double* rpart) {
  if (!ipart || !rpart) return kRefused;
  int32_t st = 0;
  LABRD(unit, ipart, rpart, st);
  return st;
}

int32_t labwtC(int32_t unit, const int32_t* ipart, const double* rpart) {
  if (!ipart || !rpart) return kRefused;
  int32_t st = 0;
  LABWT(unit, ipart, rpart, st);
  return st;
}

void labclsC(int32_t unit) { LABCLS(unit); }

int32_t infcatC(const char* cover, int32_t fclass, const char*, int32_t) {
  // Points and polygons share the "pat" table, so both classes build the same four items and the
  // class plays no further part.
  if (fclass != 1 && fclass != 3) return kRefused;
  int32_t handle = 0, st = 0;
  INFCAT(text(cover), Fstr("pat"), handle, st);
  if (st != 0) return st;
  // The first four words are type, width, output width and decimals, in the order infadiC fills
  // them: here 8 bytes, shown in 18 columns with 5 decimals.
  constexpr int32_t kDouble[mofeat::kItemDef] = {mofeat::kItemBinFloat, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};
  constexpr int32_t kInt[mofeat::kItemDef] = {mofeat::kItemBinInt, 4, 10, 0, 4, 0, -1, -1, -1, -1, 0};
  Ftext<16> number, id;
  // The names of the last two items depend on the coverage, so they are asked for instead of being
  // fixed like AREA and PERIMETER.
  FATITM(text(cover), 1, number);
  FATITM(text(cover), 2, id);
  const struct {
    Fstr name;
    const int32_t* def;
  } items[] = {{Fstr("AREA"), kDouble}, {Fstr("PERIMETER"), kDouble}, {number.f(), kInt}, {id.f(), kInt}};
  // Each item is added at the end, so the order of this list is the order of the items in the
  // record.
  for (const auto& it : items) {
    INFADI(handle, it.name, Fstr(""), Fstr(""), it.def, mofeat::kAddLast, st);
    if (st != 0) {
      // On failure the caller gets only the status, so the handle has to be closed here. On
      // success it stays open and the caller ends it with infclsC.
      INFCLS(handle);
      return st;
    }
  }
  return handle;
}

int32_t infadiC(int32_t handle, const char* item, int32_t type, int32_t width, int32_t output, int32_t decimals) {
  const int32_t def[mofeat::kItemDef] = {type, width, output, decimals, 4, 0, -1, -1, -1, -1, 0};
  int32_t st = 0;
  INFADI(handle, text(item), Fstr(""), Fstr(""), def, mofeat::kAddLast, st);
  return st;
}

int32_t infoatC(const char* cover, int32_t fclass, int32_t access) {
  Ftext<128> dir;
  Ftext<8> word;
  Ftext<32> prefix, table;
  // INFARC splits the coverage path into directory, owner word and prefix; INFCOV then forms the
  // table name from the prefix and class. A blank name means there is no table to open, and the
  // class is refused.
  INFARC(text(cover), dir, word, prefix);
  INFCOV(prefix, fclass, Fstr(""), table);
  if (table.f().blank()) return kRefused;
  int32_t handle = 0, nrec = 0, reclen = 0, st = 0;
  VIVIRU(table, dir, word, access, handle, nrec, reclen, st);
  return unit_or(handle, st);
}

int32_t infexiC(int32_t handle, const char* item, int32_t* desc) {
  int32_t local[mofeat::kItemDesc] = {};
  int32_t found = 0;
  const Fstr name = text(item);
  // A caller that only wants to know whether the item exists may pass a null desc; the description
  // then goes to a local buffer.
  INFEXI(handle, name, name.len(), desc ? desc : local, found);
  return found;
}

int32_t infpieC(int32_t handle, const char* name) {
  if (!qhandle(handle) || !name) return 0;
  std::string n(name);
  // Lower-casing makes the match independent of case: "$HIDDEN" is found too. Any other name gives
  // 0, as a bad handle does.
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return n == "$hidden" ? kHiddenItem : 0;
}

int32_t infpivC(int32_t handle, int32_t n, double* value) {
  if (value) *value = 0;
  // infpieC gives 5001, but this call takes the number less 5000, so 1 is the one value accepted.
  // The item's value is 0 for an open table.
  if (!qhandle(handle) || n != kHiddenItem - 5000) return -1;
  return 0;
}

int32_t infibfC(int32_t handle, int32_t* rec) {
  QHandle* h = qhandle(handle);
  if (!h || !rec) return -1;
  const std::vector<char> empty = h->t.empty_record();
  // The whole empty record is copied without a length check, so rec must have room for the table's
  // full record length.
  std::memcpy(rec, empty.data(), empty.size());
  return 0;
}

int32_t infencC(int32_t* rec, const int32_t* desc, double value, const char* text) {
  if (!rec || !desc) return -1;
  // The value is encoded straight into the caller's record; nothing reaches the table until
  // infputC writes it.
  return encode(reinterpret_cast<char*>(rec), desc, value, text ? text : "");
}

int32_t infputC(int32_t handle, int32_t recno, const int32_t* rec) {
  int32_t st = 0;
  INFPUT(handle, recno, rec, st);
  return st;
}

void infclsC(int32_t handle) { INFCLS(handle); }
