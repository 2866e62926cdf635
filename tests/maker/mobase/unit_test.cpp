// The unit handle: the unit goes back on every way out of a scope, once, to its own routine.
#include "mobase/unit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mobase/lun.h"

namespace {

// The unit the next LUNGET would give, given back at once.
int32_t next_unit() {
  int32_t u = -1;
  LUNGET(u);
  LUNGIV(u);
  return u;
}

std::vector<int32_t> released;
void note_release(const int32_t& unit) {
  released.push_back(unit);
  LUNGIV(unit);
}

TEST(UnitHandle, GivesTheUnitBackAtTheEndOfItsScope) {
  const int32_t free_unit = next_unit();
  {
    UnitHandle h = UnitHandle::take();
    ASSERT_TRUE(h);
    EXPECT_EQ(h.get(), free_unit);
    EXPECT_NE(next_unit(), free_unit);  // held while the handle lives
  }
  EXPECT_EQ(next_unit(), free_unit);
}

TEST(UnitHandle, ClosesTheFileStillOpenOnTheUnit) {
  char tmpl[] = "/tmp/mobase-unit-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string file = std::string(tmpl) + "/out.txt";
  {
    UnitHandle h = UnitHandle::take();
    int32_t st = -1;
    MOPEN(h.get(), Fstr(file), 3, st);
    ASSERT_EQ(st, 0);
    MWRITA(h.get(), Fstr("line"), 4, st);
    ASSERT_EQ(st, 0);
  }
  std::ifstream in(file);
  std::string line;
  EXPECT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "line");  // written out by the close
  std::system(("rm -rf '" + std::string(tmpl) + "'").c_str());
}

TEST(UnitHandle, MovesReleasesAndResetsHandOnOwnership) {
  released.clear();
  int32_t a = -1, b = -1;
  LUNGET(a);
  LUNGET(b);
  {
    UnitHandle h(a, note_release);
    UnitHandle moved(std::move(h));
    EXPECT_FALSE(h);
    EXPECT_EQ(moved.get(), a);
    UnitHandle other(b, note_release);
    other = std::move(moved);  // b goes back now, a travels on
    EXPECT_EQ(released, std::vector<int32_t>{b});
    EXPECT_EQ(other.get(), a);
  }
  EXPECT_EQ(released, (std::vector<int32_t>{b, a}));  // each once

  released.clear();
  int32_t c = -1;
  LUNGET(c);
  int32_t kept = 0;
  {
    UnitHandle h(c, note_release);
    kept = h.release();
    EXPECT_FALSE(h);
  }
  EXPECT_TRUE(released.empty());
  EXPECT_EQ(kept, c);
  LUNGIV(kept);

  UnitHandle none(0, note_release), bad(-1, note_release);
  none.reset();
  bad.reset();
  EXPECT_TRUE(released.empty());  // no unit, nothing to give back
}

TEST(UnitHandle, OwnsNothingWhenThePoolIsDry) {
  std::vector<UnitHandle> all;
  for (;;) {
    UnitHandle h = UnitHandle::take();
    if (!h) break;
    ASSERT_LE(all.size(), 512u);
    all.push_back(std::move(h));
  }
  EXPECT_EQ(all.size(), 512u);
  UnitHandle dry = UnitHandle::take();
  EXPECT_FALSE(dry);
  EXPECT_EQ(dry.get(), 0);
  all.clear();
  EXPECT_EQ(next_unit(), 1);
}

}  // namespace
