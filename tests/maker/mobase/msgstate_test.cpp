// The message settings of the macro language's directives on the session stream: what one
// side sets, the other side has after the message block has travelled.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "mobase/dte.h"
#include "mobase/mesdir.h"
#include "mobase/mesonf.h"
#include "mobase/stream.h"
#include "mobase/text.h"

namespace {

// Packs four characters into one word byte by byte, so that they appear in the file in reading
// order whatever the machine's byte order.
int32_t tag(const char* t) {
  int32_t w;
  std::memcpy(&w, t, 4);
  return w;
}

// Appends t as a field of exactly chars characters, padded with blanks or cut. chars has to be a
// multiple of 4, because chars / 4 words are added and chars bytes are copied into them.
void text(std::vector<int32_t>& w, std::string t, size_t chars) {
  t.resize(chars, ' ');
  const size_t at = w.size();
  w.resize(at + chars / 4);
  std::memcpy(w.data() + at, t.data(), chars);
}

// The defaults are those of a fresh session. Nothing ties date, format and military together, so a
// test that changes one sets the matching others itself.
struct Settings {
  int32_t popup = 0, popup_at[4] = {0, 0, 0, 0};
  char military = 'N';
  std::string date = "YMD-4N", format = "YMD-- ";
  int32_t zem_off = 0, qex_off = 0;
  std::string domain, page;
  int32_t pager = 0, pager_at[4] = {0, 0, 0, 0}, device = 0;
  int32_t inform = 1, again = 1, word = 0;
  std::vector<std::pair<std::string, std::string>> bound;
};

// The message block and the settings block as a sender writes them.
std::vector<int32_t> blocks(const Settings& s) {
  // The order here is the layout on the stream, and the damage test counts on it. Without bound
  // domains the block has 34 words: the popup switch is word 0, the pager mode word 24 and the
  // domain count word 33.
  std::vector<int32_t> b{s.popup, s.popup_at[0], s.popup_at[1], s.popup_at[2], s.popup_at[3], s.military};
  text(b, s.date, 8);
  text(b, s.format, 8);
  b.insert(b.end(), {s.zem_off, s.qex_off});
  text(b, s.domain, 32);
  text(b, s.page, 16);
  b.insert(b.end(), {s.pager, s.pager_at[0], s.pager_at[1], s.pager_at[2], s.pager_at[3], s.device, s.inform, s.again,
                     s.word, static_cast<int32_t>(s.bound.size())});
  // Each bound domain adds 40 words: 8 for its name and 32 for its path.
  for (const auto& [d, p] : s.bound) {
    text(b, d, 32);
    text(b, p, 128);
  }
  // Each block is a tag, a word count and its words. The message block takes four words and the
  // next tag and count two more, so the settings begin at word 6.
  std::vector<int32_t> w{tag("MES1"), 2, 4, 0, tag("MSD1"), static_cast<int32_t>(b.size())};
  w.insert(w.end(), b.begin(), b.end());
  return w;
}

// receive feeds words to the session as if another side had sent them, and sent captures what the
// session would send. Both use the same file, so each call replaces what the one before left
// there.
class MessageSettingsStream : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mobase_msgstate.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = dir_ + "/s.arg";
  }
  // rmdir removes only an empty directory, so the file goes first.
  void TearDown() override {
    std::remove(file_.c_str());
    rmdir(dir_.c_str());
  }
  void receive(const std::vector<int32_t>& w) {
    {
      // The inner block ends the stream's life, so all the words are written before SOPEN reads
      // the file.
      std::ofstream out(file_, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
    }
    int32_t st = 1;
    SSETFIL(Fstr(file_));
    SOPEN(st);
    ASSERT_EQ(st, 0);
    MESRCV();
    SCLOSE();
  }
  // The words are read back only after SCLOSE has finished the stream.
  std::vector<int32_t> sent() {
    SSETFIL(Fstr(file_));
    SCREAT();
    MESSND();
    SCLOSE();
    std::ifstream in(file_, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int32_t> w(b.size() / 4);
    std::memcpy(w.data(), b.data(), w.size() * 4);
    return w;
  }
  std::string dir_, file_;
};

TEST_F(MessageSettingsStream, EverySettingArrivesAndGoesBackAsItCame) {
  Settings s;
  s.popup = 1;
  s.popup_at[0] = 3, s.popup_at[1] = 4, s.popup_at[2] = 10, s.popup_at[3] = 40;
  s.military = 'Y';
  s.date = "MDY/2AY", s.format = "MDY/2A";
  s.zem_off = 1, s.qex_off = 1;
  s.domain = "survey";
  s.page = "EUC-KR";
  s.pager = 2;
  s.pager_at[0] = 1, s.pager_at[1] = 2, s.pager_at[2] = 20, s.pager_at[3] = 70;
  s.device = 9999;
  s.inform = 0, s.word = 1;
  s.bound = {{"survey", "/opt/cat/survey"}, {"roads", "/opt/cat/roads"}};
  const std::vector<int32_t> w = blocks(s);
  receive(w);
  EXPECT_EQ(MESNDG(), 4);
  EXPECT_EQ(MESPOG(), 1);
  EXPECT_EQ(DTESTR(), "MDY/2AY");
  // The six characters have no terminating NUL, so the string below is built with an explicit
  // length.
  char format[6];
  MESRDF(Fstr(format, 6));
  EXPECT_EQ(std::string(format, 6), "MDY/2A");
  int32_t zem_off = -1, qex_off = -1, domains = -1;
  I18NVAL(zem_off, qex_off, domains);
  EXPECT_EQ(zem_off, 1);
  EXPECT_EQ(qex_off, 1);
  EXPECT_EQ(domains, 3) << "the current domain's entry and the two bound";
  Ftext<32> current;
  I18NGET(2, current);
  EXPECT_EQ(current.str(), "survey");
  // The bound domains keep the order they were bound in.
  for (const auto& [entry, domain, path] : {std::tuple{2, "survey", "/opt/cat/survey"},
                                            std::tuple{3, "roads", "/opt/cat/roads"}}) {
    Ftext<32> name;
    Ftext<128> where;
    int32_t st = -1;
    I18NSTAT(entry, name, where, st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(name.str(), domain);
    EXPECT_EQ(where.str(), path);
  }
  EXPECT_EQ(CPGNAM(), "EUC-KR");
  EXPECT_EQ(ceucchk(), 13) << "the code page's class follows its name";
  EXPECT_EQ(P23MDG(), 2);
  // The device number arrives as value 1.
  EXPECT_EQ(VALOF(1), 9999);
  int32_t inform = -1, again = -1, word = -1;
  MESONG(inform, again, word);
  EXPECT_EQ(inform, 0);
  EXPECT_EQ(again, 1);
  EXPECT_EQ(word, 1);
  // Compares the complete blocks word for word, which also covers the fields that have no check of
  // their own above, such as the popup and pager positions.
  EXPECT_EQ(sent(), w);
  // And back to the settings of a fresh session.
  receive(blocks(Settings{}));
  // Receiving replaces the settings instead of adding to them: a block with no bound domains
  // removes "roads".
  EXPECT_EQ(I18NPATH("roads"), "");
  EXPECT_EQ(ceucchk(), 0);
  EXPECT_EQ(sent(), blocks(Settings{}));
}

TEST_F(MessageSettingsStream, WhatTheDirectivesSetIsSent) {
  // Settings last beyond a single test in the same process, so this one starts from the defaults
  // whatever ran before.
  receive(blocks(Settings{}));
  MESNDC(2);
  // The format travels from DTEUPD to MESSDF in this array, so the two calls must keep their order
  // for "DMY.2 " to be sent.
  char format[7] = "YMD-- ";
  DTEUPD(Fstr("DMY.2"), Fstr(format, 6));
  MESSDF(Fstr(format, 6));
  I18NQEX(1);
  // The domain is given with a capital and is expected in small letters on the stream.
  I18NSET(Fstr("Parcels"), 2);
  I18NBIND(Fstr("parcels"), Fstr("/srv/msg"), 2);
  SETCPG(Fstr("SJIS           "));
  int32_t st = 0;
  P23MOD(3, st);
  MESONF(0, 0, 0);
  Settings s;
  s.date = "DMY.2N", s.format = "DMY.2 ";
  s.qex_off = 1;
  s.domain = "parcels";
  s.page = "SJIS";
  s.pager = 3;
  s.inform = 0, s.again = 0;
  s.bound = {{"parcels", "/srv/msg"}};
  std::vector<int32_t> want = blocks(s);
  // blocks always writes 4 into this word of the message block; MESNDC(2) has changed it for the
  // session.
  want[2] = 2;
  EXPECT_EQ(sent(), want);
}

// A block that no sender writes ends the receiving command.
TEST_F(MessageSettingsStream, ADamagedSettingsBlockIsFatal) {
  struct Case {
    const char* name;
    std::vector<int32_t> words;
  };
  std::vector<Case> cases;
  // Spoils a single word of an otherwise good block, so the exit can be put down to that word.
  auto damaged = [&](const char* name, size_t word, int32_t value) {
    std::vector<int32_t> w = blocks(Settings{});
    w[word] = value;
    cases.push_back({name, w});
  };
  // The 6 skips the words ahead of the settings, and the second number is the position within
  // them.
  damaged("a pager mode of 7", 6 + 24, 7);
  damaged("a popup switch of 2", 6 + 0, 2);
  // One domain would need 40 words more than the 34 the block announces.
  damaged("a domain count the block does not hold", 6 + 33, 1);
  damaged("another tag", 4, tag("MSD2"));
  std::vector<int32_t> cut = blocks(Settings{});
  // The word count still says 34 while only 33 words follow.
  cut.resize(cut.size() - 1);
  cases.push_back({"a block cut short", cut});
  std::vector<int32_t> alone{tag("MES1"), 2, -1, 0};
  cases.push_back({"no settings block", alone});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The statement runs in a child process. Only its standard error is matched against the
    // pattern, so standard output is joined to it first. Should receive accept the words, the
    // child exits with 0 and the case fails.
    EXPECT_EXIT(
        {
          dup2(2, 1);
          receive(c.words);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), "End of SFILE \\(MESRCV\\)");
  }
}

}  // namespace
