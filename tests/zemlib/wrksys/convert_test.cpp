// Workspace conversion: a PRE-7.0 workspace copied in a NEW session becomes the golden NEW
// tree and converts back and forth to the same names; the refusals of the checks; nested
// datasets, large datasets, external data files, and names that would be renamed over a file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "wrksys/convert.h"
#include "wstest.h"

namespace {

using wstest::TempDir;
using wstest::contains;
using wstest::drv;
using Lines = std::vector<std::string>;

// The copy's tree and its QIRO directory's records, as the golden file holds them.
std::string listing(const std::string& ws) {
  std::string text = "# tree\n";
  for (const auto& line : wstest::tree(ws)) text += line + "\n";
  text += "# qiro/zem.dir\n";
  for (const auto& r : wstest::dir_records(ws + "/qiro/zem.dir")) text += r + "\n";
  return text;
}

TEST(WrksysConvert, CopyOfAPreSeventyWorkspaceInANewSession) {
  TempDir dir;
  wstest::build_file(dir / "pre", "pre70.zfx");
  auto r = drv({"copy", "pre", "copy"}, dir.path, {"ZEM_NAMES=NEW"});
  ASSERT_EQ(r.result(), 0) << r.out << r.err;
  const std::string golden = wstest::slurp(wstest::kData + "/wrkcpy.golden");
  EXPECT_EQ(listing(dir / "copy"), golden) << "--- output:\n" << r.out;
  EXPECT_TRUE(contains(r.out, "Converting \"" + (dir / "copy") + "\" from PRE-7.0 file format to NEW file format."));
  EXPECT_TRUE(contains(r.out, "INFO : Workspace \"" + (dir / "copy") + "\" successfully converted..."));
  EXPECT_FALSE(contains(r.out, "ERROR")) << r.out;
  // The source is as it was.
  EXPECT_TRUE(wstest::fs::exists(dir / "pre/qiro/zemdr9"));
  EXPECT_TRUE(wstest::fs::exists(dir / "pre/roads/arc"));
  // The external table's data file names the renamed file.
  EXPECT_EQ(wstest::slurp(dir / "copy/qiro/zem0005.dat"), "roads/arc.adf" + std::string(115, ' '));
  // Both the world files and the grid's cells: names an open tool knows.
  EXPECT_EQ(wstest::slurp(dir / "copy/photo.tfw"), wstest::slurp(dir / "pre/photo.tifw"));

  // NEW to PRE-7.0 to NEW gives back the same names.
  const Lines first = wstest::tree(dir / "copy");
  r = drv({"convert", "copy", "1"}, dir.path);
  ASSERT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(wstest::fs::exists(dir / "copy/qiro/zemdr9"));
  EXPECT_TRUE(wstest::fs::exists(dir / "copy/photo.tifw"));
  EXPECT_TRUE(wstest::fs::exists(dir / "copy/older/tdenv")) << "a 6.0 TIN comes back in the 6.1 form";
  EXPECT_EQ(wstest::slurp(dir / "copy/qiro/zem005dat").substr(0, 9), "roads/arc");
  r = drv({"convert", "copy", "2"}, dir.path);
  ASSERT_EQ(r.result(), 0) << r.out;
  EXPECT_EQ(wstest::tree(dir / "copy"), first);
}

TEST(WrksysConvert, CopiesTakeTheSessionsConvention) {
  TempDir dir;
  wstest::build(dir / "new", "workspace new\ncoverage c\n  arc 1\n    0 0\n    1 1\nend\n");
  auto r = drv({"copy", "new", "same"}, dir.path, {"ZEM_NAMES=NEW"});
  EXPECT_EQ(r.result(), 0);
  EXPECT_FALSE(contains(r.out, "Converting")) << "a copy that matches the session is not converted";
  r = drv({"copy", "new", "old"}, dir.path, {"ZEM_NAMES=PRE70"});
  EXPECT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(contains(r.out, "from NEW file format to PRE-7.0 file format."));
  EXPECT_EQ(wstest::file_names(dir / "old"),
            (Lines{"arc", "bnd", "log", "tic", "zem000dat", "zem001dat", "zemdr9"}));
}

struct Refusal {
  const char* name;
  const char* fixture;  // zemfix description; "" for none
  const char* extra;    // files to add: "path" or "path=text", separated by ";"
  int direction;
  bool refused;         // nothing may change
  std::vector<std::string> said;  // in order; "@" stands for the workspace
};

void add_files(const std::string& ws, const std::string& spec) {
  size_t from = 0;
  while (from < spec.size()) {
    size_t end = spec.find(';', from);
    if (end == std::string::npos) end = spec.size();
    std::string item = spec.substr(from, end - from);
    size_t eq = item.find('=');
    wstest::spit(ws + "/" + item.substr(0, eq), eq == std::string::npos ? "" : item.substr(eq + 1));
    from = end + 1;
  }
}

class WrksysRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(WrksysRefusals, ChangeNothing) {
  const Refusal& c = GetParam();
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::fs::create_directories(ws);
  if (*c.fixture) wstest::build(ws, c.fixture);
  add_files(ws, c.extra);
  const Lines before = wstest::tree(ws);
  auto r = drv({"convert", "ws", std::to_string(c.direction)}, dir.path);
  EXPECT_EQ(r.result(), 0) << r.out;
  size_t at = 0;
  for (std::string s : c.said) {
    for (size_t p; (p = s.find('@')) != std::string::npos;) s.replace(p, 1, ws);
    size_t p = r.out.find(s, at);
    EXPECT_NE(p, std::string::npos) << "missing (in order): " << s << "\n--- output:\n" << r.out;
    if (p != std::string::npos) at = p + s.size();
  }
  if (c.refused) {
    EXPECT_EQ(wstest::tree(ws), before);
  }
}

const char* const kPreCover = "workspace pre70\ncoverage c\n  arc 1\n    0 0\n    1 1\nend\n";
const char* const kNewCover = "workspace new\ncoverage c\n  arc 1\n    0 0\n    1 1\nend\n";

INSTANTIATE_TEST_SUITE_P(
    Table, WrksysRefusals,
    ::testing::Values(
        Refusal{"mixture", kPreCover, "qiro/zem.dir", 2, true,
                {"ERROR: Workspace \"@\" has a mixture of pre-70 and new coverages",
                 "       You will have to remove the pre-70 coverages and re-run CONVERTWORKSPACE",
                 "ERROR: \"ws\" not eligible for conversion."}},
        Refusal{"mixture_back", kNewCover, "qiro/zemdr9", 1, true,
                {"       You will have to remove the new coverages and re-run CONVERTWORKSPACE"}},
        Refusal{"already_new", kNewCover, "", 2, true,
                {"INFO : Workspace \"@\" is already a new workspace", "not eligible for conversion."}},
        Refusal{"already_pre", kPreCover, "", 1, true, {"INFO : Workspace \"@\" is already a pre-70 workspace"}},
        Refusal{"not_eligible", "", "plain/readme", 2, true,
                {"Processing \"ws\"", "ERROR: \"ws\" not eligible for conversion."}},
        Refusal{"pre60_tin", kPreCover, "old/env.", 2, false,
                {"WARN :\"@/old\" is a pre-6.0 tin. Use TIN60, then CONVERWORKSPACE to convert.",
                 "successfully converted"}},
        Refusal{"corrupt_directory_file", "", "qiro/zemdr9=not a directory file", 2, true,
                {"ERROR: Cannot open \"@/qiro/zemdr9\"", "not eligible for conversion."}}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(WrksysConvert, MissingDirectory) {
  TempDir dir;
  auto r = drv({"convert", "nowhere", "2"}, dir.path);
  EXPECT_EQ(r.result(), -1);
  EXPECT_TRUE(contains(r.out, "ERROR: Directory \"nowhere\" does not exist.")) << r.out;
}

// Three digits must suffice for the tables of a PRE-7.0 QIRO directory.
TEST(WrksysConvert, AThousandLiveTablesAreTooManyForPreSeventy) {
  TempDir dir;
  wstest::write_dir_file(dir / "a/qiro/zem.dir", 1000, 5, false);
  wstest::write_dir_file(dir / "b/qiro/zem.dir", 999, 5, false);
  wstest::libraries();
  ::testing::internal::CaptureStdout();
  bool flag = false;
  EXPECT_FALSE(cvt_count_qiro_files((dir / "a/qiro").c_str()));
  EXPECT_FALSE(cvt_check_qiro_dir(false, (dir / "a/qiro").c_str(), (dir / "a").c_str(), flag));
  EXPECT_TRUE(flag);
  EXPECT_TRUE(cvt_count_qiro_files((dir / "b/qiro").c_str()));
  EXPECT_TRUE(cvt_check_qiro_dir(false, (dir / "b/qiro").c_str(), (dir / "b").c_str(), flag));
  const std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "ERROR: There are too many qiro files in \"" + (dir / "a/qiro") + "\"\n");
  auto r = drv({"convert", "a", "1"}, dir.path);
  EXPECT_EQ(r.result(), 0);
  EXPECT_TRUE(contains(r.out, "ERROR: There are too many qiro files in")) << r.out;
}

// Datasets in directories below the workspace are converted with it, every file of a large
// dataset is, and no file is ever renamed over another.
TEST(WrksysConvert, NestedAndLargeDatasetsAreConvertedWhole) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::build(ws, kPreCover);
  wstest::build(ws + "/region/north", "workspace pre70\ncoverage inner\n  arc 1\n    0 0\n    1 1\nend\n");
  for (int i = 0; i < 1000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%04d", i);
    wstest::spit(ws + "/c/" + name, "x");
  }
  auto r = drv({"convert", "ws", "2"}, dir.path);
  ASSERT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(wstest::fs::exists(ws + "/region/north/inner/arc.adf"));
  EXPECT_TRUE(wstest::fs::exists(ws + "/region/north/qiro/zem.dir")) << "the nested QIRO directory too";
  EXPECT_FALSE(wstest::fs::exists(ws + "/region/north/qiro/zemdr9"));
  EXPECT_TRUE(wstest::fs::exists(ws + "/c/f0999.adf")) << "no cut after 901 files";
  for (const auto& n : wstest::file_names(ws + "/c")) EXPECT_EQ(n.substr(n.size() - 4), ".adf") << n;
}

// Index parts that a table's ".nit" file does not count (here an empty one) keep their names:
// each is named, and the conversion ends with the warning that lists them all.
TEST(WrksysConvert, IndexPartsTheNitFileDoesNotCountAreNamed) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::build_file(ws, "pre70.zfx");
  const std::regex part("zem[0-9]{7}([hci]|\\.his|\\.cti|\\.his\\.cti)?");
  Lines parts;
  for (const auto& e : wstest::fs::directory_iterator(ws + "/qiro")) {
    const std::string name = e.path().filename().string();
    if (name.size() > 3 && name.substr(name.size() - 3) == "nit") wstest::fs::resize_file(e.path(), 0);
    if (std::regex_match(name, part)) parts.push_back(e.path().string());
  }
  ASSERT_GE(parts.size(), 4u) << "the fixture's tables have index parts";
  auto r = drv({"convert", "ws", "2"}, dir.path);
  EXPECT_EQ(r.result(), 0) << r.out;
  EXPECT_TRUE(contains(r.out, "has an empty")) << r.out;
  EXPECT_FALSE(contains(r.out, "successfully converted")) << r.out;
  for (const auto& p : parts) {
    EXPECT_TRUE(wstest::fs::exists(p)) << p;
    EXPECT_TRUE(contains(r.out, "WARN : \"" + p + "\" is not renamed: ")) << p << "\n" << r.out;
  }
  const std::string head = "WARN : Workspace \"" + ws + "\" converted, but these files keep their pre-70 names:\n";
  ASSERT_TRUE(contains(r.out, head)) << r.out;
  Lines named;
  std::istringstream in(r.out.substr(r.out.find(head) + head.size()));
  for (std::string line; std::getline(in, line) && line.rfind("       ", 0) == 0;) named.push_back(line.substr(7));
  std::sort(named.begin(), named.end());
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(named, parts);
  // Everything else is in the NEW names.
  EXPECT_TRUE(wstest::fs::exists(ws + "/qiro/zem.dir"));
  EXPECT_FALSE(wstest::fs::exists(ws + "/qiro/zemdr9"));
  EXPECT_TRUE(wstest::fs::exists(ws + "/roads/arc.adf"));
}

