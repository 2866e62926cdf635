// Encoded files: the scrambler, writing and recognising encoded files, and reading them through
// the cache and plainly.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/encsys.h"
#include "qex/kfile.h"
#include "raw_fixture.h"

namespace {

using namespace qex;

// Each test writes a small plain file, scrambles it in place or through `encode`, then checks the
// result by raw bytes, by `examine`, by ENCHDR or by running it with SRCFIL. The helpers turn
// output arguments into return values, so a status can be compared directly in an expectation.
class QexEncoded : public qextest::RawTest {
 protected:
  // A file that cannot be opened gives an empty string, not a failure, so a check that some text
  // is absent also needs one that content is present.
  std::string slurp(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int32_t encode(const std::string& in, const std::string& out, const std::string& header) {
    int32_t st = 0;
    ENCFIL(Fstr(in), Fstr(out), Fstr(header), st);
    return st;
  }
  // Returns the status first and the encoding second. Both start at values the tests do not
  // expect, -9 and -1, so an output ENCOPN leaves unset shows up.
  std::pair<int32_t, int32_t> examine(const std::string& name, int32_t filetype) {
    int32_t unit = 0, enc = -1, st = -9;
    ENCOPN(Fstr(name), filetype, unit, enc, st);
    return {st, enc};
  }
};

TEST_F(QexEncoded, ScramblerIsReversibleAndKeepsBlanks) {
  const std::string lines[] = {"say 'hello' /* x */", "  leading and trailing  ", "", "\ttab\x80high~", std::string(300, 'q')};
  for (int32_t mode : {1, 2, 3}) {
    for (const std::string& l : lines) {
      std::string s = l;
      ENCENC(mode, Fstr(s.data(), static_cast<int32_t>(s.size())), static_cast<int32_t>(s.size()));
      for (size_t i = 0; i < l.size(); ++i) {
        // Blanks and characters outside the printable range stay where they are.
        if (l[i] == ' ' || static_cast<unsigned char>(l[i]) < 33 || static_cast<unsigned char>(l[i]) > 126) {
          EXPECT_EQ(s[i], l[i]);
        } else {
          EXPECT_TRUE(s[i] >= 33 && s[i] <= 126);
        }
      }
      // Only the empty sample is exempt here: it has no character the scrambler may change, so it
      // must equal its original.
      if (l.find_first_not_of(" \t\x80") != std::string::npos) {
        EXPECT_NE(s, l) << mode;
      }
      ENCDEC(mode, Fstr(s.data(), static_cast<int32_t>(s.size())), static_cast<int32_t>(s.size()));
      EXPECT_EQ(s, l) << mode;
    }
  }
  // The key is a setting: another key gives another text.
  std::string a = "same text", b = a;
  // Both strings start equal and use mode 3, so only the key can make them differ. The variable is
  // process-wide and is removed again before later tests run.
  ENCENC(3, Fstr(a.data(), 9), 9);
  ::setenv("ZEM_QEX_SCRAMBLE_KEY", "another key", 1);
  ENCENC(3, Fstr(b.data(), 9), 9);
  ::unsetenv("ZEM_QEX_SCRAMBLE_KEY");
  EXPECT_NE(a, b);
}

TEST_F(QexEncoded, WriteExamineAndHeader) {
  write("m.qex", "first line   \nsecond 'x' /* c\n\nlast\n");
  EXPECT_EQ(encode("m.qex", "m.eqf", "Header text"), 0);
  std::string enc = slurp("m.eqf");
  EXPECT_EQ(enc.find("first"), std::string::npos);
  // Four source lines, the blank one included, plus the header line make five.
  EXPECT_EQ(std::count(enc.begin(), enc.end(), '\n'), 5);
  EXPECT_EQ(examine("m.eqf", 1), std::make_pair(0, 3));
  EXPECT_EQ(examine("m.eqf", 0), std::make_pair(0, 3));
  EXPECT_EQ(examine("m.eqf", 2), std::make_pair(0, 0));  // a menu file is examined only as ".emf"
  char text[128];
  int32_t st = 0;
  ENCHDR(Fstr("m.eqf"), Fstr(text), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(Fstr(text).str(), "Header text");
  // A blank header names the input file and the date.
  core().hooks.date_text = [](const int32_t& form, Fstr out, int32_t& length, int32_t& status) {
    EXPECT_EQ(form, 5);
    out.set("05 Mar 24 10:11:12 Tuesday");
    length = 26;
    status = 0;
  };
  EXPECT_EQ(encode("m.qex", "n.eqf", ""), 0);
  ENCHDR(Fstr("n.eqf"), Fstr(text), st);
  EXPECT_EQ(Fstr(text).str(), "m.qex 05 Mar 24 10:11:12 Tuesday");
  // The statuses tell the two ends apart: -1 for an input that is not there, -2 for an output
  // whose directory does not exist.
  EXPECT_EQ(encode("none.qex", "o.eqf", ""), -1);
  EXPECT_EQ(encode("m.qex", "nodir/o.eqf", ""), -2);
  ENCHDR(Fstr("none.eqf"), Fstr(text), st);
  EXPECT_EQ(st, -1);
  write("empty.eqf", "");
  ENCHDR(Fstr("empty.eqf"), Fstr(text), st);
  EXPECT_EQ(st, -2);
}

TEST_F(QexEncoded, BadHeadersAndPlainExtensions) {
  // A header that decodes to the digit 4, or to no digit.
  std::string four = "4 header", letter = "x header";
  // Only the header is scrambled; the body line stays plain, because these cases are decided by
  // the first decoded character.
  ENCENC(3, Fstr(four.data(), 8), 8);
  ENCENC(3, Fstr(letter.data(), 8), 8);
  write("four.eqf", four + "\nline\n");
  write("letter.eqf", letter + "\nline\n");
  write("empty.eqf", "");
  EXPECT_EQ(examine("four.eqf", 1).first, -4);
  EXPECT_EQ(examine("letter.eqf", 1).first, -3);
  EXPECT_EQ(examine("empty.eqf", 1).first, -3);
  EXPECT_EQ(examine("missing.eqf", 1).first, -3);
  // No file has this upper-case name where names are case-sensitive, so -3 means the file was
  // examined and not found; an extension that is not examined gives status 0, as enc.qex does
  // below.
  EXPECT_EQ(examine("FOUR.EQF", 1).first, -3);  // the extension compares in lower case
  // A ".qex" file is never examined, even when its content is encoded.
  write("m.qex", "x\n");
  ASSERT_EQ(encode("m.qex", "enc.qex", "h"), 0);
  EXPECT_EQ(examine("enc.qex", 1), std::make_pair(0, 0));
  // Such a file is refused when run: with caching, and plainly.
  for (int32_t off : {0, 1}) {
    core().kf.caching_off = off;
    int32_t st = 0;
    testing::internal::CaptureStdout();
    SRCFIL(Fstr("four.eqf"), Fstr(""), st);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st, -1);
    // Both ways fail with -1, but only the plain read prints a message; the cached one is silent.
    EXPECT_EQ(out, off ? "QEX ERROR - Cannot read encoded QEX file " + full("four.eqf") + "\n" : "");
  }
}

TEST_F(QexEncoded, EncodedMacroReadsLikeThePlainOne) {
  write("plain/m.qex", "say 'a;b' /* c\n/* only\n\nx;y\n");
  mkdir("enc");
  ASSERT_EQ(encode("plain/m.qex", "enc/m.eqf", "h"), 0);
  write("enc/m.qex", "the plain file of the same name\n");
  // The quoted semicolon does not split its line, the trailing comment is dropped, the
  // comment-only and blank lines give nothing, and "x;y" becomes two pieces.
  std::vector<std::string> want = {"say 'a;b'", "x", "y", "<end>"};
  for (int32_t off : {0, 1}) {
    SCOPED_TRACE(off ? "plain" : "cached");
    core().kf.caching_off = off;
    int32_t st = 0;
    SRCFIL(Fstr("enc/m"), Fstr(""), st);
    ASSERT_EQ(st, 0);
    // The name was given without an extension and both files exist, so this proves the encoded one
    // is preferred.
    EXPECT_EQ(core().src.filnam.trim(), full("enc/m.eqf"));
    EXPECT_EQ(core().src.enc, 3);
    EXPECT_EQ(qextest::pieces(), want);
  }
}

}  // namespace
