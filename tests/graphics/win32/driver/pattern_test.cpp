// Fill-pattern files in their four forms, with X11 bitmap and BMP fixtures written by netpbm
// from one checked-in PBM, hexadecimal tokens, and the pattern slots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/pattern.h"

namespace {

namespace fs = std::filesystem;
const std::string kData = std::string(MORVANE_SOURCE_DIR) + "/tests/graphics/win32/data";

// Each test works in a directory of its own. A file is put there by write() from literal bytes or
// by netpbm() from the checked-in picture; read() then hands its path to read_pattern_file and
// gathers what the call gave back.
class Patterns : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Within one process the
    // name repeats, which works because TearDown removes the directory before the next SetUp.
    dir = fs::temp_directory_path() / ("patterns-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& bytes) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A netpbm program run on the checked-in PBM; the test fails naming it when it cannot run.
  std::string netpbm(const std::string& command, const std::string& name) {
    std::string out = (dir / name).string();
    std::string line = command + " " + kData + "/pattern.pbm > " + out + " 2>/dev/null";
    EXPECT_EQ(std::system(line.c_str()), 0) << "netpbm's " << command << " (scripts/install-deps.sh installs netpbm)";
    return out;
  }
  struct Read {
    int32_t status, height, width, count;
    std::vector<uint8_t> bits;
  };
  // The outputs start at -1 and 0xEE so that a test can tell what a refused file left untouched.
  // On status 0 the buffer is cut to the reported count and compares directly with an expected
  // vector; otherwise it keeps its full length, so bits[0] can still be read.
  static Read read(const std::string& path) {
    Read r{0, -1, -1, -1, std::vector<uint8_t>(kPatternBytes + 1, 0xEE)};
    r.status = read_pattern_file(path.c_str(), &r.height, &r.width, &r.count, r.bits.data(), r.bits.size());
    if (r.status == 0) r.bits.resize(static_cast<size_t>(r.count));
    return r;
  }
  // A 1-bit BMP of the given width and height (rows of zeros but the first pixel of the top
  // row), colour 0 black unless said otherwise.
  static std::string bmp(int32_t width, int32_t height, int bits, uint32_t imageSize, bool blackFirst = true,
                         uint32_t compression = 0) {
    // A BMP row is rounded up to whole bytes and then to a multiple of four: 16 pixels of 1 bit
    // take 2 bytes and become 4, 300 pixels take 38 and become 40.
    int32_t row = ((bits * width + 7) / 8 + 3) / 4 * 4;
    int32_t colours = bits <= 8 ? 1 << bits : 0;
    // File header, info header and four bytes a colour: the pixels of a 1-bit file start at byte
    // 62, those of a 24-bit file, which has no colour table, at 54.
    uint32_t offset = 14 + 40 + static_cast<uint32_t>(colours) * 4;
    std::string b = "BM";
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF); };
    auto u16 = [&](uint16_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
    u32(offset + static_cast<uint32_t>(row * height));
    u32(0);
    u32(offset);
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(static_cast<uint16_t>(bits));
    u32(compression);
    u32(imageSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int i = 0; i < colours; ++i) {
      // The comparison holds for colour 0 when black comes first and for the other colours when it
      // does not, so blackFirst = false gives white, then black.
      uint8_t v = (i == 0) == blackFirst ? 0 : 255;
      b += std::string(3, static_cast<char>(v));
      b += '\0';
    }
    for (int32_t r = 0; r < height; ++r) {
      std::string line(static_cast<size_t>(row), '\0');
      if (r == height - 1) line[0] = static_cast<char>(0x80);  // the file's last row is the top one
      b += line;
    }
    return b;
  }
  fs::path dir;
};

// Three rows of four bytes, leftmost pixel in the high bit. The picture is 12 wide, so 0x80, 0x10
// sets pixels 0 and 11, and the last 20 bits of a row are zero padding.
const std::vector<uint8_t> kPbmBits = {0x80, 0x10, 0, 0, 0x60, 0x60, 0, 0, 0xFF, 0xF0, 0, 0};

