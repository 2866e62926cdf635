// The watch file: records, the removal of the last one, create and append.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "mobase/watch.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MobaseWatch, RecordsAndRemovesTheLast) {
  fs::path file = fs::temp_directory_path() / ("mobase_watch_" + std::to_string(::getpid()));
  int32_t st = -1;
  MESWAT(2, Fstr(file.string()), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(MESWON(), 1);
  ECHLIN(Fstr("|> one <|"), 9);
  ECHLIN(Fstr("|> two <|xx"), 9);
  ECHBAK();
  ECHBAK();  // only the last record can be removed
  ECHLIN(Fstr("|><|"), 4);
  MESWAT(1, Fstr(""), st);
  EXPECT_EQ(MESWON(), 0);
  ECHLIN(Fstr("lost"), 4);
  EXPECT_EQ(slurp(file), "|> one <|\n|><|\n");
  MESWAT(3, Fstr(file.string()), st);
  ECHLIN(Fstr("three"), 5);
  MESWAT(1, Fstr(""), st);
  EXPECT_EQ(slurp(file), "|> one <|\n|><|\nthree\n");
  // A symbolic link is not followed when the file is created.
  fs::path link = file.string() + ".lnk";
  fs::create_symlink(file, link);
  MESWAT(2, Fstr(link.string()), st);
  EXPECT_EQ(st, -1);
  fs::remove(link);
  fs::remove(file);
}

}  // namespace
