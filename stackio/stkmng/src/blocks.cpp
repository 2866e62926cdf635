// The description blocks of images, grids, stacks and TINs, their getters, and the TIN
// services' defaults.
#include <cstring>
#include <string>

#include "mobase/mes.h"
#include "stkmng/rpt.h"

RptImageBlock& rpt_image() {
  static RptImageBlock b;
  return b;
}
RptGridBlock& rpt_grid() {
  static RptGridBlock b;
  return b;
}
RptStackBlock& rpt_stack() {
  static RptStackBlock b;
  return b;
}
RptTinBlock& rpt_tin() {
  static RptTinBlock b;
  return b;
}

namespace {

// The index of a code in 1..n; a code outside ends the command naming the getter.
size_t index(const char* getter, int32_t code, int32_t n) {
  // The limit n has to equal the length of the array being read: RPIINT passes 4, so code 4 reads
  // ints[3], while 0 and 5 go to FATAL.
  if (code < 1 || code > n) {
    const std::string text = std::string("Invalid CODE (") + getter + ")";
    FATAL(Fstr(text), -1);
  }
  return static_cast<size_t>(code - 1);
}

template <int32_t N>
void copy_text(const Ftext<N>& from, Fstr to) {
  // The view takes its length from N, so trailing blanks are copied too and no terminating null is
  // needed.
  to.set(std::string_view(from.c, N));
}

void no_tin_init() {}
// Reports failure through the status, so a caller that tests it stops before asking for
// properties; the property stub leaves the caller's value untouched.
void no_tin_open(Fstr, const int32_t&, int32_t& status) { status = -1; }
void no_tin_property(const int32_t&, void*) {}
void no_tin_close(int32_t& status) { status = -1; }

}  // namespace

void RPIINT(const int32_t& code, int32_t& value) { value = rpt_image().ints[index("RPIINT", code, 4)]; }
void RPIDBL(const int32_t& code, double& value) { value = rpt_image().dbls[index("RPIDBL", code, 10)]; }
void RPICHR(const int32_t& code, Fstr value) { copy_text(rpt_image().texts[index("RPICHR", code, 7)], value); }
void RTIINT(const int32_t& code, int32_t& value) { value = rpt_tin().ints[index("RTIINT", code, 2)]; }
void RTIRL(const int32_t& code, float& value) { value = rpt_tin().reals[index("RTIRL", code, 2)]; }
void RTIDBL(const int32_t& code, double& value) { value = rpt_tin().dbls[index("RTIDBL", code, 4)]; }
void RTICHR(const int32_t& code, Fstr value) { copy_text(rpt_tin().texts[index("RTICHR", code, 2)], value); }
void RPKINT(const int32_t& code, int32_t& value) { value = rpt_stack().ints[index("RPKINT", code, 5)]; }
void RPKDBL(const int32_t& code, double& value) { value = rpt_stack().dbls[index("RPKDBL", code, 6)]; }
void RPKCHR(const int32_t& code, Fstr value) { copy_text(rpt_stack().texts[index("RPKCHR", code, 2)], value); }
void RPGINT(const int32_t& code, int32_t& value) { value = rpt_grid().ints[index("RPGINT", code, 5)]; }
void RPGDBL(const int32_t& code, double& value) { value = rpt_grid().dbls[index("RPGDBL", code, 10)]; }
void RPGCHR(const int32_t& code, Fstr value) { copy_text(rpt_grid().texts[index("RPGCHR", code, 2)], value); }

// The image, grid and stack describers clear this flag first, so it stays 0 after a failed
// description although the getters still return older values.
int32_t RPIVLD() { return rpt_image().made; }
int32_t RTIVLD() { return rpt_tin().made; }
int32_t RPKVLD() { return rpt_stack().made; }
int32_t RPGVLD() { return rpt_grid().made; }

TinServices& tin_services() {
  // Callers get a modifiable reference, so functions assigned here replace the defaults for every
  // later call.
  static TinServices s{no_tin_init, no_tin_open, no_tin_property, no_tin_close};
  return s;
}
