// BMP files into bitmaps, with fixtures written by netpbm from small checked-in PNM files, the
// files that must be refused, and the picture-button parts as golden pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layer.h"
#include "xlib/bitmap.h"

namespace {

namespace fs = std::filesystem;
const std::string kData = std::string(MORVANE_SOURCE_DIR) + "/tests/graphics/win32/data";

// The pixels of a plain PNM file (P1 or P3) as COLORREFs, rows from the top.
W32Picture pnm(const std::string& path) {
  std::ifstream in(path);
  std::string magic;
  W32Picture p;
  int max = 1;
  in >> magic >> p.width >> p.height;
  // A P1 file has no maximum field, so reading one there would swallow its first pixel. For P3 the
  // value is only stepped over: samples are not scaled, so a fixture must use 255 to give true
  // colours.
  if (magic == "P3") in >> max;
  for (int i = 0; i < p.width * p.height; ++i) {
    // P1 pixels are read as whitespace-separated numbers, so the digits need blanks between them.
    // A 1 is black in this format, the reverse of an intensity.
    if (magic == "P1") {
      int bit;
      in >> bit;
      p.pixels.push_back(bit ? RGB(0, 0, 0) : RGB(255, 255, 255));
    } else {
      int r, g, b;
      in >> r >> g >> b;
      p.pixels.push_back(RGB(static_cast<BYTE>(r), static_cast<BYTE>(g), static_cast<BYTE>(b)));
    }
  }
  return p;
}

// Each case gets a scratch directory and a screen DC on top of the layer's own set-up. The helpers
// make or read files there, and load() passes them to bmp_load with that DC.
class BitmapFiles : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("bmp-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    dc = GetDC(nullptr);
  }
  void TearDown() override {
    // The DC goes back while the layer is still up, so this comes before Layer::TearDown.
    ReleaseDC(nullptr, dc);
    fs::remove_all(dir);
    Layer::TearDown();
  }
  std::string netpbm(const std::string& command, const std::string& input, const std::string& name) {
    std::string out = (dir / name).string();
    std::string line = command + " " + kData + "/" + input + " > " + out + " 2>/dev/null";
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value. After a failed command the path is still returned, and the caller's load
    // reports the rest.
    EXPECT_EQ(std::system(line.c_str()), 0) << "netpbm's " << command << " (scripts/install-deps.sh installs netpbm)";
    return out;
  }
  static std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string write(const std::string& name, const std::string& b) {
    std::string p = (dir / name).string();
    std::ofstream(p, std::ios::binary) << b;
    return p;
  }
  // Loads and gives the status; the message said (if any) in `said`.
  int16_t load(const std::string& path, HBITMAP* b, int32_t* w, int32_t* h, std::string* said) {
    // Both streams are captured, so a message is found whichever one it went to. `said` is
    // overwritten on each call and is empty when nothing was printed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int16_t s = bmp_load(dc, path.c_str(), b, w, h);
    *said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return s;
  }
  fs::path dir;
  HDC dc = nullptr;
};

TEST_F(BitmapFiles, NetpbmFixturesGiveThePnmPixels) {
  struct Case {
    const char* command;
    const char* input;
  };
  // One case for each depth, 1, 4, 8 and 24 bits. The expected pixels come from the PNM source
  // itself, so no golden picture is needed.
  for (Case c : {Case{"ppmtobmp -bpp=1", "pattern.pbm"}, Case{"ppmtobmp -bpp=4", "picture.ppm"},
                 Case{"ppmtobmp -bpp=8", "picture.ppm"}, Case{"ppmtobmp -bpp=24", "picture.ppm"}}) {
    SCOPED_TRACE(c.command);
    std::string file = netpbm(c.command, c.input, "f.bmp");
    HBITMAP b = nullptr;
    int32_t w = 0, h = 0;
    std::string said;
    ASSERT_EQ(load(file, &b, &w, &h, &said), 1) << said;
    W32Picture want = pnm(kData + "/" + c.input);
    EXPECT_EQ(w, want.width);
    EXPECT_EQ(h, want.height);
    EXPECT_TRUE(w32_bitmap_picture(b) == want);
    int16_t bh = 0, bw = 0;
    EXPECT_EQ(bmp_size(b, &bh, &bw), 1);
    EXPECT_EQ(bh, want.height) << "height first";
    EXPECT_EQ(bw, want.width);
    DeleteObject(b);

    // A truncated copy is refused with a message naming the file, and nothing is made.
    std::string whole = bytes_of(file);
    // The last three bytes belong to the pixel data, so the header is intact and still promises
    // more than the copy holds.
    std::string cut = write("cut.bmp", whole.substr(0, whole.size() - 3));
    // Counted after the good bitmap was deleted, so a bitmap left behind by the refused load shows
    // as one more.
    int before = w32_live_objects("bitmap");
    ASSERT_EQ(load(cut, &b, &w, &h, &said), 0);
    EXPECT_NE(said.find(cut), std::string::npos) << said;
    EXPECT_EQ(w32_live_objects("bitmap"), before);
  }
}

