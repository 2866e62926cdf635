// Kelvarn definitions: the definition file's rules, the definition entry, the paths of
// libraries and layers, and the fixed answers of the absent server.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "kllib/kldef.h"
#include "kllib/klserver.h"
#include "klhome.h"

namespace {

// The tests share the home's ready definition of atlas (number 7, node gis1, location
// home.location) and add definitions of their own as files under kelvarn, one file for each
// database, named after it.
struct DefinitionTest : ::testing::Test {
  klhome::Home home;
  // Writes the definition of database "db" and reads it.
  const KlDbRec* read(const std::string& text) {
    // The same file is written for every case, so a case must be read before the next one is
    // written.
    klhome::spit(home.zemhome + "/kelvarn/db", text);
    return kl_get_dbdef("db");
  }
};

TEST_F(DefinitionTest, Rules) {
  // The three required lines, each with its own line end so that cases can join them in any order.
  // Their values are the defaults of Case below, so a valid case states only what differs.
  const std::string loc = "LOCATION /data/db\n", node = "NODE host1\n", num = "DATABASE# 12\n";
  // Both are the longest values accepted: 1 + 254 = 255 characters for LOCATION and 65 for NODE.
  // The cases append one more character to show the refusal.
  const std::string long_path = "/" + std::string(254, 'p'), long_node = std::string(65, 'n');
  // One bad line makes the whole definition invalid. LOCATION, NODE and a number may be given
  // once, while CHARACTER-SET and TIMEOUT may repeat and the last one wins. A number of 0 leaves
  // the number unset, so 12 may follow it, but 13 after 12 is refused. The overlong keyword line
  // has 9 + 1020 = 1029 characters, above the limit of 1023 from which USER lines are exempt.
  struct Case {
    const char* what;
    std::string text;
    bool valid;
    std::string location = "/data/db";
    // The character set and timeout expected when the file gives neither.
    int32_t number = 12, charset = kKlPosix, timeout = 0;
  } cases[] = {
      {"any order, comments, blank lines and USER lines",
       "# a comment\n/* another\n\n   \nUSER anyone at all\n" + num + "USER\n" + node + loc, true},
      {"LOCATION missing", node + num, false},
      {"NODE missing", loc + num, false},
      {"DATABASE# missing", loc + node, false},
      {"the prefix loc is LOCATION, n NODE, d DATABASE#", "loc /data/db\nn host1\nd 12\n", true},
      {"a keyword longer than LOCATION", "LOCATIONX /data/db\n" + node + num, false},
      {"DATABASE# 0 counts as missing", loc + node + "DATABASE# 0\n", false},
      {"DATABASE# 0 then a number", loc + node + "DATABASE# 0\nDATABASE# 12\n", true},
      {"a second number", loc + node + num + "DATABASE# 13\n", false},
      {"a number beyond 16 bits", loc + node + "DATABASE# 70000\n", false},
      {"a number that is no number", loc + node + "DATABASE# twelve\n", false},
      {"CHARACTER-SET EXT", loc + node + num + "CHARACTER-SET EXT\n", true, "/data/db", 12, kKlExtended},
      {"CHARACTER-SET may repeat, the last wins", loc + node + num + "C EXTENDED\nC POS\n", true},
      {"CHARACTER-SET of another word", loc + node + num + "CHARACTER-SET UTF8\n", false},
      {"CHARACTER-SET C (a prefix of CHARACTER-SET itself)", loc + node + num + "CHARACTER-SET C\n", false},
      {"a keyword without its value", loc + node + num + "TIMEOUT\n", false},
      {"TIMEOUT", loc + node + num + "TIMEOUT 30\nTIMEOUT -5\n", true, "/data/db", 12, kKlPosix, -5},
      {"TIMEOUT of no number", loc + node + num + "TIMEOUT soon\n", false},
      {"EXTENDED is no keyword", loc + node + num + "EXTENDED x\n", false},
      {"an unknown keyword", loc + node + num + "OWNER me\n", false},
      {"LOCATION twice", loc + loc + node + num, false},
      {"NODE twice", loc + node + node + num, false},
      {"LOCATION of 255 characters", "LOCATION " + long_path + "\n" + node + num, true, long_path},
      {"LOCATION of 256 characters", "LOCATION " + long_path + "p\n" + node + num, false},
      {"NODE of 65 characters", loc + "NODE " + long_node + "\n" + num, true},
      {"NODE of 66 characters", loc + "NODE " + long_node + "n\n" + num, false},
      {"a keyword line longer than 1023 characters", loc + node + num + "TIMEOUT 1" + std::string(1020, ' ') + "\n",
       false},
      {"a USER line of any length", loc + node + num + "USER " + std::string(3000, 'u') + "\n", true},
      {"an indented comment is a line of an unknown keyword", "  # note\n" + loc + node + num, false},
      {"an empty file", "", false},
  };
  for (const Case& c : cases) {
    const KlDbRec* r = read(c.text);
    ASSERT_EQ(r != nullptr, c.valid) << c.what;
    // A refused definition yields no record, so there are no fields to compare.
    if (!r) continue;
    EXPECT_STREQ(r->name, "db") << c.what;
    EXPECT_EQ(r->location, c.location) << c.what;
    EXPECT_EQ(r->number, c.number) << c.what;
    EXPECT_EQ(r->charset, c.charset) << c.what;
    EXPECT_EQ(r->timeout, c.timeout) << c.what;
  }
}

TEST_F(DefinitionTest, KeywordsMatchByPrefixInTableOrder) {
  // The number is the keyword's place in the table. A token matches when it is a prefix of the
  // keyword in either case, so l gives 0, but LOCATIONS is longer than its keyword and gives -1.
  // The empty token, though a prefix of everything, matches nothing. E gives 5 here, although a
  // definition line that starts with EXTENDED is refused.
  const std::pair<const char*, int32_t> cases[] = {
      {"LOCATION", 0}, {"l", 0},  {"N", 1},       {"D", 2},       {"database#", 2}, {"C", 3}, {"T", 4},
      {"E", 5},        {"p", 6},  {"U", 7},       {"LOCATIONS", -1}, {"X", -1},     {"", -1}, {"#", -1},
  };
  for (const auto& [token, keyword] : cases) EXPECT_EQ(kl_dbdef_keyword(token), keyword) << token;
  EXPECT_EQ(kl_dbdef_keyword(nullptr), -1);
}

TEST_F(DefinitionTest, TheHomeAndTheName) {
  // The file is found by the full name of 21 characters; only the name kept in the record is cut.
  klhome::spit(home.zemhome + "/kelvarn/a_database_named_long", "LOCATION /x\nNODE h\nDATABASE# 3\n");
  const KlDbRec* r = kl_get_dbdef("a_database_named_long");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "a_database_named");  // the first 16 characters, terminated
  // A home given explicitly, and none at all: with ZEMHOME unset no database is defined.
  klhome::spit(home / "elsewhere/kelvarn/db", "LOCATION /y\nNODE h\nDATABASE# 4\n");
  // The definition of db lies only under elsewhere, which kl_get_dbdef does not search;
  // kl_read_dbdef finds it because the home is passed in.
  EXPECT_EQ(kl_get_dbdef("db"), nullptr);
  ASSERT_NE(kl_read_dbdef("db", (home / "elsewhere").c_str()), nullptr);
  ::unsetenv("ZEMHOME");
  EXPECT_EQ(kl_get_dbdef("atlas"), nullptr);
  // The atlas file is still there: only the lookup through the environment fails while ZEMHOME is
  // unset. The variable is set again below, since otherwise the refused names would return null
  // for the wrong reason.
  ASSERT_NE(kl_read_dbdef("atlas", home.zemhome.c_str()), nullptr);
  ::setenv("ZEMHOME", home.zemhome.c_str(), 1);
  // Names that would reach outside the definitions directory have no definition, even where
  // a file of the definition's form lies.
  klhome::spit(home.zemhome + "/escaped", "LOCATION /z\nNODE h\nDATABASE# 5\n");
  // The list covers both kinds of slash, a control character, the empty name and the two dot
  // names.
  for (const char* name : {"../escaped", "..", "a/b", "a\\b", "at\x01las", "", "."})
    EXPECT_EQ(kl_get_dbdef(name), nullptr) << name;
  EXPECT_EQ(kl_get_dbdef(std::string(256, 'a').c_str()), nullptr);
}

