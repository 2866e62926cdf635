// ETAK map file records: layouts, record types and the fixed-column number fields.
#include "brenik/etak.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

// The defaults of EtakLayout are the DIME columns, so only OLD overrides them; the key starts in
// column 3 in both. d_length is the last column of the to point: 71 + 22 - 1 = 92 here, 99 + 22 -
// 1 = 120 for DIME.
EtakLayout etak_layout(char column9) {
  EtakLayout l;
  if (column9 == 'C') {
    l.old = true;
    l.key_len = 6;
    l.from_col = 43;
    l.to_col = 71;
    l.shape_col = 12;
    l.d_length = 92;
  }
  return l;
}

// A "Z" line in the input file also maps to kClosing; BRNRDE has no case for it, so it is skipped
// there as an unknown type.
EtakType etak_type(char column1) {
  switch (column1) {
    case 'D': return EtakType::kSegment;
    case 'S': return EtakType::kShape;
    case 'A': return EtakType::kAddress;
    case 'L': return EtakType::kLandmark;
    case 'Z': return EtakType::kClosing;
    default: return EtakType::kOther;
  }
}

bool etak_real(const char* field, int32_t width, int32_t decimals, double& value) {
  int32_t b = 0, e = width;
  while (b < e && field[b] == ' ') ++b;
  while (e > b && field[e - 1] == ' ') --e;
  value = 0;
  if (b == e) return true;
  // Mantissa digits (without the point), where the point stood, and the exponent.
  std::string digits;
  bool negative = false, point = false;
  int32_t after_point = 0, i = b;
  if (field[i] == '+' || field[i] == '-') negative = field[i++] == '-';
  for (; i < e; ++i) {
    char c = field[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits.empty()) return false;
  long exponent = 0;
  if (i < e) {
    char c = field[i];
    // A bare sign is left in place for the sign test below: "1.5-2" has exponent -2 and gives
    // 0.015.
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < e && (field[i] == '+' || field[i] == '-')) eneg = field[i++] == '-';
    if (i == e) return false;
    for (; i < e; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(field[i]))) return false;
      // The cap keeps a long run of exponent digits from overflowing; the value stays below
      // 1000000.
      if (exponent < 100000) exponent = exponent * 10 + (field[i] - '0');
    }
    if (eneg) exponent = -exponent;
  }
  // A field without a point has `decimals` implied decimals.
  long scale = exponent - (point ? after_point : decimals);
  // The digits go to strtod as an integer with an exponent, so no decimal point depends on the
  // locale. With 6 decimals "-12345678" becomes -12345678e-6, that is -12.345678; "1.5E2" becomes
  // 15e1, that is 150.
  std::string text = (negative ? "-" : "") + digits + "e" + std::to_string(scale);
  double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

bool etak_blank(const char* field, int32_t width) {
  for (int32_t i = 0; i < width; ++i)
    if (field[i] != ' ') return false;
  return true;
}

bool etak_point_blank(const char* line, int32_t col) {
  const char* f = line + (col - 1);
  return etak_blank(f, kEtakField) || etak_blank(f + kEtakField, kEtakField);
}

int32_t etak_shape_blank(const char* line, const EtakLayout& layout) {
  for (int32_t k = 0; k < kEtakShapes; ++k) {
    const char* f = line + (layout.shape_col - 1 + 2 * kEtakField * k);
    double x = 0;
    // An invalid x also ends the search with 0; BRNRDE calls etak_shapes next, which rejects it.
    if (etak_blank(f, kEtakField) || !etak_real(f, kEtakField, 6, x) || x == 0) return 0;
    if (etak_blank(f + kEtakField, kEtakField)) return k + 1;
  }
  return 0;
}

bool etak_point(const char* line, int32_t col, double& x, double& y) {
  const char* f = line + (col - 1);
  return etak_real(f, kEtakField, 6, x) && etak_real(f + kEtakField, kEtakField, 6, y);
}

bool etak_shapes(const char* line, const EtakLayout& layout, double* xy, int32_t& n) {
  n = 0;
  bool ended = false;
  for (int32_t k = 0; k < kEtakShapes; ++k) {
    double x = 0, y = 0;
    // Fields after the end are still parsed, so a bad number there rejects the record. The last
    // DIME field ends in column 14 + 242 - 1 = 255, within the line.
    if (!etak_point(line, layout.shape_col + 2 * kEtakField * k, x, y)) return false;
    if (x == 0) ended = true;
    if (ended) continue;
    xy[2 * n] = x;
    xy[2 * n + 1] = y;
    ++n;
  }
  return true;
}

bool etak_text(const char* line, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    // Bytes from 0x80 up pass; with a signed char they would compare below 0x20, hence the cast.
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

bool etak_data_like(const char* line, int32_t length) {
  if (length < 3) return false;
  EtakType t = etak_type(line[0]);
  bool data = t == EtakType::kSegment || t == EtakType::kShape || t == EtakType::kAddress ||
              t == EtakType::kLandmark;
  // Column 3 starts the key in both layouts, so this test works before the layout is known.
  return data && line[1] == ' ' && line[2] != ' ';
}
