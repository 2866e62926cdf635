// Dialogs from the resource library's templates: the popup list 1100 at its dialog-unit
// rectangles, the dialog manager's keys, the modal about box 118, a dialog nested in a
// dispatch, and message boxes.
#include "layer.h"

using namespace w32test;

namespace {

// Holds the whole wParam of the commands popup_proc accepts, in order of arrival, so a test can
// compare control id and notification code together.
std::vector<WPARAM> g_commands;
// The handle popup_proc was given with WM_INITDIALOG. A test compares it with the handle
// CreateDialogParamA returns later.
HWND g_dialog = nullptr;

// Records commands and does not end the dialog, so one test can send Enter and then Esc to the
// same window.
INT_PTR popup_proc(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) {
    g_dialog = d;
    // TRUE leaves the first focus to the dialog manager, which puts it on the first tab stop; the
    // keyboard test relies on that.
    return TRUE;
  }
  // BN_CLICKED is 0, so the IDCANCEL command that Esc produces passes this test too, while list
  // box codes other than 0 are left out.
  if (m == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
    g_commands.push_back(w);
    return TRUE;
  }
  return FALSE;
}

// Ends the box on OK alone. The value given to EndDialog is what DialogBoxParamA returns, here
// IDOK, which is 1. IDCANCEL falls through to FALSE and the box stays open, which the close-box
// case below depends on.
INT_PTR about_proc(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_COMMAND && LOWORD(w) == IDOK) {
    EndDialog(d, LOWORD(w));
    return TRUE;
  }
  return FALSE;
}

// GetWindowRect answers in screen coordinates, so both corners are converted to get a rectangle
// relative to the dialog's client area, wherever the dialog stands.
RECT client_rect_of(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  return RECT{a.x, a.y, b.x, b.y};
}

