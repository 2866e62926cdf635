// Multi-value memory, paged listings and session-log sections.
#include <gtest/gtest.h>

#include <vector>

#include "mobase/mvmem.h"
#include "mobase/pager.h"

namespace {

TEST(MobaseMvmem, EntriesOfAnyLengthWithTags) {
  int32_t h = 0, st = 0;
  MVCREAT(h, st);
  ASSERT_EQ(st, 0);
  const int32_t three[3] = {7, 8, 9};
  // Entry 2 is put first, so the count becomes 2 although entry 1 was never put, and getting entry
  // 1 later gives -1.
  MVPUT(h, 2, 14, 3, three, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(MVCNT(h), 2);

  int32_t tag = 0, n = 0, out[8] = {};
  MVGET(h, 2, tag, 8, out, n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tag, 14);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out[2], 9);
  // n reports the full length of 3 even though only 2 words fit, so a caller learns how much room
  // to offer.
  MVGET(h, 2, tag, 2, out, n, st);
  EXPECT_EQ(st, -2);  // longer than the room given: the room is filled, no more
  EXPECT_EQ(n, 3);
  MVGET(h, 1, tag, 8, out, n, st);
  EXPECT_EQ(st, -1);  // never put
  MVGET(h, 3, tag, 8, out, n, st);
  EXPECT_EQ(st, -1);

  // With a length of 0 no data is needed. An empty entry still exists: it gives status 0 and its
  // tag, unlike one never put.
  MVPUT(h, 2, -9, 0, nullptr, st);  // replaced by an empty entry
  MVGET(h, 2, tag, 8, out, n, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(tag, -9);
  EXPECT_EQ(n, 0);
  MVPUT(h, 0, 1, 1, three, st);
  EXPECT_EQ(st, -1);

  MVDEL(h);
  MVGET(h, 2, tag, 8, out, n, st);
  EXPECT_EQ(st, -1);
  MVPUT(h, 1, 1, 1, three, st);
  EXPECT_EQ(st, -1);
  int32_t h2 = 0;
  MVCREAT(h2, st);
  // The number of the deleted memory is not handed out again here.
  EXPECT_NE(h2, h);
}

TEST(MobasePager, ListingAndLogSections) {
  ::testing::internal::CaptureStdout();
  P23INI();
  int32_t st = 1;
  // Trailing blanks of the field are not printed.
  P23WRT(Fstr("first line   "), st);
  EXPECT_EQ(st, 0);
  P23WRT(Fstr("second"), st);
  P23END();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "first line\nsecond\n");
  EXPECT_EQ(P23CNT(), 2);

  STALOG(Fstr("QIRO"));
  STALOG(Fstr("OTHER"));
  EXPECT_EQ(LOGDEP(), 2);
  // QIRO is closed although OTHER was opened after it: sections end by name, not in nesting order,
  // and an unknown name changes nothing.
  ENDLOG(Fstr("#"), Fstr("QIRO"));
  EXPECT_EQ(LOGDEP(), 1);
  ENDLOG(Fstr("#"), Fstr("NONE"));
  EXPECT_EQ(LOGDEP(), 1);
  ENDLOG(Fstr("#"), Fstr("OTHER"));
  EXPECT_EQ(LOGDEP(), 0);
}

}  // namespace
