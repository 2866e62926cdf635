// zemfix: exact round trips of the fixtures, the topology of polygons, GeoJSON both ways, and
// clear messages for faulty descriptions and GeoJSON.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "zemfix/zemfix.h"

namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes, so comparisons with it are exact. A file that cannot be opened
// gives an empty string and no error, so a caller that needs the file has to check for that.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Gives each test its own temporary directory, removed afterwards. A workspace is a subdirectory
// of it, named through ws(), so one test can build several side by side.
class ZemfixWorkspace : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zemfix_test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string ws(const std::string& name) const { return dir_ + "/" + name; }
  // Builds the description into a new workspace and dumps all its datasets.
  std::string build_and_dump(const std::string& text, const std::string& wsname) {
    // The second argument of parse only names the source in error messages; passing the workspace
    // name shows which build failed.
    zemfix::Description d = zemfix::parse(text, wsname);
    zemfix::build(d, ws(wsname));
    zemfix::Description back;
    // Datasets are read back from disk in the order of the description, so the printed text
    // depends on what build wrote and not on the parsed objects.
    for (auto& ds : d) back.push_back(zemfix::read_dataset(ws(wsname), ds.name()));
    return zemfix::print(back);
  }
  std::string dir_;
};

// Each fixture dumps as its golden file, and the golden file builds and dumps as itself.
TEST_F(ZemfixWorkspace, FixturesRoundTripExactly) {
  for (const char* name : {"roads", "wells", "parcels", "grids", "tables"}) {
    SCOPED_TRACE(name);
    const std::string base = std::string(MORVANE_TEST_DATA) + "/zemfix/" + name;
    const std::string golden = slurp(base + ".dump");
    // slurp returns an empty string for a missing file, so without this stop a lost golden file
    // would show up only as a confusing mismatch.
    ASSERT_FALSE(golden.empty());
    std::string first = build_and_dump(slurp(base + ".zfx"), std::string(name) + "-1");
    EXPECT_EQ(first, golden);
    // The second pass needs a workspace of its own: building a dataset where one of that name
    // already exists is an error, as the CommandLine test shows.
    std::string second = build_and_dump(golden, std::string(name) + "-2");
    EXPECT_EQ(second, golden);
  }
}

TEST_F(ZemfixWorkspace, PolygonTopology) {
  zemfix::Description d = zemfix::parse(slurp(std::string(MORVANE_TEST_DATA) + "/zemfix/parcels.zfx"), "parcels");
  zemfix::Coverage c = d[0].cover;
  // Works in place: it fills the arcs, with their nodes and left and right polygons, and the
  // polygon list that the checks below read.
  zemfix::build_topology(c);
  // The outer boundary of the pair, their shared side, and the island's boundary.
  ASSERT_EQ(c.arcs.size(), 4u);
  // Arcs are recognised by the pair of polygons they separate, because neither their order nor
  // their direction is part of what is tested.
  int shared = 0, island = 0;
  for (auto& a : c.arcs) {
    // minmax sorts the two sides, so an arc with left 3 and right 2 counts the same as one with
    // left 2 and right 3. The references to the temporaries are valid only within this full
    // expression, so do not store the result in a variable.
    if (std::minmax(a.left, a.right) == std::minmax(2, 3)) ++shared;
    if (std::minmax(a.left, a.right) == std::minmax(2, 4)) ++island;
    EXPECT_NE(a.left, a.right);
    // Node numbers start at 1; a zero here would mean an end that was never given a node.
    EXPECT_GT(a.from, 0);
    EXPECT_GT(a.to, 0);
  }
  EXPECT_EQ(shared, 1);
  EXPECT_EQ(island, 1);
  ASSERT_EQ(c.pals.size(), 4u);
  // Polygon 1 is the outside, so the polygons of the description start at 2. Its box, checked
  // next, spans the whole coverage.
  EXPECT_EQ(c.pals[0].number, 1);
  EXPECT_EQ(std::vector<double>(c.pals[0].box, c.pals[0].box + 4), (std::vector<double>{0, 0, 20, 10}));
  // The box is ordered low x, low y, high x, high y. Index 3 holds polygon 4, the island, which
  // reaches from 3 3 to 6 6.
  EXPECT_EQ(std::vector<double>(c.pals[3].box, c.pals[3].box + 4), (std::vector<double>{3, 3, 6, 6}));
  // Polygon 2: its outer boundary, a separator, then the island's boundary as a hole.
  int separators = 0;
  // An entry with arc 0 stands for no arc and only divides one ring from the next, so one
  // separator means two rings.
  for (auto& e : c.pals[1].entries) separators += e.arc == 0;
  EXPECT_EQ(separators, 1);
  // Every entry: positive when the polygon is right of the arc, the neighbour on the other side.
  for (auto& p : c.pals)
    for (auto& e : p.entries) {
      if (e.arc == 0) continue;
      // Arc references are signed and count from 1: the size picks the arc and the sign its
      // direction. Entry -3, for instance, reads c.arcs[2] backwards. Arc 0 must be skipped first,
      // or the index would wrap round to a huge value.
      const auto& a = c.arcs[static_cast<size_t>(std::abs(e.arc)) - 1];
      EXPECT_EQ(e.arc > 0 ? a.right : a.left, p.number);
      EXPECT_EQ(e.arc > 0 ? a.left : a.right, e.poly);
      // The node is the one where the walk along the arc begins: its from node when followed
      // forwards, its to node when followed backwards.
      EXPECT_EQ(e.node, e.arc > 0 ? a.from : a.to);
    }
}

