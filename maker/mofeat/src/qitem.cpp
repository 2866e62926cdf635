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

#include "mofeat/qiro.h"
#include "qtab.h"

namespace mofeat_impl {

namespace {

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
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  const char* b = t.data();
  const char* e = b + t.size();
  if (*b == '+') ++b;
  if (b == e || *b == '+') return false;
  auto r = std::from_chars(b, e, v, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

std::string format_number(double v, int32_t type, int32_t decimals) {
  char buf[400];
  if (type == mofeat::kItemInt || type == mofeat::kItemBinInt) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  if (decimals >= 0) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace

// Decodes an item of a record; the record holds at least desc[0] - 1 + desc[1] bytes. The
// text is made only when asked for.
int32_t decode(const char* rec, const int32_t* desc, double& value, std::string* text_out) {
  value = 0;
  std::string scratch;
  std::string& text = text_out ? *text_out : scratch;
  text.clear();
  int32_t def[mofeat::kItemDef] = {desc[2], desc[1], desc[3] < 1 ? 1 : desc[3], desc[4], 0, 0, 0, 0, 0, 0, 0};
  if (desc[0] < 1 || !valid_def(def)) return -1;
  const char* p = rec + desc[0] - 1;
  const int32_t type = desc[2], width = desc[1], decimals = desc[4];
  switch (type) {
    case mofeat::kItemDate:
    case mofeat::kItemChar: {
      if (text_out) text.assign(p, static_cast<size_t>(width));
      std::string_view s = trimmed(p, static_cast<size_t>(width));
      if (type == mofeat::kItemChar) {
        if (!parse_number(s, value)) value = 0;
        return 0;
      }
      if (s.empty()) return 0;
      if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -2;
      parse_number(s, value);
      return 0;
    }
    case mofeat::kItemInt:
    case mofeat::kItemNum: {
      std::string_view s = trimmed(p, static_cast<size_t>(width));
      if (!s.empty() && !parse_number(s, value)) return -2;
      if (type == mofeat::kItemInt && value != std::trunc(value)) return -2;
      break;
    }
    case mofeat::kItemBinInt: {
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
      if (!std::isfinite(value)) {
        value = 0;
        return -2;
      }
      break;
    }
  }
  if (text_out) text = format_number(value, type, decimals);
  return 0;
}

namespace {

void describe(const Item& it, int32_t* desc) {
  desc[0] = it.pos + 1;
  desc[1] = it.width();
  desc[2] = it.type();
  desc[3] = it.def[2];
  desc[4] = it.def[3];
}

const Item* find_item(const Table& t, const std::string& name) {
  if (name.empty()) return nullptr;
  for (auto& it : t.items)
    if (it.name == name || (!it.alt1.empty() && it.alt1 == name) || (!it.alt2.empty() && it.alt2 == name))
      return &it;
  return nullptr;
}

void lookup(int32_t handle, Fstr name, int32_t length, int32_t* desc, int32_t& found, bool relates) {
  std::fill(desc, desc + mofeat::kItemDesc, 0);
  found = 0;
  QHandle* h = qhandle(handle);
  if (!h) return;
  std::string n = upper(std::string(name.sub(0, length < 0 ? 0 : length).trim()));
  while (!n.empty() && n.front() == ' ') n.erase(n.begin());
  if (relates && n.find("//") != std::string::npos) return;
  if (const Item* it = find_item(h->t, n)) {
    describe(*it, desc);
    found = 1;
  }
}

// A key value of a record: numeric items by value (undecodable ones below every value).
double key_value(const char* rec, const int32_t* desc) {
  double v;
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
  status = decode(reinterpret_cast<const char*>(rec), desc, value, &t);
  text.set(t);
}

void INFSRT(const int32_t& in, const int32_t& out, Fstr keys, int32_t& status) {
  QHandle* a = qhandle(in);
  QHandle* b = qhandle(out);
  if (!a || !b) {
    status = kMissing;
    return;
  }
  if (!b->writable() || a->t.reclen != b->t.reclen) {
    status = kRefused;
    return;
  }
  struct Key {
    int32_t desc[mofeat::kItemDesc];
    bool numeric;
  };
  std::vector<Key> ks;
  for (int32_t at = 0; at < keys.len(); at += mofeat::kItemName) {
    std::string n = upper(keys.sub(at, mofeat::kItemName).str());
    if (n.empty()) break;
    const Item* it = find_item(a->t, n);
    if (!it) {
      status = kMissing;
      return;
    }
    Key k;
    describe(*it, k.desc);
    k.numeric = it->type() >= mofeat::kItemInt;
    ks.push_back(k);
  }
  if (ks.empty()) {
    status = kRefused;
    return;
  }
  const Table& t = a->t;
  const int32_t n = t.nrec;
  // Numeric keys are decoded once per record; text keys compare in place.
  std::vector<double> values(static_cast<size_t>(n) * ks.size());
  for (int32_t r = 0; r < n; ++r)
    for (size_t k = 0; k < ks.size(); ++k)
      if (ks[k].numeric) values[static_cast<size_t>(r) * ks.size() + k] = key_value(t.rec(r + 1), ks[k].desc);
  std::vector<int32_t> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
    for (size_t k = 0; k < ks.size(); ++k) {
      if (ks[k].numeric) {
        double vx = values[static_cast<size_t>(x) * ks.size() + k],
               vy = values[static_cast<size_t>(y) * ks.size() + k];
        if (vx != vy) return vx < vy;
      } else {
        int c = std::memcmp(t.rec(x + 1) + ks[k].desc[0] - 1, t.rec(y + 1) + ks[k].desc[0] - 1,
                            static_cast<size_t>(ks[k].desc[1]));
        if (c != 0) return c < 0;
      }
    }
    return false;
  });
  std::vector<char> recs(t.recs.size());
  for (int32_t r = 0; r < n; ++r)
    std::memcpy(recs.data() + static_cast<size_t>(r) * static_cast<size_t>(t.reclen),
                t.rec(order[static_cast<size_t>(r)] + 1), static_cast<size_t>(t.reclen));
  b->t.recs = std::move(recs);
  b->t.nrec = n;
  b->dirty = true;
  status = kOk;
}

void INFBIN(const int32_t& handle, const int32_t* desc, const double& value, int32_t& found, int32_t& recno) {
  found = 0;
  recno = 1;
  QHandle* h = qhandle(handle);
  if (!h || desc[0] < 1 || desc[0] - 1 + desc[1] > h->t.reclen) return;
  // The first record whose key is not below the value.
  int32_t lo = 1, hi = h->t.nrec + 1;
  while (lo < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (key_value(h->t.rec(mid), desc) < value)
      lo = mid + 1;
    else
      hi = mid;
  }
  recno = lo;
  found = (lo <= h->t.nrec && key_value(h->t.rec(lo), desc) == value) ? 1 : 0;
}
