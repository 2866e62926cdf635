// The TIN file set: the component names of both conventions and of 6.0 sets, the header bytes,
// version words, records read back, the z factor in saves, the mask file, creation, the close
// of an update and the failures of open and save.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "mobase/mem.h"
#include "mobase/swap.h"
#include "mobase/vfile.h"
#include "support.h"
#include "tinio/edges.h"
#include "tinio/records.h"
#include "wrksys/wrksys.h"

namespace {

using namespace tintest;

const std::string kData = std::string(MORVANE_TEST_DATA) + "/tinio";

// The dump of every file of a directory, "name" then its hex lines, names by byte order.
std::string dump_dir(const std::string& dir) {
  std::string out;
  for (const auto& n : names_in(dir)) out += n + "\n" + tinfix::hexdump(tinfix::slurp(dir + "/" + n));
  return out;
}

// Every record of an open TIN as text, through the accessors.
std::string records_of(TinContext* tin) {
  std::ostringstream o;
  o << "counts " << tin->nodes << " " << tin->triangles << " " << tin->boundary_nodes << " " << tin->hull_nodes << "\n";
  for (int32_t k = 1; k <= tin->nodes; ++k) {
    double xy[2];
    float z;
    TIN_GetXY(tin, k, xy);
    TIN_GetZ(tin, k, &z);
    o << "node " << k << " " << xy[0] << " " << xy[1] << " " << z << "\n";
  }
  for (int32_t t = 1; t <= tin->triangles; ++t) {
    int32_t n[3], e[3];
    TIN_GetTriNodes(tin, t, n);
    TIN_GetTriEdges(tin, t, e);
    o << "tri " << t << " " << n[0] << " " << n[1] << " " << n[2] << " / " << e[0] << " " << e[1] << " " << e[2]
      << (TIN_IsVisible(tin, t) ? "" : " masked") << "\n";
  }
  for (int32_t i = 1; i <= tin->boundary_nodes; ++i) {
    int32_t w;
    TIN_GetHullWord(tin, i, &w);
    o << "hull " << w << "\n";
  }
  return o.str();
}

const char* const kSquareRecords =
    "counts 4 2 4 4\n"
    "node 1 0 0 100\nnode 2 0 10 110\nnode 3 10 10 120\nnode 4 10 0 105.5\n"
    "tri 1 1 2 3 / -5 0 0\ntri 2 1 3 4 / 0 -1 0\n"
    "hull 1\nhull 2\nhull 3\nhull 4\n";

int32_t tinexi(const std::string& name) {
  int32_t exists = -1;
  TINEXI(Fstr(name.c_str()), exists);
  return exists;
}

int32_t tifexi(const std::string& name, int32_t code) {
  int32_t exists = -1;
  TIFEXI(Fstr(name.c_str()), code, exists);
  return exists;
}

// Replaces 4 bytes of a file at an offset.
void patch(const std::string& file, size_t at, uint32_t big_endian_word) {
  std::string b = tinfix::slurp(file);
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(big_endian_word >> (24 - 8 * i));
  tinfix::spit(file, b);
}

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(TinFileSet, SquareSavedInEitherConventionAndReadBack) {
  struct Case {
    const char* name;
    bool names_new;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"NEW", kNew, {"tdenv.adf", "tedg.adf", "thul.adf", "tnod.adf", "tnxy.adf", "tnz.adf"}},
      {"PRE-7.0", kPre, {"tdenv", "tedg", "thul", "tnod", "tnxy", "tnz"}},
  };
  std::string golden = tinfix::slurp(kData + "/square.dump");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string ws = workspace(tmp / "WS", c.names_new);
    // The TIN's own name is lower-cased, the directories above keep their case.
    ASSERT_EQ(save_desc(tinfix::square(), ws + "/Square"), 0);
    const std::string dir = ws + "/square";
    EXPECT_EQ(names_in(dir), c.files);
    std::string expected = golden;
    if (!c.names_new)
      for (size_t at; (at = expected.find(".adf\n")) != std::string::npos;) expected.erase(at, 4);
    EXPECT_EQ(dump_dir(dir), expected);
    EXPECT_EQ(tinexi(dir), 1);
    EXPECT_EQ(TIN_Exists(dir.c_str()), 1);
    for (int32_t code : {51, 52, 53, 54, 55, 75}) EXPECT_EQ(tifexi(dir, code), 1) << code;
    EXPECT_EQ(tifexi(dir, 74), 0);  // no mask
    EXPECT_EQ(tifexi(dir, 88), 0);

