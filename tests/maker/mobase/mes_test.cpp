// Message templates: placeholders with widths, line breaks, value forms, the hold facility.
#include <gtest/gtest.h>

#include <string>

#include "mobase/mes.h"

namespace {

// Fills a template with the queued values through MESSUB, as the messages do.
std::string filled(const char* tmpl) {
  Ftext<512> out;
  int32_t length = 0;
  MESSUB(Fstr(tmpl), out, length);
  return std::string(out.c, static_cast<size_t>(length));
}

}  // namespace

TEST(MobaseMessages, PlaceholdersAndWidths) {
  MESINT(7);
  MESCHR(Fstr("ab  "), 0, 0);
  EXPECT_EQ(filled("[%1,4%] [%2,-5%] [%1%]"), "[   7] [ab   ] [7]");
  // Blanks after the comma change nothing: "%2, -20%" is "%2,-20%".
  MESINT(5);
  MESCHR(Fstr("x"), 0, 0);
  EXPECT_EQ(filled("[%1, -4%][%2,  3%][%1, %]"), "[5   ][  x][%1, %]");
  // A placeholder without a queued value is empty; the queue is used up by each message.
  EXPECT_EQ(filled("<%1%>"), "<>");
  // Texts that only look like placeholders are kept.
  EXPECT_EQ(filled("100% sure, %x%, %1,%"), "100% sure, %x%, %1,%");
  EXPECT_EQ(filled("one/&two"), "one\ntwo");
  MESCHR(Fstr("abcdef"), 3, 0);
  EXPECT_EQ(filled("%1%"), "abc");
  // A number or a width of many digits (a user's format) names no value and pads no further.
  MESINT(7);
  EXPECT_EQ(filled("<%23333333333333%>"), "<>");
  MESINT(7);
  EXPECT_EQ(filled("<%1,-99999999999999%>").substr(0, 3), "<7 ");
}

TEST(MobaseMessages, RealForms) {
  struct Case {
    double v;
    int32_t decimals;
    const char* text;
  };
  const Case cases[] = {
      {500000, -1, "500000"}, {0.1, -1, "0.1"},       {-2.5, -1, "-2.5"},  {0, -1, "0"},
      {1e20, -1, "1e+20"},    {1.5e-7, -1, "1.5e-07"}, {2.5, 0, "2"},      {40, 5, "40.00000"},
      {-0.125, 2, "-0.12"},   {123.456, 3, "123.456"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    MESDBL(c.v, c.decimals);
    EXPECT_EQ(filled("%1%"), c.text);
  }
  MESRL(0.7f);
  EXPECT_EQ(filled("%1%"), "0.7");
}

TEST(MobaseMessages, HeldMessagesWaitUntilShown) {
  MESHLD(1);
  INFORM(Fstr("kept for later"), -1);
  EXPECT_EQ(MESHGT(), "kept for later\n");
  MESHLD(0);
  MESHPT(std::string());
  EXPECT_EQ(MESHGT(), "");
}
