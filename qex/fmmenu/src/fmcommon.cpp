// The form common and the field table's clearing and option flags.
#include "mobase/mes.h"
#include "qex/fmmenu.h"
#include "qex/pdmenu.h"

namespace qex {

namespace {

constexpr const char* kTypeNames[] = {"INTEGER", "REAL", "DATE", "CHARACTER", "LOGICAL", "XY"};
constexpr const char* kListNames[] = {"CHOICE",  "ITEM",      "UNIQUE",    "COVERAGE", "TIN",
                                      "FILE",    "LIBRARY",   "SYMBOL",    "GRID",     "STACK",
                                      "IMAGE",   "DATABASE",  "DEFLAYERS", "DATALAYER", "LAYERCOLS"};

}  // namespace

// Positive codes index the first table and negative codes the second, both from one: 2 gives REAL
// and -4 gives COVERAGE. Codes outside both ranges, apart from -88, give an empty string.
std::string value_type_name(int32_t type) {
  if (type >= 1 && type <= 6) return kTypeNames[type - 1];
  if (type >= -15 && type <= -1) return kListNames[-type - 1];
  if (type == -88) return "SYMBOL";
  return "";
}

FormCommon& form() {
  static FormCommon f;
  return f;
}

// Rows are overwritten without releasing their string handles. FLDINS depends on this, because the
// rows it has just moved still use the same handles.
void FLDCLR(const int32_t& all, const int32_t& first, const int32_t& last) {
  FormCommon& f = form();
  if (all != 0) {
    f.nfield = f.nchoice = f.nlines = f.ncols = 0;
    f.init = 0;
    f.msgvar.clear();
    f.start = f.next = -99;
    f.immediate = 0;
    f.dclass = 0;
    bar_reset(form_bar());
  }
  for (int32_t i = std::max(first, 1); i <= last && i <= kFormFields + 1; ++i) f.field[static_cast<size_t>(i)] = FormField{};
}

// Flags count from 1, so flag 3 is bit value 4. The unset word -99 is fatal because its bits would
// read as set flags.
int32_t FLDQFL(const int32_t& flag, const int32_t& word) {
  if (word == -99) FATAL(Fstr("Uninitialized OPTION(FLDQFL)"), -1);
  if (flag < 1 || flag > 19) FATAL(Fstr("Invalid OPTFLG (FLDQFL)"), -1);
  return (word >> (flag - 1)) & 1;
}

void FLDFLG(const int32_t& flag, int32_t& word) {
  if (flag < 1 || flag > 19) FATAL(Fstr("Invalid OPTFLG (FLDFLG)"), -1);
  if (word == -99) word = 0;
  word |= 1 << (flag - 1);
}

}  // namespace qex
