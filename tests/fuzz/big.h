// The six commands on fixtures big enough to take a while, for the reliability tests that stop
// or signal a command while it runs: the fixtures, their command lines and outputs.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"

namespace e2e {


// Generates the text of large synthetic datasets, pairs each with a command line, and lays them
// out in a run directory. big_cases() calls the generators, so a BigCase carries its input as text
// until prepare_big() turns it into files. That happens once per `fixtures` directory, and later
// runs only copy the result. as_case() then gives the same case in the form that outputs() and the
// other helpers of cases.h take.
inline std::string lines_cover(int n, double size) {
  // Diagonal and straight lines across a square, with their values.
  std::ostringstream s;
  s << "coverage big double\n";
  for (int i = 1; i <= n; ++i) {
    // Dividing by n + 1 keeps t strictly between 0 and size, so no line starts at a corner. Every
    // line runs from (0, t) to (size, size - t) and so passes through the centre of the square.
    double t = size * i / (n + 1);
    s << "  arc " << i << "\n    0 " << t << "\n    " << size << " " << size - t << "\n";
  }
  s << "  bnd 0 0 " << size << " " << size << "\n  table aat\n    item V 4 5 B 0\n    rows\n";
  for (int i = 1; i <= n; ++i) s << "      " << i % 7 << "\n";
  s << "  end\nend\n";
  return s.str();
}

inline std::string polygon_cover(int k, double cell) {
  // A k x k chequerboard of square polygons.
  std::ostringstream s;
  s << "coverage big double\n";
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      double x = c * cell, y = r * cell;
      // Four corners, the first not repeated: r = 0, c = 1, cell = 100 gives 100 0, 100 100, 200
      // 100, 200 0.
      s << "  polygon\n    ring " << x << " " << y << ", " << x << " " << y + cell << ", " << x + cell << " "
        << y + cell << ", " << x + cell << " " << y << "\n";
    }
  // The table has one row more than there are polygons: this 0 comes before the k * k values.
  s << "  table pat\n    item ZONE 4 5 B 0\n    rows\n      0\n";
  // With k = 16, neighbours differ: a step along a row adds 7 modulo 11, a step to the next row
  // 112 % 11 = 2.
  for (int i = 0; i < k * k; ++i) s << "      " << (i * 7) % 11 << "\n";
  s << "  end\nend\n";
  return s.str();
}

inline std::string points_cover(int n, double size) {
  std::ostringstream s;
  s << "coverage big double\n";
  // The fixed seed makes repeated calls give the same points.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, size);
  for (int i = 1; i <= n; ++i) s << "  label " << i << " id " << i << " at " << u(rng) << " " << u(rng) << "\n";
  s << "  bnd 0 0 " << size << " " << size << "\n  table pat\n    item VALUE 4 5 B 0\n    rows\n";
  for (int i = 1; i <= n; ++i) s << "      " << i % 13 << "\n";
  s << "  end\nend\n";
  return s.str();
}

inline std::string grid(const char* type, int rows, int cols, bool lines) {
  std::ostringstream s;
  s << "grid big " << type << "\n  origin 0 0\n  cell 10\n  rows\n";
  for (int r = 0; r < rows; ++r) {
    s << "   ";
    for (int c = 0; c < cols; ++c) {
      // Lines lie on rows 4, 13, 22, ... and columns 6, 19, 32, ..., with values 1 to 5 on a
      // background of 0. Row 13, column 20 gives (1 + 1) % 5 + 1 = 3.
      if (lines) s << ' ' << ((r % 9 == 4 || c % 13 == 6) ? (r / 9 + c / 13) % 5 + 1 : 0);
      else s << ' ' << (r * 31 + c * 17) % 1000 << ".25";
    }
    s << "\n";
  }
  s << "end\n";
  return s.str();
}

