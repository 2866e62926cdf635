// The datum parameter file's records, read list-directed: a name and nine numbers a record.
#include <cmath>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/prjsvc.h"

namespace {

constexpr int32_t kValues = 9;
constexpr int32_t kNameWidth = 16;
constexpr int32_t kLineWidth = 4096;

// The items of one line: separated by blanks, tabs or commas; a quoted item (' or ") keeps
// its blanks and commas, a doubled quote inside standing for one. False for a quote left open.
bool items_of(std::string_view line, std::vector<std::string>& items) {
  size_t i = 0;
  const size_t n = line.size();
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < n) {
    while (i < n && separator(line[i])) ++i;
    if (i >= n) break;
    std::string item;
    if (line[i] == '\'' || line[i] == '"') {
      const char q = line[i++];
      bool closed = false;
      while (i < n) {
        if (line[i] == q) {
          if (i + 1 < n && line[i + 1] == q) {
            item.push_back(q);
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        item.push_back(line[i++]);
      }
      if (!closed) return false;
      // A quoted item is marked so that it is never taken for a number.
      items.push_back("\x01" + item);
      continue;
    }
    while (i < n && !separator(line[i])) item.push_back(line[i++]);
    items.push_back(item);
  }
  return true;
}

// A finite number, with an optional repeat count "r*value".
bool number_of(const std::string& item, double& value, int32_t& repeat) {
  repeat = 1;
  std::string text = item;
  if (size_t star = item.find('*'); star != std::string::npos) {
    int32_t r = 0, st = -1;
    const std::string count = item.substr(0, star);
    DECINT(Fstr(count), static_cast<int32_t>(count.size()), r, st);
    if (st != 0 || r < 1 || r > kValues) return false;
    repeat = r;
    text = item.substr(star + 1);
  }
  if (text.empty() || text[0] == '\x01') return false;
  int32_t st = -1;
  DECSTR(Fstr(text), static_cast<int32_t>(text.size()), value, st);
  return st == 0 && std::isfinite(value);
}

}  // namespace

void DATRED(const int32_t& unit, Fstr name, double* values, int32_t& status) {
  status = 1;
  std::vector<char> buffer(kLineWidth);
  Fstr line(buffer.data(), kLineWidth);
  bool named = false;
  int32_t got = 0;
  double v[kValues] = {};
  for (;;) {
    int32_t length = 0, st = 0;
    MREADA(unit, line, length, st);
    if (st != 0) {
      // The end of the file before the record began ends the list; inside a record, or a read
      // error, makes the record unreadable.
      status = (st < 0 && !named) ? -1 : 1;
      return;
    }
    std::vector<std::string> items;
    if (!items_of(std::string_view(buffer.data(), static_cast<size_t>(length)), items)) return;
    for (const std::string& item : items) {
      if (!named) {
        std::string n = item[0] == '\x01' ? item.substr(1) : item;
        if (static_cast<int32_t>(n.size()) > kNameWidth) n.resize(kNameWidth);
        name.set(n);
        named = true;
        continue;
      }
      if (got == kValues) break;  // the rest of the record's last line is not read
      double value = 0;
      int32_t repeat = 1;
      if (!number_of(item, value, repeat) || got + repeat > kValues) return;
      for (int32_t k = 0; k < repeat; ++k) v[got++] = value;
    }
    if (named && got == kValues) break;
  }
  for (int32_t k = 0; k < kValues; ++k) values[k] = v[k];
  status = 0;
}