// A BMP of 2 x 2 pixels of 8 bits (colour 1 red, the rest black) with `gap` bytes between its
// colour table and its pixels, the offset saying so.
std::string bmp8(uint32_t gap, uint16_t bits = 8, uint32_t offsetExtra = 0, int32_t width = 2) {
  std::string b = "BM";
  // BMP fields are little-endian whatever the host: 5000 (0x1388) is written as 88 13 00 00.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF); };
  auto u16 = [&](uint16_t v) { b += static_cast<char>(v & 0xFF); b += static_cast<char>(v >> 8); };
  // Only depths up to 8 bits carry a colour table: 256 entries at 8 bits, none at 16 or 32.
  uint32_t colours = bits <= 8 ? 1u << bits : 0;
  // File header, info header, colour table, then the gap: 14 + 40 + 1024 + 8 = 1086 for bmp8(8).
  // offsetExtra raises the stated offset without adding any bytes, which is how an offset past the
  // end is made.
  uint32_t offset = 14 + 40 + colours * 4 + gap + offsetExtra;
  // Rows are padded to a multiple of 4 bytes: 2 pixels of 8 bits give (16 + 31) / 32 * 4 = 4, and
  // 2 pixels of 32 bits give 8.
  uint32_t row = (static_cast<uint32_t>(bits) * static_cast<uint32_t>(width) + 31) / 32 * 4;
  u32(offset + row * 2);
  u32(0);
  u32(offset);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(2);
  u16(1);
  u16(bits);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  u32(0);
  for (uint32_t i = 0; i < colours; ++i) {
    // Entries are blue, green, red, reserved, so FF in third place is red. The explicit length is
    // needed because a plain literal would end at its first zero byte.
    b += i == 1 ? std::string("\0\0\xFF\0", 4) : std::string(4, '\0');
  }
  // The gap is filled with 1, the red colour's index, so a reader that takes it for pixels gives
  // red instead of black.
  b += std::string(gap, '\x01');
  // A positive height stores the rows from the bottom up, so the second row written is the top
  // one.
  for (int r = 0; r < 2; ++r) {
    std::string line(row, '\0');
    if (r == 1) line[0] = 1;  // the top row's first pixel: colour 1
    b += line;
  }
  return b;
}

