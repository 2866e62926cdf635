// The value store of the compiled usage.
#include "values.h"

#include <cstring>

#include "clisys/clisys.h"
#include "mobase/mvmem.h"

namespace clivalue {

namespace {

// Packs argument values into 32-bit words for the store held in clicmn, and unpacks them again.
// Texts and polygons carry a count in their first word, while plain numbers start at word 0. The
// as_ functions do not see the tag, so the caller must pick the one that suits the entry; too few
// words yield zero or an empty text.
void put(int32_t n, int32_t tag, const std::vector<int32_t>& w) {
  if (clicmn.store < 0) return;
  int32_t st = 0;
  const int32_t nw = static_cast<int32_t>(w.size());
  MVPUT(clicmn.store, n, tag, nw, w.data(), st);
}

}  // namespace

void put_int(int32_t n, int32_t tag, int32_t v) { put(n, tag, {v}); }

void put_real(int32_t n, int32_t tag, float v) {
  int32_t w = 0;
  std::memcpy(&w, &v, sizeof w);
  put(n, tag, {w});
}

void put_doubles(int32_t n, int32_t tag, const double* v, int32_t count) {
  std::vector<int32_t> w(static_cast<size_t>(count) * 2);
  if (count > 0) std::memcpy(w.data(), v, static_cast<size_t>(count) * sizeof(double));
  put(n, tag, w);
}

void put_text(int32_t n, int32_t tag, std::string_view text) {
  if (text.size() > static_cast<size_t>(kArgumentTextWidth)) text = text.substr(0, kArgumentTextWidth);
  // Word 0 is the byte count and the rest is zero-padded: "ABCDE" gives 5 and two words of text.
  std::vector<int32_t> w(1 + (text.size() + 3) / 4, 0);
  w[0] = static_cast<int32_t>(text.size());
  if (!text.empty()) std::memcpy(w.data() + 1, text.data(), text.size());
  put(n, tag, w);
}

void put_polygon(int32_t n, int32_t tag, const std::vector<double>& xy) {
  // The vector holds x and y in turn: three points are 6 doubles, so 1 + 12 = 13 words with 3 in
  // front.
  std::vector<int32_t> w(1 + xy.size() * 2);
  w[0] = static_cast<int32_t>(xy.size() / 2);
  if (!xy.empty()) std::memcpy(w.data() + 1, xy.data(), xy.size() * sizeof(double));
  put(n, tag, w);
}

void copy(int32_t from, int32_t to) {
  int32_t tag = 0;
  std::vector<int32_t> w;
  if (get(from, tag, w)) put(to, tag, w);
}

bool get(int32_t n, int32_t& tag, std::vector<int32_t>& words) {
  if (clicmn.store < 0) return false;
  int32_t nwords = 0, st = 0;
  words.assign(4, 0);
  MVGET(clicmn.store, n, tag, 4, words.data(), nwords, st);
  // Status -2 means that four words were too few; nwords then tells the size for the second read.
  if (st == -2) {
    words.assign(static_cast<size_t>(nwords), 0);
    MVGET(clicmn.store, n, tag, nwords, words.data(), nwords, st);
  }
  if (st != 0) return false;
  words.resize(static_cast<size_t>(nwords));
  return true;
}

int32_t as_int(const std::vector<int32_t>& w) { return w.empty() ? 0 : w[0]; }

float as_real(const std::vector<int32_t>& w) {
  float v = 0;
  if (!w.empty()) std::memcpy(&v, w.data(), sizeof v);
  return v;
}

double as_double(const std::vector<int32_t>& w, int32_t k) {
  double v = 0;
  // Value k, from 0, occupies words 2k and 2k + 1, so k = 1 needs at least four words.
  if (w.size() >= static_cast<size_t>(2 * k + 2)) std::memcpy(&v, w.data() + 2 * k, sizeof v);
  return v;
}

std::string as_text(const std::vector<int32_t>& w) {
  if (w.empty()) return {};
  size_t n = static_cast<size_t>(w[0] < 0 ? 0 : w[0]);
  // A count larger than the words present is cut: 9 with two text words gives 8 characters.
  if (n > (w.size() - 1) * 4) n = (w.size() - 1) * 4;
  return std::string(reinterpret_cast<const char*>(w.data() + 1), n);
}

}  // namespace clivalue
