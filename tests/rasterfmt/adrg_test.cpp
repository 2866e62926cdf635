// ADRG description files made by hand (the ISO 8211 records of rasterfix): the kinds of names,
// ISO 8211 leaders (truncated and garbage ones refused at once), the general information of
// images, overviews, legends and .CPH files, tile index maps, polar zones, a span across the
// 180th meridian, and the size, transform and zone answers.
#include <cmath>
#include <filesystem>

#include "mobase/mes.h"
#include "oracle.h"
#include "rasterfix/rasterfix.h"
#include "rasterfmt/adrg.h"

namespace fs = std::filesystem;

using rasterfix::AdrgGeoRecord;
using rasterfix::AdrgLegendRecord;

namespace {

// Writes small ADRG description files into a scratch directory, then asks the readers about image,
// overview, legend and .CPH paths beside them and compares the answers with values worked out by
// hand. The named pictures are empty files or do not exist at all, since the answers come from the
// .GEN, .SOU or .THF file found from the path. gen() puts the records built by ovr() and image()
// into one .GEN file, and a test changes single fields of them to reach one rule. A general read
// leaves its zone in the global adrg_state, which adrg_zone_latitude then reads, so the order of
// these calls matters.
class Adrg : public oracle::ScratchTest {
 protected:
  // An overview and image records in ABCDEF01.GEN (or the name given).
  void gen(const std::vector<AdrgGeoRecord>& images, const AdrgGeoRecord& overview = ovr(),
           const std::string& name = "ABCDEF01.GEN", int count = -1) {
    oracle::put(at(name), rasterfix::adrg_gen_file(overview, images, count));
  }
  // The name equals the stem of the default file name in gen(), because an overview is accepted
  // only if its record names the file asked for. The origin of 10 and 46 degrees becomes 36000 and
  // 165600 in seconds.
  static AdrgGeoRecord ovr() {
    AdrgGeoRecord o;
    o.name = "ABCDEF01";
    o.lon = 10;
    o.lat = 46;
    return o;
  }
  // The map has 10 x 12 = 120 entries numbered from 1, so entry k counted from 0 must read back as
  // k + 1. A test that changes the tile counts and still wants the map read must set tile_map to
  // the new size as well.
  static AdrgGeoRecord image(const std::string& name, int32_t zone = 2) {
    AdrgGeoRecord r;
    r.name = name;
    r.zone = zone;
    r.lon = 10;
    r.lat = 46;
    r.rows = 10;
    r.cols = 12;
    for (int32_t k = 1; k <= 120; ++k) r.tile_map.push_back(k);
    return r;
  }
};

// ---- Names and packed angles -------------------------------------------------------------------

TEST(AdrgNames, KindsByTheLastFourCharacters) {
  // The extension counts when it is wholly upper or wholly lower case: "x.Img" mixes them and has
  // no kind. Legends need only the L and two more characters, so both .L01 and .LAN pass, while
  // ".L" is shorter than the four characters looked at.
  struct C {
    const char* path;
    int32_t kind;
  } cases[] = {
      {"a/TESTPA01.CPH", kAdrgCph}, {"x.cph", kAdrgCph},     {"ABCDEF01.IMG", kAdrgImage}, {"abcdef01.img", kAdrgImage},
      {"x.Img", -1},                {"ABCDEF01.OVR", kAdrgOverview}, {"x.ovr", kAdrgOverview},
      {"ABCDEF01.L01", kAdrgLegend}, {"x.LAN", kAdrgLegend},  {"x.l01", kAdrgLegend},       {"x.tif", -1},
      {".L", -1},                   {"", -1},
  };
  for (const C& c : cases) {
    EXPECT_EQ(adrg_identify(c.path), c.kind) << c.path;
    // The kind is kept in the global state as well as returned, and a name of no kind stores -1
    // there instead of leaving the kind of the case before.
    EXPECT_EQ(adrg_state.kind, c.kind) << c.path;
  }
  EXPECT_EQ(adrg_identify(nullptr), -1);
}

TEST(AdrgNames, PackedAngles) {
  // The last two whole digits are seconds, the two before them minutes, and what is left is
  // degrees, so "+453600.00" is 45 degrees 36 minutes, or 45.6. Degrees may have two or three
  // digits, and the sign applies to the whole sum.
  struct C {
    const char* text;
    double degrees;
  } cases[] = {
      {"+0100000.00", 10},
      {"+453600.00", 45.6},
      {"-0743015.50", -(74 + 30.0 / 60 + 15.5 / 3600)},
      {"+0000030.00", 30.0 / 3600},
      {"garbage", 0},
  };
  for (const C& c : cases) {
    // Text that is no angle still answers 0 and gives 0 degrees. Starting at 99 shows that the
    // call stored that 0.
    double d = 99;
    EXPECT_EQ(adrg_parse_dms(c.text, &d), 0);
    EXPECT_NEAR(d, c.degrees, 1e-9) << c.text;
  }
}

// ---- ISO 8211 records -------------------------------------------------------------------------

TEST_F(Adrg, LeadersAndRecordsTruncatedOrGarbageAreRefused) {
  // The two fields take 4 and 11 bytes with their terminators, 15 together. With the widths
  // checked below (tag 3, length 9, position 9) a directory entry is 21 bytes, so the directory is
  // 2 x 21 + 1 = 43 and the record 24 + 43 + 15 = 82. The spoiled leaders below are also exactly
  // 24 bytes long, so that substr(24) can follow them.
  const std::string rec = rasterfix::iso8211_record({{"001", "ABC\x1e"}, {"XYZ", "0123456789\x1e"}});
  struct C {
    const char* what;
    std::string bytes;
    int32_t leader, skip, directory;
  } cases[] = {
      {"a record", rec, 1, 0, 15},
      {"a truncated leader", rec.substr(0, 20), -1, -1, -1},
      {"garbage", std::string("\x01\x02garbage and more garbage here"), -1, -1, -1},
      {"a length below 24", "00010 D     00005   9903" + rec.substr(24), -1, -1, -1},
      {"a base beyond the length", "00030 D     00040   9903" + std::string(20, ' '), -1, -1, -1},
      {"a base below 24", "00030 D     00010   9903" + std::string(20, ' '), -1, -1, -1},
      {"blanks for digits", "      D           9903" + std::string(20, ' '), -1, -1, -1},
  };
  for (const C& c : cases) {
    const std::string p = at("r");
    oracle::put(p, c.bytes);
    // One handle serves all four calls. Each starts at the current position and moves it, hence
    // the rewind before every further call.
    std::FILE* f = std::fopen(p.c_str(), "rb");
    int32_t length = 0, base = 0, a = 0, b = 0, d = 0;
    EXPECT_EQ(iso8211_read_leader(f, &length, &base, &a, &b, &d), c.leader) << c.what;
    if (c.leader == 1) {
      EXPECT_EQ(length, static_cast<int32_t>(rec.size())) << c.what;
      // The base comes back counted from the end of the 24-byte leader, not from the start of the
      // record: 43 + 24 + 15 = 82.
      EXPECT_EQ(base + 24 + 15, length) << c.what;
      EXPECT_EQ(a, 9);
      EXPECT_EQ(b, 9);
      EXPECT_EQ(d, 3);
    }
    std::rewind(f);
    EXPECT_EQ(iso8211_skip_record(f), c.skip) << c.what;
    if (c.skip == 0) {
      // After a skip the position is the first byte of the next record, which is what lets a
      // caller walk a file record by record.
      EXPECT_EQ(std::ftell(f), static_cast<long>(rec.size()));
    }
    std::rewind(f);
    // The answer is the number of bytes left for the fields, 15 here, and not the 43 bytes of the
    // directory that were passed over.
    EXPECT_EQ(iso8211_skip_directory(f), c.directory) << c.what;
    std::rewind(f);
    std::string area;
    EXPECT_EQ(iso8211_read_field_area(f, area), c.leader == 1) << c.what;
    if (c.leader == 1) {
      EXPECT_EQ(area, "ABC\x1e" "0123456789\x1e");
    }
    std::fclose(f);
  }
  // A record cut short of its length.
  oracle::put(at("r"), rec.substr(0, rec.size() - 3));
  // The leader is whole and still announces the full length, so only the read of the field area
  // itself can notice the three missing bytes.
  std::FILE* f = std::fopen(at("r").c_str(), "rb");
  std::string area;
  EXPECT_FALSE(iso8211_read_field_area(f, area));
  std::fclose(f);
}

TEST_F(Adrg, DescriptionFilesThatEndEarlyOrHoldGarbageAreRefusedAtOnce) {
  // Cutting 100 bytes off the end lands in the only image record. The size of a file without image
  // records is where the first one starts, so 10 bytes more ends inside its 24-byte leader.
  const std::string good = rasterfix::adrg_gen_file(ovr(), {image("ABCDEF01")});
  oracle::put(at("ABCDEF01.IMG"), "");
  struct C {
    const char* what;
    std::string gen;
  } cases[] = {
      {"cut in the image record", good.substr(0, good.size() - 100)},
      {"cut in a leader", good.substr(0, rasterfix::adrg_gen_file(ovr(), {}).size() + 10)},
      {"garbage", std::string(4000, 'x')},
      {"nothing", ""},
      {"a leader whose length is below 24", "00000 D     00000   9903" + good},
      {"more image records announced than there are", rasterfix::adrg_gen_file(ovr(), {image("OTHER001")}, 99)},
      {"a record that moves back (base beyond length)", "00024 D     00099   9903" + good},
  };
  // A search goes from record to record by the lengths in the leaders. A length of 0 would never
  // advance and an announced count of 99 would run past the end, so both have to end in a refusal
  // and not in a loop.
  for (const C& c : cases) {
    oracle::put(at("ABCDEF01.GEN"), c.gen);
    AdrgGeneral g;
    EXPECT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), -1) << c.what;
    // The tile map reader makes its own search of the .GEN file, so it has to refuse each of these
    // without help from the general read before it.
    int32_t map[120];
    EXPECT_EQ(adrg_read_tile_map(at("ABCDEF01.IMG").c_str(), map, 10, 12), -1) << c.what;
  }
}