void run_dialog(HWND dialog) {
  MSG m;
  // A pending script line counts as work even when the queue is empty. PM_NOREMOVE only looks,
  // leaving the message for GetMessageA.
  while (w32_script_pending() || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
    // GetMessageA gives 0 for WM_QUIT and -1 for an error; either ends the loop.
    if (GetMessageA(&m, nullptr, 0, 0) <= 0) break;
    // IsDialogMessageA handles the dialog keys and dispatches what it takes, so such a message
    // must not be dispatched again. A handler may have destroyed the dialog, hence the IsWindow
    // test first.
    if (!IsWindow(dialog) || !IsDialogMessageA(dialog, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
}

class Dialogs : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    // These globals outlive a test, so records of an earlier one are dropped here.
    g_commands.clear();
    g_dialog = nullptr;
  }
};

TEST_F(Dialogs, PopupListTemplateRectanglesInDialogUnitsOfItsFont) {
  HWND d = CreateDialogParamA(res, MAKEINTRESOURCEA(1100), nullptr, popup_proc, 0);
  ASSERT_TRUE(d);
  EXPECT_EQ(g_dialog, d) << "WM_INITDIALOG came before CreateDialogParam returned";
  // MS Sans Serif 8 points: base units 7 x 13 pixels (average width, height).
  RECT units{4, 8, 0, 0};
  // Four horizontal units make one base width and eight vertical units one base height, so mapping
  // {4, 8} reads the base units directly: 4 * 7 / 4 = 7 and 8 * 13 / 8 = 13.
  MapDialogRect(d, &units);
  EXPECT_EQ(units.left, 7);
  EXPECT_EQ(units.top, 13);
  struct Case {
    int id;
    RECT want;  // dialog units x * 7 / 4 and y * 13 / 8, rounded
  };
  // Position and size are rounded separately. For OK, y is 97 * 13 / 8 = 157.6, so 158, and the
  // height is 14 * 13 / 8 = 22.75, so 23: the bottom is 181. Rounding the bottom edge itself, 111
  // units, would give 180.
  const Case cases[] = {
      {1101, {9, 16, 9 + 301, 16 + 130}},     // list at 5,10, 172 x 80
      {1102, {19, 158, 19 + 88, 158 + 23}},   // OK at 11,97, 50 x 14
      {1103, {135, 158, 135 + 88, 158 + 23}},  // Cancel at 77,97
  };
  for (const Case& c : cases) {
    RECT r = client_rect_of(d, c.id);
    EXPECT_EQ(r.left, c.want.left) << c.id;
    EXPECT_EQ(r.top, c.want.top) << c.id;
    EXPECT_EQ(r.right, c.want.right) << c.id;
    EXPECT_EQ(r.bottom, c.want.bottom) << c.id;
  }
  RECT client;
  GetClientRect(d, &client);
  EXPECT_EQ(client.right, 320);  // 183 units
  EXPECT_EQ(client.bottom, 192);  // 118 units
  char caption[16];
  GetWindowTextA(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "Popup");
  char face[LF_FACESIZE];
  HDC dc = GetDC(d);
  // GetTextFaceA reports the font selected into the DC, so the list's own font has to be selected
  // first.
  SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetDlgItem(d, 1101), WM_GETFONT, 0, 0)));
  GetTextFaceA(dc, sizeof face, face);
  ReleaseDC(d, dc);
  EXPECT_STREQ(face, "MS Sans Serif");
  // The low word is the default button's id, the high word the mark that there is one.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(1102, DC_HASDEFID));
  DestroyWindow(d);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonEscCancelsTabMoves) {
  HWND d = CreateDialogParamA(res, MAKEINTRESOURCEA(1100), nullptr, popup_proc, 0);
  ASSERT_TRUE(d);
  ShowWindow(d, SW_SHOW);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1102)) << "the first tab stop after WM_INITDIALOG";
  // Starting from the list shows that Enter finds the default button when the focus is not on a
  // button.
  SetFocus(GetDlgItem(d, 1101));
  script(
      "key Enter\n"  // from the list: the default button
      "key Esc\n"
      "key Tab\n");  // from the list, the last tab stop, round to OK
  run_dialog(d);
  // Esc sends IDCANCEL itself, not 1103, the id of the template's Cancel button.
  EXPECT_EQ(g_commands, (std::vector<WPARAM>{MAKEWPARAM(1102, BN_CLICKED), MAKEWPARAM(IDCANCEL, BN_CLICKED)}));
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 1102));
  // A modeless dialog's EndDialog destroys it.
  EXPECT_TRUE(EndDialog(d, 1));
  EXPECT_FALSE(IsWindow(d));
}

