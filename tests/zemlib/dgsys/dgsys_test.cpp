// The digitizer's device state as the line readers query it: no device in these commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dgsys/dgsys.h"

namespace {

TEST(DigitizerDevice, NoDeviceAndNoKeypad) {
  EXPECT_EQ(VALDG(1), 0);
  EXPECT_EQ(VALDG(2), 0);
  int32_t n = 99;
  DGNUMB(n);
  EXPECT_EQ(n, 0);
  dgdcmn.type = 1;
  dgdcmn.release_wait = 1;
  EXPECT_EQ(VALDG(1), 1);
  EXPECT_EQ(VALDG(2), 1);
  dgdcmn = DigitizerDevice{};
}

TEST(DigitizerDevice, AnyOtherCodeEndsTheCommand) {
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        VALDG(3);
      },
      testing::ExitedWithCode(1), "Invalid CODE \\(VALDG\\)");
}

}  // namespace