TEST_F(Patterns, NetpbmFixturesGiveThePbmPixels) {
  for (const char* tool : {"pbmtoxbm", "ppmtobmp -bpp=1"}) {
    SCOPED_TRACE(tool);
    Read r = read(netpbm(tool, "fixture"));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.width, 12);
    EXPECT_EQ(r.height, 3);
    EXPECT_EQ(r.bits, kPbmBits);
    // A truncated copy is refused, and nothing is written to the caller's buffer.
    std::ifstream in((dir / "fixture").string(), std::ios::binary);
    std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Read cut = read(write("cut", whole.substr(0, whole.size() - 12)));
    EXPECT_NE(cut.status, 0);
    EXPECT_EQ(cut.bits[0], 0xEE);
    EXPECT_EQ(cut.width, -1);
  }
}

TEST_F(Patterns, FourFormsTable) {
  struct Case {
    const char* what;
    std::string file;
    int32_t status;
    std::vector<uint8_t> bits;
  };
  // X11 bytes hold the leftmost pixel in the low bit: 0x80, 0x03 in the first case means pixels 7,
  // 8 and 9, which come back as 0x01, 0xC0 and two bytes of padding. The statuses separate a
  // header that is not accepted (2), a picture too wide (3), bad contents (4) and an unsupported
  // depth (5).
  const Case cases[] = {
      {"X11 bitmap of width 10",
       "#define p_width 10\n#define p_height 2\nstatic char p_bits[] = {\n 0x01, 0x00, 0x80, 0x03};\n", 0,
       {0x80, 0x00, 0, 0, 0x01, 0xC0, 0, 0}},
      {"X11 bitmap with a byte too many", "#define p_width 8\n#define p_height 1\nstatic char p[] = {\n0x01,0x02};\n", 4, {}},
      {"X11 bitmap with a bad token", "#define p_width 8\n#define p_height 1\nstatic char p[] = {\n0x0g};\n", 4, {}},
      {"X11 bitmap without its static line", "#define p_width 8\n#define p_height 1\n", 2, {}},
      {"X11 bitmap too narrow", "#define p_width 7\n#define p_height 1\nstatic\n", 2, {}},
      {"X11 bitmap too wide", "#define p_width 257\n#define p_height 1\nstatic\n", 3, {}},
      {"character picture", "!\n9 2 2\nX\n.\nX.......X\n.XXXXXXX.\n", 0, {0x80, 0x80, 0, 0, 0x7F, 0, 0, 0}},
      {"character picture, a short line", "!\n9 2 2\nX\n.\nX.......X\n.XXX\n", 4, {}},
      {"character picture, a foreign character", "!\n8 1 2\nX\n.\nX..o....\n", 4, {}},
      {"character picture, one picture character", "!\n8 1 1\nX\n.\nX.......\n", 4, {}},
      {"character picture, depth 3", "!\n8 1 3\nX\n.\nX.......\n", 5, {}},
      {"icon file", "/* Width=16, Height=2, Depth=1 */\n/* skipped */\n 0x8001, 0xFFFF\n", 0,
       {0x80, 0x01, 0, 0, 0xFF, 0xFF, 0, 0}},
      {"icon file of depth 2", "/* Width=16, Height=2, Depth=2 */\n\n 0x8001\n", 5, {}},
      {"not a pattern", "hello\n", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Read r = read(write("p", c.file));
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) EXPECT_EQ(r.bits, c.bits);
  }
  EXPECT_EQ(read((dir / "missing").string()).status, 1);
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that simply
  // opened the path would hang the test here.
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fifo).status, 1) << "a FIFO is refused, not waited on";
}