// ---- Images ------------------------------------------------------------------------------------

TEST_F(Adrg, ImageGeneralInformationSizeTransformAndTileMap) {
  // The wanted record comes second. The first differs in name, longitude and zone, so a reader
  // that took the first record regardless would fail on x0 and on the zone.
  AdrgGeoRecord other = image("OTHER001", 5);
  other.lon = 20;
  gen({other, image("ABCDEF01", 11)});
  const std::string img = at("ABCDEF01.IMG");
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(img.c_str(), &g), 1);
  // Corners are centres of pixels in seconds of a degree: 10 x 3600 and 46 x 3600. The far corner
  // is the centre of the last pixel, so 12 x 128 = 1536 columns make 1535 steps of 11.25, and 1280
  // rows make 1279 steps southward.
  EXPECT_DOUBLE_EQ(g.x0, 36000);
  EXPECT_DOUBLE_EQ(g.y0, 165600);
  EXPECT_DOUBLE_EQ(g.x1, 36000 + 1535 * 11.25);
  EXPECT_DOUBLE_EQ(g.y1, 165600 - 1279 * 11.25);
  EXPECT_EQ(g.rows, 10);
  EXPECT_EQ(g.cols, 12);
  EXPECT_EQ(g.tile_map, 1);
  EXPECT_EQ(adrg_state.zone, 11);
  // Zones 10 to 18 are the southern counterparts of zones 1 to 9.
  struct Z {
    // Latitudes are in radians and compared exactly. The flag is 0 for the two polar zones, 9 and
    // 18, whose latitude is a quarter turn north or south, and 1 for the others.
    int32_t zone;
    double latitude;
    int32_t flag;
  } zones[] = {{11, -0.7177984420407237, 1}, {0, 0.0, 1},   {1, 0.40051672069074346, 1},
               {12, -0.9126082178192564, 1}, {9, 1.5707963267948701, 0}, {10, -0.40051672069074346, 1},
               {18, -1.5707963267948701, 0}};
  for (const Z& z : zones) {
    // Zone 11 is not set by hand: it must still be there from the read above, so its row has to
    // come first in the table.
    if (z.zone != 11) adrg_state.zone = z.zone;
    double lat = 0;
    int32_t flag = -1;
    EXPECT_EQ(adrg_zone_latitude(&lat, &flag), 0);
    EXPECT_EQ(lat, z.latitude) << z.zone;
    EXPECT_EQ(flag, z.flag) << z.zone;
  }

  // 10 x 12 tiles: 1280 rows and 1536 columns; A = 1296000 / 115200 = 11.25 seconds.
  int32_t rows = 0, cols = 0;
  ASSERT_EQ(adrg_size(img.c_str(), &rows, &cols), 1);
  EXPECT_EQ(rows, 1280);
  EXPECT_EQ(cols, 1536);
  ImageTransform t;
  ASSERT_EQ(adrg_transform(img.c_str(), &t), 1);
  // The values are listed in the order a, d, b, e, c, f. C and F are the record's origin
  // unchanged, because it is already the centre of the first pixel.
  EXPECT_TRUE(oracle::same_transform(t, ImageTransform{11.25, 0, 0, -11.25, 36000, 165600}));

  std::vector<int32_t> map(120, -1);
  ASSERT_EQ(adrg_read_tile_map(img.c_str(), map.data(), 10, 12), 1);
  for (int32_t k = 0; k < 120; ++k) EXPECT_EQ(map[static_cast<size_t>(k)], k + 1);
  // The map must lie inside the record; the name is matched without regard to case.
  EXPECT_EQ(adrg_read_tile_map(img.c_str(), map.data(), 11, 12), -1);
  // With 11 rows, 132 entries are asked of a record that holds 120. Zero rows are refused too,
  // rather than answered with an empty map.
  EXPECT_EQ(adrg_read_tile_map(img.c_str(), map.data(), 0, 12), -1);
  // The .GEN name is built from the image name as it is spelt, with only the extension tried in
  // both cases. After the rename the file is found, and the record's ABCDEF01 still matches
  // abcdef01. This needs a file system that tells case apart.
  EXPECT_EQ(adrg_read_tile_map(at("abcdef01.img").c_str(), map.data(), 10, 12), -1) << "no abcdef01.gen";
  fs::rename(at("ABCDEF01.GEN"), at("abcdef01.GEN"));
  EXPECT_EQ(adrg_read_tile_map(at("abcdef01.img").c_str(), map.data(), 10, 12), 1);
  EXPECT_EQ(adrg_read_general(at("abcdef01.img").c_str(), &g), 1);
  EXPECT_EQ(adrg_read_general(at("NOTHERE1.IMG").c_str(), &g), -1);
  // Only the start of the message is compared, since the name of the file follows it.
  EXPECT_EQ(oracle::last_message().rfind("Can not open .GEN file: ", 0), 0u) << oracle::last_message();
}

