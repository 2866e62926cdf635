// Damaged TINs are refused at the open with a message naming the component, never with the
// fatal message of the walk; a save that fails under injected faults leaves the old TIN whole.
#include <gtest/gtest.h>

#include <functional>

#include "support.h"
#include "tinio/cursor.h"
#include "tinio/records.h"

namespace {

using namespace tintest;

// Saves small TINs in temporary workspaces, then damages their files or makes a later save fail,
// and checks the messages, tool output and files that result. Damage is done by replacing a
// component or by patch_word, which overwrites one big-endian word at a byte offset that must lie
// inside the file. The open that follows must give null and a message with the expected cause. The
// fault test instead rebuilds its TINs for each n, lets a tool run fail at its n-th write or
// rename, and reads the target back.
void patch_word(const std::string& file, size_t at, int32_t v) {
  std::string b = tinfix::slurp(file);
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(u >> (24 - 8 * i));
  tinfix::spit(file, b);
}

TEST(TinDamage, EachKindIsRefusedWithItsComponentNamed) {
  struct Case {
    const char* name;
    std::function<void(const std::string& dir)> damage;
    std::string message;  // part of the cause
  };
  // Triangle records are three 4-byte words, so offset 12 in tnod.adf is the first node of
  // triangle 2. An edge code is 3 * (triangle - 1) + side, its sign aside: 5 is triangle 2, side
  // 2, and the 9 written below is triangle 3, which the square lacks.
  const Case cases[] = {
      {"node number beyond the nodes", [](const std::string& d) { patch_word(d + "/tnod.adf", 4, 9); },
       "tnod.adf: triangle 1 names node 9, and the TIN has 4 nodes"},
      {"node number 0", [](const std::string& d) { patch_word(d + "/tnod.adf", 12, 0); },
       "tnod.adf: triangle 2 names node 0"},
      {"triangle without area", [](const std::string& d) { patch_word(d + "/tnod.adf", 8, 2); },
       "tnod.adf: triangle 1 (nodes 1, 2, 2) has a doubled area of 0"},
      {"anticlockwise triangle",
       [](const std::string& d) {
         // Clockwise order counts as positive area. Nodes 1, 3, 2 run (0,0), (10,10), (0,10),
         // which is anticlockwise, hence -100.
         patch_word(d + "/tnod.adf", 4, 3);
         patch_word(d + "/tnod.adf", 8, 2);
       },
       "tnod.adf: triangle 1 (nodes 1, 3, 2) has a doubled area of -100"},
      {"edge code beyond the triangles", [](const std::string& d) { patch_word(d + "/tedg.adf", 4, 9); },
       "tedg.adf: triangle 1, side 2 names triangle 3, and the TIN has 2 triangles"},
      {"edge code without its partner", [](const std::string& d) { patch_word(d + "/tedg.adf", 16, 0); },
       "tedg.adf: triangle 1, side 1 names triangle 2, side 2, which does not name it back"},
      {"edge code naming its own triangle", [](const std::string& d) { patch_word(d + "/tedg.adf", 4, 1); },
       "tedg.adf: triangle 1, side 2 names its own triangle"},
      {"partner side joining other nodes",
       [](const std::string& d) {
         // Turns triangle 2 from 1, 3, 4 to 4, 1, 3: the same clockwise triangle, with edge codes
         // that still name each other. Side s joins node s - 1 to node s, so its side 2 now joins
         // 4 and 1, while side 1 of triangle 1 joins 3 and 1. Only the comparison of nodes can
         // catch this.
         patch_word(d + "/tnod.adf", 12, 4);
         patch_word(d + "/tnod.adf", 16, 1);
         patch_word(d + "/tnod.adf", 20, 3);
       },
       "tedg.adf: triangle 1, side 1 names triangle 2, side 2, which joins other nodes"},
      {"hull word", [](const std::string& d) { patch_word(d + "/thul.adf", 8, 5); },
       "thul.adf: word 3 is 5, neither a separator nor one of the 4 nodes"},
      {"negative count", [](const std::string& d) { patch_word(d + "/tdenv.adf", 24, -1); },
       "tdenv.adf: a hull node count of -1"},
      {"more nodes than records", [](const std::string& d) { patch_word(d + "/tdenv.adf", 0, 5); },
       "tnxy.adf: holds 4 records, and the header counts 5 nodes"},
      {"version word", [](const std::string& d) { patch_word(d + "/tdenv.adf", 88, 12345); },
       "tdenv.adf: its version word is no version of a TIN"},
      {"component cut short",
       [](const std::string& d) { tinfix::spit(d + "/tnz.adf", tinfix::slurp(d + "/tnz.adf").substr(0, 6)); },
       "tnz.adf: a size of 6 bytes is no whole number of 4-byte records"},
      {"mask that is no record file", [](const std::string& d) { tinfix::spit(d + "/tmsk.adf", "garbage"); },
       "Cannot open Tin MSK file"},
  };
  // Each case saves a fresh square in its own directory, so a message can come only from that
  // case's damage.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string ws = workspace(tmp / "ws", kNew);
    ASSERT_EQ(save_desc(tinfix::square(), ws + "/t"), 0);
    c.damage(ws + "/t");
    TinContext* tin = nullptr;
    const std::string held = messages_of([&] { tin = open_read(ws + "/t"); });
    EXPECT_EQ(tin, nullptr);
    // Only part of the text is matched, since the open may report more around the cause.
    EXPECT_NE(held.find(c.message), std::string::npos) << held;
    EXPECT_EQ(held.find("Numerical problems"), std::string::npos) << held;
  }
}