TEST_F(Patterns, BmpCases) {
  struct Case {
    const char* what;
    std::string file;
    int32_t status;
  };
  // The truncated file would be 62 + 8 x 4 = 94 bytes long; cutting it at 70 leaves the headers
  // and two of its eight rows.
  const Case cases[] = {
      {"width 300", bmp(300, 2, 1, 0), 3},
      {"4 bits", bmp(16, 2, 4, 0), 5},
      {"24 bits", bmp(16, 2, 24, 0), 5},
      {"compressed", bmp(16, 2, 1, 0, true, 1), 2},
      {"width 4", bmp(4, 2, 1, 0), 2},
      {"truncated pixels", bmp(16, 8, 1, 0).substr(0, 70), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read(write("b.bmp", c.file)).status, c.status);
  }
  // Colour 0 black: the bits come back inverted; colour 0 white: as they are. The header's image
  // size (0, or more than the buffer holds) does not decide how much is copied.
  for (uint32_t imageSize : {0u, 8193u, 16u}) {
    SCOPED_TRACE(imageSize);
    Read black = read(write("k.bmp", bmp(16, 4, 1, imageSize, true)));
    ASSERT_EQ(black.status, 0);
    ASSERT_EQ(black.count, 16);
    EXPECT_EQ(black.bits[0], 0x7F) << "top row first, inverted";
    EXPECT_EQ(black.bits[4], 0xFF);
    Read white = read(write("w.bmp", bmp(16, 4, 1, imageSize, false)));
    ASSERT_EQ(white.status, 0);
    EXPECT_EQ(white.bits[0], 0x80);
    EXPECT_EQ(white.bits[4], 0x00);
  }
  // 256 pixels take 32 bytes a row, and 256 such rows make the 8192 bytes. One pixel more in width
  // is refused, as the X11 case of 257 shows.
  Read full = read(write("f.bmp", bmp(256, 256, 1, 0, false)));
  EXPECT_EQ(full.status, 0);
  EXPECT_EQ(full.count, 8192);
}

TEST(PatternTokens, HexAndReverse) {
  struct Case {
    const char* token;
    int32_t result, value;
  };
  // Result 0 stores a value, -1 means the token holds no number, and 1 means a bad digit inside
  // one. A leading blank and a closing comma or brace do not spoil the number.
  for (Case c : {Case{"0xFF,", 0, 255}, Case{"};", -1, 0}, Case{"0x1g", 1, 0}, Case{" 0x0a}", 0, 10}, Case{"x", -1, 0}}) {
    int32_t v = -1;
    EXPECT_EQ(pattern_hex_token(c.token, &v), c.result) << c.token;
    if (c.result == 0) EXPECT_EQ(v, c.value) << c.token;
  }
  EXPECT_EQ(bit_reverse8(0x01), 0x80);
  // The ninth bit is dropped, and 0xC3 reads the same in both directions, so the low byte comes
  // back unchanged.
  EXPECT_EQ(bit_reverse8(0x1C3), 0xC3);
}

TEST(PatternSlots, StoreAndFetch) {
  uint8_t out[kPatternBytes];
  int32_t w = 0, h = 0;
  // The slot table outlives a test, so it is freed first to reach the state without a table, and
  // again at the end.
  pattern_slots_free();
  EXPECT_EQ(pattern_slot_fetch(1, 0, &w, &h, out, sizeof out), 1) << "no table";
  pattern_slots_alloc(3);
  const uint8_t bits[8] = {0x81, 0x00, 0, 0, 0x01, 0x80, 0, 0};
  EXPECT_EQ(pattern_slot_store(4, 16, 2, bits), 1);
  ASSERT_EQ(pattern_slot_store(2, 16, 2, bits), 0);
  EXPECT_EQ(pattern_slot_fetch(1, 0, &w, &h, out, sizeof out), 2) << "empty";
  w = 16;
  h = 0;
  EXPECT_EQ(pattern_slot_fetch(2, 0, &w, &h, out, sizeof out), 3);
  // Both sizes zero ask for the stored size, which is written back to w and h; one zero beside a
  // real size was refused above with 3.
  w = h = 0;
  ASSERT_EQ(pattern_slot_fetch(2, 1, &w, &h, out, sizeof out), 0);
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 2);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{0x81, 0x00, 0x01, 0x80})) << "packed rows";
  w = 32;
  h = 4;
  // Row 0x81, 0x00 doubled in width is 0xC0, 0x03, 0x00, 0x00; reversing the bits within each byte
  // then gives 0x03, 0xC0.
  ASSERT_EQ(pattern_slot_fetch(2, 3, &w, &h, out, sizeof out), 0);
  EXPECT_EQ(out[0], 0x03) << "scaled twice as wide, then reversed";
  EXPECT_EQ(out[1], 0xC0);
  w = 5000;
  h = 5000;
  EXPECT_EQ(pattern_slot_fetch(2, 0, &w, &h, out, sizeof out), 4) << "beyond the largest scaled size";
  pattern_slots_free();
}

}  // namespace
