// KORVEL's side of the topology builder: the arc writer (ARC record, ancestry, AAT record) on
// arcs built by the sweep or put into the arc table by hand, and the order of the active
// segments with its report of lines that cross without a node, which ends the command
// "ERROR" and leaves no coverage behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "build/arctab.h"
#include "build/bldwrk.h"
#include "build/heap.h"
#include "build/labels.h"
#include "build/nodes.h"
#include "build/sweep.h"
#include "child.h"
#include "cross/anc.h"
#include "korvel/arcwrt.h"
#include "korvel/korvel.h"
#include "mobase/base.h"
#include "mobase/exit.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"
#include "mobase/vfile.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"
#include "mofeat/feat.h"
#include "mogridio/gaat.h"
#include "recorder.h"
#include "secsys/vscratch.h"

namespace {

struct Libraries : ::testing::Environment {
  void SetUp() override {
    int32_t st = 0;
    BASEINIT(st);
    FEATINIT(st);
  }
};
const auto* const libraries = ::testing::AddGlobalTestEnvironment(new Libraries);

struct Arc {
  int32_t number, id, from, to, left, right;
  std::vector<double> xy;
  std::vector<int32_t> ancestry;
};

// A coverage being built in a fresh directory, with the units ARCWRT writes to.
struct Build {
  testchild::TempDir dir;
  std::string cover;
  VScratch ancestry;
  std::vector<Arc> arcs;

  Build() : cover(dir / "lines") {
    int32_t st = 0;
    ARCCRE(korblk.arc_unit, cover, 1, 1, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(ancestry.create(), 0);
    korblk.anc_unit = ancestry.unit();
    GAATCRE(korblk.aat, cover, 1, " ", st);
    EXPECT_EQ(st, 0);
    komblk = KomtreBlock{};
  }
  // The tables as the worker sets them up, the segments as its input.
  void setup(std::vector<rec::Segment> input) {
    rec::sort_input(input);
    rec::recorder = rec::Recorder{};
    rec::recorder.input = std::move(input);
    BuildHooks h;
    h.inppek = rec::inppek;
    h.inpget = rec::inpget;
    h.arcwrt = ARCWRT;
    h.komtre = KOMTRE;
    BLDHOK(h);
    CNTINI(0, 0);
    HEPINI(1, kHeapArea);
    NODINI(" ", " ", cover, 1);
    ARCRIN(korblk.arc_unit, korblk.anc_unit, kArcBase, kArcArea, kArcCapacity);
  }
  // With `writer`, as the worker sweeps on three threads or more: the tree, the ancestor lists
  // and the writing on the writer's thread.
  void sweep(bool writer = false) {
    if (writer) {
      ::setenv("KORVEL_THREADS", "8", 1);
      arc_writer_start();
      ::unsetenv("KORVEL_THREADS");
    }
    for (;;) {
      double x = 0, y = 0;
      int32_t knext = 0, st = 0;
      SWPNXT(x, y, knext);
      if (knext == 0) break;
      NODGET(x, y, knext);
      NODSRT(knext);
      NODARC(knext, 0, kArcMaxPoints, 0, 0, st);
    }
    if (writer) arc_writer_finish();
  }
  // Closes the files and reads the arcs and their ancestry back.
  void finish() {
    ANCEND();
    float stats[20];
    NODEND(stats);
    HEPEND();
    ARCCLS(korblk.arc_unit);
    int32_t st = 0;
    GAATCLS(korblk.aat, st);
    int32_t unit = 0;
    ARCOPN(unit, cover, 1, 1, st);
    ASSERT_EQ(st, 0);
    mofeat::ArcBuf<600> buf;
    for (;;) {
      ARCRD(unit, buf.rec(), 600, st);
      if (st != 0) break;
      Arc a{buf.head[0], buf.head[2], buf.head[3], buf.head[4], buf.head[5], buf.head[6], {}, {}};
      a.xy.assign(buf.xy, buf.xy + 2 * buf.head[7]);
      std::vector<int32_t> words(600);
      int32_t n = 0;
      VREADR(korblk.anc_unit, a.number, words.data(), 600, n, st);
      EXPECT_EQ(st, 0);
      a.ancestry.assign(words.begin(), words.begin() + n);
      arcs.push_back(a);
    }
    ARCCLS(unit);
  }
};

rec::Segment seg(double x1, double y1, double x2, double y2, int32_t value, int32_t sequence) {
  rec::Segment s{};
  s.near[0] = x1, s.near[1] = y1, s.far[0] = x2, s.far[1] = y2;
  s.value = value, s.sequence = sequence;
  return s;
}

// The sweeps below run with the arcs written on the builder's own thread and on the writer's
// thread (the tree, the ancestor lists and the writing there): the same arcs, ancestry and
// messages either way.
class KorvelArcsSweep : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Writer, KorvelArcsSweep, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "thread" : "inline"; });