// One faulty input and the text its error must contain. The tables of descriptions, rings and
// GeoJSON below share this type.
struct Bad {
  const char* text;
  const char* message;
};

TEST(ZemfixDescription, FaultsNameTheLine) {
  // The line number is where the fault is noticed. A bad value names its own line, a missing "end"
  // names the last line read (2 for "coverage a" with one arc line), and a table without items or
  // a grid without cells names its opening line, 1.
  const Bad cases[] = {
      {"coverage a\n  arc 1\n    1 2 3\nend\n", "d.zfx:3: vertices come in x y pairs"},
      {"coverage a\n  arc 2\n    1 2\nend\n", "d.zfx:2: arcs are numbered 1, 2, ... in order"},
      {"coverage a\n  arc 1 colour 3\nend\n", "d.zfx:2: unknown arc field \"colour\""},
      {"coverage a\n  label 1 at 1 x\nend\n", "d.zfx:2: y must be a single-precision number, not \"x\""},
      {"coverage a double\n  label 1 at 1 1e999\nend\n", "d.zfx:2: y must be a number"},
      {"coverage a\n  arc 1\n", "d.zfx:2: coverage \"a\" has no \"end\""},
      {"coverage ../x\nend\n", "d.zfx:1: bad coverage name \"../x\""},
      {"wombat\n", "d.zfx:1: expected \"coverage\", \"table\", \"grid\", \"workspace\", \"tin\", \"mapcomp\", \"image\" or \"erase\""},
      {"table t\n  item A 4 5 B\nend\nworkspace pre70\n", "d.zfx:4: \"workspace\" comes before every dataset"},
      {"workspace old\n", "d.zfx:1: the file-name convention is \"new\" or \"pre70\""},
      {"tin t 5.0\n", "d.zfx:1: expected \"tin NAME [6.0]\""},
      {"image photo.png\n", "d.zfx:1: an image name ends in \".tif\" or \".bmp\""},
      {"image a.tif world 1 2 3\n", "d.zfx:1: expected \"image NAME [world A D B E C F]\""},
      {"table t\n  item A 4 5 B\n  files dat\nend\n", "d.zfx:3: \"dat\" is not the extension of a table file"},
      {"table t\n  item A 4 5 B\n  parts 0\nend\n", "d.zfx:3: index part count must be 1 to 999"},
      {"coverage c\n  table pat\n    item A 4 5 B\n    parts 1\n  end\nend\n", "d.zfx:4: expected \"item\", \"rows\" or \"end\""},
      {"mapcomp m\ntin m\n", "d.zfx:2: a second dataset named \"m\""},
      {"table t\n  item A 4 5 Q\nend\n", "d.zfx:2: item type must be one of D C I N B F"},
      {"table t\n  item A 3 5 B\nend\n", "d.zfx:2: item A: storage width must be 1, 2 or 4"},
      {"table t\n  item A 4 5 B\n  rows\n    1 2\nend\n", "d.zfx:4: a row of table t has 2 values for 1 items"},
      {"table t\n  item A 1 5 B\n  rows\n    300\nend\n", "d.zfx:4: item A: not an integer of 1 bytes"},
      {"table t\n  item A 3 3 C\n  rows\n    \"abcd\"\nend\n", "d.zfx:4: item A: text longer than the item's width"},
      {"table t\n  item A 8 8 D\n  rows\n    202401011\nend\n", "d.zfx:4: item A: value wider than the item"},
      {"table t\n  item A 8 8 D\n  rows\n    2024011x\nend\n", "d.zfx:4: item A: a date is 8 digits"},
      {"table t\n  item A 4 5 B\n  rows\n    \"1\nend\n", "d.zfx:4: quoted text without its closing quote"},
      {"table t\nend\n", "d.zfx:1: table t has no items"},
      {"table t\n  item A 4 5 B\n  item a 4 5 B\nend\n", "d.zfx:3: a second item A"},
      {"grid g int\n  origin 0 0\n  cell 10\n  rows\n    1 2\n    3\nend\n", "d.zfx:6: a row of 1 cells in a grid of 2"},
      {"grid g int\n  rows\nend\n", "d.zfx:2: \"origin\" and \"cell\" come before \"rows\""},
      {"grid g int\n  origin 0 0\n  cell -1\nend\n", "d.zfx:3: cell sizes must be positive"},
      {"grid g int\n  origin 0 0\n  cell 1\n  rows\n    1.5\nend\n", "d.zfx:5: cell value must be a 32-bit integer"},
      {"grid g float\n  origin 0 0\n  cell 1\n  rows\n    1e40\nend\n", "d.zfx:5: cell value must be a single-precision"},
      {"grid g int\n  origin 0 0\n  cell 1\nend\n", "d.zfx:1: grid g has no cells"},
      {"coverage p\n  polygon 3\nend\n", "d.zfx:2: polygon numbers run 2, 3, ..."},
      {"coverage p\n  hole 0 0 1 0 1 1\nend\n", "d.zfx:2: \"hole\" outside a polygon"},
      {"coverage p\n  polygon\nend\n", "d.zfx:2: polygon without a ring"},
      {"grid g int\nend\ngrid g int\n", "d.zfx:1: grid g has no cells"},
      {"table t\n  item A 4 5 B\nend\ntable T\n  item A 4 5 B\nend\n", "d.zfx:6: a second dataset named \"t\""},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.text);
    try {
      zemfix::parse(b.text, "d.zfx");
      // Reached only when parse accepts the faulty text. An exception of another type is not
      // caught below, and the test framework then reports it as a failure.
      ADD_FAILURE() << "no error";
    } catch (const zemfix::Error& e) {
      // Looks for the message as a part of what() and not as the whole, since the full text may go
      // on, for example with the offending value in brackets.
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

TEST(ZemfixTopology, FaultsNameTheRing) {
  const Bad cases[] = {
      {"coverage p\n  polygon\n    ring 0 0, 1 0\nend\n", "d.zfx:3: a ring needs three different vertices"},
      {"coverage p\n  polygon\n    ring 0 0, 1 0, 2 0\nend\n", "d.zfx:3: a ring without area"},
      {"coverage p\n  polygon\n    ring 0 0, 0 1, 1 1, 1 0\n  polygon\n    ring 0 0, 0 1, 1 1, 1 0\nend\n",
       "d.zfx:5: polygons 2 and 3 overlap"},
      {"coverage p\n  polygon\n    ring 0 0, 0 1, 1 1, 0 0, 1 -1, -1 -1\nend\n", "d.zfx:3: a ring passes through a vertex twice"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.text);
    // Kept outside the try block on purpose: parse has to accept these texts, and an error from it
    // fails the test. The line numbers expected below therefore have to survive in the parsed
    // coverage until the topology is built.
    zemfix::Description d = zemfix::parse(b.text, "d.zfx");
    try {
      zemfix::build_topology(d[0].cover);
      ADD_FAILURE() << "no error";
    } catch (const zemfix::Error& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

// The second feature is deliberately uneven: "n" is null, "ok" is absent, "depth" is a whole
// number where the first has 2.5, and one position has a third coordinate. MutatedInputs uses this
// text too.
const char* const kPoints = R"({"type": "FeatureCollection", "features": [
 {"type": "Feature", "properties": {"name": "a", "depth": 2.5, "n": 3, "ok": true},
  "geometry": {"type": "Point", "coordinates": [1, 2]}},
 {"type": "Feature", "properties": {"name": "bb", "depth": 4, "n": null},
  "geometry": {"type": "MultiPoint", "coordinates": [[3, 4, 9], [5, 6]]}}
]})";

TEST_F(ZemfixWorkspace, GeoJsonPointsWithProperties) {
  zemfix::Coverage c = zemfix::from_geojson(kPoints, "p.geojson", "Pts", "");
  // One label for the Point and one for each position of the MultiPoint: 1 + 2 = 3.
  ASSERT_EQ(c.labels.size(), 3u);
  EXPECT_EQ(c.labels[2].r[0], 5);
  ASSERT_EQ(c.tables.size(), 1u);
  const zemfix::Table& t = c.tables[0];
  EXPECT_EQ(t.name, "pat");
  ASSERT_EQ(t.items.size(), 4u);
  // Property names become item names in capitals, in the order in which the properties first
  // appear.
  EXPECT_EQ(t.items[0].name, "NAME");
  // def[0] follows from the values of all features together: 2 for the text property, 6 for
  // "depth" because one value is 2.5, and 5 for the whole numbers of "n" and for the true value of
  // "ok". def[1] is 2 here, just enough for "bb".
  EXPECT_EQ(t.items[0].def[0], 2);
  EXPECT_EQ(t.items[0].def[1], 2);
  EXPECT_EQ(t.items[1].def[0], 6);
  EXPECT_EQ(t.items[2].def[0], 5);
  EXPECT_EQ(t.items[3].def[0], 5);
  // Both the null "n" and the absent "ok" become "0", so the two cases cannot be told apart
  // afterwards.
  EXPECT_EQ(t.rows[1], (std::vector<std::string>{"bb", "4", "0", "0"}));
  // The rows run parallel to the labels, so each point of the MultiPoint carries its own copy of
  // the feature's attributes.
  EXPECT_EQ(t.rows[2], t.rows[1]);
  EXPECT_EQ(t.rows[0], (std::vector<std::string>{"a", "2.5", "3", "1"}));
}

// Polygons, lines and points go out as GeoJSON and come back as the same coverage.
TEST_F(ZemfixWorkspace, GeoJsonRoundTrip) {
  // Two descriptions joined end to end form one valid description, so both coverages land in the
  // same workspace.
  const std::string text = slurp(std::string(MORVANE_TEST_DATA) + "/zemfix/parcels.zfx") +
                           slurp(std::string(MORVANE_TEST_DATA) + "/zemfix/roads.zfx");
  // Called for the datasets it leaves in "src"; the dump it returns is not needed.
  build_and_dump(text, "src");
  for (const char* name : {"parcels", "roads"}) {
    SCOPED_TRACE(name);
    zemfix::Dataset d = zemfix::read_dataset(ws("src"), name);
    // Through GeoJSON and back twice: a blank number comes back as 0 the first time, and
    // from then on every feature and value is kept.
    std::string json = zemfix::to_geojson(d.cover, "");
    std::vector<std::string> again;
    for (const char* gen : {"gen1", "gen2"}) {
      zemfix::Dataset back;
      // The first pass starts from the original JSON and the second from the output of the first.
      // That makes again[0] and again[1] one further round trip apart.
      back.cover = zemfix::from_geojson(again.empty() ? json : again.back(), "x.geojson", name, "");
      // Both names are built into the same gen1 and gen2 across the outer loop, which works
      // because the two coverages have different names.
      zemfix::build({back}, ws(gen));
      zemfix::Dataset read = zemfix::read_dataset(ws(gen), name);
      EXPECT_EQ(read.cover.arcs.size(), d.cover.arcs.size());
      EXPECT_EQ(read.cover.pals.size(), d.cover.pals.size());
      again.push_back(zemfix::to_geojson(read.cover, ""));
    }
    EXPECT_EQ(again[0], again[1]);
    // Only parcels has to match the original JSON after a single pass; roads is held to the
    // comparison above, between the first pass and the second.
    if (std::string(name) == "parcels") EXPECT_EQ(again[0], json);
  }
}

TEST(ZemfixGeoJson, FaultsNameTheLine) {
  // Syntax errors give line and column, faults of content only the line. In the second case the
  // stray bracket is the 49th character; for "[[[[" the position is 5, one past the last
  // character; and the lone surrogate is reported at column 8, the quote that follows the escape.
  const Bad cases[] = {
      {"{\"type\": \"FeatureCollection\",\n \"features\": [\n  {\"type\": \"Feature\"\n", "g:4:1: bad JSON"},
      {"{\"type\": \"FeatureCollection\", \"features\": [1, 2,]}", "g:1:49: bad JSON: unexpected character \"]\""},
      {"[[[[", "g:1:5: bad JSON: unexpected end"},
      {"{\"type\": \"Topology\"}", "g:1: expected a FeatureCollection or a Feature"},
      {"{\"type\": \"Feature\",\n \"geometry\": {\"type\": \"Circle\", \"coordinates\": []}}",
       "g:2: feature 1: geometry type Circle is not a point, line or polygon"},
      {"{\"type\": \"Feature\", \"properties\": {\"a\": [1]},\n \"geometry\": {\"type\": \"Point\", \"coordinates\": [1, 2]}}",
       "g:1: feature 1: property \"a\" is not a number"},
      {"{\"type\": \"Feature\", \"properties\": {},\n \"geometry\": {\"type\": \"Point\", \"coordinates\": [1]}}",
       "g:2: a position is an array of two or three numbers"},
      {"{\"type\": \"FeatureCollection\", \"features\": [\n"
       "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [1, 2]}},\n"
       "{\"type\": \"Feature\", \"geometry\": {\"type\": \"LineString\", \"coordinates\": [[1, 2], [3, 4]]}}]}",
       "g:3: feature 2 is a LineString in a point coverage"},
      {"{\"type\": \"Feature\", \"properties\": {\"a very long property name\": 1},\n"
       " \"geometry\": {\"type\": \"Point\", \"coordinates\": [1, 2]}}",
       "feature 1: property \"a very long property name\" cannot be an item name"},
      {"{\"type\": \"Feature\", \"properties\": {\"a\": \"x\\u0000\"},\n"
       " \"geometry\": {\"type\": \"Point\", \"coordinates\": [1, 2]}}",
       "g:1: feature 1: property \"a\" holds a control character"},
      {"\"\\ud800\"", "g:1:8: bad JSON: lone surrogate"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.text);
    try {
      zemfix::from_geojson(b.text, "g", "c", "");
      ADD_FAILURE() << "no error";
    } catch (const zemfix::Error& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
  // Deep nesting is refused, not a crash.
  try {
    // Recursion without a limit could exhaust the stack here, which would kill the whole test
    // program instead of throwing. The reader has to stop at a depth limit and throw its ordinary
    // error.
    zemfix::from_geojson(std::string(100000, '['), "g", "c", "");
    ADD_FAILURE() << "no error";
  } catch (const zemfix::Error& e) {
    EXPECT_NE(std::string(e.what()).find("nested too deeply"), std::string::npos) << e.what();
  }
}

// Mutated descriptions and GeoJSON texts are refused with a message or read; never a crash.
TEST(ZemfixRobustness, MutatedInputs) {
  std::vector<std::string> texts;
  for (const char* name : {"roads", "wells", "parcels", "grids", "tables"})
    texts.push_back(slurp(std::string(MORVANE_TEST_DATA) + "/zemfix/" + name + ".zfx"));
  // A fixed seed makes a run of the same build repeat its inputs, so a failure can be reproduced
  // and the totals at the end stay stable. The state runs on through both loops, so changing the
  // first loop also changes the inputs of the second.
  uint32_t seed = 12345;
  // Returns a number from 0 to n - 1; n must not be zero. The multiplication wraps in unsigned
  // 32-bit arithmetic, and the low eight bits are dropped because they repeat after short periods
  // in such a generator.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // Rich in characters that carry structure, such as quotes, line ends, "#", signs and exponents,
  // so a single replacement often changes how the text is split.
  const std::string alphabet = "0123456789-+.e,# \"\n\tabczZ/";
  int refused = 0, read = 0;
  auto mutate = [&](std::string t) {
    // Makes one to four edits. The check for an empty text matters because an erase can remove
    // everything, and next(0) would then divide by zero.
    for (uint32_t k = 0, n = 1 + next(4); k < n && !t.empty(); ++k) {
      size_t at = next(static_cast<uint32_t>(t.size()));
      switch (next(3)) {
        case 0: t[at] = alphabet[next(static_cast<uint32_t>(alphabet.size()))]; break;
        // Removes up to eight characters; erase stops by itself at the end of the text.
        case 1: t.erase(at, 1 + next(8)); break;
        // Copies up to 39 characters from elsewhere in the text to this place, which produces
        // repeated numbers, keywords and lines.
        default: t.insert(at, t.substr(next(static_cast<uint32_t>(t.size())), next(40))); break;
      }
    }
    return t;
  };
  for (int round = 0; round < 400; ++round) {
    // Takes the five fixtures in turn, so each is mutated 80 times.
    std::string t = mutate(texts[static_cast<size_t>(round) % texts.size()]);
    try {
      // A text that still parses goes on through topology and printing, so those are exercised
      // with odd but accepted values as well. An error from any of the three steps counts as a
      // refusal.
      zemfix::Description d = zemfix::parse(t, "m.zfx");
      for (auto& ds : d)
        if (ds.kind == zemfix::Dataset::kCoverage) zemfix::build_topology(ds.cover);
      zemfix::print(d);
      ++read;
    } catch (const zemfix::Error& e) {
      // rfind with position 0 can match only at the start, so this requires every refusal to begin
      // with the source name.
      EXPECT_EQ(std::string(e.what()).rfind("m.zfx", 0), 0u) << e.what();
      ++refused;
    }
  }
  for (int round = 0; round < 400; ++round) {
    try {
      zemfix::from_geojson(mutate(kPoints), "m.geojson", "c", "");
      ++read;
    } catch (const zemfix::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind("m.geojson", 0), 0u) << e.what();
      ++refused;
    }
  }
  // Guards the test itself: of the 800 inputs enough must fail and enough must pass, or the loops
  // would be exercising only one of the two paths.
  EXPECT_GT(refused, 100);
  EXPECT_GT(read, 10);
}

// The program: build, dump, and a faulty description ends with status 1 and the message.
TEST_F(ZemfixWorkspace, CommandLine) {
  const std::string bin = std::string(MORVANE_BIN_DIR) + "/zemfix";
  const std::string fixture = std::string(MORVANE_TEST_DATA) + "/zemfix/grids.zfx";
  // Runs the program through the shell and returns its exit status, or -1 if it did not exit
  // normally, for example when a signal ended it. Standard error is merged into out. The arguments
  // are not quoted, so paths must not contain spaces.
  auto run = [&](const std::string& args, std::string& out) {
    std::string cmd = bin + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[4096];
    out.clear();
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The status is available only from pclose, after the output has been read to its end.
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  std::string out;
  EXPECT_EQ(run("build " + fixture + " " + ws("cli"), out), 0) << out;
  EXPECT_EQ(run("dump " + ws("cli") + " band depth tall", out), 0);
  EXPECT_EQ(out, slurp(std::string(MORVANE_TEST_DATA) + "/zemfix/grids.dump"));
  // The same build again into the same workspace: existing datasets are not overwritten, and the
  // program says which one is in the way.
  EXPECT_EQ(run("build " + fixture + " " + ws("cli"), out), 1);
  EXPECT_NE(out.find("band exists already"), std::string::npos) << out;
  EXPECT_EQ(run("dump " + ws("cli") + " nothing", out), 1);
  EXPECT_NE(out.find("no coverage, grid or table named nothing"), std::string::npos) << out;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program opens it.
  std::ofstream(ws("bad.zfx")) << "table t\n  item A 4 5 B\n  rows\n    1\n    x\nend\n";
  EXPECT_EQ(run("build " + ws("bad.zfx") + " " + ws("cli2"), out), 1);
  EXPECT_NE(out.find("bad.zfx:5: item A: not an integer of 4 bytes (\"x\")"), std::string::npos) << out;
  std::ofstream(ws("bad.geojson")) << "{\"type\": \"FeatureCollection\",\n \"features\": [}";
  EXPECT_EQ(run("geojson " + ws("bad.geojson") + " " + ws("cli3") + " c", out), 1);
  // Column 15 of the second line is the closing brace, right after the opening bracket.
  EXPECT_NE(out.find("bad.geojson:2:15: bad JSON"), std::string::npos) << out;
  EXPECT_EQ(run("frobnicate", out), 1);
  EXPECT_NE(out.find("usage:"), std::string::npos);
}

// The parts of a workspace: its convention, TINs, map compositions, images with world files,
// erased tables and a table's further files, named in the workspace's convention.
TEST_F(ZemfixWorkspace, WorkspacePartsInBothConventions) {
  // The tables take file numbers in the order of the text: t is 001, gone 002 and far 003. Erasing
  // gone does not renumber far, which the file names and record positions below rely on.
  const std::string text =
      "workspace pre70\n"
      "table t\n  item A 4 5 B\n  files nit idx\n  parts 2\n  rows\n    1\nend\n"
      "table gone\n  item A 4 5 B\n  rows\n    1\nend\n"
      "table far\n  item A 4 5 B\n  external \"elsewhere/data\"\n  rows\n    1\nend\n"
      "erase gone\ntin s\ntin o 6.0\nmapcomp m\nimage p.tif world 1 0 0 -1 5 6\nimage b.bmp\n";
  zemfix::Description d = zemfix::parse(text, "w.zfx");
  // Printing has to be a fixed point: parsing the printed text and printing it again gives the
  // same text, including the parts that are not tables.
  EXPECT_EQ(zemfix::print(zemfix::parse(zemfix::print(d), "again")), zemfix::print(d));
  zemfix::build(d, ws("pre"));
  auto has = [&](const std::string& rel) { return fs::exists(ws(rel)); };
  for (const char* f : {"pre/qiro/zemdr9", "pre/qiro/zem001dat", "pre/qiro/zem001nit", "pre/qiro/zem001idx",
                        "pre/qiro/zem0010002", "pre/qiro/zem0010002h", "pre/s/tdenv", "pre/s/tnid", "pre/o/denv.",
                        "pre/o/mskx", "pre/m/env", "pre/p.tif", "pre/p.tifw", "pre/b.bmp"})
    EXPECT_TRUE(has(f)) << f;
  EXPECT_FALSE(has("pre/qiro/zem002dat")) << "the erased table's file";
  EXPECT_FALSE(has("pre/b.bmpw")) << "an image without a world file";
  EXPECT_EQ(fs::file_size(ws("pre/qiro/zem001nit")), 288u);
  // The data file of an external table holds the path of the real data, followed by blanks, in
  // place of rows.
  EXPECT_EQ(slurp(ws("pre/qiro/zem003dat")).substr(0, 15), "elsewhere/data ");
  // One number to a line, in the order in which the description gives them: 1 0 0 -1 5 6.
  EXPECT_EQ(slurp(ws("pre/p.tifw")), "                   1.00000000000000 \n                   0.00000000000000 \n"
                                      "                   0.00000000000000 \n                  -1.00000000000000 \n"
                                      "                   5.00000000000000 \n                   6.00000000000000 \n");
  const std::string dir = slurp(ws("pre/qiro/zemdr9"));
  // A header of 16 bytes and then 380 for each table. Three records, although one table is erased,
  // show that its record stays. The assertion also keeps the offsets below within the string.
  ASSERT_EQ(dir.size(), 16u + 3 * 380);
  // Byte 63 of the second record, counting from 0. The first record starts at 16, the second at 16
  // + 380 = 396.
  EXPECT_EQ(dir[16 + 380 + 63], 1) << "the erased table's record is marked deleted";
  EXPECT_EQ(dir.substr(16 + 2 * 380 + 78, 2), "XX") << "the external table's record";

  // The same kinds of parts in the new convention get other names, such as p.tfw where the old one
  // has p.tifw. The two refusals below need this workspace to exist already.
  zemfix::build(zemfix::parse("workspace new\ntin s\nmapcomp m\nimage p.tif world 1 0 0 -1 5 6\n", "n.zfx"), ws("new"));
  for (const char* f : {"new/qiro/zem.dir", "new/s/tdenv.adf", "new/s/tmsx.adf", "new/s/tnid", "new/m/env.dat", "new/p.tfw"})
    EXPECT_TRUE(has(f)) << f;
  try {
    zemfix::build(zemfix::parse("workspace pre70\n", "x.zfx"), ws("new"));
    ADD_FAILURE() << "no error";
  } catch (const zemfix::Error& e) {
    EXPECT_NE(std::string(e.what()).find("holds the other file-name convention"), std::string::npos) << e.what();
  }
  try {
    // This description names no convention itself, so the refusal has to come from the workspace
    // it is built into.
    zemfix::build(zemfix::parse("tin o 6.0\n", "x.zfx"), ws("new"));
    ADD_FAILURE() << "no error";
  } catch (const zemfix::Error& e) {
    EXPECT_NE(std::string(e.what()).find("6.0 names exist in PRE-7.0 workspaces only"), std::string::npos) << e.what();
  }
}

}  // namespace

// A "#" inside a word is part of it: attribute tables with items such as FNODE# dump and build
// again; a "#" where a word begins still starts a comment.
TEST_F(ZemfixWorkspace, HashInsideAWordIsNotAComment) {
  // Holds both uses: a free-standing "#" on the first line and one at the end of each item name.
  // Were the latter taken as a comment, the widths and type after it would be lost.
  const std::string text =
      "table nodes   # a comment after the name\n"
      "  item FNODE#  4  5  B  0\n"
      "  item TNODE#  4  5  B  0\n"
      "  rows\n"
      "    1  2\n"
      "end\n";
  std::string dump = build_and_dump(text, "hash-1");
  EXPECT_NE(dump.find("FNODE#"), std::string::npos);
  EXPECT_NE(dump.find("TNODE#"), std::string::npos);
  // The comment's own words must not reach the dump, which shows that the first "#" was dropped
  // with the text behind it.
  EXPECT_EQ(dump.find("comment"), std::string::npos);
  EXPECT_EQ(build_and_dump(dump, "hash-2"), dump);
}