TEST_F(BitmapFiles, PixelsComeFromTheDataOffset) {
  HBITMAP b = nullptr;
  int32_t w = 0, h = 0;
  std::string said;
  // The gap of 8 bytes is as long as both rows of 4. A loader that went straight on from the
  // colour table would read only gap bytes and make all four pixels red.
  ASSERT_EQ(load(write("gap.bmp", bmp8(8)), &b, &w, &h, &said), 1) << said;
  W32Picture p = w32_bitmap_picture(b);
  EXPECT_EQ(p.at(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(p.at(1, 0), RGB(0, 0, 0));
  EXPECT_EQ(p.at(0, 1), RGB(0, 0, 0)) << "the gap's bytes are not pixels";
  DeleteObject(b);
}

TEST_F(BitmapFiles, FilesThatAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  std::string notBm = bmp8(0);
  notBm[0] = 'X';
  std::string rle = bmp8(0);
  // Byte 30 starts the compression field: 14 of file header, then 4 + 4 + 4 + 2 + 2 of size,
  // width, height, planes and depth.
  rle[30] = 1;
  std::string wide = bmp8(0);  // the header says 5000 pixels a row, the file holds 2
  // The width field starts at byte 18. With 5000 pixels two rows need 10000 bytes, while the whole
  // file is 14 + 40 + 1024 + 8 = 1086 bytes long.
  wide[18] = static_cast<char>(5000 & 0xFF);
  wide[19] = static_cast<char>(5000 >> 8);
  const Case cases[] = {
      {"not BM", notBm, "not a BMP file"},
      {"32 bits", bmp8(0, 32), "a depth other than 1, 4, 8 or 24 bits"},
      {"16 bits", bmp8(0, 16), "a depth other than 1, 4, 8 or 24 bits"},
      {"compressed", rle, "compressed"},
      {"an offset past the end", bmp8(0, 8, 100), ""},
      {"a width the file does not hold", wide, "shorter than its header says"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Marker values no successful load would leave, so a refused file that still writes to its
    // outputs is noticed.
    HBITMAP b = reinterpret_cast<HBITMAP>(1);
    int32_t w = -1, h = -1;
    std::string said;
    std::string path = write("bad.bmp", c.bytes);
    EXPECT_EQ(load(path, &b, &w, &h, &said), 0);
    EXPECT_EQ(b, reinterpret_cast<HBITMAP>(1)) << "nothing given back";
    EXPECT_EQ(w, -1);
    // An empty expected message means the text is not compared for that case. The file's path must
    // still be named, except for the empty file.
    if (*c.message) EXPECT_NE(said.find(c.message), std::string::npos) << said;
    if (!c.bytes.empty()) EXPECT_NE(said.find(path), std::string::npos) << said;
  }
  HBITMAP b = nullptr;
  int32_t w, h;
  std::string said;
  EXPECT_EQ(load((dir / "missing.bmp").string(), &b, &w, &h, &said), 0);
  // Counted once after all the refusals, the missing file included: none may leave a bitmap alive.
  EXPECT_EQ(w32_live_objects("bitmap"), 0);
}

class ButtonPictures : public w32test::Layer {};

TEST_F(ButtonPictures, FramesGreyedPictureAndFocus) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 40, 30);
  HGDIOBJ old = SelectObject(mem, target);
  RECT all{0, 0, 40, 30};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  RECT button{0, 0, 20, 20};
  bmp_button_frame(mem, &button, 0);
  EXPECT_EQ(w32test::golden_mismatch(w32_bitmap_picture(target), "button_raised"), "");
  W32Picture raised = w32_bitmap_picture(target);
  // The raised frame along one row: frame colour at x 0, highlight at x 1 and 2, shadow at x 17 of
  // the 20 pixel wide button.
  EXPECT_EQ(raised.at(0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(raised.at(1, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(raised.at(2, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(raised.at(17, 5), GetSysColor(COLOR_BTNSHADOW));
  // Drawn over the raised frame without repainting, so the golden picture also shows whether the
  // pressed frame covers what it must.
  bmp_button_frame(mem, &button, 1);
  EXPECT_EQ(w32test::golden_mismatch(w32_bitmap_picture(target), "button_pressed"), "");

  // A picture with a light-grey background and a dark cross, greyed and embossed.
  HBITMAP picture = CreateCompatibleBitmap(screen, 20, 20);
  HDC pic = CreateCompatibleDC(screen);
  HGDIOBJ oldPic = SelectObject(pic, picture);
  RECT p{0, 0, 20, 20};
  HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
  FillRect(pic, &p, grey);
  // Two bars of 12 x 2 and 2 x 12 pixels, crossing at the centre of the 20 x 20 picture.
  RECT bar1{4, 9, 16, 11}, bar2{9, 4, 11, 16};
  FillRect(pic, &bar1, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  FillRect(pic, &bar2, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // A bitmap can be selected into only one DC at a time, so the picture is taken out of this one
  // before bmp_draw_button gets it.
  SelectObject(pic, oldPic);
  DeleteDC(pic);
  FillRect(mem, &all, grey);
  // The place has the picture's own size, 20 x 20, moved to (10, 5).
  RECT place{10, 5, 30, 25};
  EXPECT_EQ(bmp_draw_button(mem, picture, &place), 1);
  // A null picture gives 0. The golden comparison comes after this call, so anything it drew would
  // show there.
  EXPECT_EQ(bmp_draw_button(mem, nullptr, &place), 0);
  EXPECT_EQ(w32test::golden_mismatch(w32_bitmap_picture(target), "button_greyed"), "");

  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  bmp_focus_rect(mem, &all);
  W32Picture focus = w32_bitmap_picture(target);
  EXPECT_EQ(w32test::golden_mismatch(focus, "button_focus"), "");
  // The expected picture is made with DrawFocusRect itself on a second white bitmap. The
  // background has to match, since DrawFocusRect works by XOR with what is already there.
  HDC check = CreateCompatibleDC(screen);
  HBITMAP expect = CreateCompatibleBitmap(screen, 40, 30);
  HGDIOBJ oldCheck = SelectObject(check, expect);
  FillRect(check, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT inner{5, 5, 35, 25};
  DrawFocusRect(check, &inner);
  EXPECT_TRUE(w32_bitmap_picture(expect) == focus) << "the focus rectangle is (5, 5, 35, 25)";
  // A bitmap still selected into a DC cannot be deleted, so the old one goes back first. The same
  // order is kept for `target` below, and the count at the end depends on it.
  SelectObject(check, oldCheck);
  DeleteDC(check);
  DeleteObject(expect);

  DeleteObject(grey);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(target);
  DeleteObject(picture);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(w32_live_objects("gdi"), 0) << "every object made is deleted";
}

}  // namespace