    TinContext* tin = open_read(ws + "/SQUARE");
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(tin->path, dir);
    EXPECT_EQ(tin->generation, kTinVersion61);
    EXPECT_EQ(tin->version, kTinVersion70);
    EXPECT_EQ(records_of(tin), kSquareRecords);
    float range[2];
    TIN_GetItem(tin, 7, range);
    EXPECT_EQ(range[0], 100.0f);
    EXPECT_EQ(range[1], 120.0f);
    TIN_CloseTin(tin);
    // A read-only open and close changes nothing.
    EXPECT_EQ(dump_dir(dir), expected);
  }
}

// Writes the channels of an open TIN as a 6.0 set (codes 81 .. 88) into a directory.
void write_60(TinContext* tin, const std::string& dir) {
  fs::create_directories(dir);
  tin->version = kTinVersion60;
  TIN_WriteHeader(tin);
  const std::pair<int32_t, int32_t> parts[] = {{tin->xy, 81}, {tin->z, 82}, {tin->tri_nodes, 83},
                                               {tin->tri_edges, 84}, {tin->hull, 85}, {tin->header, 88}};
  for (const auto& [ch, code] : parts) ASSERT_EQ(MEM_SaveChannel(ch, TIN_PartPath(dir, code).c_str(), 1), 0);
  if (tin->mask) {
    std::vector<int32_t> words(static_cast<size_t>(MEM_Records(tin->mask)));
    for (size_t i = 0; i < words.size(); ++i) MEM_Get(tin->mask, static_cast<int32_t>(i + 1), &words[i]);
    const int32_t unit = TIN_CreateMSK(dir.c_str(), kTinVersion60);
    ASSERT_GT(unit, 0);
    int32_t n = static_cast<int32_t>(words.size());
    SWI4NB(&n, 1);
    VwritrC(unit, 1, &n, 1);
    VwritrC(unit, 2, words.data(), static_cast<int32_t>(words.size()));
    ASSERT_EQ(VcloseC(unit), 0);
  }
}

TEST(TinFileSet, SixZeroSetIsUpgradedInMemoryAndSavedAsNewSet) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  {
    // Triangle 2 masked; in 6.0 the mask stood apart from the edge codes.
    tinfix::Desc d = tinfix::square();
    d.marks.clear();
    d.masked = {2};
    TinContext* tin = new_tin(ws + "/old");
    tinfix::write(tin, d);
    write_60(tin, ws + "/old");
    TIN_CloseTin(tin);
  }
  EXPECT_EQ(names_in(ws + "/old"),
            (std::vector<std::string>{"denv.", "edg.", "hul.", "msk.", "nod.", "nxy.", "nz."}));
  EXPECT_EQ(tinexi(ws + "/old"), 1);
  const std::string before = dump_dir(ws + "/old");

  TinContext* tin = open_read(ws + "/old");
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->generation, kTinVersion60);
  EXPECT_EQ(tin->version, kTinVersion60);
  // The edge between the unmasked and the masked triangle takes the kind-4 mark on both sides.
  const std::string upgraded = std::string("counts 4 2 4 4\n") +
                               "node 1 0 0 100\nnode 2 0 10 110\nnode 3 10 10 120\nnode 4 10 0 105.5\n" +
                               "tri 1 1 2 3 / " + std::to_string(-5 - 0x40000000) + " 0 0\n" + "tri 2 1 3 4 / 0 " +
                               std::to_string(-1 - 0x40000000) + " 0 masked\n" + "hull 1\nhull 2\nhull 3\nhull 4\n";
  EXPECT_EQ(records_of(tin), upgraded);
  const TinOption keep[] = {{kTinOptOpenMode, 1}};
  ASSERT_EQ(TIN_SaveTin(tin, (ws + "/new").c_str(), keep, 1), 0);
  TIN_CloseTin(tin);
  // Read only: the old set is as it was.
  EXPECT_EQ(dump_dir(ws + "/old"), before);
  EXPECT_EQ(names_in(ws + "/new"), (std::vector<std::string>{"tdenv.adf", "tedg.adf", "thul.adf", "tmsk.adf",
                                                             "tnod.adf", "tnxy.adf", "tnz.adf"}));
  tin = open_read(ws + "/new");
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->generation, kTinVersion61);
  EXPECT_EQ(records_of(tin), upgraded);
  TIN_CloseTin(tin);
}