TEST(WrksysConvert, NoFileIsRenamedOverAnother) {
  TempDir dir;
  const std::string ws = dir / "ws";
  wstest::build(ws, kPreCover);
  wstest::spit(ws + "/c/arc.adf", "already here");
  const std::string arc = wstest::slurp(ws + "/c/arc");
  auto r = drv({"convert", "ws", "2"}, dir.path);
  EXPECT_EQ(r.result(), 0) << r.out;
  // The file is reported and kept; the conversion goes on and names it at the end.
  EXPECT_TRUE(contains(r.out, "ERROR: rename " + ws + "/c/arc to " + ws + "/c/arc.adf failed.\n"
                              "WARN : Workspace \"" + ws + "\" converted, but these files keep their pre-70 names:\n"
                              "       " + ws + "/c/arc\n")) << r.out;
  EXPECT_FALSE(contains(r.out, "successfully converted")) << r.out;
  EXPECT_EQ(wstest::slurp(ws + "/c/arc"), arc);
  // The other file, a plain file of a PRE-7.0 dataset, takes its NEW name in its turn.
  EXPECT_EQ(wstest::slurp(ws + "/c/arc.adf.adf"), "already here");
  EXPECT_TRUE(wstest::fs::exists(ws + "/c/tic.adf"));
  EXPECT_TRUE(wstest::fs::exists(ws + "/qiro/zem.dir"));
}

}  // namespace
