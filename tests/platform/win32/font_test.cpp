// The font catalogue against a small golden file: for each face and height the face name read
// back, height, average width, pitch bit and the extent of "Morvane". A face that is unknown,
// or that differs only in letter case, reads back as another face.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "layer.h"

using namespace w32test;

namespace {

// Renders font lookups as text and compares them with a stored table, then checks stock fonts and
// the missing-file report. Each table case passes through row, which selects the font into a
// screen DC, measures it and formats one line; printable keeps those lines plain ASCII by escaping
// bytes outside 32 to 126, so byte 0x82 becomes the four characters \x82. The last test changes
// the font directory and must set it back.
std::string printable(const char* s) {
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p >= 32 && *p < 127) {
      out += static_cast<char>(*p);
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", *p);
      out += b;
    }
  }
  return out;
}

// A negative height asks for a character height and a positive one for a cell height, so the
// requested value and the printed tmHeight may differ.
std::string row(const char* face, LONG height, LONG weight) {
  HFONT f = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, f);
  char got[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof got, got);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE ext{};
  GetTextExtentPoint32A(dc, "Morvane", 7, &ext);
  // The font must be out of the DC before DeleteObject, since a selected font cannot be deleted.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(f);
  std::ostringstream o;
  // TMPF_FIXED_PITCH is set for variable pitch despite its name: 1 here means variable, 0 fixed.
  o << printable(face) << " " << height << (weight >= FW_BOLD ? " bold" : "") << ": " << printable(got) << " height "
    << tm.tmHeight << " average " << tm.tmAveCharWidth << " variable " << (tm.tmPitchAndFamily & TMPF_FIXED_PITCH)
    << " extent " << ext.cx << "x" << ext.cy << "\n";
  return o.str();
}

class Fonts : public Layer {};

TEST_F(Fonts, CatalogueMatchesTheGoldenFile) {
  const char* gothic = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
  struct Case {
    const char* face;
    LONG height, weight;
  };
  const Case cases[] = {
      {"System", 16, FW_BOLD},     {"System Fixed", 16, FW_NORMAL}, {"Courier New", -13, FW_NORMAL},
      {"Courier New", -13, FW_BOLD}, {"MS Sans Serif", -11, FW_NORMAL}, {"MS Sans Serif", -11, FW_BOLD},
      {"Courier", 8, FW_NORMAL},   {gothic, 12, FW_NORMAL},        {"courier new", -13, FW_NORMAL},
      {"Helvetica", -11, FW_NORMAL}, {"", 0, FW_NORMAL},
  };
  std::string got;
  for (const Case& c : cases) got += row(c.face, c.height, c.weight);
  std::ifstream golden(std::string(MORVANE_WIN32_TEST_DIR) + "/fonts.golden");
  std::stringstream want;
  // If the golden file cannot be opened, want stays empty and the comparison fails, printing the
  // whole table.
  want << golden.rdbuf();
  EXPECT_EQ(got, want.str()) << "the catalogue now gives:\n" << got;
}

TEST_F(Fonts, StockFontsAndFaces) {
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FIXED_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "System Fixed");
  // A copy of the fixed font's description creates a font of the same face.
  HFONT copy = CreateFontIndirectA(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, copy);
  char face[LF_FACESIZE];
  GetTextFaceA(dc, sizeof face, face);
  EXPECT_STREQ(face, "System Fixed");
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "fixed pitch";
  // Deleting the DC first releases the copy, which was never swapped back out.
  DeleteDC(dc);
  DeleteObject(copy);
  const W32FaceInfo* faces = nullptr;
  int n = w32_font_faces(&faces);
  EXPECT_EQ(n, 6);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  for (int i = 0; i < n; ++i) EXPECT_EQ(std::string(faces[i].file).rfind("DejaVu", 0), 0u) << faces[i].face;
  EXPECT_EQ(w32_check_fonts(), nullptr) << "fonts-dejavu-core is installed";
  EXPECT_EQ(w32_live_objects("font"), 0);
}

TEST_F(Fonts, AMissingFileNamesThePackage) {
  expect_failures();
  w32_set_font_dir_for_tests("/nonexistent/fonts");
  const char* message = w32_check_fonts();
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message).find("fonts-dejavu-core"), std::string::npos) << message;
  HDC dc = GetDC(nullptr);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);  // reported, not a crash
  ReleaseDC(nullptr, dc);
  // Comes before the next ASSERT, which would leave the test early on failure.
  w32_set_font_dir_for_tests(nullptr);
  ASSERT_FALSE(failures().empty());
  // No font was selected into the DC, so the file named is the one behind its default font.
  EXPECT_NE(failures()[0].message.find("/nonexistent/fonts/DejaVuSans-Bold.ttf is missing"), std::string::npos)
      << failures()[0].message;
}

}  // namespace
