// The matrix store: item texts and title packed into the record and back, the display title,
// the responses a released record gives back, copies that own their responses, a failed read
// that gives its responses back, and the check of a received record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../mnmenu/menu_fixture.h"
#include "mobase/lun.h"
#include "qex/core.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/strpool.h"

namespace {

using namespace qex;
using menutest::captured;
using menutest::strings_in_use;

// Each test reads menu text through the real file routines into the shared matrix store, then
// inspects the record by word number or through the store's routines.
class Matrix : public ::testing::Test {
 protected:
  // Writes the text to a file and takes it through open, validation as a matrix menu and MXREAD,
  // the order the routines expect. Returns MXREAD's status; the 99 it starts from shows up if the
  // reader never sets one.
  int32_t read(const std::string& text, const std::string& name = "m.menu") {
    file = dir.write(name, text);
    int32_t handle = 0, st = 0;
    MNOPEN(Fstr(file), handle, st);
    const int32_t matrix = kMenuMatrix;
    MNVLID(handle, Fstr(file), matrix, st);
    EXPECT_EQ(st, 0);
    int32_t status = 99;
    captured([&] { MXREAD(handle, status); });
    EXPECT_EQ(OPENFILES(), 0) << "the reader closes the file";
    return status;
  }
  // Items count from 1 and their response handles lie in consecutive words, so response(1) reads
  // kMxHandleWord itself and response(3) the word two further on.
  static std::string response(int32_t i) { return std::string(strview(mx_word(kMxHandleWord + i - 1))); }
  // The file written last. Every read replaces it, so a test that needs an earlier name must keep
  // its own copy.
  std::string file;
  menutest::TempDir dir{"mxmenu"};
  menutest::Interpreter interpreter;
};

TEST_F(Matrix, StoredLoadedAndNamed) {
  ASSERT_EQ(read("3\n1 -1\nFirst menu\n'Draw lines' draw\nSecond\n"), 0);
  int32_t id = 0;
  MXSTOR(Fstr(file), Fstr("thread"), id);
  EXPECT_EQ(id, 3000001);
  // The display title is saved with the record and comes back with it.
  menu_stores().kind[kStoreMatrix].title.f().set("Matrix stripe");
  // The title was changed after MXSTOR, so the stored record gets it only through this save. The
  // second read then replaces the current matrix, which makes the values checked after MXLOAD come
  // from the record.
  MXSAVE(id);
  const std::string first = file;
  ASSERT_EQ(read("3\n0 0\nOther\nx\n", "other.menu"), 0);
  EXPECT_EQ(mx_item(1).str(), "x");
  MXLOAD(id);
  EXPECT_EQ(mx_title().str(), "First menu");
  EXPECT_EQ(mx_item(1).str(), "Draw lines");
  EXPECT_EQ(mx_item(2).str(), "Second");
  EXPECT_EQ(response(1), "draw");
  EXPECT_EQ(mx_word(kMxLayoutWord), 1);
  EXPECT_EQ(mx_word(kMxSideWord), -1);
  Ftext<128> title;
  MXNAME(title);
  EXPECT_EQ(title.str(), "Matrix stripe");
  int32_t found = 0;
  MXQLOA(Fstr(first), found);
  EXPECT_EQ(found, id) << "the lookup still matches the file name after a save of the title";
}

TEST_F(Matrix, ReleasedAndCopiedResponses) {
  const int32_t before = strings_in_use();
  ASSERT_EQ(read("3\n0 0\nT\na 1\nb 2\nc 3\n"), 0);
  // Three items take three pool strings, one per response; the item texts and the title sit in the
  // record and add none.
  EXPECT_EQ(strings_in_use() - before, 3);
  int32_t id = 0;
  MXSTOR(Fstr(file), Fstr("thread"), id);
  // MXCOPY takes the source id in this argument and returns the new id in it.
  int32_t copy = id;
  MXCOPY(Fstr(file), Fstr("thread"), copy);
  EXPECT_EQ(copy, 3000002);
  EXPECT_EQ(strings_in_use() - before, 6);
  // MXFREE takes the record's number, 1, not the full id 3000001.
  MXFREE(1);
  EXPECT_EQ(menu_stores().kind[kStoreMatrix].store.current, 0);
  EXPECT_EQ(strings_in_use() - before, 3);
  MXLOAD(copy);
  EXPECT_EQ(response(3), "3");
  MXFREE(2);
  EXPECT_EQ(strings_in_use(), before);
}

TEST_F(Matrix, AFailedReadGivesItsResponsesBack) {
  const int32_t before = strings_in_use();
  std::string many = "3\n0 0\nT\n";
  // The item count of 101 is one the record check below also refuses.
  for (int i = 1; i <= 101; ++i) many += "i" + std::to_string(i) + " r\n";
  EXPECT_EQ(read(many), -3);
  EXPECT_EQ(strings_in_use(), before);
  EXPECT_EQ(mx_word(kMxCountWord), 0);
}

TEST_F(Matrix, AReceivedRecordIsChecked) {
  ASSERT_EQ(read("3\n0 0\nT\na 1\nb 2\n"), 0);
  const KindStore& k = menu_stores().kind[kStoreMatrix];
  // A copy of the record's words, so that each bad case starts from valid data and differs in
  // exactly one word.
  const std::vector<int32_t> good = k.store.area;
  ASSERT_NE(k.hooks.valid, nullptr);
  EXPECT_TRUE(k.hooks.valid(good.data()));
  const struct {
    int32_t word, value;
  } bad[] = {{kMxCountWord, 101}, {kMxCountWord, -1}, {kMxSideWord, 2},         {kMxWidestWord, 33},
             {kMxLayoutWord, 2},  {kMxTitleLengthWord, 81}, {kMxHandleWord + 1, 999999}};
  for (const auto& b : bad) {
    std::vector<int32_t> w = good;
    // Word numbers count from 1 and the vector from 0. The last case, kMxHandleWord + 1, puts a
    // handle that is not in the pool in place of the second item's response.
    w[static_cast<size_t>(b.word - 1)] = b.value;
    EXPECT_FALSE(k.hooks.valid(w.data())) << b.word << " = " << b.value;
  }
}

}  // namespace