TEST_F(DefinitionTest, DefinitionEntry) {
  // The fields start with text, so the blank checks below prove that a failed call clears them.
  Ftext<128> location("untouched");
  Ftext<64> node("untouched");
  int32_t result = 0;
  KL_DBDEF_F(Fstr("atlas"), location, node, result);
  // On success the result is the database number, 7 for atlas; -999 reports that there is no
  // usable definition.
  EXPECT_EQ(result, 7);
  EXPECT_EQ(location.str(), home.location);
  EXPECT_EQ(node.str(), "gis1");
  KL_DBDEF_F(Fstr("nowhere"), location, node, result);
  EXPECT_EQ(result, -999);
  EXPECT_TRUE(location.f().blank());
  EXPECT_TRUE(node.f().blank());
  // A location the field cannot hold whole is no usable definition.
  char small[8];
  // Eight characters are too few for the location. The node would fit, but it is blanked as well,
  // so a caller never gets half a definition.
  KL_DBDEF_F(Fstr("atlas"), Fstr(small, sizeof small), node, result);
  EXPECT_EQ(result, -999);
  EXPECT_TRUE(node.f().blank());
}

TEST_F(DefinitionTest, LibraryAndLayerPaths) {
  const std::string lib = home.location + "/north";
  // The path is the database's location followed by the library and layer in lower case, and a
  // leading dot is optional. Status -1 is a malformed name and -2 an unknown database: atlas lacks
  // a library, while nowhere.north is well formed but has no definition.
  struct Case {
    const char* name;
    bool layer;
    int32_t status;
    std::string path;
  } cases[] = {
      {"atlas.north", false, 0, lib},
      {".atlas.north", false, 0, lib},
      {"ATLAS.North", false, 0, lib},
      {"atlas", false, -1, ""},
      {"nowhere.north", false, -2, ""},
      {"atlas.../..", false, -1, ""},
      {"atlas.north.roads", true, 0, lib + "/roads"},
      {".atlas.north.roads", true, 0, lib + "/roads"},
      {"atlas.north", true, -1, ""},
      {"atlas", true, -1, ""},
      {"atlas.north.", true, -1, ""},
      {"nowhere.north.roads", true, -2, ""},
      {"atlas.north.../x", true, -1, ""},
  };
  for (const Case& c : cases) {
    Ftext<128> path("untouched");
    int32_t status = 99;
    if (c.layer)
      KL_LAYPTH_F(Fstr(c.name), path, status);
    else
      KL_LIBPTH_F(Fstr(c.name), path, status);
    EXPECT_EQ(status, c.status) << c.name;
    // On failure the path keeps its old text, unlike the fields of KL_DBDEF_F, which are blanked.
    EXPECT_EQ(path.str(), c.status == 0 ? c.path : "untouched") << c.name;
  }
  // The field is filled with x and has no terminator, so it is compared by its explicit length.
  // Status -3 reports a path that does not fit, and no part of it is written.
  char small[10];
  std::memset(small, 'x', sizeof small);
  int32_t status = 0;
  KL_LIBPTH_F(Fstr("atlas.north"), Fstr(small, sizeof small), status);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(std::string(small, sizeof small), std::string(10, 'x'));
}

