// The builder end to end: buildtrace runs it on a segment file in a child process; its
// listing of arcs and nodes, and how the command ended, are compared with the expected text.
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Standard output and standard error end up merged in out, because the command line redirects the
// second into the first.
struct TraceRun {
  std::string out;
  // Stays -1 when popen fails or the child does not exit normally. No fixture expects -1, so such
  // a run cannot pass as a good one.
  int exit_code = -1;
};

// An unset or empty TMPDIR falls back to /tmp. If the directory cannot be made, the result is an
// empty string.
std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  std::string tmpl = std::string(t && *t ? t : "/tmp") + "/buildtraceXXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer. The
  // pointer it returns points into tmpl, which is why the result is copied into a new string
  // before tmpl goes away.
  char* d = mkdtemp(tmpl.data());
  return d ? std::string(d) : std::string();
}

// Writes the input to a file, passes it to the command through a shell and blocks until the
// command has ended. The options are not quoted, so the shell splits them into words, and an empty
// string adds no argument.
TraceRun buildtrace(const std::string& input, const std::string& options) {
  // Made once, on the first call, and shared by the later ones. Every call reuses the same file
  // name in it, so calls must follow one another and not overlap.
  static const std::string dir = temp_dir();
  std::string file = dir + "/segments.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command opens it.
  std::ofstream(file) << input;
  std::string cmd = std::string(MORVANE_BIN_DIR) + "/buildtrace " + options + " " + file + " 2>&1";
  TraceRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  // Reads until end of file before pclose, so a long listing cannot leave the child blocked on a
  // full pipe.
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose gives a wait status, not the exit code: an exit with 1 has to be unpacked with
  // WEXITSTATUS.
  int st = pclose(p);
  r.exit_code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::remove(file.c_str());
  return r;
}

// Builds long inputs by letting the callback write into a stream. With 17 significant digits a
// double survives the trip through text unchanged, so the computed cosines reach the command
// exactly.
std::string lines(const std::function<void(std::ostringstream&)>& f) {
  std::ostringstream o;
  o.precision(17);
  f(o);
  return o.str();
}

struct Fixture {
  const char* name;
  std::string input;
  const char* options;
  int exit_code;
  // Null means the listing is not compared; only the exit code and the normal completion line are
  // checked.
  const char* expected;
};

