// The arc attribute table of a coverage built from a grid: raw records first, then the QIRO
// table defined over them.
#include "mogridio/gaat.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "mofeat/cover.h"
#include "mofeat/qiro.h"
#include "mofeat/qraw.h"

namespace {

// Builds a coverage's arc attribute table in two stages: fixed-length records are packed into a
// raw file inside the coverage, then a table is defined item by item and the file attached to it.
// A slot in a process-wide list carries the state between the stages. Creation, writing and
// closing reach the slot by handle, while definition looks it up by coverage name and kind, so the
// data must be closed first. The byte order packed in GAATWRT and the item order in GAATDEF must
// stay the same.
constexpr const char* kRawFile = "gaat.raw";  // inside the coverage, until GAATDEF attaches it

// A slot with kind 0 is free. Otherwise open tells whether records can still be written or the
// data is closed and waiting for GAATDEF.
struct AatData {
  std::string cover;   // the coverage name as given, without trailing blanks
  std::string raw;     // its raw data file
  std::string item;    // value item (16 characters at most)
  int32_t kind = 0;
  bool dbl = false;    // LENGTH as a double (double-precision coverage)
  int32_t reclen = 0;  // bytes
  int32_t unit = -1;
  // Stays set after the first failure, since GAATWRT has no status of its own; GAATCLS reports it.
  bool failed = false;
  bool open = false;
};

// AAT block: the AAT data being written or closed and not yet defined, by handle - 1.
struct AatBlock {
  std::vector<AatData> data;
};
AatBlock& aats() {
  static AatBlock b;
  return b;
}

// The pointer goes into the vector, so it must not be kept across a GAATCRE, which may grow the
// list.
AatData* find(int32_t handle) {
  auto& d = aats().data;
  if (handle < 1 || static_cast<std::size_t>(handle) > d.size() || d[handle - 1].kind == 0)
    return nullptr;
  return &d[handle - 1];
}

// The coverage name with its last component lower-cased, as datasets are named.
std::string cover_key(Fstr cover) {
  std::string s = cover.str();
  std::size_t from = s.rfind('/');
  from = from == std::string::npos ? 0 : from + 1;
  for (std::size_t i = from; i < s.size(); ++i)
    s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  return s;
}

// Does nothing once status is non-zero, so GAATDEF can chain calls and the first failure survives.
void add_item(int32_t handle, const std::string& name, const int32_t* def, int32_t& status) {
  if (status != 0) return;
  Ftext<mofeat::kItemName> n(name);
  Ftext<mofeat::kItemName> blank;
  INFADI(handle, n, blank, blank, def, mofeat::kAddLast, status);
}

}  // namespace

void GAATCRE(int32_t& handle, Fstr cover, const int32_t& kind, Fstr item, int32_t& status) {
  handle = -1;
  status = -1;
  if (kind < 1 || kind > 3 || cover.blank()) return;
  if (kind != 1 && item.blank()) return;
  std::string key = cover_key(cover);
  int32_t precision = 0;
  CTYPE(Fstr(key), precision);
  if (precision == 0) {
    status = -2;
    return;
  }
  AatData d;
  d.cover = key;
  d.raw = key + "/" + kRawFile;
  d.kind = kind;
  d.dbl = precision == 2;
  d.item = kind == 1 ? "" : std::string(item.trim().substr(0, mofeat::kItemName));
  // From 28 bytes (single precision, kind 1: 16 + 4 + 8) to 36 (double precision, kind 2 or 3: 16
  // + 8 + 8 + 4).
  d.reclen = 4 * 4 + (d.dbl ? 8 : 4) + 2 * 4 + (kind == 1 ? 0 : 4);
  int32_t st = 0;
  ICREAT(d.unit, Fstr(d.raw), d.reclen, st);
  if (st != 0) {
    status = -3;
    return;
  }
  d.open = true;
  auto& all = aats().data;
  // The lowest free slot is reused, so an old handle number can later refer to another coverage.
  std::size_t slot = 0;
  while (slot < all.size() && all[slot].kind != 0) ++slot;
  if (slot == all.size()) all.emplace_back();
  all[slot] = d;
  handle = static_cast<int32_t>(slot + 1);
  status = 0;
}

