// The event-source block's record on the stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "evssys/evssys.h"
#include "mobase/stream.h"

namespace {

std::string sent() {
  char tmpl[] = "/tmp/morvane-evs-XXXXXX";
  int fd = ::mkstemp(tmpl);
  ::close(fd);
  SSETFIL(Fstr(tmpl, static_cast<int32_t>(std::strlen(tmpl))));
  SCREAT();
  EVSSND();
  SCLOSE();
  std::ifstream f(tmpl, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  ::unlink(tmpl);
  return s.str();
}

int32_t word0(const std::string& b) {
  int32_t w = -1;
  std::memcpy(&w, b.data(), 4);
  return w;
}

TEST(Evssys, EmptyBlockSendsACountOnly) {
  EVSBD();
  std::string b = sent();
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(word0(b), 0);
}

// Entries in use (key not blank) go out in entry order, each one text of 361 characters in
// 91 words; an entry with only other fields set is not in use.
TEST(Evssys, EntriesInUse) {
  EVSBD();
  auto& e = evscmn.entry;
  Fstr(e[6].text, 128).set("seventh");
  Fstr(e[6].key, 8).set("K7");
  Fstr(e[6].code2, 7).set("C7");
  Fstr(e[2].names[4], 42).set("fifth name");
  Fstr(e[2].key, 8).set("K3");
  Fstr(e[50].text, 128).set("no key: not sent");
  std::string b = sent();
  ASSERT_EQ(b.size(), 4u + 2 * 91 * 4);
  EXPECT_EQ(word0(b), 2);
  std::string first = b.substr(4, 364), second = b.substr(4 + 364, 364);
  const size_t key = 128 + 5 * 42 + 8, code2 = key + 8;
  EXPECT_EQ(first.substr(128 + 4 * 42, 10), "fifth name");
  EXPECT_EQ(first.substr(key, 8), "K3      ");
  EXPECT_EQ(second.substr(0, 8), "seventh ");
  EXPECT_EQ(second.substr(key, 8), "K7      ");
  EXPECT_EQ(second.substr(code2, 7), "C7     ");
  EXPECT_EQ(second.substr(361), std::string(3, '\0'));
}

}  // namespace
