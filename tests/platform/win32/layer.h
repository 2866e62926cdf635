// Test fixture of the window layer: a fresh layer per test, the resource library's tables
// registered as the program does, and wait failures collected (a test fails on any it did not
// ask for).
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mozemres/res.h"
#include "win32/bitmap.h"
#include "win32/control.h"
#include "win32/cursor.h"
#include "win32/dc.h"
#include "win32/dialog.h"
#include "win32/font.h"
#include "win32/inspect.h"
#include "win32/kernel.h"
#include "win32/menu.h"
#include "win32/message.h"
#include "win32/metrics.h"
#include "win32/palette.h"
#include "win32/picture.h"
#include "win32/presenter.h"
#include "win32/region.h"
#include "win32/resource.h"
#include "win32/script.h"
#include "win32/window.h"

namespace w32test {

struct Failure {
  DWORD code;
  std::string message, dump;
};

inline std::vector<Failure>& failures() {
  static std::vector<Failure> all;
  return all;
}

inline void record_failure(DWORD code, const char* message, const char* dump) {
  failures().push_back(Failure{code, message, dump});
}

class Layer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless whatever the environment says: the test's own script is the only input.
    ::setenv("ZEM_WINDOWS", "headless", 1);
    w32_reset();
    failures().clear();
    w32_set_wait_failure_handler(record_failure);
    res = w32_register_module("mozemres", mozemres_tables());
    w32_register_module(nullptr, mozemres_tables());
  }
  void TearDown() override {
    if (!expectFailures)
      for (const Failure& f : failures()) ADD_FAILURE() << f.message << "\n" << f.dump;
  }
  // The test looks at the wait failures itself.
  void expect_failures() { expectFailures = true; }

  // Loads a script and fails the test on a bad line.
  void script(const char* text) {
    int bad = w32_script_load_text(text);
    ASSERT_EQ(bad, 0) << w32_script_error();
  }

  HMODULE res = nullptr;
  bool expectFailures = false;
};

// A window class of the test whose procedure hands every message to `hook` first (when set).
using Hook = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, bool* handled);
inline Hook& hook() {
  static Hook h = nullptr;
  return h;
}
inline LRESULT test_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  bool handled = false;
  if (hook()) {
    LRESULT r = hook()(h, m, w, l, &handled);
    if (handled) return r;
  }
  return DefWindowProcA(h, m, w, l);
}
inline void register_test_class(const char* name, UINT style = 0) {
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = test_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClassA(&wc), 0);
}

inline HMENU id_of(int id) { return reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)); }

// A golden picture of the tests (tests/platform/win32/golden/NAME.png): "" when the picture
// equals it, else what differs (the actual picture and a difference picture are written beside
// it).
inline std::string golden_mismatch(const W32Picture& picture, const std::string& name) {
  std::string report;
  if (w32_match_png(picture, std::string(MORVANE_WIN32_TEST_DIR) + "/golden/" + name + ".png", &report)) return "";
  return report;
}

}  // namespace w32test