// A horizontal run: one arc from the first node to the second, written reversed, its
// ancestors the segments' sequence numbers and, last, the closing segment's.
TEST_P(KorvelArcsSweep, RunIsOneArcFromLeftToRight) {
  Build b;
  b.setup({seg(5, 35, 15, 35, 3, 1), seg(15, 35, 25, 35, 3, 2), seg(25, 35, 35, 35, 3, 3), seg(35, 35, 45, 35, 3, 4)});
  b.sweep(GetParam());
  b.finish();
  ASSERT_EQ(b.arcs.size(), 1u);
  const Arc& a = b.arcs[0];
  EXPECT_EQ(a.id, 3);
  EXPECT_EQ(a.from, 1);
  EXPECT_EQ(a.to, 2);
  EXPECT_EQ(a.left, 0);  // the builder's unknown polygon -1 is written as 0
  EXPECT_EQ(a.right, 0);
  EXPECT_EQ(a.xy, (std::vector<double>{5, 35, 15, 35, 25, 35, 35, 35, 45, 35}));
  EXPECT_EQ(a.ancestry, (std::vector<int32_t>{2, 1, 3, 4, 4}));  // in the order the builder kept them
}

// A ring of one value: one arc from its bottom node back to it.
TEST_P(KorvelArcsSweep, RingIsOneArcFromANodeToItself) {
  Build b;
  b.setup({seg(5, 25, 15, 25, 7, 1), seg(5, 25, 5, 15, 7, 2), seg(15, 25, 15, 15, 7, 3), seg(5, 15, 15, 15, 7, 4)});
  b.sweep(GetParam());
  b.finish();
  ASSERT_EQ(b.arcs.size(), 1u);
  EXPECT_EQ(b.arcs[0].from, 1);
  EXPECT_EQ(b.arcs[0].to, 1);
  EXPECT_EQ(b.arcs[0].xy.size(), 10u);
}

// Arcs put into the arc table by hand: repeated points, sides, reversal, the point limit.
struct HandArc {
  std::vector<double> xy;
  int32_t left, right, side, sequence;
};

void write_by_hand(Build& b, const HandArc& h, const std::vector<int32_t>& ancestors) {
  b.setup({});
  int32_t arc = 0;
  ARCNEW(arc, 9, 0, 0);
  int32_t last = 0;
  for (size_t k = 0; k < h.xy.size(); k += 2) {
    int32_t p = 0;
    PNTPUT(p, &h.xy[k], 0);
    if (last == 0)
      ARCFLD(arc, kArcFirst, "TEST") = p;
    else
      pntblk.next[(last - 1) / kPointWords] = p;
    last = p;
  }
  ARCFLD(arc, kArcLast, "TEST") = last;
  ARCFLD(arc, kArcPoints, "TEST") = static_cast<int32_t>(h.xy.size() / 2);
  ARCFLD(arc, kArcFrom, "TEST") = 11;
  ARCFLD(arc, kArcTo, "TEST") = 12;
  for (int32_t x : ancestors) ANCADD(ARCFLD(arc, kArcAncestors, "TEST"), x);
  ARCWRT(arc, h.left, h.right, h.side, h.sequence);
  EXPECT_EQ(pntblk.inuse, 0);  // every point went back to the table
}

