// Every TIFF fixture (gdal_translate's, and rasterfix's with the private georeference tag) read
// through our readers equals what gdalinfo -json reads from it (size, bands, bits, compression,
// colour table, georeference), its raw tags equal tiffdump's and its GeoKeys listgeo's.
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "tiff_test.h"

namespace {

using oracle::fixture;
using tifftest::Opened;
using tifftest::values;

// The world file is named only where one exists. A null there makes the world file test pass over
// the fixture, while the comparisons with the tools still run on it.
struct Fixture {
  const char* name;
  const char* tfw;  // GDAL's world file beside it, or none
};

// GoogleTest finds this by argument lookup and prints a failing parameter by its file name.
// Without it the struct would be shown as raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

const Fixture kFixtures[] = {
    {"gtiff-le.tif", "gtiff-le.tfw"},
    {"gtiff-be.tif", nullptr},
    {"gtiff-lzw.tif", nullptr},
    {"gtiff-packbits.tif", nullptr},
    {"gtiff-deflate.tif", nullptr},
    {"gtiff-jpeg.tif", nullptr},
    {"gtiff-ccittrle.tif", nullptr},
    {"gtiff-fax3.tif", nullptr},
    {"gtiff-fax4.tif", nullptr},
    {"gtiff-palette.tif", nullptr},
    {"gtiff-rgba.tif", nullptr},
    {"gtiff-rgb16.tif", nullptr},
    {"gtiff-point.tif", "gtiff-point.tfw"},
    {"gtiff-rotated.tif", "gtiff-rotated.tfw"},
    {"tiff-resolution.tif", nullptr},
    {"tiff-private.tif", nullptr},
    {"tiff-private5.tif", nullptr},
};

// GDAL's name of a compression method (tag 259); none for no compression.
const char* compression_name(uint32_t method) {
  // Method 1 and any number not listed give null, which the caller takes to mean that GDAL should
  // report no compression either. The two numbers for DEFLATE are both in use in TIFF files and
  // have one name in GDAL.
  switch (method) {
    case 2: return "CCITTRLE";
    case 3: return "CCITTFAX3";
    case 4: return "CCITTFAX4";
    case 5: return "LZW";
    case 7: return "JPEG";
    case 8: case 32946: return "DEFLATE";
    case 32773: return "PACKBITS";
    default: return nullptr;
  }
}

class TiffFixture : public ::testing::TestWithParam<Fixture> {
 protected:
  std::string path() const { return fixture(GetParam().name); }
};

TEST_P(TiffFixture, ReadersEqualGdalinfo) {
  // Without the tool there is nothing to compare with, so the test ends here before any check is
  // made.
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const oracle::Json info = oracle::gdalinfo(path());
  const oracle::Json* size = info.member("size");
  ASSERT_NE(size, nullptr);
  const auto& bands_json = info.member("bands")->items;

  int32_t rows = 0, columns = 0, bands = 0;
  // Our reader gives rows first and GDAL's size list gives columns first, so the two are compared
  // crosswise.
  ASSERT_EQ(tiff_size(path().c_str(), &rows, &columns), 1);
  EXPECT_EQ(columns, size->items[0].number);
  EXPECT_EQ(rows, size->items[1].number);
  ASSERT_EQ(tiff_nbands(path().c_str(), &bands), 1);
  EXPECT_EQ(static_cast<size_t>(bands), bands_json.size());

  Opened t(path());
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  // Bits per sample of each band.
  const auto bits = values<uint16_t>(t.handle, d, kTagBitsPerSample, kTiffShort, 0, static_cast<uint32_t>(bands));
  // A file may store fewer values than it has bands. The read of one value per band is then
  // refused as a whole, and the single value read here stands for every band.
  const auto one = values<uint16_t>(t.handle, d, kTagBitsPerSample, kTiffShort, 0, 1);
  ASSERT_TRUE(one.has_value());
  for (int32_t b = 1; b <= bands; ++b)
    EXPECT_EQ(bits ? (*bits)[static_cast<size_t>(b - 1)] : (*one)[0], oracle::gdal_bits(info, b)) << "band " << b;
  // Compression.
  uint32_t compression = 1;
  ASSERT_EQ(tiff_tag_uint(t.handle, d, kTagCompression, &compression), 1);
  const oracle::Json* method = oracle::member(info, "metadata/IMAGE_STRUCTURE/COMPRESSION");
  // Without a name, GDAL must show no compression member at all. The text added to that check is
  // evaluated only when the check fails, and then the pointer is not null.
  if (compression_name(compression))
    EXPECT_EQ(method ? method->text : "(none)", compression_name(compression));
  else
    EXPECT_EQ(method, nullptr) << method->text;
  EXPECT_EQ(tiff_is_lzw(path().c_str()), compression == 5 ? 1 : 0);
  // The colour table: tag 320 holds 3 x 2 to the bits 16-bit values, red, then green, then blue.
  const oracle::Json* table = oracle::member(bands_json.at(0), "colorTable/entries");
  uint32_t count = 0, field = 0;
  if (tifReadTag(t.handle, d, kTagColorMap, &count, &field)) {
    ASSERT_NE(table, nullptr);
    // The table is stored by colour, not by entry. With 768 values there are 256 entries, and the
    // green part of entry 2 is at 256 + 2 = 258. Dividing by 257 brings 16 bits down to 8, since
    // 65535 / 257 = 255. Only the three colours of GDAL's entries are compared.
    const uint32_t n = count / 3;
    ASSERT_EQ(n, table->items.size());
    const auto map = values<uint16_t>(t.handle, d, kTagColorMap, kTiffShort, 0, count);
    ASSERT_TRUE(map.has_value());
    for (uint32_t i = 0; i < n; ++i)
      for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(std::lround((*map)[k * n + i] / 257.0), table->items[i].items[k].number) << "entry " << i;
  } else if (table) {
    // GDAL shows a 1-bit image without a colour map in black and white; the file has none.
    EXPECT_EQ((*one)[0], 1);
    // The first part of each entry is enough to tell black from white: 0 for sample value 0 and
    // 255 for 1.
    ASSERT_EQ(table->items.size(), 2u);
    EXPECT_EQ(table->items[0].items[0].number, 0);
    EXPECT_EQ(table->items[1].items[0].number, 255);
  }
  // Georeference: GDAL's corner geotransform as our centre-of-first-cell transform.
  ImageTransform ours, theirs;
  ASSERT_EQ(tiff_transform(path().c_str(), &ours), 1);
  // This file carries two georeferences that disagree, so equality with GDAL cannot be the test.
  // Both sides are checked against fixed numbers, which also proves that the GeoTIFF tags are
  // there to be overruled.
  if (std::string(GetParam().name) == "tiff-private.tif") {
    // The private tag wins over the GeoTIFF tags that GDAL reads.
    ASSERT_TRUE(oracle::gdal_transform(info, &theirs));
    // The numbers are for the centre of the first cell. With cells of 30 the outer corner lies
    // half a cell away, at 440720 and 3751760; adding 15 to x and taking 15 from y gives the
    // values here.
    EXPECT_TRUE(oracle::same_transform(theirs, ImageTransform{30, 0, 0, -30, 440735, 3751745}));
    EXPECT_TRUE(oracle::same_transform(ours, ImageTransform{10, 0, 0, -10, 5000, 9000}));
  } else if (oracle::gdal_transform(info, &theirs)) {
    EXPECT_TRUE(oracle::same_transform(ours, theirs));
  } else {
    // Resolution tags only: GDAL places nothing; cell sizes are the inverse resolutions.
    const oracle::Json* xres = oracle::member(info, "metadata//TIFFTAG_XRESOLUTION");
    const oracle::Json* yres = oracle::member(info, "metadata//TIFFTAG_YRESOLUTION");
    ASSERT_NE(xres, nullptr);
    ASSERT_NE(yres, nullptr);
    // A resolution counts cells per unit, so the cell size is its inverse: 4 per unit would give
    // 0.25. The y size is negative because rows run downwards, and with no position in the file
    // the origin is 0, 0.
    EXPECT_TRUE(oracle::same_transform(ours, ImageTransform{1 / std::stod(xres->text), 0, 0,
                                                            -1 / std::stod(yres->text), 0, 0}));
  }
}

// Follows the chain of our reader and the tool's list of directories side by side, so an extra,
// missing or reordered directory or entry fails at the point where the two part.
TEST_P(TiffFixture, RawTagsEqualTiffdump) {
  if (!oracle::have("tiffdump", "libtiff-tools")) return;
  const oracle::Dump dump = oracle::tiffdump(path());
  ASSERT_FALSE(dump.dirs.empty());
  Opened t(path());
  ASSERT_NE(t.handle, nullptr);
  EXPECT_EQ(tifNeedsSwap(t.handle), dump.big_endian ? 1 : 0);
  // Read whole and independently of the TIFF reader, as the reference for the strip and tile data
  // checked further down.
  const std::string file = oracle::get(path());
  for (const oracle::DumpDirectory& dd : dump.dirs) {
    TiffDirectory* d = t.next();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->offset, dd.offset);
    EXPECT_EQ(d->next, dd.next);
    ASSERT_EQ(d->count, dd.entries.size());
    for (uint32_t i = 0; i < d->count; ++i) {
      const oracle::DumpEntry& e = dd.entries[i];
      SCOPED_TRACE(::testing::Message() << "tag " << e.tag);
      uint16_t tag = 0, type = 0;
      uint32_t count = 0, value = 0;
      ASSERT_EQ(tifGetEntry(t.handle, d, i, &tag, &type, &count, &value), 1);
      EXPECT_EQ(tag, e.tag);
      EXPECT_EQ(type, e.type);
      EXPECT_EQ(count, e.count);
      // Every value in mode 2, and the raw bytes in mode 3.
      std::vector<uint8_t> raw(static_cast<size_t>(count) * static_cast<size_t>(tifTypeSize(type)));
      uint32_t n = count;
      ASSERT_EQ(tifGetTag(t.handle, d, tag, 0, raw.data(), raw.size(), &n, kTiffValues, type), 1);
      std::vector<double> got;
      for (uint32_t k = 0; k < count; ++k) {
        const uint8_t* p = raw.data() + k * static_cast<size_t>(tifTypeSize(type));
        // The argument's value is not used; it only selects the type to copy. The copy is needed
        // because a value may start at an address that is not aligned for its type.
        auto take = [&](auto v) {
          std::memcpy(&v, p, sizeof v);
          return static_cast<double>(v);
        };
        // A type without a case adds nothing to the list. The size check that follows then fails
        // if the tool printed numbers for it, so such a tag does not slip through. ASCII also
        // lands there but is compared as text.
        switch (type) {
          case kTiffByte: case kTiffUndefined: got.push_back(take(uint8_t{})); break;
          case kTiffSbyte: got.push_back(take(int8_t{})); break;
          case kTiffShort: got.push_back(take(uint16_t{})); break;
          case kTiffSshort: got.push_back(take(int16_t{})); break;
          case kTiffLong: got.push_back(take(uint32_t{})); break;
          case kTiffSlong: got.push_back(take(int32_t{})); break;
          case kTiffFloat: got.push_back(take(float{})); break;
          case kTiffDouble: got.push_back(take(double{})); break;
          case kTiffRational: {
            uint32_t w[2];
            std::memcpy(w, p, 8);
            // Divided here because the tool's list has one number for each RATIONAL, not the pair.
            got.push_back(static_cast<double>(w[0]) / w[1]);
            break;
          }
          default: break;
        }
      }
      if (type == kTiffAscii) {
        EXPECT_EQ(std::string(raw.begin(), raw.end()), e.bytes);
      } else {
        ASSERT_EQ(got.size(), e.numbers.size());
        // The tool's numbers come from printed text and may be rounded, so the tolerance grows
        // with the value. It is 0.00001 up to 1 and about 4.4 for a coordinate of 440720. Exact
        // coordinates are left to the other tests.
        for (size_t k = 0; k < got.size(); ++k)
          EXPECT_NEAR(got[k], e.numbers[k], 1e-5 * std::max(1.0, std::fabs(got[k]))) << "value " << k;
      }
      // One byte more than the data, and all of it is asked for. The answer must still be the
      // data's own length, which shows that the end of the entry stops the read and not the end of
      // the buffer.
      std::vector<uint8_t> bytes(raw.size() + 1);
      n = static_cast<uint32_t>(bytes.size());
      EXPECT_EQ(tifGetTag(t.handle, d, tag, 0, bytes.data(), bytes.size(), &n, kTiffBytes),
                static_cast<int64_t>(raw.size()));
      // Limited to types of one byte, where byte order cannot make the two modes differ.
      if (tifTypeSize(type) == 1) {
        EXPECT_TRUE(std::equal(raw.begin(), raw.end(), bytes.begin()));
      }
    }
    // The data at every strip or tile offset, whole, are the file's bytes there.
    for (auto [offsets, counts] : {std::pair<uint16_t, uint16_t>{273, 279}, {324, 325}}) {
      // Tags 273 and 279 are the offsets and byte counts of strips, 324 and 325 those of tiles. A
      // pair that is not complete in this directory is passed over.
      const oracle::DumpEntry *o = nullptr, *c = nullptr;
      for (const auto& e : dd.entries) {
        if (e.tag == offsets) o = &e;
        if (e.tag == counts) c = &e;
      }
      if (!o || !c) continue;
      ASSERT_EQ(o->numbers.size(), c->numbers.size());
      for (size_t k = 0; k < o->numbers.size(); ++k) {
        const size_t at = static_cast<size_t>(o->numbers[k]), len = static_cast<size_t>(c->numbers[k]);
        std::string got(len, '\0');
        size_t have = 0;
        // Asks for at most 100 bytes at a time, so longer blocks also test that the reader carries
        // on where it stopped: 250 bytes come as 100, 100 and 50. That works only while tag and
        // index stay the same. The check that something was read keeps a stuck reader from looping
        // here without end.
        while (have < len) {
          uint32_t n = static_cast<uint32_t>(std::min<size_t>(100, len - have));
          const int64_t r = tifGetTag(t.handle, d, offsets, static_cast<uint32_t>(k), &got[have], n, &n, kTiffOffsetBytes);
          ASSERT_GT(r, 0);
          have += static_cast<size_t>(r);
        }
        EXPECT_EQ(got, file.substr(at, len)) << "block " << k;
      }
    }
  }
  // One call beyond the tool's list, to show that the reader finds no directory the tool did not.
  EXPECT_EQ(t.next(), nullptr);
}

