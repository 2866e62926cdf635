// The presenter chosen when the layer starts (ZEM_WINDOWS, then DISPLAY), and the start that
// fails, naming the display, when X11 is asked for and there is none: at once from w32_start, or
// as a wait failure when a window shows without it.
#include "layer.h"

using namespace w32test;

// A failed XOpenDisplay may leave the X library's own allocations.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\n"; }

namespace {

// Sets or (null) removes a variable for the test, and puts it back afterwards.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Env() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
  }

 private:
  std::string name_, old_;
  bool had_ = false;
};

class Presenters : public Layer {};

TEST_F(Presenters, ChoiceAndStart) {
  struct Case {
    const char* windows;  // ZEM_WINDOWS, null: unset
    const char* display;  // DISPLAY, null: unset
    W32Presenter chosen;
    const char* error;  // "" when the start succeeds
  };
  const Case cases[] = {
      {nullptr, nullptr, W32Presenter::Headless, ""},
      {nullptr, "", W32Presenter::Headless, ""},
      {nullptr, ":9999", W32Presenter::X11, "Cannot open display :9999"},
      {"x11", ":9999", W32Presenter::X11, "Cannot open display :9999"},
      {"X11", nullptr, W32Presenter::X11, "Cannot open display (DISPLAY is not set)"},
      {"headless", ":9999", W32Presenter::Headless, ""},
      {"HEADLESS", nullptr, W32Presenter::Headless, ""},
      {"vnc", nullptr, W32Presenter::Headless, "ZEM_WINDOWS is \"vnc\": it must be x11 or headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.windows ? c.windows : "(unset)") + " / " + (c.display ? c.display : "(unset)"));
    Env windows("ZEM_WINDOWS", c.windows), display("DISPLAY", c.display);
    w32_reset();
    EXPECT_EQ(w32_presenter(), c.chosen);
    SetLastError(0);
    BOOL started = w32_start();
    EXPECT_EQ(started != FALSE, *c.error == '\0');
    if (*c.error) {
      EXPECT_EQ(GetLastError(), ERROR_NO_DISPLAY);
      EXPECT_STREQ(w32_start_error(), c.error);
    }
  }
  w32_reset();
}

TEST_F(Presenters, AWindowShownWithoutTheDisplayIsAWaitFailure) {
  expect_failures();
  Env windows("ZEM_WINDOWS", "x11"), display("DISPLAY", ":9999");
  w32_reset();
  register_test_class("Shown");
  CreateWindowExA(0, "Shown", "Shown", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 80, nullptr, nullptr, nullptr, nullptr);
  w32_pump_until_idle();
  ASSERT_FALSE(failures().empty());
  EXPECT_EQ(failures()[0].code, ERROR_NO_DISPLAY);
  EXPECT_EQ(failures()[0].message, "Cannot open display :9999");
  EXPECT_NE(failures()[0].dump.find("\"Shown\""), std::string::npos) << "the dump names the window";
  EXPECT_EQ(failures().size(), 1u) << "reported once";
  w32_reset();
}

}  // namespace
