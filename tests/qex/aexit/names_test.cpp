// The lookups of the directive and function names answer as the base library's list search
// over the tables does: for every abbreviation of every name, in either case, and for words
// that begin no name, are longer than the entries or are blank.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "mobase/chr.h"
#include "qex/names.h"

namespace {

std::vector<std::string> words_of(const char* table, int32_t width, int32_t count) {
  std::vector<std::string> words{"", " ", "&", "&&", "&NOSUCH", "&TRACE&", "ZZZ", "&THEN", "&T", "&S", "[",
                                 "&LISTVARIABLES_AND_MORE_THAN_EIGHTEEN", "IACDISCONNECT", "IACDISCONNEC"};
  for (int32_t i = 0; i < count; ++i) {
    const std::string name(Fstr(const_cast<char*>(table) + static_cast<size_t>(i) * width, width).trim());
    for (size_t n = 1; n <= name.size(); ++n) {
      std::string w = name.substr(0, n), lower = w;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      words.push_back(w);
      words.push_back(lower);
      words.push_back(w + "X");
    }
  }
  return words;
}

TEST(QexNames, LookupsAnswerAsTheListSearch) {
  DIRBD();
  FUNBD();
  for (const std::string& w : words_of(&dircmn.name[0][0], kDirWidth, dircmn.count)) {
    SCOPED_TRACE(w);
    int32_t searched = 0, entry = 0, code = 0;
    FNDLST(Fstr(w), &dircmn.name[0][0], kDirWidth, dircmn.count, searched);
    DIRLKP(Fstr(w), entry, code);
    EXPECT_EQ(entry, searched);
    EXPECT_EQ(code, searched > 0 ? dircmn.code[searched - 1] : 0);
  }
  for (const std::string& w : words_of(&funcmn.name[0][0], kFunWidth, kFunEntries)) {
    SCOPED_TRACE(w);
    int32_t searched = 0, entry = 0, code = 0;
    FNDLST(Fstr(w), &funcmn.name[0][0], kFunWidth, kFunEntries, searched);
    FUNLKP(Fstr(w), entry, code);
    EXPECT_EQ(entry, searched);
    EXPECT_EQ(code, searched > 0 ? funcmn.code[searched - 1] : 0);
  }
}

}  // namespace
