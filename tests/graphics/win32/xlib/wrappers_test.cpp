// The checked device-context, message and subclassing wrappers: under an injected failure each
// gives its normal result (or the call's own where it passes that on) and shows the box only
// when its call is tested.
#include <gtest/gtest.h>

#include <functional>

#include "layer.h"
#include "xlib/callback.h"
#include "xlib/drawutil.h"
#include "xlib/message.h"

namespace {

// Runs the wrappers on one window and its device context, both made afresh for each test. The main
// test is a table: a row makes one Win32 call fail, runs a wrapper through a lambda that receives
// the fixture, then compares the result and the number of new message boxes. The other tests
// inject nothing and cover refused null handles, a context released through the wrong window,
// select and restore, focus, and the window procedure. Many wrappers return 1 even when their call
// failed, so there the box or an output value is what reveals the failure.
class Wrappers : public w32test::Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    w32test::register_test_class("WrapTest");
    window = CreateWindowExA(0, "WrapTest", "w", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
    dc = GetDC(window);
  }
  // Goes in the reverse order of SetUp: the context is released while its window is still at hand,
  // then the base class finishes.
  void TearDown() override {
    ReleaseDC(window, dc);
    Layer::TearDown();
  }

 public:
  // Public because the table's lambdas reach these through a Wrappers&, which protected access
  // from the derived test class would not allow.
  HWND window = nullptr;
  HDC dc = nullptr;
};

// Gives the subclassing tests an address of their own to compare. It forwards to DefWindowProcA so
// that a window keeps its default behaviour while this is installed.
LRESULT other_proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST_F(Wrappers, TestedAsUnderInjection) {
  struct Row {
    const char* wrapper;
    const char* call;  // the Win32 call made to fail
    // A std::function rather than a plain function pointer, since some rows capture the pen or the
    // brush.
    std::function<long long(Wrappers&)> run;
    // Wide enough for the wrappers' different result types. Lambdas that also check an output
    // return -1 when it is wrong, so a bad output fails the same comparison as a bad status.
    long long result;
    const char* box;  // the call named in the box, null when none is shown
  };
  // Created before the table because the lambdas copy these handles, and deleted only after the
  // last row has run.
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
  // Outputs start at a value the failure must replace: in the du_get_dc row d starts as 1 and has
  // to become null, or the row gives -1 instead of 1. The set_window_callback row turns a null
  // previous procedure into 1. The du_delete_dc row calls DeleteDC once more itself, since the
  // wrapper's own delete was made to fail.
  const Row rows[] = {
      {"du_get_dc", "GetDC", [](Wrappers& t) { HDC d = reinterpret_cast<HDC>(1); long long s = du_get_dc(t.window, &d); return d == nullptr ? s : -1; }, 1, "GetDC"},
      {"du_release_dc", "ReleaseDC", [](Wrappers& t) { HDC d = GetDC(t.window); return (long long)du_release_dc(t.window, d); }, 1, "ReleaseDC"},
      {"du_rop_invert", "SetROP2", [](Wrappers& t) { int16_t o = 5; long long s = du_rop_invert(t.dc, &o); return o == 0 ? s : -1; }, 1, "SetROP2"},
      {"du_rop_xor", "SetROP2", [](Wrappers& t) { int16_t o = 5; return (long long)du_rop_xor(t.dc, &o); }, 1, "SetROP2"},
      {"du_set_rop", "SetROP2", [](Wrappers& t) { return (long long)du_set_rop(t.dc, R2_COPYPEN); }, 1, "SetROP2"},
      {"du_select_null_brush", "SelectObject", [](Wrappers& t) { HBRUSH p; return (long long)du_select_null_brush(t.dc, &p); }, 1, "SelectObject"},
      {"du_select_null_pen (select)", "SelectObject", [](Wrappers& t) { HPEN p; return (long long)du_select_null_pen(t.dc, &p); }, 1, "SelectObject"},
      {"du_select_brush", "SelectObject", [brush](Wrappers& t) { HBRUSH p = brush; long long s = du_select_brush(t.dc, brush, &p); return p == nullptr ? s : -1; }, 1, "SelectObject"},
      {"du_restore_brush", "SelectObject", [brush](Wrappers& t) { return (long long)du_restore_brush(t.dc, brush); }, 1, "SelectObject"},
      {"du_select_pen", "SelectObject", [pen](Wrappers& t) { HPEN p = pen; return (long long)du_select_pen(t.dc, pen, &p); }, 1, "SelectObject"},
      {"du_restore_pen", "SelectObject", [pen](Wrappers& t) { return (long long)du_restore_pen(t.dc, pen); }, 1, "SelectObject"},
      {"du_select_object", "SelectObject", [pen](Wrappers& t) { return (long long)du_select_object(t.dc, pen); }, 1, "SelectObject"},
      {"du_create_mem_dc", "CreateCompatibleDC", [](Wrappers& t) { HDC m = reinterpret_cast<HDC>(1); long long s = du_create_mem_dc(t.dc, &m); return m == nullptr ? s : -1; }, 1, "CreateCompatibleDC"},
      {"du_delete_dc: DeleteDC's own result", "DeleteDC", [](Wrappers& t) { HDC m = CreateCompatibleDC(t.dc); long long s = du_delete_dc(m); DeleteDC(m); return s; }, 0, "DeleteDC"},
      {"du_set_text_color: CLR_INVALID out", "SetTextColor", [](Wrappers& t) { COLORREF o = 0; long long s = du_set_text_color(t.dc, 0x123456, &o); return o == CLR_INVALID ? s : -1; }, 1, "SetTextColor"},
      {"du_restore_text_color", "SetTextColor", [](Wrappers& t) { return (long long)du_restore_text_color(t.dc, 0); }, 1, "SetTextColor"},
      {"du_set_bk_color", "SetBkColor", [](Wrappers& t) { COLORREF o = 0; return (long long)du_set_bk_color(t.dc, 0, &o); }, 1, "SetBkColor"},
      {"du_restore_bk_color", "SetBkColor", [](Wrappers& t) { return (long long)du_restore_bk_color(t.dc, 0); }, 1, "SetBkColor"},
      {"du_enable_window: not tested", "EnableWindow", [](Wrappers& t) { return (long long)du_enable_window(t.window, TRUE); }, 0, nullptr},
      {"du_get_window_text: not tested", "GetWindowText", [](Wrappers& t) { char b[8]; return (long long)du_get_window_text(t.window, b, 8); }, 0, nullptr},
      {"msg_post", "PostMessage", [](Wrappers& t) { return (long long)msg_post(t.window, WM_USER, 0, 0); }, 0, "PostMessage"},
      {"msg_send: not tested", "SendMessage", [](Wrappers& t) { return (long long)msg_send(t.window, WM_USER, 0, 0); }, 0, nullptr},
      {"set_window_callback: 0 after a failure", "SetWindowLong", [](Wrappers& t) { return (long long)(set_window_callback(t.window, other_proc) == nullptr); }, 1, "SetWindowLong"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.wrapper);
    size_t before = w32_message_boxes().size();
    // Set up just before the run, so that the wrapper under test is what meets the failure.
    w32_fail_call(r.call, 1, ERROR_INVALID_HANDLE);
    EXPECT_EQ(r.run(*this), r.result);
    size_t shown = w32_message_boxes().size() - before;
    if (r.box) {
      ASSERT_EQ(shown, 1u);
      // The words on both sides pin the whole name: GetDC would not match a box that names a
      // longer call starting with the same letters.
      EXPECT_NE(w32_message_boxes().back().text.find(std::string(" from ") + r.box + " on line "), std::string::npos)
          << w32_message_boxes().back().text;
    } else {
      // An untested call fails silently; its 0 is passed on as the result and no box may appear.
      EXPECT_EQ(shown, 0u);
    }
    w32_clear_calls();
  }
  DeleteObject(pen);
  DeleteObject(brush);
}

