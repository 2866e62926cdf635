// The TIFF directory reader on hand-built files: directory chains, entries in every mode, the
// checks of offsets, counts and types, and the handle checks.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tiff_test.h"

namespace {

using oracle::ScratchTest;
using rasterfix::TiffField;
using rasterfix::TiffIfd;
using rasterfix::TiffSpec;
using tifftest::Opened;
using tifftest::save;
using tifftest::values;

// ---- Directory chains ---------------------------------------------------------------------------

TiffIfd one_entry_ifd() {
  // The smallest directory that still has an entry: tag 256 with one SHORT of value 1. The chain
  // cases care about links and offsets, so what the entry says plays no part in them.
  TiffIfd d;
  d.fields = {rasterfix::tiff_shorts(256, {1})};
  return d;
}

// One file layout and how many directories the reader must give back for it. The count covers
// successful reads only; the call that answers none is not part of it.
struct ChainCase {
  const char* name;
  TiffSpec spec;
  int32_t directories;  // read before tifReadIFD answers none
};

// Each block builds a fresh spec and copies it into the list, so a changed offset or link in one
// case cannot leak into the next. Cases differ from a plain one-entry file in one respect each,
// which makes that respect the reason for the expected count.
std::vector<ChainCase> chain_cases() {
  std::vector<ChainCase> cases;
  {
    TiffSpec s;
    s.ifds.push_back(TiffIfd{});
    cases.push_back({"an IFD of 0 entries", s, 1});
  }
  {
    TiffSpec s;
    // One directory more than the reader accepts. The links are all good here, so only the limit
    // on the number of directories can end the chain: 32 reads succeed and the 33rd answers none.
    for (int i = 0; i < 33; ++i) s.ifds.push_back(one_entry_ifd());
    cases.push_back({"33 chained IFDs: the 33rd is none", s, 32});
  }
  {
    TiffSpec s;
    s.ifds.push_back(one_entry_ifd());
    // There is no image data, so the only directory starts right after the 8-byte header and 8 is
    // its own offset. The expected 32 shows that a loop is ended by the directory limit, not by
    // noticing an offset seen before.
    s.ifds[0].next = 8;  // the directory links to itself
    cases.push_back({"a chain that loops ends at 32", s, 32});
  }
  {
    TiffSpec s;
    s.ifds.push_back(one_entry_ifd());
    s.first = 100000;
    cases.push_back({"first IFD offset past the end", s, 0});
  }
  {
    TiffSpec s;
    s.ifds.push_back(one_entry_ifd());
    // The header takes bytes 0 to 7, so 4 lies in the file but cannot be where a directory starts.
    // A check against the file's end alone would let it through.
    s.first = 4;
    cases.push_back({"first IFD offset inside the header", s, 0});
  }
  {
    TiffSpec s;
    s.ifds.push_back(one_entry_ifd());
    s.first = 0;
    cases.push_back({"first IFD offset 0", s, 0});
  }
  {
    // At offset 8 the bytes say 100 entries; the file ends long before them.
    TiffSpec s;
    // Image data is laid down from offset 8, so pointing the first link there makes the reader
    // take 100, 0 as a little-endian entry count. At 12 bytes an entry the table would need 1200
    // bytes, far more than this file has.
    s.image = {100, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    s.ifds.push_back(one_entry_ifd());
    s.first = 8;
    cases.push_back({"entry table past the end", s, 0});
  }
  {
    TiffSpec s;
    s.ifds.push_back(one_entry_ifd());
    // The link is bad but the directory that carries it is sound, so the count is 1 and not 0: a
    // link is judged when it is followed, not when its directory is read.
    s.ifds[0].next = 0x7FFFFFF0;
    cases.push_back({"next IFD offset past the end", s, 1});
  }
  {
    TiffSpec s;
    s.big_endian = true;
    s.ifds.push_back(one_entry_ifd());
    s.ifds.push_back(one_entry_ifd());
    cases.push_back({"two IFDs, big-endian", s, 2});
  }
  return cases;
}

class TiffChain : public ScratchTest {};

// Each file is walked to the end of its chain. For the two big-endian directories that means three
// calls: two give a directory, the third gives null and sets the count to 0.
TEST_F(TiffChain, DirectoriesAreReadInChainOrderWithinTheChecks) {
  for (const ChainCase& c : chain_cases()) {
    SCOPED_TRACE(c.name);
    Opened t(save(dir_, c.spec));
    // A handle is expected even where the first directory offset is bad. Opening judges the
    // header's mark and version, while the offset is checked by the first tifReadIFD.
    ASSERT_NE(t.handle, nullptr);
    int32_t read = 0;
    // Starts at a value no case has, so the later check for 0 proves that the failing call wrote
    // the count.
    uint16_t count = 99;
    while (TiffDirectory* d = tifReadIFD(t.handle, &count)) {
      ++read;
      EXPECT_EQ(count, d->count);
      // Also the way out of the loop: if the reader lost its limit, the self-linking file would
      // otherwise keep this test running for ever.
      ASSERT_LE(read, kTiffMaxDirectories);
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(read, c.directories);
  }
}

TEST_F(TiffChain, AnEmptyDirectoryAnswersNoTag) {
  TiffSpec s;
  s.ifds.push_back(TiffIfd{});
  Opened t(save(dir_, s));
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  uint32_t count = 0, value = 0;
  // With no entries every lookup has to fail, including the lowest and highest tag a 16-bit number
  // can hold.
  for (uint16_t tag : {256, 257, 0, 65535}) EXPECT_EQ(tifReadTag(t.handle, d, tag, &count, &value), 0);
  uint16_t tag, type;
  // Index 0 equals the entry count here, so even the first index is out of range.
  EXPECT_EQ(tifGetEntry(t.handle, d, 0, &tag, &type, &count, &value), 0);
}

TEST_F(TiffChain, HeadersOfAnotherVersionOrCutShortGiveNoHandle) {
  // The lengths are given explicitly because the headers contain zero bytes. Built from the
  // literal alone, the first string would end after three bytes and fail for being short instead
  // of for its version. The second case reads as 0x2A00 in little-endian order, not 42, and the
  // third is one byte short of a whole header.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"version 43 (BigTIFF)", std::string("II\x2b\0\x08\0\0\0", 8)},
      {"version 42 written big-endian read as little", std::string("II\0\x2a\x08\0\0\0", 8)},
      {"7 bytes", std::string("II\x2a\0\x08\0\0", 7)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    oracle::put(at("h.tif"), c.bytes);
    Opened t(at("h.tif"));
    EXPECT_EQ(t.handle, nullptr);
  }
  // The same version bytes as the refused second case, but after MM they do mean 42, so the file
  // opens. The swap flag of 1 holds on a little-endian host, which these tests take for granted.
  oracle::put(at("m.tif"), std::string("MM\0\x2a\0\0\0\0", 8));
  Opened big(at("m.tif"));
  ASSERT_NE(big.handle, nullptr);
  EXPECT_EQ(tifNeedsSwap(big.handle), 1);
  EXPECT_EQ(big.next(), nullptr);  // first offset 0: no directory
}

TEST_F(TiffChain, MemoryExhaustionInReadingADirectoryGivesNone) {
  // In this style the child process runs the test program again and repeats the lines before the
  // EXPECT_EXIT, so it saves its own file. The variable is set inside the child's statement and
  // never reaches the parent or later tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TiffSpec s = rasterfix::tiff_strip_image(4, 2);
  const std::string path = save(dir_, s);
  EXPECT_EXIT(
      {
        ::setenv("ZEM_FAULT", "alloc:1", 1);
        Opened t(path);
        std::exit(t.handle && !t.next() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Entries and values ---------------------------------------------------------------------------

// A directory of inline and offset values of several types.
TiffSpec value_spec(bool big) {
  // The values are picked around the four-byte value field. Two SHORTs, four BYTEs and "abc" with
  // its closing zero fill it exactly, while three SHORTs need 6 bytes and go to an offset. 70000
  // does not fit 16 bits, so it shows a LONG cut short. Tag 33550 has to stay last, because
  // ValueFieldsAreInHostOrder expects it as the final entry.
  TiffSpec s;
  s.big_endian = big;
  TiffIfd d;
  d.fields = {rasterfix::tiff_shorts(256, {256}),
              rasterfix::tiff_shorts(257, {257}),
              rasterfix::tiff_shorts(258, {8, 16, 32}),
              rasterfix::tiff_longs(273, {70000}),
              rasterfix::tiff_ascii(305, "abc"),
              rasterfix::tiff_rationals(282, {{300, 1}}),
              rasterfix::tiff_bytes(333, 1, {1, 2, 3, 4}),
              rasterfix::tiff_shorts(40000, {7, 9}),
              rasterfix::tiff_floats(50000, {1.5f, 2.5f, -3.0f}),
              rasterfix::tiff_doubles(33550, {30, 30.5, -1e10})};
  s.ifds.push_back(d);
  return s;
}

// A request and its outcome. The index and count are in values, the buffer size is in bytes, and
// type 0 accepts whatever type the entry has. The expected list stays empty where the request must
// be refused.
struct ValueCase {
  const char* name;
  uint16_t tag, type;
  uint32_t index, count;
  size_t buffer_bytes;
  bool read;
  std::vector<double> expect;  // the values read
};

template <typename T>
std::vector<double> as_doubles(const void* p, size_t n) {
  std::vector<double> out;
  for (size_t i = 0; i < n; ++i) {
    T v;
    // Copied out byte by byte because the buffer is a plain byte array and need not be aligned for
    // T. The types used here all convert to double without loss, so the results can be compared
    // with ==.
    std::memcpy(&v, static_cast<const uint8_t*>(p) + i * sizeof(T), sizeof(T));
    out.push_back(static_cast<double>(v));
  }
  return out;
}

std::vector<double> decode(uint16_t type, const void* p, uint32_t count) {
  switch (type) {
    case kTiffByte: case kTiffAscii: return as_doubles<uint8_t>(p, count);
    case kTiffShort: return as_doubles<uint16_t>(p, count);
    case kTiffLong: return as_doubles<uint32_t>(p, count);
    // A RATIONAL is two LONGs, so one value yields two numbers. They are left undivided: 300/1
    // comes back as {300, 1}, which also shows whether numerator and denominator kept their order.
    case kTiffRational: return as_doubles<uint32_t>(p, 2 * count);
    case kTiffFloat: return as_doubles<float>(p, count);
    case kTiffDouble: return as_doubles<double>(p, count);
    default: return {};
  }
}

// The parameter is the byte order of the file, true for big-endian. Expected values are the same
// for both, since callers are to see host order.
class TiffValues : public ScratchTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TiffValues, ModeTwoServesInlineAndOffsetValuesAndRefusesWhatDoesNotFit) {
  // The refusals sit just beyond a limit. Index 1 with count 3 would end at value 4 of 3, and
  // three SHORTs need 6 bytes where 5 are offered. A refused request gives nothing at all: it is
  // neither shortened to what fits nor converted to the type asked for.
  const ValueCase cases[] = {
      {"three SHORTs at an offset", 258, kTiffShort, 0, 3, 6, true, {8, 16, 32}},
      {"the last SHORT", 258, kTiffShort, 2, 1, 2, true, {32}},
      {"index = count", 258, kTiffShort, 3, 1, 2, false, {}},
      {"a count past the entry", 258, kTiffShort, 1, 3, 6, false, {}},
      {"more than the entry holds", 258, kTiffShort, 0, 4, 8, false, {}},
      {"a wrong type", 258, kTiffDouble, 0, 1, 8, false, {}},
      {"any type", 258, 0, 0, 3, 6, true, {8, 16, 32}},
      {"a buffer too small", 258, kTiffShort, 0, 3, 5, false, {}},
      {"an absent tag", 999, kTiffShort, 0, 1, 2, false, {}},
      {"one SHORT inline", 256, kTiffShort, 0, 1, 2, true, {256}},
      {"two SHORTs inline", 40000, kTiffShort, 0, 2, 4, true, {7, 9}},
      {"the second SHORT inline", 40000, kTiffShort, 1, 1, 2, true, {9}},
      {"one LONG inline", 273, kTiffLong, 0, 1, 4, true, {70000}},
      {"ASCII inline", 305, kTiffAscii, 0, 4, 4, true, {'a', 'b', 'c', 0}},
      {"four BYTEs inline", 333, kTiffByte, 0, 4, 4, true, {1, 2, 3, 4}},
      {"a RATIONAL", 282, kTiffRational, 0, 1, 8, true, {300, 1}},
      {"FLOATs: 4 bytes a value", 50000, kTiffFloat, 0, 3, 12, true, {1.5, 2.5, -3}},
      {"DOUBLEs", 33550, kTiffDouble, 0, 3, 24, true, {30, 30.5, -1e10}},
      {"DOUBLEs from index 1", 33550, kTiffDouble, 1, 2, 16, true, {30.5, -1e10}},
  };
  Opened t(save(dir_, value_spec(GetParam())));
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Eight extra bytes follow the size told to the reader, filled with 0xEE. The first of them is
    // checked after every case, refused ones included, so a write of one value too many is caught.
    std::vector<uint8_t> buf(c.buffer_bytes + 8, 0xEE);
    uint32_t n = c.count;
    const int64_t r = tifGetTag(t.handle, d, c.tag, c.index, buf.data(), c.buffer_bytes, &n, kTiffValues, c.type);
    EXPECT_EQ(r, c.read ? 1 : 0);
    if (c.read) {
      // The case that asks for any type passes 0, which decode cannot interpret. It reads tag 258,
      // whose entry holds SHORTs.
      const uint16_t type = c.type ? c.type : static_cast<uint16_t>(kTiffShort);
      EXPECT_EQ(decode(type, buf.data(), c.count), c.expect);
    }
    EXPECT_EQ(buf[c.buffer_bytes], 0xEE) << "a byte past the buffer was written";
  }
  uint8_t buf[8];
  // The tag, index, buffer and count are all good, so the mode number is the only ground for
  // refusal.
  for (int32_t mode : {1, 4, 6, -1}) {
    uint32_t n = 1;
    EXPECT_EQ(tifGetTag(t.handle, d, 256, 0, buf, sizeof buf, &n, mode), 0) << "mode " << mode;
  }
}

TEST_P(TiffValues, ValueFieldsAreInHostOrder) {
  Opened t(save(dir_, value_spec(GetParam())));
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(tifNeedsSwap(t.handle), GetParam() ? 1 : 0);
  uint32_t count = 0, value = 0;
  // A SHORT occupies the first two bytes of the field in both byte orders. Big-endian 256 is
  // stored as 01 00 00 00; swapping that as one 32-bit number would give 0x01000000, so the swap
  // has to follow the entry's type.
  ASSERT_EQ(tifReadTag(t.handle, d, 256, &count, &value), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(value, 256u);
  ASSERT_EQ(tifReadTag(t.handle, d, 257, &count, &value), 1);
  EXPECT_EQ(value, 257u);
  ASSERT_EQ(tifReadTag(t.handle, d, 273, &count, &value), 1);
  EXPECT_EQ(value, 70000u);
  // Mode 0 is the value field and count, as tifReadTag gives them.
  uint8_t field[4];
  uint32_t n = 0;
  // Three SHORTs do not fit the field, so it holds their offset. Where that lies depends on the
  // file's layout, which is why the field is compared with what tifReadTag gives and not with a
  // fixed number. In this mode success is answered with the value count, 3, instead of 1.
  EXPECT_EQ(tifGetTag(t.handle, d, 258, 0, field, sizeof field, &n, kTiffValueField), 3);
  EXPECT_EQ(n, 3u);
  ASSERT_EQ(tifReadTag(t.handle, d, 258, &count, &value), 1);
  EXPECT_EQ(std::memcmp(field, &value, 4), 0);
  // Entries in directory order; n = the entry count answers 0.
  uint16_t tag = 0, type = 0;
  ASSERT_EQ(tifGetEntry(t.handle, d, 0, &tag, &type, &count, &value), 1);
  EXPECT_EQ(tag, 256);
  EXPECT_EQ(type, kTiffShort);
  ASSERT_EQ(tifGetEntry(t.handle, d, d->count - 1, &tag, &type, &count, &value), 1);
  EXPECT_EQ(tag, 33550);
  EXPECT_EQ(type, kTiffDouble);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(tifGetEntry(t.handle, d, d->count, &tag, &type, &count, &value), 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, TiffValues, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

class TiffDamage : public ScratchTest {};

TEST_F(TiffDamage, EntriesWhoseDataCannotBeReachedAreListedButNotRead) {
  struct Case {
    const char* name;
    TiffField field;
  };
  // Takes its own copy and overwrites only the value field, leaving type and count as built. The
  // reader therefore finds a well-formed entry that points to the wrong place.
  auto with_field = [](TiffField f, uint32_t value_field) {
    f.field = value_field;
    return f;
  };
  TiffField huge = rasterfix::tiff_doubles(33550, {1, 2, 3});
  // The product is 0x100000008, whose low 32 bits are 8. Worked out in 32 bits, the data would
  // seem to be 8 bytes at offset 8, which lie within the file, and the entry would wrongly pass.
  huge.count = 0x20000001;  // 8 x count overflows 32 bits
  huge.field = 8;
  TiffField unknown = rasterfix::tiff_longs(40001, {5});
  unknown.type = 13;
  TiffField zero_type = rasterfix::tiff_longs(40002, {5});
  zero_type.type = 0;
  // Three DOUBLEs from offset 130 end at 154, so the third case needs a file longer than 130 and
  // shorter than 154 bytes. A change to the layout of tiff_strip_image can quietly turn it into a
  // different case. Types 13 and 0 have size 0 in tifTypeSize, so no data length can be worked out
  // for them.
  const Case cases[] = {
      {"data offset past the end", with_field(rasterfix::tiff_doubles(33550, {1, 2, 3}), 100000)},
      {"count x size overflows", huge},
      {"data running past the end", with_field(rasterfix::tiff_doubles(33550, {1, 2, 3}), 130)},
      {"type 13", unknown},
      {"type 0", zero_type},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec s = rasterfix::tiff_strip_image(4, 2);
    // Added last, so the damaged entry is found at index count - 1 whichever tags the strip image
    // brings along.
    s.ifds[0].fields.push_back(c.field);
    Opened t(save(dir_, s));
    TiffDirectory* d = t.next();
    ASSERT_NE(d, nullptr) << "the directory itself is sound";
    uint16_t tag, type;
    uint32_t count, value;
    ASSERT_EQ(tifGetEntry(t.handle, d, d->count - 1, &tag, &type, &count, &value), 1);
    EXPECT_EQ(tag, c.field.tag);
    EXPECT_EQ(type, c.field.type);
    EXPECT_EQ(count, c.field.count);
    uint8_t buf[64];
    uint32_t n = 1;
    EXPECT_EQ(tifGetTag(t.handle, d, tag, 0, buf, sizeof buf, &n, kTiffValues, 0), 0);
    // Mode 3 counts in bytes where mode 2 counts in values, so the whole buffer is asked for here.
    // Both modes have to refuse the entry.
    n = sizeof buf;
    EXPECT_EQ(tifGetTag(t.handle, d, tag, 0, buf, sizeof buf, &n, kTiffBytes), 0);
    // The sound entries of the directory still read.
    EXPECT_EQ(values<uint16_t>(t.handle, d, 256, kTiffShort, 0, 1), std::vector<uint16_t>{4});
  }
}

// ---- Piece-wise modes 3 and 5 ---------------------------------------------------------------------

class TiffPieces : public ScratchTest {};

TEST_F(TiffPieces, ModeThreeReadsATagsBytesPieceByPiece) {
  const std::string text = "Morvane raster fixture, forty characters";
  TiffSpec s = rasterfix::tiff_strip_image(4, 2, true);
  s.ifds[0].fields.push_back(rasterfix::tiff_ascii(305, text));
  s.ifds[0].fields.push_back(rasterfix::tiff_ascii(306, "ab"));
  Opened t(save(dir_, s));
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  std::string got;
  char buf[7];
  // The count goes in by address and is set afresh for each call. The reader keeps its place
  // between calls: the 40 characters and the closing zero come as five pieces of 7 and one of 6,
  // and the next call answers 0 and ends the loop.
  for (int64_t n; (n = [&] {
         uint32_t c = sizeof buf;
         return tifGetTag(t.handle, d, 305, 0, buf, sizeof buf, &c, kTiffBytes);
       }()) > 0;)
    got.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(got, text + '\0');
  // Another tag starts its own run; coming back starts again from the first byte.
  char small[16] = {};
  uint32_t c = sizeof small;
  EXPECT_EQ(tifGetTag(t.handle, d, 306, 0, small, sizeof small, &c, kTiffBytes), 3) << "inline bytes";
  EXPECT_STREQ(small, "ab");
  c = 7;
  // The call for tag 306 broke off the run, so this one begins at byte 0. The next request for 305
  // carries on from byte 7, which is why the order of these calls matters.
  EXPECT_EQ(tifGetTag(t.handle, d, 305, 0, buf, sizeof buf, &c, kTiffBytes), 7);
  EXPECT_EQ(std::string(buf, 7), text.substr(0, 7));
  // A count above the buffer is held to the buffer.
  c = 1000;
  EXPECT_EQ(tifGetTag(t.handle, d, 305, 0, buf, 3, &c, kTiffBytes), 3);
  EXPECT_EQ(std::string(buf, 3), text.substr(7, 3));
  c = 4;
  EXPECT_EQ(tifGetTag(t.handle, d, 999, 0, buf, sizeof buf, &c, kTiffBytes), 0);
}

TEST_F(TiffPieces, ModeFiveReadsTheDataAtEachOffset) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    TiffSpec s;
    s.big_endian = big;
    // The image starts at offset 8, so the byte at file offset p has the value p + 92. An offset
    // of 18 therefore starts at 110, and the expected bytes below show directly which offset was
    // used.
    for (int i = 0; i < 30; ++i) s.image.push_back(static_cast<uint8_t>(100 + i));
    TiffIfd d0;
    d0.fields = {rasterfix::tiff_longs(273, {8, 18, 28}),    // three strips of LONG offsets
                 rasterfix::tiff_shorts(324, {12, 20}),      // two SHORT offsets inline
                 rasterfix::tiff_longs(40003, {30}),         // one LONG inline
                 rasterfix::tiff_longs(40004, {8, 999999})};  // the second past the end
    s.ifds.push_back(d0);
    Opened t(save(dir_, s));
    TiffDirectory* d = t.next();
    ASSERT_NE(d, nullptr);
    // Returns just the bytes the reader says it delivered, so a refusal shows up as an empty
    // vector.
    auto read = [&](uint16_t tag, uint32_t index, uint32_t count) {
      std::vector<uint8_t> buf(count);
      uint32_t c = count;
      const int64_t n = tifGetTag(t.handle, d, tag, index, buf.data(), buf.size(), &c, kTiffOffsetBytes);
      buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
      return buf;
    };
    // The first two calls are identical and differ only in what came before them: bytes 18 to 21,
    // then 22 to 25. Changing the index drops that position.
    EXPECT_EQ(read(273, 1, 4), (std::vector<uint8_t>{110, 111, 112, 113}));
    EXPECT_EQ(read(273, 1, 4), (std::vector<uint8_t>{114, 115, 116, 117})) << "the same strip continues";
    EXPECT_EQ(read(273, 0, 2), (std::vector<uint8_t>{100, 101})) << "another index starts again";
    EXPECT_EQ(read(273, 3, 2), std::vector<uint8_t>{}) << "index = count";
    // Both offsets share one value field. If a big-endian field were swapped as a single LONG, the
    // two SHORTs would change places and element 0 would start at 112 instead of 104.
    EXPECT_EQ(read(324, 0, 2), (std::vector<uint8_t>{104, 105})) << "element 0 of two SHORTs";
    EXPECT_EQ(read(324, 1, 2), (std::vector<uint8_t>{112, 113})) << "element 1 of two SHORTs";
    EXPECT_EQ(read(40003, 0, 3), (std::vector<uint8_t>{122, 123, 124}));
    EXPECT_EQ(read(40004, 1, 2), std::vector<uint8_t>{}) << "an offset past the end";
  }
}

// ---- Handles ----------------------------------------------------------------------------------

class TiffHandles : public ScratchTest {};

TEST_F(TiffHandles, ADirectoryOfAnotherHandleIsRefused) {
  const std::string a = save(dir_, rasterfix::tiff_strip_image(4, 2), "a.tif");
  const std::string b = save(dir_, rasterfix::tiff_strip_image(6, 3), "b.tif");
  Opened ta(a), tb(b);
  TiffDirectory* da = ta.next();
  TiffDirectory* db = tb.next();
  ASSERT_NE(da, nullptr);
  ASSERT_NE(db, nullptr);
  uint32_t count = 0, value = 0;
  // Both files have tag 256, so a reader that did not check the owner would answer with the other
  // image's width. The directory itself is fine: its own handle still accepts such a lookup at the
  // end of the test.
  EXPECT_EQ(tifReadTag(tb.handle, da, 256, &count, &value), 0);
  EXPECT_EQ(oracle::last_message(), "tifReadTag: invalid IFD");
  uint16_t tag, type;
  EXPECT_EQ(tifGetEntry(tb.handle, da, 0, &tag, &type, &count, &value), 0);
  uint8_t buf[8];
  uint32_t n = 1;
  EXPECT_EQ(tifGetTag(tb.handle, da, 256, 0, buf, sizeof buf, &n, kTiffValues, kTiffShort), 0);
  EXPECT_EQ(tifReadTag(tb.handle, nullptr, 256, &count, &value), 0);
  ASSERT_EQ(tifReadTag(tb.handle, db, 256, &count, &value), 1);
  EXPECT_EQ(value, 6u);
}

TEST_F(TiffHandles, ABadMagicIsAnsweredWithTheFailureValue) {
  Opened t(save(dir_, rasterfix::tiff_strip_image(4, 2)));
  TiffDirectory* d = t.next();
  ASSERT_NE(d, nullptr);
  // Spoils a live handle, so that each call below has to notice the bad mark before it uses the
  // directory or the arguments. The failure value differs by function: null, 0, or -1 from
  // tifAllocSpace.
  t.handle->magic = 0x1234;
  uint32_t count = 0, value = 0;
  EXPECT_EQ(tifReadTag(t.handle, d, 256, &count, &value), 0);
  EXPECT_EQ(oracle::last_message(), "tifReadTag: bad magic number");
  EXPECT_EQ(tifReadIFD(t.handle, nullptr), nullptr);
  uint16_t tag, type;
  EXPECT_EQ(tifGetEntry(t.handle, d, 0, &tag, &type, &count, &value), 0);
  EXPECT_EQ(tifAllocSpace(t.handle, 4), -1);
  EXPECT_EQ(tifClose(t.handle, 0), 0);
  EXPECT_EQ(oracle::last_message(), "bad magic number");
  // The refused close must have left the handle in memory, since it is written to here. With the
  // right magic back, it can be closed properly when the test ends.
  t.handle->magic = kTiffMagic;
}

TEST_F(TiffHandles, ClosingAReadHandleWritesNothing) {
  const std::string path = save(dir_, rasterfix::tiff_strip_image(4, 2));
  const std::string before = oracle::get(path);
  {
    // Opened for update, so a stray write would really reach the file. The inner block ends the
    // handle's life before the bytes are compared, which brings anything written on closing into
    // the comparison.
    Opened t(path, "r+b");
    ASSERT_NE(t.next(), nullptr);
  }
  EXPECT_EQ(oracle::get(path), before);
}

TEST(TiffSmallRoutines, TypeSizesFindAndSort) {
  // Indexed by type number. Types 0 and 13 at the two ends are unknown and have size 0, which is
  // also the answer for 65535, far beyond the table.
  const int32_t sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0};
  for (uint16_t type = 0; type < 14; ++type) EXPECT_EQ(tifTypeSize(type), sizes[type]) << "type " << type;
  EXPECT_EQ(tifTypeSize(65535), 0);
  // Deliberately out of tag order, and searched before it is sorted, so tifFindTag may not rely on
  // sorted entries. A miss sets the index to kTiffTagAbsent instead of leaving the 2 from the
  // search before.
  TiffEntry entries[4] = {{300, 3, 1, 0}, {256, 3, 1, 0}, {280, 4, 1, 0}, {257, 3, 1, 0}};
  uint32_t index = 0;
  EXPECT_EQ(tifFindTag(entries, 280, 4, &index), &entries[2]);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(tifFindTag(entries, 999, 4, &index), nullptr);
  EXPECT_EQ(index, kTiffTagAbsent);
  tifSortEntries(entries, 4);
  EXPECT_EQ(entries[0].tag, 256);
  EXPECT_EQ(entries[1].tag, 257);
  EXPECT_EQ(entries[2].tag, 280);
  EXPECT_EQ(entries[3].tag, 300);
}

}  // namespace
