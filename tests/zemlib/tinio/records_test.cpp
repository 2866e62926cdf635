// Options, record accessors (transforms, heights, node pairs), the mask and selection bits,
// the items, and the edge codes with the neighbour lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "support.h"
#include "tinio/edges.h"
#include "tinio/records.h"

namespace {

using namespace tintest;

// The open TIN tests of options work on: a square in memory.
struct Square {
  TempDir tmp;
  TinContext* tin = nullptr;
  // The extra options go after the pair for a new TIN in memory, so a caller's pair can override
  // access or open mode. If the open fails, tin stays null and nothing is written, which is why
  // the tests assert on it before use.
  explicit Square(std::vector<TinOption> o = {}) {
    std::vector<TinOption> all = opts(0, 0);
    all.insert(all.end(), o.begin(), o.end());
    tin = open_tin(tmp / "sq", all);
    if (tin) tinfix::write(tin, tinfix::square());
  }
  // The body runs before the members are destroyed, so the TIN is closed while the directory of
  // tmp still exists.
  ~Square() {
    if (tin) TIN_CloseTin(tin);
  }
};

TEST(TinOptions, ModesAndTheLaterPairWins) {
  struct Case {
    const char* name;
    std::vector<TinOption> list;
    int32_t mode;
    uint8_t build;
  };
  // Pairs are applied in list order, and the mode and the build flag are separate results. {1,3}
  // sets create and build 1; a following {1,2} replaces the mode by update but leaves build at 1.
  // Unknown codes and values out of range leave both as they were.
  const Case cases[] = {
      {"empty: open an existing TIN", {}, kTinModeOpen, 0},
      {"access 0", {{0, 0}}, kTinModeNew, 0},
      {"access 2", {{0, 2}}, kTinModeOpenOrCreate, 0},
      {"(0,1) (1,2): update", {{0, 1}, {1, 2}}, kTinModeUpdate, 0},
      {"(1,1)", {{1, 1}}, kTinModeOpenOrCreate, 0},
      {"(1,3): create and build", {{1, 3}}, kTinModeCreate, 1},
      {"(1,3) (1,2): update, build kept", {{1, 3}, {1, 2}}, kTinModeUpdate, 1},
      {"(0,7) (1,9) change nothing", {{0, 7}, {1, 9}}, kTinModeOpen, 0},
      {"codes 21 and -1 ignored", {{21, 0}, {-1, 0}}, kTinModeOpen, 0},
  };
  for (const Case& c : cases) {
    // A fresh context for each case keeps one list from leaking into the next and lets the
    // defaults show where a list says nothing.
    TinContext tin;
    EXPECT_EQ(TIN_SetOptions(&tin, c.list.data(), static_cast<int32_t>(c.list.size())), 1) << c.name;
    EXPECT_EQ(tin.mode, c.mode) << c.name;
    EXPECT_EQ(tin.build, c.build) << c.name;
  }
  TinContext tin;
  // A negative count reads no entry, so the null list is never followed and the call still answers
  // 1.
  EXPECT_EQ(TIN_SetOptions(&tin, nullptr, -3), 1);
}

TEST(TinOptions, TheListsTheHandleLayerPasses) {
  struct Case {
    const char* name;
    std::vector<TinOption> list;
    int32_t mode, battery, line_mode;
    uint8_t build;
    bool render_selects;
  };
  const TinOption select = TIN_RoutineOption(kTinOptRender, &TIN_SelectTriangle);
  // A list without code 6 expects a battery size of 1, the default of the context. In the create
  // case {0,2} alone would mean open or create; the later {1,3} turns that into create with build
  // 1.
  const Case cases[] = {
      {"open, battery 4", {{6, 4}, {0, 1}}, kTinModeOpen, 4, 0, 0, false},
      {"open, no battery", {}, kTinModeOpen, 1, 0, 0, false},
      {"open or create, battery 4", {{6, 4}, {0, 2}}, kTinModeOpenOrCreate, 4, 0, 0, false},
      {"new in memory, battery 9", {{0, 0}, {1, 0}, {6, 9}}, kTinModeNew, 9, 0, 0, false},
      {"new in memory", {{0, 0}, {1, 0}}, kTinModeNew, 1, 0, 0, false},
      {"create, battery 9", {{0, 2}, {1, 3}, {6, 9}}, kTinModeCreate, 9, 0, 1, false},
      {"line mode", {{12, 1}}, kTinModeOpen, 1, 1, 0, false},
      {"record changed triangles", {select}, kTinModeOpen, 1, 0, 0, true},
      {"battery size", {{6, 16}}, kTinModeOpen, 16, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TinContext tin;
    TIN_SetOptions(&tin, c.list.data(), static_cast<int32_t>(c.list.size()));
    EXPECT_EQ(tin.mode, c.mode);
    EXPECT_EQ(tin.battery_size, c.battery);
    EXPECT_EQ(tin.line_mode, c.line_mode);
    EXPECT_EQ(tin.build, c.build);
    EXPECT_EQ(tin.render == &TIN_SelectTriangle, c.render_selects);
  }
}

// The routines handed over as options are plain function pointers and cannot capture, so they
// report through these globals. The values outlive a single test: reset them before counting or
// comparing.
int32_t g_rendered = 0, g_last_rendered = 0, g_changed_node = 0;
int32_t render(TinContext*, int32_t t) {
  ++g_rendered;
  g_last_rendered = t;
  return 0;
}
int32_t height_changed(TinContext*, int32_t node) {
  g_changed_node = node;
  return 0;
}
// Transforms: a shift by (1000, 2000) before writes and back after reads.
const double* shift_in(double* result, const double* p) {
  result[0] = p[0] + 1000;
  result[1] = p[1] + 2000;
  return result;
}
const double* shift_out(double* result, const double* p) {
  result[0] = p[0] - 1000;
  result[1] = p[1] - 2000;
  return result;
}

TEST(TinOptions, ValuesOfEveryCode) {
  // An address option carries only the pointer, so these strings and the box must live at least
  // until TIN_SetOptions has run.
  const std::string name = "elevation", text = "kept";
  const double box[4] = {-1, -2, 3, 4};
  // The real values are sums of powers of two, exact in float and in double, so they can be
  // compared for equality below.
  const std::vector<TinOption> list = {
      TIN_RealOption(kTinOptValueB, 2.5f),      TIN_IntOption(kTinOptSurface, 5),
      TIN_AddressOption(kTinOptHeightName, name.c_str()), TIN_IntOption(kTinOptBattery, 9),
      TIN_IntOption(kTinOptSeven, 1),           TIN_IntOption(kTinOptWord8, 8),
      TIN_IntOption(kTinOptVersion, 60100),     TIN_RealOption(kTinOptTolerance, 0.25f),
      TIN_RealOption(kTinOptSnap, 0.125f),      TIN_IntOption(kTinOptLineMode, 1),
      TIN_IntOption(kTinOptIgnored, 77),        TIN_AddressOption(kTinOptText14, text.c_str()),
      TIN_IntOption(kTinOptFifteen, 1),         TIN_AddressOption(kTinOptBox, box),
      TIN_RoutineOption(kTinOptRender, &render), TIN_RoutineOption(kTinOptHeightChange, &height_changed),
  };
  TinContext tin;
  TIN_SetOptions(&tin, list.data(), static_cast<int32_t>(list.size()));
  EXPECT_EQ(tin.value_b, 2.5f);
  EXPECT_EQ(tin.height_name, "elevation");
  EXPECT_EQ(tin.battery_size, 9);
  EXPECT_EQ(tin.option8, 8);
  EXPECT_EQ(tin.version, 60100);
  EXPECT_EQ(tin.tolerance[0], 0.25f);
  EXPECT_EQ(tin.tolerance[1], 0.125f);
  EXPECT_EQ(tin.line_mode, 1);
  EXPECT_EQ(tin.option14, "kept");
  EXPECT_EQ(std::memcmp(tin.box, box, sizeof box), 0);
  // Addresses are never squeezed into 4 bytes.
  static_assert(sizeof(TinOption::value) == sizeof(void*));
  EXPECT_EQ(tin.render, &render);
  EXPECT_EQ(tin.height_change, &height_changed);
  // The list holds neither an access nor an open mode pair, so the mode must still be the default.
  EXPECT_EQ(tin.mode, kTinModeOpen);
}

TEST(TinRecords, TransformsHeightsAndNodePairs) {
  Square sq({TIN_RoutineOption(kTinOptPutTransform, &shift_in), TIN_RoutineOption(kTinOptGetTransform, &shift_out),
             TIN_RoutineOption(kTinOptHeightChange, &height_changed)});
  TinContext* tin = sq.tin;
  ASSERT_NE(tin, nullptr);
  // The caller's values end up transformed by the put; the get takes the shift away again.
  double xy[2] = {5, 6};
  ASSERT_EQ(TIN_PutXY(tin, 5, xy), 0);
  EXPECT_EQ(xy[0], 1005);
  EXPECT_EQ(xy[1], 2006);
  double back[2];
  TIN_GetXY(tin, 5, back);
  EXPECT_EQ(back[0], 5);
  EXPECT_EQ(back[1], 6);
  const float z = 42;
  // Cleared first, so that the 3 below can only come from this put and not from an earlier
  // notification.
  g_changed_node = 0;
  TIN_PutZNotify(tin, 3, &z);
  EXPECT_EQ(g_changed_node, 3);
  // Never written: zeros. Node pairs answer (0, 0) until the first put makes their channel.
  int32_t n[3] = {9, 9, 9};
  EXPECT_EQ(TIN_GetTriNodes(tin, 99, n), 0);
  EXPECT_EQ(n[0] + n[1] + n[2], 0);
  int32_t pair[2] = {7, 7};
  TIN_GetNodePair(tin, 3, pair);
  EXPECT_EQ(pair[0] + pair[1], 0);
  // Reading alone must not make the channel; only the put that follows does.
  EXPECT_EQ(tin->node_pairs, 0);
  const int32_t put[2] = {11, -12};
  ASSERT_EQ(TIN_PutNodePair(tin, 3, put), 0);
  TIN_GetNodePair(tin, 3, pair);
  EXPECT_EQ(pair[0], 11);
  EXPECT_EQ(pair[1], -12);
  // A put leaves the caller's values as they were.
  const int32_t nodes[3] = {1, 2, 3};
  TIN_PutTriNodes(tin, 3, nodes);
  EXPECT_EQ(nodes[0], 1);
}

TEST(TinRecords, MaskAndSelectionBits) {
  Square sq({TIN_RoutineOption(kTinOptRender, &render)});
  TinContext* tin = sq.tin;
  ASSERT_NE(tin, nullptr);
  // A TIN without a mask file gets one in memory at the first bit set.
  g_rendered = 0;
  EXPECT_EQ(TIN_IsVisible(tin, 5), 1);
  EXPECT_EQ(TIN_SetMask(tin, 5, 1), 0);
  EXPECT_EQ(TIN_IsVisible(tin, 5), 0);
  EXPECT_EQ(g_rendered, 1);
  EXPECT_EQ(g_last_rendered, 5);
  TIN_SetMask(tin, 5, 1);  // no change: no render
  EXPECT_EQ(g_rendered, 1);
  TIN_SetMask(tin, 5, 0);
  EXPECT_EQ(g_rendered, 2);
  EXPECT_EQ(TIN_IsVisible(tin, 5), 1);
  // Triangle 0 means no triangle: it reads as visible, but masking it is refused with -1.
  EXPECT_EQ(TIN_IsVisible(tin, 0), 1);
  EXPECT_EQ(TIN_SetMask(tin, 0, 1), -1);

  EXPECT_EQ(TIN_IsSelected(tin, 2), 0);
  EXPECT_EQ(TIN_UnselectTriangle(tin, 2), 0);
  // Neither asking for a bit nor clearing one makes the selection; it stays 0 until a bit is set.
  EXPECT_EQ(tin->selection, 0);
  // The selection routine has the render routine's form: it collects changed triangles.
  const TinOption collect[] = {TIN_RoutineOption(kTinOptRender, &TIN_SelectTriangle)};
  // Options can be set again on an open TIN. From here each change of a mask bit goes to
  // TIN_SelectTriangle instead of the counting routine, so triangles 2 and 40 become selected
  // while triangle 1, whose mask is not touched, does not.
  TIN_SetOptions(tin, collect, 1);
  TIN_SetMask(tin, 2, 1);
  TIN_SetMask(tin, 40, 1);
  EXPECT_EQ(TIN_IsSelected(tin, 2), 1);
  EXPECT_EQ(TIN_IsSelected(tin, 40), 1);
  EXPECT_EQ(TIN_IsSelected(tin, 1), 0);
  TIN_UnselectTriangle(tin, 2);
  EXPECT_EQ(TIN_IsSelected(tin, 2), 0);
}

TEST(TinItems, ValuesAndTheZFactor) {
  Square sq;
  TinContext* tin = sq.tin;
  ASSERT_NE(tin, nullptr);
  // Integer items round trip.
  for (int32_t item : {0, 1, 2, 8, 9, 10, 11}) {
    const int32_t v = 1000 + item;
    TIN_SetItem(tin, item, &v);
    int32_t got = 0;
    TIN_GetItem(tin, item, &got);
    EXPECT_EQ(got, v) << item;
  }
  const double box[4] = {1, 2, 3, 4};
  // The item number alone decides what the pointer must point to: int32_t for the items above,
  // four doubles for item 3, one double for items 4 and 6, two floats for item 7. A buffer of
  // another type is not caught by the compiler.
  TIN_SetItem(tin, 3, box);
  double b[4];
  TIN_GetItem(tin, 3, b);
  EXPECT_EQ(std::memcmp(b, box, sizeof b), 0);
  const double tol = 0.5, vb = 7.25;
  TIN_SetItem(tin, 4, &tol);
  TIN_SetItem(tin, 6, &vb);
  double got = 0;
  TIN_GetItem(tin, 4, &got);
  EXPECT_EQ(got, 0.5);
  TIN_GetItem(tin, 6, &got);
  EXPECT_EQ(got, 7.25);
  int32_t untouched = 5;
  // An item that cannot be read answers 1 and leaves the caller's buffer alone.
  EXPECT_EQ(TIN_GetItem(tin, 12, &untouched), 1);
  EXPECT_EQ(untouched, 5);

  // The z range and the heights as users see them, by factor.
  struct Case {
    float factor;
    float range[2];
    float z1;
  };
  // The stored heights run from 100 to 120. Factor -1 gives -100 and -120, and the ends swap so
  // that the low one comes first. Each factor replaces the one before: after 2 and then -1, node 1
  // reads -100, not -200.
  const Case cases[] = {{2.0f, {200, 240}, 200}, {-1.0f, {-120, -100}, -100}, {1.0f, {100, 120}, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.factor);
    // Item 5 is set from a float but read back as a double, so the two calls need different
    // buffers.
    TIN_SetItem(tin, 5, &c.factor);
    double f = 0;
    TIN_GetItem(tin, 5, &f);
    EXPECT_EQ(f, c.factor);
    float r[2];
    TIN_GetItem(tin, 7, r);
    EXPECT_EQ(r[0], c.range[0]);
    EXPECT_EQ(r[1], c.range[1]);
    float z = 0;
    TIN_GetZ(tin, 1, &z);
    EXPECT_EQ(z, c.z1);
    // A default context holds the plain accessor; setting the factor must have replaced it, even
    // in the case of 1.0.
    EXPECT_EQ(tin->get_z == TinContext().get_z, false);
    // Setting the range back as seen gives the stored one.
    TIN_SetItem(tin, 7, r);
    // The range goes back through the factor, ends included: with -1 the seen (-120, -100) becomes
    // 100 and 120 again.
    EXPECT_EQ(tin->zmin, 100.0f);
    EXPECT_EQ(tin->zmax, 120.0f);
  }
  // Nodata stays nodata through the scaled accessors.
  const float two = 2.0f;
  TIN_SetItem(tin, 5, &two);
  TIN_PutZ(tin, 2, &kTinNodataZ);
  float z = 0;
  TIN_GetZ(tin, 2, &z);
  EXPECT_EQ(z, kTinNodataZ);
  EXPECT_EQ(TIN_IsNodata(tin, z), 1);
  // This is the lowest finite float. Multiplied by 2 it would leave the float range, so nodata
  // cannot be scaled like an ordinary height.
  EXPECT_EQ(TIN_NodataZ(tin), -3.40282347e38f);
  // Option 3 installs the scaled pair whatever its value: 1.0 reads as the plain pair does.
  Square one({TIN_RealOption(kTinOptZFactor, 1.0f)});
  TIN_GetZ(one.tin, 3, &z);
  EXPECT_EQ(z, 120.0f);
}

TEST(TinEdges, DecodeTableWithTheHullValues) {
  struct Case {
    const char* name;
    TinEdgeCode stored;
    int32_t triangle, side, kind;
    bool hull;
  };
  // A plain code is 3 * (triangle - 1) + side, so 5 is triangle 2, side 2. Kind 3 stores its
  // negative, and kind 4 subtracts a further 0x40000000. The largest code that can be marked is
  // 0x3FFFFFFE: one more would give 0xC0000001 as kind 3 or 0x80000001 as kind 4, and both are
  // hull values. Plain codes may go up to INT32_MAX.
  const Case cases[] = {
      {"0", 0, 0, 3, 1, true},
      {"0xC0000000", static_cast<TinEdgeCode>(0xC0000000u), 0, 3, 1, true},
      {"0x80000000", static_cast<TinEdgeCode>(0x80000000u), 0, 0, 1, true},
      {"0x80000001", static_cast<TinEdgeCode>(0x80000001u), 0, 0, 1, true},
      {"0xC0000001", static_cast<TinEdgeCode>(0xC0000001u), 0, 0, 1, true},
      {"1", 1, 1, 1, 1, false},
      {"3", 3, 1, 3, 1, false},
      {"4", 4, 2, 1, 1, false},
      {"5", 5, 2, 2, 1, false},
      {"-5 kind 3", -5, 2, 2, 3, false},
      {"-5 - 0x40000000 kind 4", -5 - 0x40000000, 2, 2, 4, false},
      {"largest kind 3", -0x3FFFFFFE, 357913941, 2, 3, false},
      {"largest kind 4", -0x7FFFFFFE, 357913941, 2, 4, false},
      {"largest plain", INT32_MAX, 715827883, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TIN_IsHullCode(c.stored), c.hull);
    EXPECT_EQ(TIN_DecodeEdge(c.stored), (TinEdgeRef{c.triangle, c.side}));
    EXPECT_EQ(TIN_EdgeKind(c.stored), c.kind);
    // Hull values are left out because several stored values decode to the same triangle 0, so the
    // stored one cannot be rebuilt.
    if (!c.hull && c.kind != 1) {
      EXPECT_EQ(TIN_MarkedCode(TIN_PlainCode(c.stored), c.kind), c.stored);
    }
  }
  EXPECT_EQ(TIN_MakeEdgeCode(2, 2), 5);
  EXPECT_EQ(TIN_NextSide(3), 1);
  EXPECT_EQ(TIN_PrevSide(1), 3);
}

TEST(TinEdges, NeighboursOfTheSquare) {
  Square sq;
  TinContext* tin = sq.tin;
  ASSERT_NE(tin, nullptr);
  int32_t kind = 0;
  EXPECT_EQ(TIN_Neighbor(tin, 1, 1), (TinEdgeRef{2, 2}));
  EXPECT_EQ(TIN_NeighborKind(tin, 1, 1, &kind), (TinEdgeRef{2, 2}));
  EXPECT_EQ(kind, 3);
  // A hull side answers side 3, as code 0 decodes by the formula. Test the triangle for 0 to
  // recognize the hull, not the side.
  EXPECT_EQ(TIN_NeighborKind(tin, 1, 2, &kind), (TinEdgeRef{0, 3}));
  EXPECT_EQ(kind, 1);
  // Across a kind-3 mark the data neighbour is negated; a masked one is none.
  EXPECT_EQ(TIN_DataNeighbor(tin, 1, 1), (TinEdgeRef{-2, 2}));
  TIN_SetMask(tin, 2, 1);
  EXPECT_EQ(TIN_DataNeighbor(tin, 1, 1), (TinEdgeRef{0, 0}));
  // Turning around node 1 (the end node of side 1 of triangle 1) into triangle 2.
  EXPECT_EQ(TIN_FanStepPrev(tin, 1, 1), (TinEdgeRef{2, 1}));
  EXPECT_EQ(TIN_FanStepNext(tin, 1, 1), (TinEdgeRef{2, 3}));
  EXPECT_EQ(TIN_FanStepPrev(tin, 1, 2).triangle, 0);
  // Side -1 tells a failed lookup from a hull side, since both answer triangle 0.
  std::string held = messages_of([&] { EXPECT_EQ(TIN_Neighbor(tin, 0, 1), (TinEdgeRef{0, -1})); });
  EXPECT_NE(held.find("Error geting triangle neighbors"), std::string::npos);
}

}  // namespace
