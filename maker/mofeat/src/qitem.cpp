// QIRO items: lookup by name, decoding, sorting on keys and binary search.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "mobase/srt.h"
#include "mofeat/qiro.h"
#include "qtab.h"

namespace mofeat_impl {

namespace {

// The result is a view into the record, not a copy, so it must not outlive those bytes. Blanks and
// NUL bytes are stripped from both ends, and a field of nothing else gives an empty view.
std::string_view trimmed(const char* p, size_t n) {
  size_t a = 0, b = n;
  while (a < b && (p[a] == ' ' || p[a] == '\0')) ++a;
  while (b > a && (p[b - 1] == ' ' || p[b - 1] == '\0')) --b;
  return {p + a, b - a};
}

// A number in text form: optional sign, digits with an optional ".", an optional E or D
// exponent. False for anything else.
bool parse_number(std::string_view s, double& v) {
  std::string t(s);
  if (t.empty()) return false;
  // std::from_chars knows only E as the exponent letter, so D is rewritten in the copy: "1.5D3" is
  // read as 1.5E3, which is 1500.
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  const char* b = t.data();
  const char* e = b + t.size();
  // std::from_chars does not take a leading plus, so one is stepped over. A second plus, or a sign
  // with nothing after it, is refused.
  if (*b == '+') ++b;
  if (b == e || *b == '+') return false;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  // The whole text must be used up, so "12AB" is refused although v may already hold 12. The
  // finite test turns away "inf" and "nan", which std::from_chars would accept.
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

std::string format_number(double v, int32_t type, int32_t decimals) {
  // to_chars gives the same correctly rounded digits as "%.*f", several times faster: every
  // record of a large table is decoded this way.
  char buf[400];
  // The buffer holds the longest case: a sign, 309 digits, a point and the 60 decimals allowed
  // below make 371 characters. Integer types print no decimals, and a negative decimals count
  // gives the shortest text that reads back as the same double.
  std::to_chars_result r;
  if (type == mofeat::kItemInt || type == mofeat::kItemBinInt)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 0);
  else if (decimals >= 0)
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals > 60 ? 60 : decimals);
  else
    r = std::to_chars(buf, buf + sizeof buf, v);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf, r.ptr);
}

}  // namespace

// Decodes an item of a record; the record holds at least desc[0] - 1 + desc[1] bytes. The
// text is made only when asked for.
int32_t decode(const char* rec, const int32_t* desc, double& value, std::string* text_out) {
  // Returns 0 when decoded, -1 when the descriptor cannot be used and -2 when the bytes do not fit
  // the type. Value and text are cleared first, so a bad descriptor leaves 0 and an empty text.
  value = 0;
  std::string scratch;
  std::string& text = text_out ? *text_out : scratch;
  text.clear();
  // The descriptor is put back into the order of an item definition (type, width, then desc[3] and
  // desc[4]) so that valid_def can judge it. desc[3] is raised to at least 1 for this check only.
  int32_t def[mofeat::kItemDef] = {desc[2], desc[1], desc[3] < 1 ? 1 : desc[3], desc[4], 0, 0, 0, 0, 0, 0, 0};
  // The binary cases below rely on this check for the width: their last branch copies four bytes
  // for an integer and eight for a float without looking again.
  if (desc[0] < 1 || !valid_def(def)) return -1;
  const char* p = rec + desc[0] - 1;
  const int32_t type = desc[2], width = desc[1], decimals = desc[4];
  switch (type) {
    case mofeat::kItemDate:
    case mofeat::kItemChar: {
      // The text keeps the field's full width, padding included, while the value is parsed from
      // the trimmed view.
      if (text_out) text.assign(p, static_cast<size_t>(width));
      std::string_view s = trimmed(p, static_cast<size_t>(width));
      if (type == mofeat::kItemChar) {
        // Characters that are not a number are no error. The value is set back to 0 because a
        // failed parse may have stored the leading digits.
        if (!parse_number(s, value)) value = 0;
        return 0;
      }
      // A blank date is valid and has the value 0. Otherwise it must be exactly eight digits, and
      // its value is those digits as one number: "20240315" gives 20240315.
      if (s.empty()) return 0;
      if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -2;
      parse_number(s, value);
      return 0;
    }
    case mofeat::kItemInt:
    case mofeat::kItemNum: {
      std::string_view s = trimmed(p, static_cast<size_t>(width));
      // A blank field counts as 0. For kItemInt the value must also be whole, so "1E2" passes as
      // 100 and "12.5" returns -2.
      if (!s.empty() && !parse_number(s, value)) return -2;
      if (type == mofeat::kItemInt && value != std::trunc(value)) return -2;
      break;
    }
    case mofeat::kItemBinInt: {
      // The bytes are copied out with memcpy because an item can start at any byte of the record,
      // where a direct read through a wider pointer could be misaligned. They are taken in the
      // machine's own byte order.
      if (width == 1) {
        int8_t v;
        std::memcpy(&v, p, 1);
        value = v;
      } else if (width == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        value = v;
      } else {
        int32_t v;
        std::memcpy(&v, p, 4);
        value = v;
      }
      break;
    }
    case mofeat::kItemBinFloat: {
      if (width == 4) {
        float v;
        std::memcpy(&v, p, 4);
        value = v;
      } else {
        std::memcpy(&value, p, 8);
      }
      // NaN and infinity are turned into 0 with status -2, so a result of 0 from this function
      // always comes with a finite value.
      if (!std::isfinite(value)) {
        value = 0;
        return -2;
      }
      break;
    }
  }
  // The text of a numeric item is made anew from its value, not copied from the record: a field
  // holding " 007" gives "7".
  if (text_out) text = format_number(value, type, decimals);
  return 0;
}