TEST(KorvelArcs, ArcWriterByHand) {
  struct Case {
    const char* name;
    HandArc arc;
    std::vector<double> xy;
    int32_t from, to, left, right;
    std::vector<int32_t> ancestry;
  } cases[] = {
      {"repeated point written once", {{0, 0, 1, 0, 1, 0, 2, 0}, -1, -1, 0, 5}, {0, 0, 1, 0, 2, 0}, 11, 12, 0, 0, {4, 6, 5}},
      {"reversed", {{0, 0, 1, 0, 2, 1}, 3, 4, 0, -5}, {2, 1, 1, 0, 0, 0}, 12, 11, 4, 3, {-4, -6, 5}},
      {"side code names the right polygon", {{0, 0, 1, 1}, -1, -1, 8, 2}, {0, 0, 1, 1}, 11, 12, 0, 8, {4, 6, 2}},
      {"side code names the left polygon", {{0, 0, 1, 1}, -1, -1, -8, 2}, {0, 0, 1, 1}, 11, 12, 8, 0, {4, 6, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build b;
    write_by_hand(b, c.arc, {4, 6});
    b.finish();
    ASSERT_EQ(b.arcs.size(), 1u);
    const Arc& a = b.arcs[0];
    EXPECT_EQ(a.xy, c.xy);
    EXPECT_EQ(a.from, c.from);
    EXPECT_EQ(a.to, c.to);
    EXPECT_EQ(a.left, c.left);
    EXPECT_EQ(a.right, c.right);
    EXPECT_EQ(a.id, 9);
    EXPECT_EQ(a.ancestry, c.ancestry);
  }
}

// ---------------------------------------------------------------------------------------
// Runs in a child process: the output, and how the command ended.

struct Ended {
  std::string out;
  int code = -1;
};

void exit_routine(const int32_t& kind) {
  std::printf("completion: %s\n", kind == 1 ? "AOK" : (kind == 2 ? "ERROR" : "FATAL"));
  std::fflush(stdout);
  EXIT(kind);
}

Ended in_child(const std::function<void()>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    CALL_SetCall(BASE_Call(65, slot_routine<AEXIT_fn>(exit_routine)));
    body();
    std::printf("returned\n");
    std::fflush(stdout);
    ::_exit(0);
  }
  ::close(fds[1]);
  Ended e;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) e.out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  e.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return e;
}

TEST(KorvelArcs, TooManyPointsIsFatal) {
  Ended e = in_child([] {
    Build b;
    HandArc h{{}, -1, -1, 0, 1};
    for (int k = 0; k < 501; ++k) h.xy.push_back(k), h.xy.push_back(0);
    write_by_hand(b, h, {});
  });
  EXPECT_NE(e.out.find("Too many points (ARCWRT).\n"), std::string::npos) << e.out;
  EXPECT_NE(e.out.find("completion: FATAL\n"), std::string::npos) << e.out;
}

// Two segments that cross without a shared vertex: the report, the advice at the error level,
// and the command ends "ERROR"; the coverage being built and the ancestry file are removed.
TEST_P(KorvelArcsSweep, CrossingLinesEndTheCommandWithError) {
  testchild::TempDir keep;
  const std::string marker = keep / "cover";
  Ended e = in_child([&] {
    Build b;
    testchild::write_file(marker, b.cover);
    b.setup({seg(0, 10, 10, 0, 1, 1), seg(10, 10, 0, 0, 2, 2)});
    b.sweep(GetParam());
  });
  EXPECT_EQ(e.out,
            "An intersection was detected while assembling lines.\n"
            "Seg1 =        10.00000       10.00000        0.00000        0.00000\n"
            "Seg2 =         0.00000       10.00000       10.00000        0.00000\n"
            "Intersection coordinate =        5.00000        5.00000\n"
            "Use THIN option instead of NOTHIN or increase the thickness if using THIN option.\n"
            "completion: ERROR\n");
  EXPECT_EQ(e.code, 2);
  const std::string cover = testchild::read_file(marker).value_or("");
  ASSERT_FALSE(cover.empty());
  EXPECT_FALSE(testchild::exists(cover));
}

// With the report switch off a crossing orders the new segment after the other; quiet, it
// sets the crossing flag instead of ending the command.
TEST_P(KorvelArcsSweep, CrossingSwitches) {
  Ended off = in_child([] {
    Build b;
    KOMRST();
    b.setup({seg(0, 10, 10, 0, 1, 1), seg(10, 10, 0, 0, 2, 2)});
    b.sweep(GetParam());
  });
  EXPECT_EQ(off.out, "returned\n");
  Ended quiet = in_child([] {
    Build b;
    KOMQUI();
    b.setup({seg(0, 10, 10, 0, 1, 1), seg(10, 10, 0, 0, 2, 2)});
    b.sweep(GetParam());
    int32_t flag = 0;
    KOMSTA(flag);
    std::printf("flag %d\n", flag);
  });
  EXPECT_NE(quiet.out.find("Intersection coordinate =        5.00000        5.00000\nflag 1\nreturned\n"),
            std::string::npos)
      << quiet.out;
}

TEST(KorvelArcs, FixedFormat) {
  EXPECT_EQ(f15_5(0), "        0.00000");
  EXPECT_EQ(f15_5(-1.5), "       -1.50000");
  EXPECT_EQ(f15_5(699999.98808), "   699999.98808");
  EXPECT_EQ(f15_5(123456789.0), "123456789.00000");
  EXPECT_EQ(f15_5(1234567890.0), "***************");
  EXPECT_EQ(f15_5(-123456789.0), "***************");
}

}  // namespace
