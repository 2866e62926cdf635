// The device-interface block: its initial words, its record on the stream, its readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dgsys/dgsys.h"
#include "dvisys/dvisys.h"
#include "mobase/stream.h"

namespace {

// Sets up the device-interface block with DVIBD, sends it to a temporary file and compares the
// words read back with the expected record. The order in sent_words matters: the file is named,
// created, written and closed before it is read. Other tests call the readers directly or let
// DVIBD load a digitizer description named by ZEM_DIGITIZER. The block, the transformation and the
// description are global, so tests set them up before relying on them.
std::vector<int32_t> sent_words() {
  char tmpl[] = "/tmp/morvane-dvi-XXXXXX";
  int fd = ::mkstemp(tmpl);
  ::close(fd);
  SSETFIL(Fstr(tmpl, static_cast<int32_t>(std::strlen(tmpl))));
  SCREAT();
  DVISND();
  SCLOSE();
  std::ifstream f(tmpl, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  ::unlink(tmpl);
  std::string b = s.str();
  std::vector<int32_t> w(b.size() / 4);
  std::memcpy(w.data(), b.data(), w.size() * 4);
  return w;
}

// Joins word first, counted from 1, and the one after it into a double. Copying the bytes avoids
// reading integers through a double pointer, which alignment and aliasing rules forbid.
double dbl(const std::vector<int32_t>& w, int first) {
  double d;
  std::memcpy(&d, &w[first - 1], sizeof d);
  return d;
}

TEST(Dvisys, InitialRecord) {
  dgtcmn = DigitizerTransform{};
  DVIBD();
  EXPECT_EQ(dgtcmn.trntyp, 1);
  std::vector<int32_t> w = sent_words();
  // Eight doubles take 16 words and 21 integers bring that to 37; six names of 32 words make 229
  // in all.
  ASSERT_EQ(w.size(), 37u + 6 * 32);
  // Words numbered from 1: doubles 1.0 at 1-2 and 7-8, 0.0 elsewhere up to 16.
  for (int k = 1; k <= 15; k += 2) EXPECT_EQ(dbl(w, k), (k == 1 || k == 7) ? 1.0 : 0.0) << k;
  const int32_t ints[] = {0, 1, 0, 1, 2, 1, 1, 1, 0, 0, 0, -1, -1, 0, 0, -99999, 0, 0, 0, 0, 0};
  for (int k = 17; k <= 37; ++k) EXPECT_EQ(w[k - 1], ints[k - 17]) << k;
  // Six blank names of 32 words each.
  std::string names(reinterpret_cast<const char*>(&w[37]), 6 * 128);
  EXPECT_EQ(names, std::string(6 * 128, ' '));
}

TEST(Dvisys, NamesTravelRaw) {
  DVIBD();
  Fstr(dvicmn.names[5], 128).set("COM2");
  std::vector<int32_t> w = sent_words();
  ASSERT_EQ(w.size(), 37u + 6 * 32);
  // The sixth name starts after 37 words and five names, at index 197. The two blanks show that it
  // is padded and not ended by a NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&w[37 + 5 * 32]), 6), "COM2  ");
}

TEST(Dvisys, Readers) {
  DVIBD();
  int32_t size[3] = {0, 0, 0}, status = 9;
  DVISIZ(size, status);
  EXPECT_EQ(size[0], 1);
  EXPECT_EQ(size[1], 0);
  EXPECT_EQ(size[2], 0);
  EXPECT_EQ(status, 0);
  // Each word holds ten times its number, so the result shows its source: DVIPOS gives word 32
  // first, then 30 and 31, then 33 to 36.
  for (int k = 30; k <= 36; ++k) dvicmn.word(k) = k * 10;
  int32_t pos[7] = {};
  DVIPOS(pos);
  const int32_t expected[7] = {320, 300, 310, 330, 340, 350, 360};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(pos[i], expected[i]) << i;
}

TEST(Dvisys, DigitizerDescriptionFromTheSetting) {
  char dir[] = "/tmp/morvane-dvidg-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string good = std::string(dir) + "/tablet.dig", bad = std::string(dir) + "/bad.dig";
  std::ofstream(good) << "format = (A4,2F10.0)\nwidth = 11\nheight = 8.5\nkey = 1 1\n";
  std::ofstream(bad) << "format = (A4,2F10.0)\nwidth = 11\nheight = tall\n";
  // Without the setting there is no digitizer: every request answers -9.
  ::unsetenv("ZEM_DIGITIZER");
  dgcom = DigitizerDescription{};
  DVIBD();
  EXPECT_EQ(VALDG(1), 0);
  double x = 0, y = 0;
  int32_t key = 0, status = 0;
  DGINTF(2, x, y, key, status);
  EXPECT_EQ(status, -9);
  // The setting names the description; the transformation is reset after it.
  ::setenv("ZEM_DIGITIZER", good.c_str(), 1);
  // Put back to its default so that the type checked below does not rest on an earlier DVIBD.
  dgtcmn = DigitizerTransform{};
  DVIBD();
  EXPECT_EQ(VALDG(1), 1);
  EXPECT_EQ(dgcom.table_height, 8.5);
  EXPECT_EQ(dgtcmn.trntyp, 1);
  // A bad description is reported with its line and leaves no digitizer.
  ::setenv("ZEM_DIGITIZER", bad.c_str(), 1);
  testing::internal::CaptureStdout();
  DVIBD();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Digitizer description " + bad + ", line 3: height must be a number"), std::string::npos) << out;
  EXPECT_EQ(VALDG(1), 0);
  ::unsetenv("ZEM_DIGITIZER");
  ::unlink(good.c_str());
  ::unlink(bad.c_str());
  ::rmdir(dir);
  // The description is global and would otherwise carry over into later tests.
  dgcom = DigitizerDescription{};
}

}  // namespace