// Here 0 means refused before any call, unlike the 1 these wrappers give when SelectObject itself
// fails. The output is left alone too: out keeps its 7, whereas a failed du_select_brush writes
// null.
TEST_F(Wrappers, NullPenAndBrushAreRefusedWithoutACall) {
  HPEN out = reinterpret_cast<HPEN>(7);
  // Drops what was counted before, so that the zero below speaks for the five wrappers alone.
  w32_clear_calls();
  EXPECT_EQ(du_select_pen(dc, nullptr, &out), 0);
  EXPECT_EQ(out, reinterpret_cast<HPEN>(7));
  EXPECT_EQ(du_restore_pen(dc, nullptr), 0);
  HBRUSH b = nullptr;
  EXPECT_EQ(du_select_brush(dc, nullptr, &b), 0);
  EXPECT_EQ(du_restore_brush(dc, nullptr), 0);
  EXPECT_EQ(du_select_object(dc, nullptr), 0);
  EXPECT_EQ(w32_call_count("SelectObject"), 0);
  EXPECT_TRUE(w32_message_boxes().empty());
}

TEST_F(Wrappers, ReleasingAForeignDcIsReportedAndGoesOn) {
  HWND other = CreateWindowExA(0, "WrapTest", "o", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                               nullptr, nullptr);
  HDC mine = GetDC(other);
  // The context belongs to the other window, so the release fails, yet the status is still 1 and
  // only the box tells.
  EXPECT_EQ(du_release_dc(window, mine), 1);
  ASSERT_EQ(w32_message_boxes().size(), 1u);
  EXPECT_NE(w32_message_boxes()[0].text.find("from ReleaseDC"), std::string::npos);
  // Released again with its rightful window, because the attempt above did not take effect.
  ReleaseDC(other, mine);
}

TEST_F(Wrappers, SelectAndRestoreKeepTheContextAsItWas) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HPEN old = nullptr;
  int16_t rop = 0;
  ASSERT_EQ(du_select_pen(dc, pen, &old), 1);
  ASSERT_EQ(du_rop_invert(dc, &rop), 1);
  // R2_COPYPEN is the mode a new device context starts with, so this is the value to hand back to
  // du_set_rop.
  EXPECT_EQ(rop, R2_COPYPEN);
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  du_set_rop(dc, rop);
  // The old pen must go back before the deletion, since GDI does not delete a pen that is still
  // selected in a context.
  du_restore_pen(dc, old);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_TRUE(DeleteObject(pen)) << "the pen is no longer selected";
  EXPECT_TRUE(w32_message_boxes().empty());
}

TEST_F(Wrappers, FocusAndSubclassing) {
  // A non-null start value, so a getter that writes nothing cannot pass.
  HWND f = reinterpret_cast<HWND>(1);
  msg_set_focus(window);
  msg_get_focus(&f);
  EXPECT_EQ(f, window);
  msg_active_window(&f);
  EXPECT_EQ(f, window);
  // Read before the change, because set_window_callback returns the procedure it replaces.
  WNDPROC before = GetWindowProc(window);
  EXPECT_EQ(set_window_callback(window, other_proc), before);
  EXPECT_EQ(GetWindowProc(window), other_proc);
}

}  // namespace