// The counterpart of decode, with the same return codes. Date and character items are written from
// text and ignore value; the other types are written from value and ignore text.
int32_t encode(char* rec, const int32_t* desc, double value, const std::string& text) {
  int32_t def[mofeat::kItemDef] = {desc[2], desc[1], desc[3] < 1 ? 1 : desc[3], desc[4], 0, 0, 0, 0, 0, 0, 0};
  if (desc[0] < 1 || !valid_def(def)) return -1;
  char* p = rec + desc[0] - 1;
  const int32_t type = desc[2], width = desc[1];
  const size_t w = static_cast<size_t>(width);
  switch (type) {
    case mofeat::kItemDate:
    case mofeat::kItemChar:
      // Short text is padded with blanks on the right, and text longer than the item is cut to its
      // width.
      std::memset(p, ' ', w);
      std::memcpy(p, text.data(), std::min(text.size(), w));
      return 0;
    case mofeat::kItemInt:
    case mofeat::kItemNum: {
      std::string t = std::isfinite(value) ? format_number(value, type, desc[4]) : std::string();
      // A number that is not finite or is too wide fills the field with stars, and the call still
      // returns 0: 12345 in a width of 4 becomes "****". Numbers that fit are set to the right.
      if (t.empty() || t.size() > w) t.assign(w, '*');
      std::memset(p, ' ', w);
      std::memcpy(p + (w - t.size()), t.data(), t.size());
      return 0;
    }
    case mofeat::kItemBinInt: {
      // The upper limit is derived from the lower: for width 1, -(-128) - 1 is 127. The test is
      // negated so that NaN, which fails each comparison, is refused too.
      const double lo = width == 1 ? -128.0 : width == 2 ? -32768.0 : -2147483648.0;
      if (!(value >= lo && value <= -lo - 1)) return -2;
      // The cast drops any fraction, so 12.7 is stored as 12. It needs the range test above, since
      // converting a double outside the range of int32_t is undefined.
      const int32_t v = static_cast<int32_t>(value);
      if (width == 1) {
        const int8_t b = static_cast<int8_t>(v);
        std::memcpy(p, &b, 1);
      } else if (width == 2) {
        const int16_t b = static_cast<int16_t>(v);
        std::memcpy(p, &b, 2);
      } else {
        std::memcpy(p, &v, 4);
      }
      return 0;
    }
    case mofeat::kItemBinFloat: {
      if (!std::isfinite(value)) return -2;
      if (width == 4) {
        // The limit is tested before the conversion because a double beyond the float range has no
        // defined result as a float.
        if (std::fabs(value) > std::numeric_limits<float>::max()) return -2;
        const float f = static_cast<float>(value);
        std::memcpy(p, &f, 4);
      } else {
        std::memcpy(p, &value, 8);
      }
      return 0;
    }
  }
  return -1;
}