TEST_F(Adrg, TheLowerCaseGenFirst) {
  // The two files differ only in the zone, so the zone tells which one was read: 3 from the
  // lower-case name, and 4 once that file is gone.
  gen({image("ABCDEF01", 3)}, ovr(), "ABCDEF01.gen");
  gen({image("ABCDEF01", 4)}, ovr(), "ABCDEF01.GEN");
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), 1);
  EXPECT_EQ(adrg_state.zone, 3);
  fs::remove(at("ABCDEF01.gen"));
  ASSERT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), 1);
  EXPECT_EQ(adrg_state.zone, 4);
}

TEST_F(Adrg, FieldsOfAnImageRecordAreChecked) {
  // Each record is whole and has one bad value. Zones end at 18, and the count of east-west pixels
  // divides 1296000 to give the cell size, so 0 has no answer.
  struct C {
    const char* what;
    AdrgGeoRecord record;
  } cases[] = {
      {"zone 19", image("ABCDEF01", 19)},
      {"no east-west pixels", [] {
         AdrgGeoRecord r = image("ABCDEF01");
         r.ew = 0;
         return r;
       }()},
      {"no tile rows", [] {
         AdrgGeoRecord r = image("ABCDEF01");
         r.rows = 0;
         return r;
       }()},
  };
  for (const C& c : cases) {
    gen({c.record});
    AdrgGeneral g;
    EXPECT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), -1) << c.what;
  }
  // A record too short for its fields.
  oracle::put(at("ABCDEF01.GEN"),
              rasterfix::adrg_gen_file(ovr(), {}, 1) +
                  rasterfix::iso8211_record({{"001", "GIN01\x1e"}, {"DSI", "ADRGABCDEF01\x1e"}}));
  // The file announces one image, and the record appended by hand carries the right name but stops
  // there. It is found by name, and the fields after the name would lie past its end.
  AdrgGeneral g;
  EXPECT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), -1);
  // Entries of five digits beyond 16 bits are kept.
  AdrgGeoRecord r = image("ABCDEF01");
  r.rows = 1;
  r.cols = 2;
  // The map shrinks with the 1 x 2 tiles. 40000 would turn negative in a signed 16-bit integer,
  // and 99999, the largest number of five digits, does not fit an unsigned one either.
  r.tile_map = {40000, 99999};
  gen({r});
  int32_t map[2] = {0, 0};
  ASSERT_EQ(adrg_read_tile_map(at("ABCDEF01.IMG").c_str(), map, 1, 2), 1);
  EXPECT_EQ(map[0], 40000);
  EXPECT_EQ(map[1], 99999);
  // A zone outside 0 to 18 has no reference latitude.
  adrg_state.zone = 25;
  double lat = 1;
  int32_t flag = 1;
  EXPECT_EQ(adrg_zone_latitude(&lat, &flag), -1);
}