// An input line holds two end points and a value: "0 1 1 2 5" runs from (0,1) to (1,2) with value
// 5. Ancestry entries count segments from 0 in input order, so in the three-segment fixture
// "ancestry 2" is the third line.
const Fixture kFixtures[] = {
    {"closed ring of one value: one arc, one node at both ends",
     "0 1 1 2 5\n1 2 2 1 5\n2 1 1 0 5\n1 0 0 1 5\n", "", 0,
     "arc 1 value 5 from 1 to 1 left -1 right -1 points 5: (1,0) (2,1) (1,2) (0,1) (1,0)\n"
     "  ancestry -1 3 0 -2 | 3\n"
     "node 1 value 0 segments 2\n"
     "completion: AOK\n"},
    {"two values meeting at a point make a node",
     "0 2 0 1 3\n0 1 0 0 4\n", "", 0,
     "arc 1 value 3 from 2 to 1 left -1 right -1 points 2: (0,1) (0,2)\n"
     "  ancestry 0 | 0\n"
     "arc 2 value 4 from 2 to 3 left -1 right -1 points 2: (0,1) (0,0)\n"
     "  ancestry 1 | 1\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 2\n"
     "node 3 value 0 segments 1\n"
     "completion: AOK\n"},
    {"three segments of one value at a point make a node",
     "0 1 0 0 1\n0 1 1 0 1\n0 1 -1 0 1\n", "", 0,
     "arc 1 value 1 from 1 to 2 left -1 right -1 points 2: (0,1) (-1,0)\n"
     "  ancestry 2 | 2\n"
     "arc 2 value 1 from 3 to 1 left -1 right -1 points 2: (0,0) (0,1)\n"
     "  ancestry 0 | 0\n"
     "arc 3 value 1 from 1 to 4 left -1 right -1 points 2: (0,1) (1,0)\n"
     "  ancestry 1 | 1\n"
     "node 1 value 0 segments 3\n"
     "node 2 value 0 segments 1\n"
     "node 3 value 0 segments 1\n"
     "node 4 value 0 segments 1\n"
     "completion: AOK\n"},
    {"a bottom vertex joins two open arcs",
     "0 1 1 0 1\n2 1 1 0 1\n", "", 0,
     "arc 1 value 1 from 2 to 1 left -1 right -1 points 3: (2,1) (1,0) (0,1)\n"
     "  ancestry 1 0 | 1\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 1\n"
     "completion: AOK\n"},
    {"a top vertex opens one arc both ways",
     "1 1 0 0 1\n1 1 2 0 1\n", "", 0,
     "arc 1 value 1 from 1 to 2 left -1 right -1 points 3: (0,0) (1,1) (2,0)\n"
     "  ancestry 1 0 | 1\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 1\n"
     "completion: AOK\n"},
    {"a staircase and a horizontal run continue one arc",
     "0 3 1 2 1\n1 2 0 1 1\n0 1 2 0 1\n", "", 0,
     "arc 1 value 1 from 1 to 2 left -1 right -1 points 4: (0,3) (1,2) (0,1) (2,0)\n"
     "  ancestry 1 0 2 | 2\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 1\n"
     "completion: AOK\n"},
    {"ends that differ in the last bit are different points",
     "0 1 1 0 1\n2 1 1.0000000000000002 0 1\n", "", 0,
     "arc 1 value 1 from 3 to 1 left -1 right -1 points 2: (1,0) (0,1)\n"
     "  ancestry 0 | 0\n"
     "arc 2 value 1 from 2 to 4 left -1 right -1 points 2: (2,1) (1.0000000000000002,0)\n"
     "  ancestry 1 | 1\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 1\n"
     "node 3 value 0 segments 1\n"
     "node 4 value 0 segments 1\n"
     "completion: AOK\n"},
    {"600 collinear segments: cut where continuing would pass 500 weighted points",
     lines([](std::ostringstream& o) {
       // A chain down x = 0, from y = 600 to y = 0. The first arc takes segments 0 to 498, which
       // is 500 points ending at y = 101; the second starts again at that point and takes the
       // remaining 101 segments, hence 102 points.
       for (int i = 0; i < 600; ++i) o << "0 " << 600 - i << " 0 " << 599 - i << " 7\n";
     }),
     "--brief", 0,
     "arc 1 value 7 from 1 to 2 left -1 right -1 points 500: (0,600) ... (0,101)\n"
     "  ancestry 1 0 2 ... 497 498 | 498\n"
     "arc 2 value 7 from 2 to 3 left -1 right -1 points 102: (0,101) ... (0,0)\n"
     "  ancestry 500 499 501 ... 598 599 | 599\n"
     "node 1 value 0 segments 1\n"
     "node 2 value 0 segments 2\n"
     "node 3 value 0 segments 1\n"
     "completion: AOK\n"},
    {"360 segments at a point are a node",
     lines([](std::ostringstream& o) {
       // The far ends lie at y = -1 down to -360, all different, so (0,0) is the only end point
       // the segments share.
       for (int i = 0; i < 360; ++i) o << "0 0 " << std::cos(i * 0.01) * 10 << ' ' << -1 - i << " 1\n";
     }),
     "--brief", 0, nullptr},
    {"361 segments at a point end the command",
     lines([](std::ostringstream& o) {
       for (int i = 0; i < 361; ++i) o << "0 0 " << std::cos(i * 0.01) * 10 << ' ' << -1 - i << " 1\n";
     }),
     "", 1,
     "MORE THAN 360 SEGMENTS AT A NODE (NODGET)\n"
     "completion: FATAL\n"},
    {"two crossing segments: the crossing report ends the command",
     "0 2 2 0 1\n2 2 0 0 1\n", "", 1,
     "An intersection was detected while assembling lines.\n"
     "Seg1 =         2.00000        2.00000        0.00000        0.00000\n"
     "Seg2 =         0.00000        2.00000        2.00000        0.00000\n"
     "Intersection coordinate =        1.00000        1.00000\n"
     "Use THIN option instead of NOTHIN or increase the thickness if using THIN option.\n"
     "completion: ERROR\n"},
    {"a zero-length segment ends the command",
     "0 0 0 0 1\n", "", 1,
     "POINT SEGMENT (HEPPUT)\n"
     "completion: FATAL\n"},
    {"888 simultaneously open arcs fit",
     lines([](std::ostringstream& o) {
       // All the segments span y = 0 to 1 at different x, so none of the arcs can close before the
       // others have opened.
       for (int i = 0; i < 888; ++i) o << i << " 1 " << i << " 0 1\n";
     }),
     "--brief", 0, nullptr},
    {"889 simultaneously open arcs end the command",
     lines([](std::ostringstream& o) {
       for (int i = 0; i < 889; ++i) o << i << " 1 " << i << " 0 1\n";
     }),
     "", 1,
     "Software limit encountered.\n"
     " Too many arcs in a scan line (ARCPUT)\n"
     "completion: ERROR\n"},
};

// EXPECT rather than ASSERT lets the remaining fixtures run after a failure; the fixture's name in
// the message tells which one failed.
TEST(BuildTrace, Fixtures) {
  for (const Fixture& f : kFixtures) {
    TraceRun r = buildtrace(f.input, f.options);
    EXPECT_EQ(r.exit_code, f.exit_code) << f.name << "\n" << r.out;
    if (f.expected) {
      EXPECT_EQ(r.out, f.expected) << f.name;
    } else {
      // Fixtures too long to list: every arc is written, and the command ends normally.
      EXPECT_NE(r.out.find("completion: AOK\n"), std::string::npos) << f.name;
    }
  }
}

// Checks counts in the listings of the two largest accepted inputs, which the fixture table leaves
// uncompared.
TEST(BuildTrace, FitsCountArcsAndNodes) {
  // 888 vertical segments: 888 arcs and two nodes each.
  std::string in = lines([](std::ostringstream& o) {
    for (int i = 0; i < 888; ++i) o << i << " 1 " << i << " 0 1\n";
  });
  TraceRun r = buildtrace(in, "--brief");
  EXPECT_NE(r.out.find("arc 888 value 1"), std::string::npos);
  // The blank after the number keeps the search from matching a longer number. Together with the
  // check above, it shows that numbering stops at 888.
  EXPECT_EQ(r.out.find("arc 889 "), std::string::npos);
  // 888 arcs with two unshared ends each give 2 * 888 = 1776 nodes.
  EXPECT_NE(r.out.find("node 1776 value 0 segments 1\n"), std::string::npos);
  // 360 segments at one point: one node with 360 segments, 360 arcs.
  in = lines([](std::ostringstream& o) {
    for (int i = 0; i < 360; ++i) o << "0 0 " << std::cos(i * 0.01) * 10 << ' ' << -1 - i << " 1\n";
  });
  r = buildtrace(in, "--brief");
  // The newline in the pattern makes the count match exactly. A failure prints only the first 400
  // characters of the long listing.
  EXPECT_NE(r.out.find("node 1 value 0 segments 360\n"), std::string::npos) << r.out.substr(0, 400);
  EXPECT_NE(r.out.find("arc 360 "), std::string::npos);
}

}  // namespace
