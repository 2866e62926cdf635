// The RPT part of the environment file: what of the coverage, grid and TIN descriptions
// travels to a started command, and that the coverage and grid made-flags stay behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qex/core.h"
#include "qex/describe.h"
#include "qex/envfile.h"
#include "rptcov/rptcov.h"
#include "stkmng/rpt.h"
#include "stream_util.h"

namespace {

// Fills the three blocks, captures the words the send hook writes, empties the blocks and feeds
// the same words to the receive hook, so whatever is found afterwards came from the stream.
TEST(DescribeHandOver, BlocksTravelWithoutTheCoverageAndGridMadeFlags) {
  // Registration comes first because the test reaches the send, receive and described routines
  // only through the core's hooks.
  qex::describe_register();
  RptcovPart cover;
  // Values that differ from one element to the next make a shifted or swapped word show in the
  // comparisons.
  for (int i = 0; i < 6; ++i) cover.dbl[i] = 0.5 + i;
  for (int i = 0; i < 25; ++i) cover.ints[i] = 100 + i;
  std::memset(cover.text, ' ', sizeof cover.text);
  std::memcpy(cover.text[0], "cov", 3);
  std::memcpy(cover.text[1], "/w/cov", 6);
  RPTCLD(cover);
  RptGridBlock& g = rpt_grid();
  g.made = 1;
  for (int i = 0; i < 10; ++i) g.dbls[i] = 10.25 * i;
  for (int i = 0; i < 5; ++i) g.ints[i] = 7 + i;
  g.texts[0].f().set("ig");
  g.texts[1].f().set("/w/ig");
  RptTinBlock& t = rpt_tin();
  t.made = 1;
  t.dbls[3] = 52.25;
  t.reals[0] = -3.5f;
  t.ints[1] = 96;
  t.texts[0].f().set("tin1");
  // g and t refer to the shared blocks, which are emptied below, so the sent values are kept as
  // copies.
  const RptGridBlock grid_sent = g;
  const RptTinBlock tin_sent = t;

  const std::vector<int32_t> words = qextest::sent("rpt", [] { qex::core().hooks.rpt_send(); });
  ASSERT_EQ(words.size(), static_cast<size_t>(qex::kRptCoverWords + qex::kRptGridWords + qex::kRptTinWords));

  // The receiving command: nothing described yet.
  g = RptGridBlock{};
  // Without this reset the made-flag checked at the end could be the one set above rather than the
  // one received.
  t = RptTinBlock{};
  RPTCLR();
  RPTCLD(RptcovPart{});
  qextest::received("rpt", words, [] { qex::core().hooks.rpt_receive(); });
  EXPECT_EQ(RPTVLD(), 0);
  RptcovPart back;
  RPTCSV(back);
  EXPECT_EQ(std::memcmp(back.dbl, cover.dbl, sizeof cover.dbl), 0);
  EXPECT_EQ(std::memcmp(back.ints, cover.ints, sizeof cover.ints), 0);
  // The coverage texts are blank-padded with no terminating null, so the length is given
  // explicitly.
  EXPECT_EQ(std::string(back.text[1], 6), "/w/cov");
  EXPECT_EQ(g.made, 0);
  EXPECT_EQ(std::memcmp(g.dbls, grid_sent.dbls, sizeof g.dbls), 0);
  EXPECT_EQ(std::memcmp(g.ints, grid_sent.ints, sizeof g.ints), 0);
  EXPECT_EQ(g.texts[1].str(), "/w/ig");
  // The TIN block travels whole, its made-flag too.
  EXPECT_EQ(t.made, 1);
  EXPECT_EQ(t.dbls[3], tin_sent.dbls[3]);
  EXPECT_EQ(t.reals[0], -3.5f);
  EXPECT_EQ(t.ints[1], 96);
  EXPECT_EQ(t.texts[0].str(), "tin1");
  // Kind 5 answers from the TIN block's made-flag, the only one of the three to arrive set.
  EXPECT_EQ(qex::core().hooks.described(5), 1);
  EXPECT_EQ(qex::core().hooks.described(2), 0);
}

// Sets the flags directly, without describing anything, then asks through the hook for each kind
// from 1 to 5.
TEST(DescribeHandOver, ClearDropsEveryMadeFlag) {
  qex::describe_register();
  rpt_grid().made = rpt_image().made = rpt_stack().made = rpt_tin().made = 1;
  qex::describe_clear();
  for (int32_t kind = 1; kind <= 5; ++kind) EXPECT_EQ(qex::core().hooks.described(kind), 0) << kind;
}

}  // namespace
