// [CALC] through the function evaluator: a million lines "[CALC <s> + <i>]", each expanded by
// EVLLIN and its result read back as the next s, beside the loop
//   set s [expr {$s + $i}]
// in tclsh. Prints the time of each and their ratio. The evaluation alone is measured here; the
// directives' loop around it (&DO, &SETVAR) comes with the directives.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/mes.h"
#include "qex/line.h"
#include "qex/evl.h"
#include "qex/names.h"
#include "qex/quote.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

double tcl_seconds(long n) {
  const std::string cmd = "echo 'set s 0; set t [time {for {set i 0} {$i < " + std::to_string(n) +
                          "} {incr i} {set s [expr {$s + $i}]}}]; puts [lindex $t 0]; puts $s' | tclsh";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return -1;
  double us = -1, sum = 0;
  if (std::fscanf(p, "%lf %lf", &us, &sum) != 2) us = -1;
  ::pclose(p);
  return us < 0 ? -1 : us / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
  qex::strini();
  qex::SYMINI();
  qex::STKINI();
  FUNBD();
  MESIAM(Fstr("CALCBENCH"));
  int32_t one = 1, zero = 0;
  qex::QEXENV(one, Fstr(""), zero, Fstr(""), zero);
  qex::evl_register();

  // The line is built as substitution builds it: the texts of s (the last result) and i.
  char buf[qex::kLineMax];
  Fstr line(buf, sizeof buf);
  char s[64] = "0";
  size_t s_length = 1;
  const auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) {
    char* w = buf;
    std::memcpy(w, "[CALC ", 6);
    w += 6;
    std::memcpy(w, s, s_length);
    w += s_length;
    std::memcpy(w, " + ", 3);
    w = std::to_chars(w + 3, buf + sizeof buf, i).ptr;
    *w++ = ']';
    int32_t length = static_cast<int32_t>(w - buf), status = 0;
    qex::EVLLIN(status, line, length);
    if (status != 0 || length <= 0 || length >= static_cast<int32_t>(sizeof s)) {
      std::printf("evaluation failed at i = %ld\n", i);
      return 1;
    }
    std::memcpy(s, buf, static_cast<size_t>(length));
    s_length = static_cast<size_t>(length);
  }
  const double qex_time = seconds_since(t0);
  s[s_length] = '\0';
  const double tcl_time = std::getenv("CALC_BENCH_NO_TCL") ? -1 : tcl_seconds(n);
  std::printf("lines %ld, sum %s\n", n, s);
  std::printf("QEX [CALC] evaluation: %.3f s (%.0f ns a line)\n", qex_time, qex_time * 1e9 / static_cast<double>(n));
  if (tcl_time > 0) {
    std::printf("tclsh loop:            %.3f s\n", tcl_time);
    std::printf("ratio QEX / tclsh:     %.2f\n", qex_time / tcl_time);
  } else {
    std::printf("tclsh not found\n");
  }
  return 0;
}