TEST_F(Adrg, ASpanAcrossThe180thMeridian) {
  // An image whose far corner lies east of the 180th meridian: the corner from the reader runs
  // on past 648000 seconds, and one stated within -180..180 adds a whole turn; both give the
  // same cell size.
  AdrgGeoRecord r = image("ABCDEF01");
  r.lon = 179.5;
  r.ew = 115200;
  gen({r});
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), 1);
  // The near corner is 179.5 x 3600 = 646200, and 1535 steps of 11.25 add 17268.75, which gives
  // 663468.75. The reader does not wrap this back to a negative longitude.
  EXPECT_GT(g.x1, 648000);
  ImageTransform t, across;
  ASSERT_EQ(adrg_transform(at("ABCDEF01.IMG").c_str(), &t), 1);
  EXPECT_DOUBLE_EQ(t.a, 11.25);
  AdrgGeneral stated = g;
  // The same corner within the half turns is 663468.75 - 1296000 = -632531.25, west of x0. A far
  // corner below the near one is what calls for the added turn; without it the cell size would
  // come out negative.
  stated.x1 = g.x1 - 1296000;
  ASSERT_LT(stated.x1, stated.x0);
  ASSERT_EQ(adrg_general_transform(stated, &across), 1);
  EXPECT_TRUE(oracle::same_transform(across, t));
  EXPECT_DOUBLE_EQ(across.c, 179.5 * 3600);
}

