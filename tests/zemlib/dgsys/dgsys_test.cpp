// The digitizer's dispatcher and state query, and the set and get of its transformation: what
// holds without a device, with an unknown device type, and for bad codes.
#include <gtest/gtest.h>
#include <unistd.h>

#include "dgsys/dgsys.h"

namespace {

struct Reset {
  Reset() { dgcom = DigitizerDescription{}; }
  ~Reset() {
    dgcom = DigitizerDescription{};
    dgdrv.generic = DGSUBS;
  }
};

TEST(DigitizerDevice, WithoutADeviceNothingIsTouched) {
  Reset reset;
  EXPECT_EQ(VALDG(1), 0);
  EXPECT_EQ(VALDG(2), 0);
  for (int32_t request = 1; request <= 9; ++request) {
    double x = 1.5, y = 2.5;
    int32_t key = 7, status = 0;
    DGINTF(request, x, y, key, status);
    EXPECT_EQ(status, -9) << request;
    EXPECT_EQ(x, 1.5) << request;
    EXPECT_EQ(y, 2.5) << request;
    EXPECT_EQ(key, 7) << request;
  }
  double x = 1.5, y = 2.5;
  int32_t key = 7;
  DGCOR(x, y, key);
  EXPECT_EQ(key, 7);
  // A device of type 1 whose driver is missing answers as no device.
  dgcom.device_type = 1;
  dgdrv.generic = nullptr;
  int32_t status = 0;
  DGINTF(2, x, y, key, status);
  EXPECT_EQ(status, -9);
  EXPECT_EQ(VALDG(1), 1);
  dgcom.release_wait = 1;
  EXPECT_EQ(VALDG(2), 1);
}

// Each ends the command with its message (on standard error for the death test).
void bad_valdg() {
  ::dup2(2, 1);
  VALDG(3);
}
void unknown_type() {
  ::dup2(2, 1);
  dgcom.device_type = 2;
  double x = 0, y = 0;
  int32_t key = 0, status = 0;
  DGINTF(2, x, y, key, status);
}
void bad_set() {
  ::dup2(2, 1);
  int32_t kind = 4;
  double m[8] = {};
  DGMATX(1, kind, m);
}
void bad_fit() {
  ::dup2(2, 1);
  double p[2] = {}, r[1], s = 0;
  int32_t st = 0;
  DGTRAN(1, p, p, 0, s, s, s, r, r, st);
}

TEST(DigitizerDevice, BadCodesEndTheCommand) {
  EXPECT_EXIT(bad_valdg(), testing::ExitedWithCode(1), "Invalid CODE \\(VALDG\\)");
  EXPECT_EXIT(unknown_type(), testing::ExitedWithCode(1), "Unknown digitizer device type");
  EXPECT_EXIT(bad_set(), testing::ExitedWithCode(1), "Invalid TRNTYP \\(DGMATX\\)");
  EXPECT_EXIT(bad_fit(), testing::ExitedWithCode(1), "Invalid TRNTYP \\(DGTRAN\\)");
}

TEST(DigitizerTransform, SetAndGet) {
  dgtcmn = DigitizerTransform{};
  dgtcmn.m14 = 0.25;
  DGTRST();
  int32_t kind = 0;
  double m[8];
  DGMATX(2, kind, m);
  EXPECT_EQ(kind, 1);
  const double identity[8] = {1, 0, 0, 1, 0, 0, 0.25, 0};  // m14 and m24 stay as they were
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], identity[i]) << i;
  // Storage order: M11, M21, M12, M22, M13, M23, M14, M24.
  double set[8] = {2, 0.5, -1, 3, 10, 20, 0.01, 0.02};
  kind = 2;
  DGMATX(1, kind, set);
  double mx = 0, my = 0;
  DGXFRM(1.0, 2.0, mx, my);
  const double w = 0.01 * 1 + 0.02 * 2 + 1;
  EXPECT_DOUBLE_EQ(mx, (2 * 1 - 1 * 2 + 10) / w);
  EXPECT_DOUBLE_EQ(my, (0.5 * 1 + 3 * 2 + 20) / w);
  // Another operation does nothing.
  kind = 3;
  double other[8] = {};
  DGMATX(3, kind, other);
  DGMATX(2, kind, m);
  EXPECT_EQ(kind, 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m[i], set[i]) << i;
  DGTRST();
}

}  // namespace