TEST(TinFileSet, SignedNodeNumbersOfOldTinsArePositiveInMemoryOnly) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  ASSERT_EQ(save_desc(tinfix::square(), ws + "/t"), 0);
  const std::string nod = ws + "/t/tnod.adf", hdr = ws + "/t/tdenv.adf";
  patch(hdr, 88, bits_of(6.1f));
  patch(nod, 4, static_cast<uint32_t>(-2));  // triangle 1, node 2 stored as -2
  const std::string before = tinfix::slurp(nod);
  for (auto o : {opts(1), opts(1, 2)}) {
    TinContext* tin = open_tin(ws + "/t", o);
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(tin->version, kTinVersion61);
    int32_t n[3];
    TIN_GetTriNodes(tin, 1, n);
    EXPECT_EQ(n[1], 2);
    const bool update = tin->mode == kTinModeUpdate;
    TIN_CloseTin(tin);
    // A read-only open never writes the upgrade back; the close of an update keeps it.
    if (update) {
      EXPECT_EQ(tinfix::slurp(nod).substr(4, 4), std::string("\0\0\0\2", 4));
    } else {
      EXPECT_EQ(tinfix::slurp(nod), before);
    }
  }
}

TEST(TinFileSet, VersionWords) {
  struct Case {
    const char* name;
    uint32_t word;          // big-endian word at offset 88
    int32_t nodes;          // node count of the header
    int32_t option_version; // option 9, 0 for none
    int32_t version;        // the context's version
  };
  const Case cases[] = {
      {"real 6.0", bits_of(6.0f), 1, 0, 60000},
      {"real 6.1", bits_of(6.1f), 1, 0, 60100},
      {"integer 70001", 70001, 1, 0, 70001},
      {"integer 60100", 60100, 1, 0, 60100},
      {"no nodes: the default", bits_of(6.0f), 0, 0, 70001},
      {"no nodes: the option", 70001, 0, 60100, 60100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string ws = workspace(tmp / "ws", kNew);
    tinfix::Desc d;
    if (c.nodes) d.nodes.push_back({1, 2, 3});
    ASSERT_EQ(save_desc(d, ws + "/v"), 0);
    patch(ws + "/v/tdenv.adf", 88, c.word);
    std::vector<TinOption> o = opts(1);
    if (c.option_version) o.push_back(TIN_IntOption(kTinOptVersion, c.option_version));
    TinContext* tin = open_tin(ws + "/v", o);
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(tin->version, c.version);
    TIN_CloseTin(tin);
  }
  // Written: an integer above 60199, else the real a.bc.
  EXPECT_EQ(static_cast<uint32_t>(TIN_VersionWord(60000)), bits_of(6.0f));
  EXPECT_EQ(static_cast<uint32_t>(TIN_VersionWord(60100)), bits_of(6.1f));
  EXPECT_EQ(TIN_VersionWord(70001), 70001);
  for (int32_t v : {60000, 60005, 60100, 60102}) EXPECT_EQ(TIN_WordVersion(TIN_VersionWord(v)), v) << v;
  // A real that is no version at all decodes to none, whatever its bits.
  EXPECT_EQ(TIN_WordVersion(static_cast<int32_t>(bits_of(-1.0f))), -1);
  EXPECT_EQ(TIN_WordVersion(static_cast<int32_t>(0x7F800000u)), -1);
}

TEST(TinFileSet, ZFactorInSaves) {
  const char* desc =
      "node 0 0 100\nnode 0 10 110\nnode 10 10 120\nnode 10 0 nodata\n"
      "tri 1 2 3\ntri 1 3 4\nhull 1 2 3 4\n";
  struct Case {
    const char* name;
    float factor;
    bool in_place;
    float saved_z[4];        // heights in the saved files (plain)
    float saved_range[2];    // z range in the saved header
    float open_factor;       // the open TIN's factor after the save
  };
  const float nd = kTinNodataZ;
  const Case cases[] = {
      {"2.0 elsewhere", 2.0f, false, {200, 220, 240, nd}, {200, 240}, 2.0f},
      {"2.0 in place", 2.0f, true, {200, 220, 240, nd}, {200, 240}, 1.0f},
      {"-1.0 elsewhere", -1.0f, false, {-100, -110, -120, nd}, {-120, -100}, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const std::string ws = workspace(tmp / "ws", kNew);
    ASSERT_EQ(save_desc(tinfix::parse(desc), ws + "/z"), 0);
    const std::string raw_z = tinfix::slurp(ws + "/z/tnz.adf");
    std::vector<TinOption> o = opts(1, 2);
    o.push_back(TIN_RealOption(kTinOptZFactor, c.factor));
    TinContext* tin = open_tin(ws + "/z", o);
    ASSERT_NE(tin, nullptr);
    const std::string to = c.in_place ? ws + "/z" : ws + "/saved";
    const TinOption keep[] = {{kTinOptOpenMode, 1}};
    ASSERT_EQ(TIN_SaveTin(tin, to.c_str(), keep, 1), 0);
    double factor = 0;
    TIN_GetItem(tin, 5, &factor);
    EXPECT_EQ(factor, c.open_factor);
    // Heights as users see them are the same before and after the save.
    for (int32_t k = 1; k <= 4; ++k) {
      float z;
      TIN_GetZ(tin, k, &z);
      EXPECT_EQ(z, c.saved_z[k - 1]) << k;
    }
    if (!c.in_place) {
      // The open TIN keeps its raw heights: a second save writes the same files.
      EXPECT_EQ(tinfix::slurp(ws + "/z/tnz.adf"), raw_z);
      ASSERT_EQ(TIN_SaveTin(tin, (ws + "/again").c_str(), keep, 1), 0);
      EXPECT_EQ(dump_dir(ws + "/again"), dump_dir(ws + "/saved"));
    }
    TIN_CloseTin(tin);
    TinContext* saved = open_read(to);
    ASSERT_NE(saved, nullptr);
    for (int32_t k = 1; k <= 4; ++k) {
      float z;
      TIN_GetZ(saved, k, &z);
      EXPECT_EQ(z, c.saved_z[k - 1]) << k;
    }
    EXPECT_EQ(saved->zmin, c.saved_range[0]);
    EXPECT_EQ(saved->zmax, c.saved_range[1]);
    TIN_CloseTin(saved);
  }
}

// The words of record `rec` of a mask file, in native order.
std::vector<int32_t> mask_record(const std::string& file, int32_t rec) {
  std::vector<int32_t> w(64);
  const int32_t unit = VopenC(file.c_str(), 0, 1);
  if (unit < 0) return {};
  const int32_t n = VreadrC(unit, rec, w.data(), 64);
  VcloseC(unit);
  w.resize(n < 0 ? 0 : static_cast<size_t>(n));
  SWI4BN(w.data(), static_cast<int32_t>(w.size()));
  return w;
}

TEST(TinFileSet, MaskFileIsTrimmedAndWrittenOnlyWhenItMustBe) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  const std::string mask = ws + "/m/tmsk.adf";
  {
    // Bit 33 set, bit 40 set and cleared again: two data words remain.
    TinContext* tin = new_tin(ws + "/m");
    tinfix::write(tin, tinfix::square());
    TIN_SetMask(tin, 33, 1);
    TIN_SetMask(tin, 40, 1);
    TIN_SetMask(tin, 40, 0);
    const TinOption keep[] = {{kTinOptOpenMode, 1}};
    ASSERT_EQ(TIN_SaveTin(tin, (ws + "/m").c_str(), keep, 1), 0);
    TIN_CloseTin(tin);
  }
  EXPECT_EQ(mask_record(mask, 1), (std::vector<int32_t>{5}));
  EXPECT_EQ(mask_record(mask, 2), (std::vector<int32_t>{2, 0, 33, 0, 1}));
  EXPECT_EQ(tinfix::hexdump(tinfix::slurp(mask)), tinfix::slurp(kData + "/mask33.dump"));

  struct Case {
    const char* name;
    bool update;
    int32_t triangle;
    int32_t on;
    bool file_after;
  };
  const Case cases[] = {
      {"read only: a bit set in memory", false, 2, 1, true},
      {"read only: all cleared in memory", false, 33, 0, true},
      {"update: all cleared", true, 33, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string was = tinfix::slurp(mask);
    TinContext* tin = c.update ? open_update(ws + "/m") : open_read(ws + "/m");
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(TIN_IsVisible(tin, 33), 0);
    TIN_SetMask(tin, c.triangle, c.on);
    TIN_CloseTin(tin);
    EXPECT_EQ(fs::exists(mask), c.file_after);
    if (c.file_after) {
      EXPECT_EQ(tinfix::slurp(mask), was);
    }
  }
  // Without a mask file, a read-only open never writes one; an update does.
  for (bool update : {false, true}) {
    TinContext* tin = update ? open_update(ws + "/m") : open_read(ws + "/m");
    ASSERT_NE(tin, nullptr);
    EXPECT_EQ(tin->mask, 0);
    TIN_SetMask(tin, 1, 1);
    TIN_CloseTin(tin);
    EXPECT_EQ(fs::exists(mask), update);
  }
  EXPECT_EQ(mask_record(mask, 2), (std::vector<int32_t>{1, 0, 1, 1}));
}

TEST(TinFileSet, CreateUpdateAndClose) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kPre);
  // Mode 1 with the build flag, also when the directory is there already.
  fs::create_directories(ws + "/made");
  const std::vector<TinOption> create = {TIN_IntOption(kTinOptAccess, 2), TIN_IntOption(kTinOptOpenMode, 3)};
  TinContext* tin = open_tin(ws + "/made", create);
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->mode, kTinModeCreate);
  EXPECT_EQ(tin->build, 1);
  tinfix::write(tin, tinfix::square());
  TIN_CloseTin(tin);
  EXPECT_EQ(names_in(ws + "/made"), (std::vector<std::string>{"tdenv", "tedg", "thul", "tnod", "tnxy", "tnz"}));
  tin = open_read(ws + "/made");
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(records_of(tin), kSquareRecords);
  TIN_CloseTin(tin);

  // Created again over a TIN with a mask: the new TIN has none, and the old mask file goes.
  ASSERT_EQ(tintool({"mask", ws + "/made", "2", "on"}).status, 0);
  ASSERT_TRUE(fs::exists(ws + "/made/tmsk"));
  tin = open_tin(ws + "/made", create);
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(TIN_IsVisible(tin, 2), 1);
  tinfix::write(tin, tinfix::square());
  TIN_CloseTin(tin);
  EXPECT_FALSE(fs::exists(ws + "/made/tmsk"));

  // An update writes what changed, and only that.
  const std::string xy = tinfix::slurp(ws + "/made/tnxy");
  tin = open_update(ws + "/made");
  const float z = 99.5f;
  TIN_PutZ(tin, 4, &z);
  TIN_CloseTin(tin);
  EXPECT_EQ(tinfix::slurp(ws + "/made/tnxy"), xy);
  tin = open_read(ws + "/made");
  float back = 0;
  TIN_GetZ(tin, 4, &back);
  EXPECT_EQ(back, 99.5f);
  TIN_CloseTin(tin);

  // Open or create: a new empty TIN where there is none; an empty TIN opens.
  const std::vector<TinOption> either = {TIN_IntOption(kTinOptAccess, 2)};
  tin = open_tin(ws + "/fresh", either);
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->mode, kTinModeOpenOrCreate);
  TIN_CloseTin(tin);
  EXPECT_EQ(tinexi(ws + "/fresh"), 1);
  tin = open_read(ws + "/fresh");
  ASSERT_NE(tin, nullptr);
  EXPECT_EQ(tin->nodes, 0);
  TIN_CloseTin(tin);
}