TEST_F(Dialogs, ModalAboutBoxReturnsOneOnOk) {
  register_test_class("OwnerTest");
  HWND owner = CreateWindowExA(0, "OwnerTest", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
  // The script must be set before the box opens, because DialogBoxParamA does not return until the
  // box has ended.
  script(
      "click left \"Owner\" 5 5\n"  // the owner is disabled: nothing
      "click left \"About\" #1 5 5\n");
  EXPECT_EQ(DialogBoxParamA(res, MAKEINTRESOURCEA(118), owner, about_proc, 0), IDOK);
  EXPECT_TRUE(IsWindowEnabled(owner)) << "enabled again";
  EXPECT_EQ(FindWindowA(nullptr, "About"), nullptr);
  EXPECT_EQ(GetActiveWindow(), owner);
  // A missing template.
  EXPECT_EQ(DialogBoxParamA(res, MAKEINTRESOURCEA(4242), owner, about_proc, 0), -1);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // Closing the box by its close box gives IDCANCEL, which the procedure ignores: the input
  // then runs out and the box returns -1 after reporting it.
  expect_failures();
  script("close \"About\"");
  EXPECT_EQ(DialogBoxParamA(res, MAKEINTRESOURCEA(118), owner, about_proc, 0), -1);
  ASSERT_EQ(failures().size(), 1u);
  EXPECT_EQ(failures()[0].message, "Input script exhausted");
  // #32770 is the window class of dialogs, so this finds the box that was still open when the
  // input ran out.
  EXPECT_NE(failures()[0].dump.find("\"About\" #32770"), std::string::npos) << failures()[0].dump;
  EXPECT_TRUE(IsWindowEnabled(owner));
}

std::vector<std::string> g_events;

LRESULT nesting_hook(HWND h, UINT m, WPARAM w, LPARAM, bool* handled) {
  if (m != WM_COMMAND) return 0;
  *handled = true;
  if (LOWORD(w) == 1) {
    // Runs a second message loop inside the handling of WM_COMMAND. The event is stored after the
    // box has returned, so its place in g_events shows when that happened.
    INT_PTR r = DialogBoxParamA(GetModuleHandleA("mozemres"), MAKEINTRESOURCEA(118), h, about_proc, 0);
    g_events.push_back("about returned " + std::to_string(r));
  } else {
    g_events.push_back("button " + std::to_string(LOWORD(w)));
  }
  return 0;
}

TEST_F(Dialogs, DialogNestedInADispatchReturns) {
  g_events.clear();
  hook() = nesting_hook;
  register_test_class("NestTest");
  HWND main = CreateWindowExA(0, "NestTest", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
  CreateWindowExA(0, "Button", "About", WS_CHILD | WS_VISIBLE, 10, 10, 60, 20, main, id_of(1), nullptr, nullptr);
  CreateWindowExA(0, "Button", "Other", WS_CHILD | WS_VISIBLE, 10, 40, 60, 20, main, id_of(2), nullptr, nullptr);
  script(
      "click left \"Main\" #1 5 5\n"
      "click left \"About\" #1 5 5\n"
      "click left \"Main\" #2 5 5\n");
  w32_pump_until_idle();
  hook() = nullptr;
  // The first click opens the box, the second ends it, and the third reaches the main window only
  // after that.
  EXPECT_EQ(g_events, (std::vector<std::string>{"about returned 1", "button 2"}));
}

TEST_F(Dialogs, MessageBoxesTakeTheScriptedAnswerElseTheFirstButton) {
  struct Case {
    const char* line;
    UINT type;
    int want;
  };
  // An empty line leaves the choice to the first button. Answers ignore case and may be a button's
  // number: 7 is IDNO.
  const Case cases[] = {
      {"", MB_YESNO | MB_ICONEXCLAMATION, IDYES},
      {"answer no", MB_YESNO, IDNO},
      {"answer NO", MB_YESNO, IDNO},
      {"", MB_OK | MB_ICONERROR, IDOK},
      {"answer cancel", MB_OKCANCEL, IDCANCEL},
      {"answer 7", MB_YESNOCANCEL, IDNO},
  };
  for (const Case& c : cases) {
    script(c.line);
    EXPECT_EQ(MessageBoxA(nullptr, "Text of the box", "Windows API Error", c.type), c.want) << c.line;
    // The box must have used up its answer line, or the next box would take it.
    EXPECT_FALSE(w32_script_pending()) << c.line;
    EXPECT_EQ(w32_live_objects("window"), 0) << c.line;
  }
  ASSERT_EQ(w32_message_boxes().size(), std::size(cases));
  EXPECT_EQ(w32_message_boxes()[1].caption, "Windows API Error");
  EXPECT_EQ(w32_message_boxes()[1].text, "Text of the box");
  EXPECT_EQ(w32_message_boxes()[1].answer, IDNO);
  // An answer the box has no button for is reported and the first button taken.
  expect_failures();
  script("answer retry");
  // A Yes/No box has no Retry button, so the call still returns, with IDYES, and leaves one report
  // that names the word.
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Question", MB_YESNO), IDYES);
  ASSERT_EQ(failures().size(), 1u);
  EXPECT_NE(failures()[0].message.find("\"retry\""), std::string::npos);
}

}  // namespace