// ---- Overviews and polar zones -------------------------------------------------------------------

TEST_F(Adrg, OverviewsAndThePolarZones) {
  oracle::put(at("ABCDEF01.OVR"), "");
  oracle::put(at("ZZZZZZ01.OVR"), "");
  // The overview gets its own 2 x 3 map, so that the 3 columns and the 6 in the last entry cannot
  // have come from the 10 x 12 image record in the same file.
  AdrgGeoRecord o = ovr();
  o.rows = 2;
  o.cols = 3;
  o.tile_map = {1, 2, 3, 4, 5, 6};
  gen({image("ABCDEF01", 2)}, o);
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(at("ABCDEF01.OVR").c_str(), &g), 1);
  EXPECT_DOUBLE_EQ(g.x0, 36000);
  EXPECT_EQ(g.cols, 3);
  int32_t map[6];
  ASSERT_EQ(adrg_read_tile_map(at("ABCDEF01.OVR").c_str(), map, 2, 3), 1);
  EXPECT_EQ(map[5], 6);
  // The overview record names another file.
  gen({image("ABCDEF01", 2)}, o, "ZZZZZZ01.GEN");
  // The .GEN file exists under the right name, but its overview record says ABCDEF01. The record's
  // name decides, not the file's.
  EXPECT_EQ(adrg_read_general(at("ZZZZZZ01.OVR").c_str(), &g), -1);
  EXPECT_EQ(oracle::last_message().rfind("No match in image .OVR data file", 0), 0u) << oracle::last_message();

  // North of 80 degrees the corners are in metres and the zone becomes 9; south of -80, 18.
  struct C {
    // One degree is 40038400 / 360 = 111217.78 metres, so 5 degrees from the pole is a radius of
    // 556088.89. At longitude 30 x0 is half of that, 278044.44, at either pole; only the sign of
    // y0 differs between them.
    double lat;
    int32_t zone;
    double reference;
  } polar[] = {{85, 9, 1.5707963267948701}, {-85, 18, -1.5707963267948701}};
  for (const C& c : polar) {
    AdrgGeoRecord p = ovr();
    p.lat = c.lat;
    p.lon = 30;
    p.ns = 20000;
    gen({image("ABCDEF01", 2)}, p);
    // The zone is set to an ordinary one before each read, so the 9 or 18 found afterwards must
    // have been stored by that read.
    adrg_state.zone = 2;
    ASSERT_EQ(adrg_read_general(at("ABCDEF01.OVR").c_str(), &g), 1) << c.lat;
    const double r = 5 * 111217.77777777778, k = 0.017453292519943;
    EXPECT_NEAR(g.x0, r * std::sin(30 * k), 1e-6);
    EXPECT_NEAR(g.y0, (c.lat > 0 ? -r : r) * std::cos(30 * k), 1e-6);
    // One tile has 128 pixels and so 127 steps between its corner centres. Both axes take their
    // step from ns: 40038400 / 20000 = 2001.92 metres.
    EXPECT_NEAR(g.x1, g.x0 + 127 * 40038400.0 / 20000, 1e-6);
    EXPECT_NEAR(g.y1, g.y0 - 127 * 40038400.0 / 20000, 1e-6);
    EXPECT_EQ(adrg_state.zone, c.zone);
    double lat = 0;
    int32_t flag = -1;
    EXPECT_EQ(adrg_zone_latitude(&lat, &flag), 0);
    EXPECT_EQ(lat, c.reference);
    EXPECT_EQ(flag, 0);
  }
  // An image record of a polar zone.
  gen({image("ABCDEF01", 18)});
  // Here the zone is taken from the image record itself. The record's latitude is still 46, so no
  // latitude near a pole is involved.
  ASSERT_EQ(adrg_read_general(at("ABCDEF01.IMG").c_str(), &g), 1);
  double lat = 0;
  int32_t flag = -1;
  adrg_zone_latitude(&lat, &flag);
  EXPECT_EQ(lat, -1.5707963267948701);
  EXPECT_EQ(flag, 0);
}