namespace {

void describe(const Item& it, int32_t* desc) {
  // Item positions count from 0, descriptors from 1. This lets an all-zero descriptor mean "no
  // item", which decode refuses.
  desc[0] = it.pos + 1;
  desc[1] = it.width();
  desc[2] = it.type();
  desc[3] = it.def[2];
  desc[4] = it.def[3];
}

// The first match in table order wins. Names are compared exactly, so callers pass them in upper
// case.
const Item* find_item(const Table& t, const std::string& name) {
  if (name.empty()) return nullptr;
  for (auto& it : t.items)
    if (it.name == name || (!it.alt1.empty() && it.alt1 == name) || (!it.alt2.empty() && it.alt2 == name))
      return &it;
  return nullptr;
}

void lookup(int32_t handle, Fstr name, int32_t length, int32_t* desc, int32_t& found, bool relates) {
  // The descriptor is zeroed before anything can fail, so a caller that ignores found still holds
  // one that decode rejects.
  std::fill(desc, desc + mofeat::kItemDesc, 0);
  found = 0;
  QHandle* h = qhandle(handle);
  if (!h) return;
  // Only the first length characters of the name count, and a negative length is taken as 0, which
  // finds nothing. Leading blanks are removed below because trim is not relied on for them.
  std::string n = upper(std::string(name.sub(0, length < 0 ? 0 : length).trim()));
  while (!n.empty() && n.front() == ' ') n.erase(n.begin());
  // With relates set, a name containing "//" is reported as not found before the table's items are
  // searched.
  if (relates && n.find("//") != std::string::npos) return;
  if (const Item* it = find_item(h->t, n)) {
    describe(*it, desc);
    found = 1;
  }
}

// A key value of a record: numeric items by value (undecodable ones below every value).
double key_value(const char* rec, const int32_t* desc) {
  double v;
  // decode gives only finite values with status 0, so minus infinity can never be mistaken for a
  // real key.
  return decode(rec, desc, v, nullptr) == 0 ? v : -std::numeric_limits<double>::infinity();
}

}  // namespace

}  // namespace mofeat_impl

using namespace mofeat_impl;

void INFEXI(const int32_t& handle, Fstr name, const int32_t& length, int32_t* desc, int32_t& found) {
  lookup(handle, name, length, desc, found, false);
}

void INFEX2(const int32_t& handle, Fstr name, const int32_t& length, int32_t* desc, int32_t& found) {
  lookup(handle, name, length, desc, found, true);
}

void INFDEC(const int32_t* rec, const int32_t* desc, double& value, Fstr text, int32_t& status) {
  std::string t;
  // The text is set whatever the status, so after a failure it holds what decode left: empty for a
  // bad number, the raw field for a bad date.
  status = decode(reinterpret_cast<const char*>(rec), desc, value, &t);
  text.set(t);
}

namespace {

struct SortKey {
  int32_t desc[mofeat::kItemDesc];
  bool numeric;
  size_t slot;  // numeric keys: the key's double in a sort record
};

// Bytes a sort in memory may take: records, decoded keys and the order.
constexpr uint64_t kSortInMemory = 32u << 20;
// Bytes of one in-memory run of the external sort.
constexpr uint64_t kSortRun = 16u << 20;

// Keys are compared in the order given, all ascending, and the first difference decides. Numeric
// keys use the decoded doubles, while the others compare the record's raw bytes, so upper case
// sorts before lower case in ASCII.
int key_compare(const std::vector<SortKey>& ks, const double* va, const double* vb, const char* ra,
                const char* rb) {
  for (auto& k : ks) {
    if (k.numeric) {
      double x = va[k.slot], y = vb[k.slot];
      if (x != y) return x < y ? -1 : 1;
    } else {
      int c = std::memcmp(ra + k.desc[0] - 1, rb + k.desc[0] - 1, static_cast<size_t>(k.desc[1]));
      if (c != 0) return c < 0 ? -1 : 1;
    }
  }
  return 0;
}

// The whole table in memory, sorted by a stable sort of record numbers.
bool sort_in_memory(Table& t, const std::vector<SortKey>& ks, size_t nnum, FileStore& out) {
  const size_t n = static_cast<size_t>(t.nrec), len = static_cast<size_t>(t.reclen);
  std::vector<char> recs(n * len);
  // Each numeric key is decoded once per record rather than at each comparison. The values lie
  // record by record: with two numeric keys, slot 1 of the third record is at 2 * 2 + 1 = 5.
  std::vector<double> values(n * nnum);
  for (size_t r = 0; r < n; ++r) {
    const char* p = t.rec(static_cast<int32_t>(r) + 1);
    if (!p) return false;
    std::memcpy(recs.data() + r * len, p, len);
    for (auto& k : ks)
      if (k.numeric) values[r * nnum + k.slot] = key_value(p, k.desc);
  }
  // Only record numbers are moved while sorting, and the records are written out in that order
  // afterwards. Records with equal keys keep their input order.
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    size_t a = static_cast<size_t>(x), b = static_cast<size_t>(y);
    return key_compare(ks, values.data() + a * nnum, values.data() + b * nnum, recs.data() + a * len,
                       recs.data() + b * len) < 0;
  });
  for (int32_t r : order)
    if (!out.append(recs.data() + static_cast<size_t>(r) * len, len)) return false;
  return true;
}