TEST_F(DefinitionTest, ServerAnswers) {
  char text[16], t2[16], t3[16];
  // The pair and kind start above 0, so a call that leaves them alone spoils the sum it is checked
  // with.
  int32_t pair[2] = {5, 5}, out = 0, status = 0, kind = 9;
  // Run before a call that must empty its texts. A text left at "old" would add the code of its
  // first letter to the sum, while an emptied one adds 0.
  auto filled = [&] {
    std::strcpy(text, "old");
    std::strcpy(t2, "old");
    std::strcpy(t3, "old");
  };
  // Each call folds its return value and its outputs into one number, so the answer is met when
  // the outputs are cleared. KL_SERVER_OP6_F gives 1 * 10 + 1 + 0 = 11: return value 1, status 1
  // and a blank text. An argument of null where one is required gives -17.
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    int32_t answer;
  } cases[] = {
      {"kl_is_layer", [] { return kl_is_layer("atlas.north.roads", 0); }, 0},
      {"KL_ISLAYER_F", [&] { return KL_ISLAYER_F(Fstr("x"), kind, status) + status + kind; }, 0},
      {"lookup", [&] { filled(); return kl_server_lookup("x", 1, 2, pair, text, 16) + pair[0] + pair[1] + text[0]; }, 0},
      {"lookup without a pair", [&] { return kl_server_lookup("x", 1, 2, nullptr, text, 16); }, -17},
      {"lookup without a text", [&] { return kl_server_lookup("x", 1, 2, pair, nullptr, 0); }, -17},
      {"resolve", [&] { filled(); return kl_server_resolve("x", text, 16, t2, 16) + text[0] + t2[0]; }, -1},
      {"op1", [] { return kl_server_op1("a", "b", "c", "d", 1, 2); }, 0},
      {"op2", [] { return kl_server_op2("a"); }, 0},
      {"op3", [] { return kl_server_op3("a"); }, 0},
      {"op4", [&] { filled(); return kl_server_op4("a", "b", "c", 1, 2, text, 16) + text[0]; }, 0},
      {"op4 without a text", [] { return kl_server_op4("a", "b", "c", 1, 2, nullptr, 0); }, -17},
      {"op5", [] { return kl_server_op5("a", 1, 2); }, 0},
      {"op6", [&] { filled(); return kl_server_op6(1, 2, text, 16) + text[0]; }, 1},
      {"op7", [] { return kl_server_op7(); }, 0},
      {"op8", [] { return kl_server_op8("a"); }, 0},
      {"op9", [] { return kl_server_op9("a", 1); }, 0},
      {"op10", [] { return kl_server_op10(); }, 0},
      {"op11", [&] { filled(); return kl_server_op11("a", 42, text, 16, t2, 16, t3, 16, &out) + text[0] + t2[0] + t3[0] + out; }, 42},
      {"op11 without a name", [&] { return kl_server_op11(nullptr, 42, text, 16, t2, 16, t3, 16, &out); }, -17},
      {"op11 without an area", [&] { return kl_server_op11("a", 42, text, 16, nullptr, 0, t3, 16, &out); }, -17},
      {"op12", [&] { filled(); return kl_server_op12("a", "b", "c", 1, text, 16) + text[0]; }, 0},
      {"op12 without a name", [&] { return kl_server_op12("a", nullptr, "c", 1, text, 16); }, -17},
      {"op12 without the area", [&] { return kl_server_op12("a", "b", "c", 1, nullptr, 0); }, -17},
      {"KL_SERVER_OP6_F", [&] { Ftext<8> t("x"); return KL_SERVER_OP6_F(1, 2, t, status) * 10 + status + t.f().lenchr(); }, 11},
      {"KL_SERVER_OP11_F", [&] {
         Ftext<8> a("x"), b("x"), c("x");
         // The answer 5 is the number passed in; out and the lengths of the three blanked fields
         // add 0.
         return KL_SERVER_OP11_F(Fstr("n"), 5, a, b, c, out, status) + out + a.f().lenchr() + b.f().lenchr() + c.f().lenchr();
       }, 5},
      {"KL_LOOKUP_F", [&] { Ftext<8> t("x"); return KL_LOOKUP_F(Fstr("n"), 1, 2, pair, t, status) + status + t.f().lenchr(); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.answer) << c.what;
}

TEST_F(DefinitionTest, NoConnection) {
  char answer[8] = "old";
  int32_t result = 0;
  // The result is captured by reference because messages_of returns the messages issued during the
  // call, not the call's own value.
  const std::string held = klhome::messages_of([&] { result = kl_no_connection(answer, sizeof answer); });
  EXPECT_EQ(result, -1);
  EXPECT_STREQ(answer, "");
  EXPECT_NE(held.find("No Kelvarn database connection available."), std::string::npos) << held;
}

TEST_F(DefinitionTest, LayerPartsNeedALockOnlyForKelvarnLayers) {
  // Status 1 means that the name is no Kelvarn layer, and the parts are then blank. An unknown
  // database counts as such here, whereas KL_LAYPTH_F answers -2 for the same name.
  struct Case {
    const char* name;
    int32_t status;
    const char *db, *lib, *layer;
  } cases[] = {
      {"atlas.north.roads", 0, "atlas", "north", "roads"},
      {".ATLAS.North.Roads", 0, "atlas", "north", "roads"},
      {"north.roads", 1, "", "", ""},
      {"nowhere.north.roads", 1, "", "", ""},
      {"roads", 1, "", "", ""},
  };
  for (const Case& c : cases) {
    Ftext<32> db("x"), lib("x"), layer("x");
    int32_t status = 99;
    KL_LAYER_PARTS_F(Fstr(c.name), db, lib, layer, 1, status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(db.str(), c.db) << c.name;
    EXPECT_EQ(lib.str(), c.lib) << c.name;
    EXPECT_EQ(layer.str(), c.layer) << c.name;
  }
  Ftext<32> db, lib;
  // Four characters cannot hold the five of roads. The call fails with -1, and db is blank
  // although atlas would have fitted.
  Ftext<4> layer;
  int32_t status = 0;
  KL_LAYER_PARTS_F(Fstr("atlas.north.roads"), db, lib, layer, 1, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(db.f().blank());
}

}  // namespace