void GAATWRT(const int32_t& handle, const GaatRecord& r, const int32_t& recno) {
  AatData* d = find(handle);
  if (!d || !d->open) return;
  if (recno < 1) {
    d->failed = true;
    return;
  }
  // Nine words hold the longest record, 36 bytes; a new item needs this array and reclen enlarged
  // together.
  int32_t words[9] = {};
  unsigned char* b = reinterpret_cast<unsigned char*>(words);
  int off = 0;
  auto put = [&](const void* v, int n) {
    std::memcpy(b + off, v, static_cast<std::size_t>(n));
    off += n;
  };
  put(&r.fnode, 4);
  put(&r.tnode, 4);
  put(&r.lpoly, 4);
  put(&r.rpoly, 4);
  if (d->dbl) {
    put(&r.length, 8);
  } else {
    float f = static_cast<float>(r.length);
    put(&f, 4);
  }
  put(&r.number, 4);
  put(&r.user_id, 4);
  if (d->kind == 2) put(&r.value, 4);
  if (d->kind == 3) {
    // A float holds integers exactly only up to 16777216 in magnitude; 16777217 is stored as
    // 16777216.
    float f = static_cast<float>(r.value);
    put(&f, 4);
  }
  int32_t st = 0;
  IWRITE(d->unit, recno, words, d->reclen, st);
  if (st != 0) d->failed = true;
}

void GAATCLS(const int32_t& handle, int32_t& status) {
  AatData* d = find(handle);
  if (!d || !d->open) {
    status = -1;
    return;
  }
  int32_t st = 0;
  ICLOSE(d->unit, st);
  d->open = false;
  d->unit = -1;
  if (st != 0) d->failed = true;
  status = d->failed ? -2 : 0;
  if (d->failed) *d = AatData{};  // nothing to define
}

void GAATDEF(Fstr cover, const int32_t& kind, int32_t& status) {
  status = -1;
  std::string key = cover_key(cover);
  AatData* d = nullptr;
  for (auto& e : aats().data)
    if (e.kind != 0 && !e.open && e.cover == key) d = &e;
  // A wrong kind leaves the slot waiting, so a later call with the right kind can still succeed.
  if (!d || d->kind != kind) return;

  Ftext<128> dir;
  Ftext<8> word;
  Ftext<128> prefix;
  Ftext<32> table;
  int32_t st = 0;
  INFARC(Fstr(key), dir, word, prefix);
  INFNAM(prefix, mofeat::kTabAat, table, st);
  int32_t h = 0;
  if (st == 0) INFDEF(table, dir, word, 0, h, st);
  if (st != 0) {
    status = -2;
    return;
  }
  static const int32_t integer[mofeat::kItemDef] = {5, 4, 5, 0, 4, 0, -1, -1, -1, -1, 0};
  static const int32_t single[mofeat::kItemDef] = {6, 4, 12, 3, 4, 0, -1, -1, -1, -1, 0};
  static const int32_t dbl[mofeat::kItemDef] = {6, 8, 18, 5, 4, 0, -1, -1, -1, -1, 0};
  for (const char* name : {"FNODE#", "TNODE#", "LPOLY#", "RPOLY#"}) add_item(h, name, integer, st);
  add_item(h, "LENGTH", d->dbl ? dbl : single, st);
  for (int32_t k : {1, 2}) {
    Ftext<mofeat::kItemName> std_item;
    FATITM(Fstr(key), k, std_item);
    add_item(h, std_item.str(), integer, st);
  }
  if (d->kind == 2) add_item(h, d->item, integer, st);
  if (d->kind == 3) add_item(h, d->item, single, st);
  if (st == 0) INFXTN(h, Fstr(d->raw), st);
  INFCLS(h);
  if (st != 0) {
    // The erase has its own status so that its result cannot replace the -3; the slot is kept.
    int32_t ignored = 0;
    INFERS(table, dir, word, ignored);
    status = -3;
    return;
  }
  *d = AatData{};
  status = 0;
}