// Sort block: what the external sort's call-backs work on. A sort record holds the decoded
// numeric keys (two words each), then the table record (padded to whole words).
struct SortBlock {
  Table* in = nullptr;
  const std::vector<SortKey>* keys = nullptr;
  FileStore* out = nullptr;
  size_t key_words = 0, rec_words = 0;
  int32_t next = 1;
  bool failed = false;
};
// The call-backs take no context argument, so they find their data through this single block. Only
// one external sort can therefore run at a time.
SortBlock& sorter() {
  static SortBlock block;
  return block;
}

void sort_supply(int32_t* rec, int32_t& end) {
  SortBlock& s = sorter();
  end = 0;
  const char* p = s.next <= s.in->nrec ? s.in->rec(s.next) : nullptr;
  if (!p) {
    // Running out of records is the normal end. A record that cannot be read ends the supply as
    // well, but sets failed so that the sort is not taken for a complete one.
    if (s.next <= s.in->nrec) s.failed = true;
    end = 1;
    return;
  }
  ++s.next;
  char* v = reinterpret_cast<char*>(rec);
  for (auto& k : *s.keys)
    if (k.numeric) {
      double d = key_value(p, k.desc);
      std::memcpy(v + 8 * k.slot, &d, sizeof d);
    }
  // The last word is zeroed before the copy so that the padding has a fixed content: a record of
  // 10 bytes takes 3 words and leaves 2 bytes over.
  rec[s.key_words + s.rec_words - 1] = 0;
  std::memcpy(rec + s.key_words, p, static_cast<size_t>(s.in->reclen));
}

int32_t sort_compare(const int32_t* a, const int32_t* b) {
  SortBlock& s = sorter();
  // The arrays hold 32 doubles, which is why INFSRT refuses more numeric keys than that. The copy
  // is needed because the sort record is only known to be aligned for 32-bit words.
  double va[32], vb[32];
  std::memcpy(va, a, s.key_words * 4);
  std::memcpy(vb, b, s.key_words * 4);
  return key_compare(*s.keys, va, vb, reinterpret_cast<const char*>(a + s.key_words),
                     reinterpret_cast<const char*>(b + s.key_words));
}

void sort_output(const int32_t* rec) {
  SortBlock& s = sorter();
  // The keys in front are left out, so only the table record is written. After a failure the
  // remaining records are skipped, as the call-back has no way to stop the sort.
  if (!s.failed && !s.out->append(rec + s.key_words, static_cast<size_t>(s.in->reclen))) s.failed = true;
}

// The table through mobase's external sort: runs in memory, spilled to scratch files.
bool sort_external(Table& t, const std::vector<SortKey>& ks, size_t nnum, FileStore& out) {
  SortBlock& s = sorter();
  s = SortBlock{};
  s.in = &t;
  s.keys = &ks;
  s.out = &out;
  s.key_words = 2 * nnum;
  s.rec_words = (static_cast<size_t>(t.reclen) + 3) / 4;
  const size_t words = s.key_words + s.rec_words;
  const int32_t reclen = static_cast<int32_t>(words);
  // A run holds as many sort records as fit in kSortRun, but at least one. With 100-byte records
  // and one numeric key a sort record is 2 + 25 = 27 words, or 108 bytes, giving 155344 records.
  const int32_t memrecs = static_cast<int32_t>(std::max<uint64_t>(1, kSortRun / (4 * words)));
  int32_t status = 0;
  SRTFIL(sort_supply, sort_compare, sort_output, reclen, memrecs, status);
  bool ok = status == 0 && !s.failed;
  // The block is emptied because its pointers lead to the caller's objects, which may be gone by
  // the next sort.
  s = SortBlock{};
  return ok;
}

}  // namespace

