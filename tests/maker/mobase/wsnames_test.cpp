// The naming service of workspaces: the rules between NEW and PRE-7.0 names both ways, the
// names of grid tiles, TIN files, world files and QIRO directory files, the conventions of
// sessions, workspaces and datasets, and the names ANAME gives through it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mobase/lun.h"
#include "mobase/wsnames.h"

namespace {

// Gives the NEW form of a name, or "=" when cvt_name_to_new returns false, so that a table row can
// state "no change" as an ordinary expected value. A lack of room would also read as "=", but 256
// bytes are ample for the names tested.
std::string to_new(const std::string& n) {
  char out[256];
  return cvt_name_to_new(n.c_str(), out, sizeof out) ? out : "=";
}

std::string to_old(const std::string& n) {
  char out[256];
  return cvt_name_to_old(n.c_str(), out, sizeof out) ? out : "=";
}

// One row of a conversion table. The test that holds the row decides the direction: other is
// compared with the result of to_new or of to_old.
struct Rule {
  const char* name;
  const char* other;  // "=" when the name does not change
};

// Grid tiles are the derived case: q0x1y2 becomes w001002.adf, the digit after q choosing the
// letter and both numbers padded to three digits. A number of four digits does not fit, so
// q2x1234y5 stays as it is. q4x1y2 and q0xay2 do not count as tiles and gain .adf like a plain
// name.
TEST(WsnamesRules, PreToNew) {
  const Rule cases[] = {
      {"tic", "tic.adf"},          {"dbltic", "dbltic.adf"},   {"hdr", "hdr.adf"},
      {"arc", "arc.adf"},          {"prj", "prj.adf"},         {"pal", "pal.adf"},
      {"citypal", "city.pal"},     {"citytxt", "city.txt"},    {"arctmp", "arc.tmp"},
      {"streetsrbx", "streets.rbx"}, {"tbx", "tbx.adf"},       {"q0x1y2", "w001002.adf"},
      {"q3x12y345x", "z012345x.adf"}, {"q1x0y0", "x000000.adf"}, {"q2x1234y5", "="},
      {"q2x5y1234", "="},          {"q4x1y2", "q4x1y2.adf"},   {"q0xay2", "q0xay2.adf"},
      {"log", "="},                {"tdenv", "="},             {"denv.", "="},
      {"nid.", "="},               {"notes.dbf", "="},         {"menu.qex", "="},
      {".qex", "="},        {"cells.tif", "="},         {"stk", "stk.adf"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_new(c.name), c.other) << c.name;
}

// The padding is undone on the way back: w001002.adf gives q0x1y2, and the closing x of
// z012345x.adf is carried over. x123456.adf is a tile because six digits follow the letter;
// x12345.adf has five and just loses its .adf. A bare .adf would leave an empty name, so it is
// expected to stay.
TEST(WsnamesRules, NewToPre) {
  const Rule cases[] = {
      {"tic.adf", "tic"},          {"hdr.adf", "hdr"},        {"city.pal", "citypal"},
      {"arc.tmp", "arctmp"},       {"w001002.adf", "q0x1y2"}, {"z012345x.adf", "q3x12y345x"},
      {"x123456.adf", "q1x123y456"}, {"x12345.adf", "x12345"}, {"tdenv.adf", "tdenv"},
      {"log", "="},                {"notes.dbf", "="},        {"menu.qex", "="},
      {"cells.tif", "="},          {".adf", "="},             {"a.adf", "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_old(c.name), c.other) << c.name;
}

// Every PRE-7.0 name a dataset directory holds comes back after NEW and back again.
TEST(WsnamesRules, RoundTrip) {
  // log, cells.tif, menu.qex and notes.dbf have the same name in both conventions; they check that
  // the way back does not shorten a name that was not lengthened.
  for (const char* n : {"tic", "dbltic", "arc", "lab", "pal", "bnd", "tol", "prj", "hdr", "stk", "log",
                        "citypal", "cityrxp", "lbx", "streetstbx", "q0x1y2", "q3x999y0x", "cells.tif",
                        "menu.qex", "notes.dbf", "pat", "aat"}) {
    std::string nw = wsn_file(kNamesNew, n);
    char back[256];
    // A false return means that the name stays, so nw itself is then the old name: log passes both
    // steps as log.
    std::string old = cvt_name_to_old(nw.c_str(), back, sizeof back) ? back : nw;
    EXPECT_EQ(old, n) << nw;
  }
}

// tic.adf needs eight bytes with its terminator and out has four. The call must return false and
// leave an empty string, not a cut-off name that could pass for another file.
TEST(WsnamesRules, TooSmallAnOutputIsNoChange) {
  char out[4];
  EXPECT_FALSE(cvt_name_to_new("tic", out, sizeof out));
  EXPECT_STREQ(out, "");
}

// NEW pads a table number to four digits and PRE to three, so 7 gives zem0007.dat and zem007dat,
// while 1000 no longer fits PRE and 10000 no longer fits NEW. A number that does not fit gives an
// empty string.
TEST(WsnamesFiles, TablesIndexPartsAndQiroFiles) {
  EXPECT_EQ(wsn_table_file(kNamesNew, 7, "dat"), "zem0007.dat");
  EXPECT_EQ(wsn_table_file(kNamesPre, 7, "dat"), "zem007dat");
  EXPECT_EQ(wsn_table_file(kNamesPre, 1000, "dat"), "");
  EXPECT_EQ(wsn_table_file(kNamesNew, 10000, "dat"), "");
  // In a NEW name the letter follows the table number and the part comes last; in a PRE name the
  // part follows with four digits and the letter closes the name. With the last argument true, the
  // PRE letter is replaced by an extension: h gives .his, c gives .cti and i gives both.
  EXPECT_EQ(wsn_index_part(kNamesNew, 7, 3, 'h', false), "zem0007h.003");
  EXPECT_EQ(wsn_index_part(kNamesPre, 7, 3, 'h', false), "zem0070003h");
  EXPECT_EQ(wsn_index_part(kNamesPre, 7, 3, 'h', true), "zem0070003.his");
  EXPECT_EQ(wsn_index_part(kNamesPre, 7, 3, 'c', true), "zem0070003.cti");
  EXPECT_EQ(wsn_index_part(kNamesPre, 7, 3, 'i', true), "zem0070003.his.cti");
  EXPECT_EQ(wsn_index_part(kNamesPre, 7, 3, 'r', false), "zem0070003");
  // The part number is written in hexadecimal: 26 is 16 plus 10, hence 01a.
  EXPECT_EQ(wsn_index_part(kNamesNew, 7, 26, 'r', false), "zem0007r.01a");
  EXPECT_EQ(wsn_index_part(kNamesNew, 7, 3, 'q', false), "");
  EXPECT_EQ(wsn_qiro_file(kNamesNew), "zem.dir");
  EXPECT_EQ(wsn_qiro_file(kNamesPre), "zemdr9");
  EXPECT_EQ(wsn_namespace(kNamesNew), "zem.nsp");
  EXPECT_EQ(wsn_namespace(kNamesPre), "zemnsp");
  EXPECT_EQ(wsn_table_exts().size(), 14u);
  // The arguments are the tile's leading number, its x and y, and whether the closing x is wanted:
  // 3, 12, 345, true gives q3x12y345x. A leading number of 4 is refused with an empty name.
  EXPECT_EQ(wsn_tile(kNamesNew, 0, 1, 2, false), "w001002.adf");
  EXPECT_EQ(wsn_tile(kNamesPre, 3, 12, 345, true), "q3x12y345x");
  EXPECT_EQ(wsn_tile(kNamesNew, 4, 1, 2, false), "");
}

// One member can have three names: the header is tdenv.adf, tdenv or denv. depending on the form,
// and the dot that ends the last one belongs to the name. tnid shows a member without .adf even in
// the newest form.
TEST(WsnamesFiles, TinAndMapCompositionNames) {
  EXPECT_EQ(wsn_tin(kTinHeader, kTinNew), "tdenv.adf");
  EXPECT_EQ(wsn_tin(kTinHeader, kTinPre61), "tdenv");
  EXPECT_EQ(wsn_tin(kTinHeader, kTinPre60), "denv.");
  EXPECT_EQ(wsn_tin(kTinMaskExt, kTinPre60), "mskx");
  EXPECT_EQ(wsn_tin(kTinNid, kTinNew), "tnid");
  EXPECT_EQ(wsn_tin(kTinPrj, kTinPre60), "prj");
  EXPECT_EQ(wsn_tin(0, kTinNew), "");
  // "tdenv" and "denv." both become "tdenv.adf"; "tdenv.adf" becomes "tdenv".
  int32_t c = 0, f = 0;
  // wsn_tin_code turns a file kind, numbered as ANAME takes it, into the member and form that
  // wsn_tin needs. Kind 75 follows the convention asked for, whereas 88 stays denv. even under
  // kNamesNew.
  ASSERT_TRUE(wsn_tin_code(75, kNamesNew, c, f));
  EXPECT_EQ(wsn_tin(c, f), "tdenv.adf");
  ASSERT_TRUE(wsn_tin_code(75, kNamesPre, c, f));
  EXPECT_EQ(wsn_tin(c, f), "tdenv");
  ASSERT_TRUE(wsn_tin_code(88, kNamesNew, c, f));
  EXPECT_EQ(wsn_tin(c, f), "denv.");
  ASSERT_TRUE(wsn_tin_code(51, kNamesNew, c, f));
  EXPECT_EQ(wsn_tin(c, f), "tnxy.adf");
  EXPECT_FALSE(wsn_tin_code(56, kNamesNew, c, f));
  EXPECT_EQ(wsn_mapcomp(kNamesNew), "env.dat");
  EXPECT_EQ(wsn_mapcomp(kNamesPre), "env");
}

// The NEW name comes in two steps: append w, then drop the middle letter of a three-letter
// extension. image.tif goes through image.tifw to image.tfw, while a.tiff has one letter too many
// and stays a.tiffw.
TEST(WsnamesFiles, WorldFiles) {
  struct W {
    const char* image;
    const char* squeezed;
  } cases[] = {{"image.tif", "image.tfw"}, {"IMAGE.TIF", "IMAGE.TFw"}, {"a.jpg", "a.jgw"},
               {"a.bil", "a.blw"},         {"scene", "scenew"},          {"a.tiff", "a.tiffw"}};
  for (const auto& c : cases) EXPECT_EQ(wsn_world(kNamesNew, c.image), c.squeezed) << c.image;
  EXPECT_EQ(wsn_squeeze("IMAGE.TIFW"), "IMAGE.TFW");
  // A "." of a directory is not the file's extension: nothing to squeeze.
  EXPECT_EQ(wsn_squeeze("ws.x/aw"), "ws.x/aw");
  // PRE stops after the first step, so the extension keeps all its letters.
  EXPECT_EQ(wsn_world(kNamesPre, "image.tif"), "image.tifw");
  // Candidates are listed in the order they are tried, which matters to wsn_world_find below.
  auto plain = wsn_world_candidates(kNamesPre, "x.tif");
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain[2], "x.tif.world");
  auto squeezed = wsn_world_candidates(kNamesNew, "x.tif");
  ASSERT_EQ(squeezed.size(), 2u);
  EXPECT_EQ(squeezed[1], "x.tfW");
}

// Gives each test a directory of its own. ZEM_NAMES is cleared before and after, because the
// environment belongs to the process and a leftover setting would change the session's convention
// for the next test.
class WsnamesDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/wsnames.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::unsetenv("ZEM_NAMES");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    ::unsetenv("ZEM_NAMES");
  }
  // Makes the parent directories first, so a test can name a marker in a dataset that does not
  // exist yet. Without text the file is empty, which is enough where its presence alone decides.
  void file(const std::string& rel, const std::string& text = "") {
    std::filesystem::create_directories(std::filesystem::path(at(rel)).parent_path());
    std::ofstream(at(rel)) << text;
  }
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
  std::string dir_;
};

TEST_F(WsnamesDisk, SessionWorkspaceAndDatasetConventions) {
  EXPECT_EQ(YES83ISON(), 1);
  EXPECT_EQ(wsn_workspace(at("plain")), kNamesNew);
  ::setenv("ZEM_NAMES", "PRE70", 1);
  EXPECT_EQ(YES83ISON(), 0);
  EXPECT_EQ(wsn_workspace(at("plain")), kNamesPre) << "a workspace without a directory file takes the session's";
  ::setenv("ZEM_NAMES", "pre70", 1);
  EXPECT_EQ(YES83ISON(), 1) << "only the exact setting PRE70";
  ::unsetenv("ZEM_NAMES");

  // The directory file under qiro tells a workspace's convention; where both are present, NEW
  // wins.
  file("old/qiro/zemdr9");
  file("new/qiro/zem.dir");
  file("both/qiro/zemdr9");
  file("both/qiro/zem.dir");
  EXPECT_EQ(wsn_workspace(at("old")), kNamesPre);
  EXPECT_EQ(wsn_workspace(at("new")), kNamesNew);
  EXPECT_EQ(wsn_workspace(at("both")), kNamesNew);
  // TEST is not created, so the answer has to come from the workspace above it.
  EXPECT_EQ(IS83WORKSPACE(Fstr(at("old") + "/TEST")), 0);
  EXPECT_EQ(is83workspaceC((at("new") + "/TEST").c_str()), 1);
  RESET83();

  // A dataset's own files decide; a new one takes its workspace's.
  file("new/cov/tic");
  file("old/grid/hdr.adf");
  file("new/building/arc");
  // The datasets go against their workspaces on purpose: an answer taken from new or old instead
  // of from the dataset's own files would fail here. fresh does not exist, so there the workspace
  // decides.
  EXPECT_EQ(wsn_dataset(at("new/cov")), kNamesPre);
  EXPECT_EQ(wsn_dataset(at("old/grid")), kNamesNew);
  EXPECT_EQ(wsn_dataset(at("new/building")), kNamesPre) << "a coverage being built has arcs first";
  EXPECT_EQ(wsn_dataset(at("old/fresh")), kNamesPre);
  EXPECT_EQ(wsn_dataset(at("new/fresh")), kNamesNew);
}

// A dot can change the kind: denv. marks a TIN, env. a kDsTinPre60 and plain env a map
// composition. names is 0 in the rows that have no convention to report.
TEST_F(WsnamesDisk, KindsByMarkers) {
  struct K {
    const char* marker;
    int32_t kind, names;
  } cases[] = {{"c1/tic", kDsCover, kNamesPre},      {"c2/dbltic.adf", kDsCover, kNamesNew},
               {"g/hdr", kDsCover, kNamesPre},        {"s/stk.adf", kDsCover, kNamesNew},
               {"t1/tdenv", kDsTin, kNamesPre},       {"t2/denv.", kDsTin, kNamesPre},
               {"t3/tdenv.adf", kDsTin, kNamesNew},   {"t4/env.", kDsTinPre60, 0},
               {"m1/env", kDsMapComp, kNamesPre},     {"m2/env.dat", kDsMapComp, kNamesNew},
               {"n/readme", kDsNone, 0}};
  for (const auto& c : cases) {
    file(c.marker);
    int32_t names = 0;
    // The part before the slash is the dataset's directory; it differs from row to row, so earlier
    // markers do not interfere.
    const std::string d = at(std::string(c.marker).substr(0, std::string(c.marker).find('/')));
    EXPECT_EQ(wsn_kind(d, &names), c.kind) << c.marker;
    EXPECT_EQ(names, c.names) << c.marker;
  }
}

// The same kind gives pat in old/roads and pat.adf in new/roads, since the marker there decides.
// Roads comes back in lower case and a closing slash is dropped. new/tin does not exist and new
// has no directory file, so the session's convention, NEW, applies.
TEST_F(WsnamesDisk, AnameNamesFilesInTheDatasetsConvention) {
  file("old/qiro/zemdr9");
  file("old/roads/tic");
  file("old/tin/tdenv");
  file("new/roads/tic.adf");
  struct A {
    std::string name;
    int32_t kind;
    std::string full;
  } cases[] = {
      {at("old/Roads"), 18, at("old/roads/pat")},     {at("new/roads"), 18, at("new/roads/pat.adf")},
      {at("old/roads"), 31, at("old/roads/log")},     {at("new/roads/"), 31, at("new/roads/log")},
      {at("old/tin"), 75, at("old/tin/tdenv")},       {at("old/tin"), 88, at("old/tin/denv.")},
      {at("old/tin"), 51, at("old/tin/tnxy")},        {at("new/tin"), 75, at("new/tin/tdenv.adf")},
      {at("old/roads"), 46, at("old/roads/lbx")},     {at("new/roads"), 47, at("new/roads/abx.adf")},
      {"", 31, ""},
  };
  for (const auto& c : cases) {
    // The output starts with text so that the row with an empty name proves it is cleared and not
    // just left alone.
    Ftext<128> full("junk");
    ANAME(Fstr(c.name), full, c.kind);
    EXPECT_EQ(full.str(), c.full) << c.name << " kind " << c.kind;
  }
}

TEST_F(WsnamesDisk, WorldFileFoundOnlyWithSixNumbers) {
  file("a.tif");
  file("a.tifw", "1 0 0 -1 10 20\n");
  std::string found;
  EXPECT_EQ(wsn_world_find(kNamesPre, at("a.tif"), found), 1);
  EXPECT_EQ(found, at("a.tifw"));
  // NEW looks for a.tfw, which is not there. The status is -1, yet found still receives the name
  // that was expected.
  EXPECT_EQ(wsn_world_find(kNamesNew, at("a.tif"), found), -1);
  EXPECT_EQ(found, at("a.tfw"));
  file("b.tif");
  // Five numbers, one short of the six needed. The complete b.tif.world is a later candidate and
  // does not rescue the search.
  file("b.tifw", "1 0 0 -1 10\n");
  file("b.tif.world", "1 0 0 -1 10 20\n");
  EXPECT_EQ(wsn_world_find(kNamesPre, at("b.tif"), found), -1) << "the first candidate there decides";
}

}  // namespace