// ---- Legends and .CPH files ---------------------------------------------------------------------

TEST_F(Adrg, LegendsWithTheirSourceGraphicFile) {
  fs::create_directories(at("ABCDEF01"));
  const std::string legend = at("ABCDEF01/ABCDEF01.L01");
  oracle::put(legend, "");
  // The record that is not wanted comes first with a 1 x 1 map, and the wanted one is spelt in
  // lower case, so the match must pass over the first and ignore case.
  AdrgLegendRecord other{"ABCDEF01.L02", 1, 1, 'N', {7}};
  AdrgLegendRecord mine{"abcdef01.l01", 2, 3, 'Y', {9, 8, 7, 6, 5, 4}};
  oracle::put(at("ABCDEF01/ABCDEF01.SOU"),
              rasterfix::adrg_sou_file({other, mine}, {{10, 46}, {11, 46}, {11, 45}, {10, 45}}));
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(legend.c_str(), &g), 1);
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(g.cols, 3);
  EXPECT_EQ(g.tile_map, 1);
  // A legend has no place on the ground. Its corners hold the marker value, while the tile counts
  // are real: 2 x 128 = 256 rows and 3 x 128 = 384 columns.
  EXPECT_EQ(g.x0, kAdrgNoCorner);
  EXPECT_EQ(g.y1, kAdrgNoCorner);
  int32_t rows = 0, cols = 0;
  ASSERT_EQ(adrg_size(legend.c_str(), &rows, &cols), 1);
  EXPECT_EQ(rows, 256);
  EXPECT_EQ(cols, 384);
  // A known text is put in as the last message, so that a transform which fails silently can be
  // told from one that reports an error.
  informC("(none)", -1);
  ImageTransform t;
  EXPECT_EQ(adrg_transform(legend.c_str(), &t), -1);
  EXPECT_EQ(oracle::last_message(), "(none)") << "no georeference, no message";
  int32_t map[6];
  ASSERT_EQ(adrg_read_tile_map(legend.c_str(), map, 2, 3), 1);
  EXPECT_EQ(map[0], 9);
  EXPECT_EQ(map[5], 4);
  // The lower-case source file first; a legend no record names; a path too short for one.
  oracle::put(at("ABCDEF01/ABCDEF01.sou"), rasterfix::adrg_sou_file({other}, {}));
  // The .SOU file with the matching record is still there, but the .sou file is found first and
  // lists only the other legend. A failed match does not fall back to the second spelling.
  EXPECT_EQ(adrg_read_general(legend.c_str(), &g), -1);
  EXPECT_EQ(adrg_read_general("ab/ABCDEF01.L01", &g), -1);
}