// The steps share one TIN, and mask changes it, so the dump and print comparisons have to come
// before it.
TEST(TinTool, BuildsDumpsPrintsAndLocates) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  const std::string data = std::string(MORVANE_TEST_DATA) + "/tinio";
  ToolRun r = tintool({"build", data + "/square.tin", ws + "/sq"});
  ASSERT_EQ(r.status, 0) << r.out;
  r = tintool({"dump", ws + "/sq"});
  EXPECT_EQ(r.out, tinfix::slurp(data + "/square.dump"));
  r = tintool({"print", ws + "/sq"});
  EXPECT_NE(r.out.find("nodes 4 triangles 2 boundary 4 hull 4 build 0 0\nz 100 120 box 0 0 10 10\n"),
            std::string::npos)
      << r.out;
  // Code -5 on side 1 of triangle 1 names triangle 2, side 2, whose -1 names triangle 1, side 1 in
  // return; 0 is a side without a neighbour.
  EXPECT_NE(r.out.find("tri 1 nodes 1 2 3 edges -5 0 0\ntri 2 nodes 1 3 4 edges 0 -1 0\n"), std::string::npos)
      << r.out;
  // The diagonal runs from (0,0) to (10,10). Point 7 3 lies below it, in triangle 2; 0 10 is node
  // 2, the second of triangle 1; 20 5 lies beyond x = 10, which is side 3 of triangle 2.
  tinfix::spit(tmp / "points", "7 3\n0 10\n20 5\n");
  r = tintool({"locate", ws + "/sq", "9"}, {}, tmp / "points");
  EXPECT_EQ(r.out,
            "7 3 triangle 2 position 0 side 0 outside 0 exit 0\n"
            "0 10 triangle 1 position 2 side 0 outside 0 exit 0\n"
            "20 5 triangle 2 position 0 side 0 outside 1 exit 3\n");
  ASSERT_EQ(tintool({"mask", ws + "/sq", "2", "on"}).status, 0);
  // A separate run must see the mask, so it has to be on disk; the edge codes stay as they were.
  EXPECT_NE(tintool({"print", ws + "/sq"}).out.find("edges 0 -1 0 masked"), std::string::npos);
  EXPECT_EQ(tintool({"print", ws + "/none"}).status, 1);
}

TEST(TinDamage, FailedSavesLeaveTheOldTinWhole) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  tinfix::Desc other = tinfix::square();
  // The target must differ from the source in a height and in having a mask, or a half-replaced
  // set could pass for the old one.
  other.nodes[0].z = 1;
  other.masked = {1};
  for (const char* kind : {"write", "rename"}) {
    for (const bool in_place : {false, true}) {
      // Each n from 1 until a save runs without meeting its n-th operation.
      for (int n = 1; n < 100; ++n) {
        SCOPED_TRACE(std::string(kind) + ":" + std::to_string(n) + (in_place ? " in place" : " over another TIN"));
        const std::string from = ws + "/from", to = in_place ? from : ws + "/to";
        // Rebuilt in each round, because a save in place that succeeds doubles the heights of its
        // own source.
        fs::remove_all(from);
        ASSERT_EQ(save_desc(tinfix::square(), from), 0);
        if (!in_place) {
          fs::remove_all(to);
          ASSERT_EQ(save_desc(other, to), 0);
        }
        // Taken before the save: the bytes of two components and the list of names, to compare
        // with after a failure.
        const std::string was = tinfix::slurp(to + "/tnz.adf") + tinfix::slurp(to + "/tdenv.adf");
        const std::vector<std::string> names = names_in(to);
        const ToolRun r =
            tintool({"save", from, to, "2"}, {"ZEM_FAULT=" + std::string(kind) + ":" + std::to_string(n)});
        // The tool's output tells whether the n-th operation was reached; the status cannot, as a
        // save may succeed although the fault was met.
        const bool met = r.out.find("ZEM_FAULT:") != std::string::npos;
        TinContext* tin = open_read(to);
        ASSERT_NE(tin, nullptr) << r.out;
        float z = 0;
        TIN_GetZ(tin, 1, &z);
        TIN_CloseTin(tin);
        if (r.status == 0) {
          // Saved (a fault met after the set was in place changes nothing): the heights doubled.
          EXPECT_EQ(z, 200.0f) << r.out;
        } else {
          // A save that ends with a failing status leaves what was there as it was.
          EXPECT_EQ(r.status, 1) << r.out;
          // A failure without a met fault would be a real error of the save, not the injected one.
          EXPECT_TRUE(met) << r.out;
          EXPECT_NE(r.out.find("status -"), std::string::npos) << r.out;
          EXPECT_EQ(tinfix::slurp(to + "/tnz.adf") + tinfix::slurp(to + "/tdenv.adf"), was);
          EXPECT_EQ(names_in(to), names);
        }
        // Holds for both outcomes: neither a finished nor a failed save may leave a temporary
        // entry in the workspace.
        for (const auto& e : names_in(ws)) EXPECT_EQ(e.find(".tmp"), std::string::npos) << e;
        // With k operations in a save, rounds 1 to k meet the fault and round k + 1 does not,
        // which ends the loop.
        if (!met) break;
        // Reached only when the fault was met, so at n = 99 it reports that the range ended before
        // the operations did.
        EXPECT_LT(n, 99);
      }
    }
  }
}

}  // namespace