void INFSRT(const int32_t& in, const int32_t& out, Fstr keys, int32_t& status) {
  QHandle* a = qhandle(in);
  QHandle* b = qhandle(out);
  if (!a || !b) {
    status = kMissing;
    return;
  }
  // Only the record lengths are compared, because records are copied whole. The item definitions
  // of the two tables are not checked against each other, and the keys are looked up in the input
  // table.
  if (!b->writable() || a->t.reclen != b->t.reclen) {
    status = kRefused;
    return;
  }
  std::vector<SortKey> ks;
  size_t nnum = 0;
  // The key list is made of fixed slots of kItemName characters, and the first blank slot ends it.
  // All names are resolved before a file is created, so an unknown one leaves the target as it
  // was.
  for (int32_t at = 0; at < keys.len(); at += mofeat::kItemName) {
    std::string n = upper(keys.sub(at, mofeat::kItemName).str());
    if (n.empty()) break;
    const Item* it = find_item(a->t, n);
    if (!it) {
      status = kMissing;
      return;
    }
    SortKey k;
    describe(*it, k.desc);
    // This relies on the order of the type codes: those from kItemInt upwards are compared by
    // value, those below as bytes.
    k.numeric = it->type() >= mofeat::kItemInt;
    k.slot = k.numeric ? nnum++ : 0;
    ks.push_back(k);
  }
  if (ks.empty() || nnum > 32) {
    status = kRefused;
    return;
  }
  // The sorted records go to a new file of the target's, which replaces its records.
  Table& t = a->t;
  FileStore sorted;
  if (!new_table_file(b->t, b->dir_abs, sorted)) {
    status = kWriteFailed;
    return;
  }
  // The estimate is made in 64 bits so that large tables do not overflow it. With 100-byte records
  // and one numeric key each takes 120 bytes: 100000 records need 12000000 and stay in memory,
  // while 300000 need 36000000 and go to the external sort.
  const uint64_t bytes = static_cast<uint64_t>(t.nrec) * (static_cast<uint64_t>(t.reclen) + 8 * nnum + 12);
  bool ok = bytes <= kSortInMemory ? sort_in_memory(t, ks, nnum, sorted) : sort_external(t, ks, nnum, sorted);
  if (!ok) {
    status = kWriteFailed;
    return;
  }
  const int32_t n = t.nrec;
  // The target's store is replaced only here, after the last read of the input. Its data offset
  // and record count must change with it, since they describe the new file.
  b->t.store = std::move(sorted);
  b->t.data_at = table_head(b->t, 0).size();
  b->t.nrec = n;
  b->dirty = true;
  status = kOk;
}

void INFBIN(const int32_t& handle, const int32_t* desc, const double& value, int32_t& found, int32_t& recno) {
  found = 0;
  recno = 1;
  QHandle* h = qhandle(handle);
  // The table must already be in ascending order on this item. The test also turns away a zeroed
  // descriptor from a failed lookup and an item that reaches past the record.
  if (!h || desc[0] < 1 || desc[0] - 1 + desc[1] > h->t.reclen) return;
  auto key = [&](int32_t r) {
    const char* p = h->t.rec(r);
    return p ? key_value(p, desc) : -std::numeric_limits<double>::infinity();
  };
  // The first record whose key is not below the value.
  int32_t lo = 1, hi = h->t.nrec + 1;
  // The answer always lies between lo and hi. For keys 10, 20, 20, 40 the value 20 ends at record
  // 2, the first of the duplicates, 30 ends at 4 and 50 at 5, one past the last record.
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (key(mid) < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  recno = lo;
  // The range is tested first because lo may be one past the end. When nothing matches, recno is
  // the place where the value would have to be inserted.
  found = (lo <= h->t.nrec && key(lo) == value) ? 1 : 0;
}