// Key names of listgeo for the keys of the fixtures, and its names of their short values.
const std::map<uint16_t, std::string> kKeyNames = {
    {1024, "GTModelTypeGeoKey"},      {1025, "GTRasterTypeGeoKey"},       {1026, "GTCitationGeoKey"},
    {2048, "GeographicTypeGeoKey"},   {2049, "GeogCitationGeoKey"},       {2054, "GeogAngularUnitsGeoKey"},
    {3072, "ProjectedCSTypeGeoKey"},  {3076, "ProjLinearUnitsGeoKey"}};
// Looked up by key and value together, since a value has a meaning only within its key: 1 is a
// model type under 1024 and a raster type under 1025. A fixture with a new pair fails until its
// name is added.
const std::map<std::pair<uint16_t, uint16_t>, std::string> kValueNames = {
    {{1024, 1}, "ModelTypeProjected"},    {{1024, 2}, "ModelTypeGeographic"},
    {{1025, 1}, "RasterPixelIsArea"},     {{1025, 2}, "RasterPixelIsPoint"},
    {{2054, 9102}, "Angular_Degree"},     {{3076, 9001}, "Linear_Meter"},
    {{3072, 26711}, "PCS_NAD27_UTM_zone_11N"}};

TEST_P(TiffFixture, GeoKeysAndModelTagsEqualListgeo) {
  if (!oracle::have("listgeo", "geotiff-bin")) return;
  const oracle::ListGeo geo = oracle::listgeo(path());
  Opened t(path());
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  // An absent tag gives an empty list, which is also what listgeo's side has for it, so files
  // without a georeference need no branch of their own.
  auto doubles = [&](uint16_t tag) {
    uint32_t count = 0, field = 0;
    if (!tifReadTag(t.handle, d, tag, &count, &field)) return std::vector<double>{};
    return values<double>(t.handle, d, tag, kTiffDouble, 0, count).value_or(std::vector<double>{});
  };
  EXPECT_EQ(doubles(kTagModelTiepoint), geo.tiepoints);
  EXPECT_EQ(doubles(kTagModelPixelScale), geo.scale);
  EXPECT_EQ(doubles(kTagModelTransformation), geo.matrix);

  uint32_t count = 0, field = 0;
  std::vector<uint16_t> keys;
  if (tifReadTag(t.handle, d, kTagGeoKeyDirectory, &count, &field))
    keys = values<uint16_t>(t.handle, d, kTagGeoKeyDirectory, kTiffShort, 0, count).value();
  std::string ascii;
  if (tifReadTag(t.handle, d, 34737, &count, &field)) {
    const auto text = values<char>(t.handle, d, 34737, kTiffAscii, 0, count).value();
    ascii.assign(text.begin(), text.end());
  }
  // The key directory opens with four SHORTs, the last of which is the number of keys. Where the
  // tag is absent the list is empty and the count is 0, and listgeo must then show no keys either.
  const size_t n = keys.size() >= 4 ? keys[3] : 0;
  ASSERT_EQ(geo.keys.size(), n);
  for (size_t k = 0; k < n; ++k) {
    // A key is four SHORTs after the header: its number, the tag that holds its value, a count,
    // and the value or an offset. Key 2 starts at element 4 + 4 x 2 = 12.
    const uint16_t* key = &keys[4 + 4 * k];
    const oracle::GeoKeyLine& line = geo.keys[k];
    SCOPED_TRACE(line.name);
    ASSERT_TRUE(kKeyNames.count(key[0])) << "key " << key[0];
    EXPECT_EQ(line.name, kKeyNames.at(key[0]));
    EXPECT_EQ(line.count, key[2]);
    // Tag 0 means that the value is the fourth SHORT itself and not an offset into another tag.
    if (key[1] == 0) {
      EXPECT_EQ(line.type, "Short");
      ASSERT_TRUE(kValueNames.count({key[0], key[3]})) << "value " << key[3];
      EXPECT_EQ(line.value, kValueNames.at({key[0], key[3]}));
    } else if (key[1] == 34737) {
      EXPECT_EQ(line.type, "Ascii");
      ASSERT_LE(key[3] + key[2], ascii.size());
      std::string text = ascii.substr(key[3], key[2]);
      // Texts share one ASCII tag and each ends in a bar, which the key's count includes. Just
      // that one closing bar is dropped, as listgeo shows the text without it.
      if (!text.empty() && text.back() == '|') text.pop_back();
      EXPECT_EQ(line.value, "\"" + text + "\"");
    } else {
      ADD_FAILURE() << "a key in tag " << key[1];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TiffFixture, ::testing::ValuesIn(kFixtures), [](const auto& info) {
  // GoogleTest allows only letters, digits and underscores in a test name, so gtiff-le.tif becomes
  // gtiff_le_tif. Names must stay distinct after this, so two fixtures may not differ in
  // punctuation alone.
  std::string n = info.param.name;
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
});

// The .tfw that gdal_translate writes beside a GeoTIFF holds the same transform.
TEST(TiffWorldFiles, TheTransformEqualsGdalsWorldFile) {
  for (const Fixture& f : kFixtures) {
    if (!f.tfw) continue;
    SCOPED_TRACE(f.name);
    std::ifstream in(fixture(f.tfw));
    ImageTransform w;
    // A world file has six lines: x size, two rotation terms, y size, then x and y of the first
    // cell's centre. Reading into the fields by name keeps that order, and the rotated fixture
    // would show the two rotation terms exchanged.
    ASSERT_TRUE(in >> w.a >> w.d >> w.b >> w.e >> w.c >> w.f);
    ImageTransform ours;
    ASSERT_EQ(tiff_transform(fixture(f.name).c_str(), &ours), 1);
    EXPECT_TRUE(oracle::same_transform(ours, w, 1e-9));
  }
}

// BigTIFF (version 43) is outside the reader; GDAL reads it.
TEST(TiffBigTiff, IsRefusedAsNotATiffOfVersion42) {
  const std::string path = fixture("gtiff-bigtiff.tif");
  Opened t(path);
  EXPECT_EQ(t.handle, nullptr);
  int32_t rows, columns, bands;
  ImageTransform tr;
  // The functions that take a path have no handle to return, so they answer an unreadable file
  // with -1, which is distinct from their success value of 1.
  EXPECT_EQ(tiff_size(path.c_str(), &rows, &columns), -1);
  EXPECT_EQ(tiff_nbands(path.c_str(), &bands), -1);
  EXPECT_EQ(tiff_transform(path.c_str(), &tr), -1);
  // Placed after our own checks, so the refusal is tested even where GDAL is not installed. That
  // GDAL reads a width of 64 shows the file is sound and not refused for being damaged.
  if (!oracle::have("gdalinfo", "gdal-bin")) return;
  const oracle::Json info = oracle::gdalinfo(path);
  EXPECT_EQ(info.member("size")->items[0].number, 64);
}

}  // namespace
