// The argument form and the accepted argument counts of every function code.
#include <array>

#include "evlint.h"

namespace qex {

namespace {

// Says how many arguments each function code accepts and which form letter it has. The rows are
// written as a compact list and spread once into an array indexed by code, which function_form
// then reads directly. Codes without a row get an entry that no argument count satisfies. The
// bodies index their arguments without checking for missing ones in many places, so the ranges
// here must match what the bodies read.
struct Row {
  int32_t code;
  char form;
  int8_t min, max, also;
};
// Written in the min and max columns. In the also column a plain -1 means that there is no
// additional count.
constexpr int8_t H = -1;  // the function helper checks the count (or any count is taken)

// The also column adds one count outside the range: code 10 takes 1 or 3 arguments but not 2, and
// code 80 takes 2 or 4.
constexpr Row kRows[] = {
    {1, 'S', 2, 2, -1},     {2, 'T', 0, 1, -1},     {3, 'T', 2, 3, -1},     {4, 'T', 2, 2, -1},
    {5, 'T', 2, 2, -1},     {6, 'T', 2, 2, -1},     {7, 'T', 2, 2, -1},     {8, 'T', 2, 2, -1},
    {9, 'J', 0, 1, -1},     {10, 'T', 1, 1, 3},     {11, 'T', H, H, -1},    {12, 'J', 1, 1, -1},
    {13, 'J', 1, 1, -1},    {14, 'S', 1, 1, -1},    {15, 'S', 1, 3, -1},    {16, 'T', 1, 2, -1},
    {17, 'S', H, H, -1},    {18, 'T', H, H, -1},    {19, 'T', H, H, -1},    {20, 'J', 1, 1, -1},
    {21, 'S', 1, 5, -1},    {22, 'T', 2, 3, -1},    {23, 'T', H, H, -1},    {24, 'S', H, H, -1},
    {25, 'S', 2, 2, -1},    {26, 'T', 2, 2, -1},    {27, 'S', 1, 2, -1},    {28, 'S', 1, 1, -1},
    {29, 'S', 1, 1, -1},    {30, 'S', 1, 1, -1},    {31, 'S', 1, 1, -1},    {32, 'S', H, H, -1},
    {33, 'S', H, H, -1},    {34, 'S', H, H, -1},    {35, 'S', 2, kMore, -1}, {36, 'S', 0, 0, -1},
    {37, 'S', 2, 2, -1},    {38, 'S', 2, 2, -1},    {39, 'J', 1, 1, -1},    {40, 'S', 1, 1, -1},
    {41, 'S', 1, 1, -1},    {42, 'S', 1, 1, -1},    {43, 'S', 1, 1, -1},    {44, 'S', 1, 1, -1},
    {45, 'S', 1, 1, -1},    {46, 'S', 2, 2, -1},    {47, 'S', 1, 1, -1},    {48, 'S', 1, 1, -1},
    {49, 'T', 1, 1, -1},    {50, 'S', 1, 1, -1},    {51, 'S', 1, 1, -1},    {52, 'S', H, H, -1},
    {53, 'S', 1, 1, -1},    {54, 'S', 4, 4, -1},    {55, 'S', 4, 4, -1},    {56, 'S', H, H, -1},
    {57, 'S', 1, 1, -1},    {58, 'S', H, H, -1},    {59, 'S', H, H, -1},    {60, 'S', H, H, -1},
    {61, 'S', 1, kMore, -1}, {62, 'S', 0, 0, -1},   {63, 'S', 2, 2, -1},    {64, 'S', 1, kMore, -1},
    {65, 'S', 3, 4, -1},    {66, 'T', 1, 11, -1},   {67, 'S', H, H, -1},    {68, 'T', 1, 1, -1},
    {69, 'S', H, H, -1},    {70, 'S', 3, kMore, -1}, {71, 'T', H, H, -1},   {72, 'S', H, H, -1},
    {74, 'S', H, H, -1},    {75, 'S', H, H, -1},    {76, 'S', 2, 3, -1},    {77, 'S', 2, 3, -1},
    {78, 'S', 2, 3, -1},    {79, 'S', 0, 6, -1},    {80, 'S', 2, 2, 4},     {81, 'T', 4, 5, -1},
    {82, 'S', 1, 1, -1},    {83, 'S', H, H, -1},    {84, 'S', H, H, -1},    {85, 'T', 1, 1, -1},
    {86, 'S', 1, kMore, -1}, {87, 'S', 3, kMore, -1}, {88, 'S', 2, kMore, -1}, {89, 'S', 1, kMore, -1},
    {90, 'S', 2, 2, -1},    {91, 'S', 0, 0, -1},    {92, 'S', 1, 2, -1},    {93, 'S', 1, 1, -1},
    {94, 'S', 1, 1, -1},    {95, 'S', 1, 1, -1},    {96, 'S', 0, 3, -1},    {97, 'S', H, H, -1},
    {98, 'S', H, H, -1},    {99, 'S', H, H, -1},    {100, 'J', 0, 1, -1},
};
// Codes 1 to 100 without 73 make 99 rows. A lost or added row stops the build, but a repeated code
// would pass here and the later row would win.
static_assert(sizeof kRows / sizeof kRows[0] == 99);

std::array<FunctionForm, kFunctionCodes + 1> make_forms() {
  std::array<FunctionForm, kFunctionCodes + 1> forms{};
  // A minimum of 1 with a maximum of 0 cannot be met. Slot 0 and code 73 keep this entry.
  for (FunctionForm& f : forms) f = FunctionForm{'S', 1, 0, -1, false};  // no count fits
  for (const Row& r : kRows) {
    FunctionForm& f = forms[static_cast<size_t>(r.code)];
    f.form = r.form;
    // Only min is tested for H, so a row without a count check must have H there.
    f.unchecked = r.min == H;
    f.min = r.min;
    f.max = r.max;
    f.also = r.also;
  }
  return forms;
}

}  // namespace

const FunctionForm& function_form(int32_t code) {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::array<FunctionForm, kFunctionCodes + 1> forms = make_forms();
  // A code outside the range is sent to slot 0 and so accepts no count, instead of reading past
  // the array.
  return forms[static_cast<size_t>(code >= 1 && code <= kFunctionCodes ? code : 0)];
}

}  // namespace qex
