// mobase: formatted reads of one text record with a format given at run time.
#pragma once
#include <cstdint>
#include "base/fstr.h"
#include "mobase/export.h"

// One item of a formatted read: a text field, a double or a 32-bit integer.
struct FmtItem {
  enum class Kind : int32_t { kText, kReal, kInteger };
  Kind kind = Kind::kText;
  Fstr text;
  double* real = nullptr;
  int32_t* integer = nullptr;

  static FmtItem of(Fstr t) { return {Kind::kText, t, nullptr, nullptr}; }
  static FmtItem of(double& v) { return {Kind::kReal, Fstr(), &v, nullptr}; }
  static FmtItem of(int32_t& v) { return {Kind::kInteger, Fstr(), nullptr, &v}; }
};

// Reads the items, in order, from the record with the format: "(" edit descriptors ")" separated
// by commas, letters in either case, blanks ignored:
//   Aw  w characters into a text item (A alone: the item's length); a field wider than the item
//       gives its rightmost characters, a narrower one is padded with blanks;
//   Fw.d a real into a double; blanks in the field are ignored, an all-blank field is 0; a sign,
//       digits with an optional point and an optional exponent (E, D or Q with digits, or a sign
//       with digits); without a point the last d digits are decimals;
//   Iw  a whole number into an integer (blanks ignored, all blanks 0);
//   nX  skips n characters (X alone: one);
// a repeat count before A, F, I or a parenthesised group repeats it. The read stops when the items
// are done. Status 0 read; 1 a read error (a bad format, an item of another kind than its
// descriptor, a field that is no number of its kind); -1 the end of the record (a field reaching
// past the record, or items left when the format ends). Items after a failed one are not written.
MO_EXPORT int32_t FMTRD(Fstr format, Fstr record, FmtItem* items, int32_t count);