inline std::string etak(int n) {
  std::ostringstream s;
  char buf[512];
  s << "DIMEHDR X\n";
  for (int i = 1; i <= n; ++i) {
    double x = 122.0 + i * 1e-4, y = 37.0 + (i % 100) * 1e-3;
    // The fields go by column: `%*s` with an empty string writes that many blanks, so the first
    // coordinate pair starts at column 69 and the second at column 99.
    std::snprintf(buf, sizeof buf, "D %08dMAIN ST%*s%11.6f%11.6f%*s%11.6f%11.6f\n", i, 51, "", x, y, 8, "", x + 1e-4,
                  y + 1e-3);
    s << buf;
    // Both points lie on the straight line between the ends of the D record, at 20% and 50% of its
    // length.
    std::snprintf(buf, sizeof buf, "S %08d   %11.6f%11.6f%11.6f%11.6f\n", i, x + 2e-5, y + 2e-4, x + 5e-5, y + 5e-4);
    s << buf;
    std::snprintf(buf, sizeof buf, "A %08dADDR %d\n", i, i);
    s << buf;
    // For n = 6000 this adds 120 records, numbered from 90000050 to keep clear of the values of i.
    if (i % 50 == 0) {
      std::snprintf(buf, sizeof buf, "L %08dPLACE%*s%11.6f%11.6f\n", 90000000 + i, 50, "", x, y);
      s << buf;
    }
  }
  return s.str();
}

// `name` also becomes the gtest parameter name, so it must be unique and hold only letters, digits
// or underscores.
struct BigCase {
  const char* name;
  const char* program;
  std::string fixture;  // description of the workspace "ws"
  std::string etak;     // an ETAK file "map.etk", or empty
  const char* line;
  std::vector<std::vector<std::string>> outputs;
  std::vector<std::string> files;
};

inline void PrintTo(const BigCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<BigCase> big_cases() {
  return {
      {"tovran", "tovran", lines_cover(1000, 3000), "", "TOVRAN ws/big V # # # ws/out 5", {{"out"}}, {}},
      {"meskil", "meskil", polygon_cover(16, 100), "", "MESKIL ws/big ZONE # # # ws/out 3", {{"out"}}, {}},
      {"pundra", "pundra", points_cover(20000, 2000), "", "PUNDRA ws/big VALUE # # # ws/out 4", {{"out"}}, {}},
      {"korvel", "korvel", grid("int", 600, 600, true), "", "KORVEL ws/big ws/out out.par POSITIVE NOTHIN",
       {{"out", "out.bnd", "out.tic"}}, {"out.par"}},
      {"salvin", "salvin", grid("float", 250, 250, false), "", "SALVIN ws/big ws/out VALUE",
       {{"out", "out.bnd", "out.tic"}}, {}},
      {"brenik", "brenik", "", etak(6000), "BRENIK map.etk ws/out ws/marks",
       {{"out", "out.acode", "out.bnd", "out.tic"}, {"marks", "marks.pcode", "marks.bnd", "marks.tic"}}, {}},
  };
}

// The fixture is built once (by the zemfix program) into `fixtures`, and copied for each run.
inline void prepare_big(const BigCase& c, const std::string& dir, const std::string& fixtures) {
  // The presence of "ws" alone marks the fixture as built, so a `fixtures` directory must serve a
  // single case.
  if (!exists(fixtures + "/ws")) {
    ::mkdir((fixtures + "/ws").c_str(), 0700);
    spit(fixtures + "/big.zfx", c.fixture);
    // With no description, "ws" stays the empty workspace just made.
    if (!c.fixture.empty()) {
      std::string cmd = "'" + kBin + "/zemfix' build '" + fixtures + "/big.zfx' '" + fixtures + "/ws' > /dev/null";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    if (!c.etak.empty()) spit(fixtures + "/map.etk", c.etak);
  }
  // `dir` must not hold an earlier "ws", since cp would merge into it.
  std::string cmd = "cp -a '" + fixtures + "/ws' '" + dir + "/'" +
                    (c.etak.empty() ? std::string() : " && cp '" + fixtures + "/map.etk' '" + dir + "/'");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  ::mkdir((dir + "/tmp").c_str(), 0700);
}

// The fixture lists stay empty because prepare_big() has already laid the inputs down, so the
// result is not meant for prepare().
inline Case as_case(const BigCase& b) { return Case{b.name, b.program, {}, {}, b.line, b.outputs, b.files, {}}; }

// True when the process runs the program of that name (its command name, as /proc gives it).
inline bool running(pid_t pid, const std::string& program) {
  // A process that has gone yields an empty string, hence false.
  std::string comm = slurp("/proc/" + std::to_string(pid) + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  // The kernel cuts command names to 15 characters, so the program name is cut likewise.
  return comm == program.substr(0, 15);
}


}  // namespace e2e