TEST(TinFileSet, FailuresOfOpenAndSave) {
  TempDir tmp;
  const std::string ws = workspace(tmp / "ws", kNew);
  TinContext* tin = nullptr;
  std::string held = messages_of([&] { tin = open_read(ws + "/none"); });
  EXPECT_EQ(tin, nullptr);
  EXPECT_NE(held.find("Tin " + ws + "/none doesn't exist."), std::string::npos) << held;
  EXPECT_NE(held.find("Cannot open Tin " + ws + "/none"), std::string::npos) << held;
  EXPECT_EQ(tinexi(ws + "/none"), 0);

  tin = new_tin(ws + "/t");
  tinfix::write(tin, tinfix::square());
  int32_t st = 0;
  held = messages_of([&] { st = TIN_SaveTin(tin, (ws + "/no/such/t").c_str(), nullptr, 0); });
  EXPECT_EQ(st, -2);
  EXPECT_NE(held.find("Unable to create directory " + ws + "/no/such/t\n" + ws + "/no/such/t: No such file"),
            std::string::npos)
      << held;
  held = messages_of([&] { st = TIN_SaveTin(nullptr, (ws + "/no/such/t").c_str(), nullptr, 0); });
  EXPECT_EQ(st, -2);
  EXPECT_NE(held.find("Unable to create directory"), std::string::npos);
  EXPECT_EQ(TIN_SaveTin(nullptr, (ws + "/d").c_str(), nullptr, 0), 0);
  EXPECT_TRUE(fs::is_directory(ws + "/d"));
  EXPECT_EQ(TIN_SaveTin(nullptr, (ws + "/d").c_str(), nullptr, 0), 0);
  TIN_CloseTin(tin);
}

}  // namespace