TEST_F(Adrg, CphFilesWithTheTransmittalHeader) {
  const std::string cph = at("TESTPA01.CPH");
  oracle::put(cph, "");
  // The tile counts of a .CPH file come from the transmittal header beside it, so 4 x 5 tiles give
  // 512 x 640 pixels. There is no index map, hence tile_map 0 and the refusal further down.
  oracle::put(at("TRANSH01.THF"), rasterfix::adrg_thf_file(4, 5));
  AdrgGeneral g;
  ASSERT_EQ(adrg_read_general(cph.c_str(), &g), 1);
  EXPECT_EQ(g.rows, 4);
  EXPECT_EQ(g.cols, 5);
  EXPECT_EQ(g.tile_map, 0);
  EXPECT_EQ(g.x0, kAdrgNoCorner);
  int32_t rows = 0, cols = 0;
  ASSERT_EQ(adrg_size(cph.c_str(), &rows, &cols), 1);
  EXPECT_EQ(rows, 512);
  EXPECT_EQ(cols, 640);
  informC("(none)", -1);
  ImageTransform t;
  EXPECT_EQ(adrg_transform(cph.c_str(), &t), -1);
  EXPECT_EQ(oracle::last_message(), "(none)");
  int32_t map[20];
  EXPECT_EQ(adrg_read_tile_map(cph.c_str(), map, 4, 5), -1);
  EXPECT_EQ(oracle::last_message(), "No TIM for .CPH file: " + cph);
  // The lower-case name first; a fourth record too short for its fields; no header at all.
  oracle::put(at("transh01.thf"), rasterfix::adrg_thf_file(7, 7).substr(0, 300));
  // The cut lower-case file hides the whole upper-case one, as with the source files of legends:
  // the first name that exists is the only one tried.
  EXPECT_EQ(adrg_read_general(cph.c_str(), &g), -1);
  fs::remove(at("transh01.thf"));
  fs::remove(at("TRANSH01.THF"));
  EXPECT_EQ(adrg_read_general(cph.c_str(), &g), -1);
  EXPECT_EQ(oracle::last_message().rfind("Can not open .THF file: ", 0), 0u);
}

TEST_F(Adrg, AnswersForNamesOfNoKind) {
  int32_t rows = 0, cols = 0;
  EXPECT_EQ(adrg_size(at("x.tif").c_str(), &rows, &cols), -1);
  EXPECT_EQ(oracle::last_message(), "Unable to identify image file " + at("x.tif"));
  ImageTransform t;
  EXPECT_EQ(adrg_transform(at("x.tif").c_str(), &t), -1);
  EXPECT_EQ(oracle::last_message(), "Unable to identify image sub-type: " + at("x.tif"));
  // This name has a known kind but no .GEN file, so the caller sees the message about the general
  // information, not the one for an unknown kind.
  EXPECT_EQ(adrg_size(at("NONE0001.IMG").c_str(), &rows, &cols), -1);
  EXPECT_EQ(oracle::last_message(), "Error in read general information data: " + at("NONE0001.IMG"));
}

}  // namespace
