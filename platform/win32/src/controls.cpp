// The predefined controls: buttons (push, default, auto check box, auto radio, group box,
// owner-drawn), static texts, single-line edits, list boxes, scroll bars, and the classes
// behind them.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core.h"

namespace w32 {

namespace {

// The LPARAM coordinates are signed, so under capture a pointer left of or above the window gives
// negative values and counts as outside. The right and bottom edges are exclusive.
bool inside_client(Window* w, LPARAM lp) {
  SIZE s = client_size(w);
  int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  return x >= 0 && y >= 0 && x < s.cx && y < s.cy;
}

DWORD button_type(const Window* w) { return w->style & BS_TYPEMASK; }

// Asks the parent, synchronously, to draw an owner-drawn child button; other buttons return at
// once, so callers need not check the type themselves. The parent's handler may run arbitrary
// code, so callers look the window up again before they go on using it.
void draw_item(Window* w, UINT action) {
  if (button_type(w) != BS_OWNERDRAW || !(w->style & WS_CHILD)) return;
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_BUTTON;
  d.CtlID = static_cast<UINT>(w->id);
  d.itemAction = action;
  d.itemState = (w->pushed ? ODS_SELECTED : 0) | (g.focus == w->self ? ODS_FOCUS : 0) |
                ((w->style & WS_DISABLED) ? ODS_DISABLED : 0);
  d.hwndItem = hw(w);
  d.hDC = GetDC(hw(w));
  SIZE s = client_size(w);
  d.rcItem = RECT{0, 0, s.cx, s.cy};
  // Taken before the send, so that the DC can be released by handle value without reading the
  // window after the parent's handler has run.
  uint32_t h = w->self;
  send(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&d));
  ReleaseDC(mk<HWND>(h), d.hDC);
}

// The auto radio buttons of the group that holds `w`: from the WS_GROUP sibling at or before
// it up to the next WS_GROUP sibling.
std::vector<Window*> radio_group(Window* w) {
  std::vector<Window*> out;
  Window* p = win(w->parent);
  // Without a parent there are no siblings to search, and the caller gets an empty group.
  if (!p) return out;
  auto& s = p->children;
  auto at = std::find(s.begin(), s.end(), w->self);
  if (at == s.end()) return out;
  auto first = at;
  while (first != s.begin() && !(win(*first)->style & WS_GROUP)) --first;
  for (auto it = first; it != s.end(); ++it) {
    Window* c = win(*it);
    // The test against `first` keeps the WS_GROUP sibling that opens the group from ending it at
    // once. With children A (WS_GROUP), B and C (WS_GROUP), the group of B is A and B.
    if (it != first && (c->style & WS_GROUP)) break;
    if (c->cls->ctl == Ctl::Button && button_type(c) == BS_AUTORADIOBUTTON) out.push_back(c);
  }
  return out;
}

// The check state changes before the parent hears BN_CLICKED, so a handler that asks with
// BM_GETCHECK gets the new state. Plain push buttons and non-automatic types just notify.
void click(Window* w) {
  uint32_t h = w->self;
  DWORD type = button_type(w);
  if (type == BS_AUTOCHECKBOX) {
    // Both nonzero states, 1 and 2, go to 0; only an unchecked box becomes 1.
    w->check = w->check ? 0 : 1;
    invalidate(w, true);
  } else if (type == BS_AUTORADIOBUTTON) {
    for (Window* o : radio_group(w))
      if (o != w && o->check) {
        o->check = 0;
        invalidate(o, true);
      }
    // Set outside the loop, so a radio button with no parent, whose group is empty, still becomes
    // checked.
    w->check = 1;
    invalidate(w, true);
  }
  if ((w = win(h))) notify_parent(w, BN_CLICKED);
}

// Turns an x in client coordinates into a caret index by walking the characters and comparing x
// with the middle of each. With characters 8 pixels wide, x = 3 gives 0 and x = 4 gives 1. An x
// past the last middle gives the end of the text.
int text_x_to_caret(Window* w, int x) {
  const FontFace* f = window_font(w);
  int acc = 0;
  for (size_t i = 0; i < w->text.size(); ++i) {
    int cw = text_width(f, w->text.c_str() + i, 1);
    if (acc + cw / 2 > x) return static_cast<int>(i);
    acc += cw;
  }
  return static_cast<int>(w->text.size());
}

// Sends EN_UPDATE and then EN_CHANGE. The handler of the first may destroy the edit, so the handle
// is looked up again before the second; callers must do the same afterwards.
void edit_changed(Window* w) {
  uint32_t h = w->self;
  invalidate(w, true);
  notify_parent(w, EN_UPDATE);
  if ((w = win(h))) notify_parent(w, EN_CHANGE);
}

// Replaces the selection with `with`, or inserts at the caret when nothing is selected. Typing,
// deleting and EM_REPLACESEL go through here, so the text limit and the notifications are handled
// in one place.
void edit_replace(Window* w, const std::string& with) {
  // The caret may stand on either side of the anchor, so the two are ordered first, then held
  // within the text for the replacement below.
  size_t a = std::min(w->caret, w->anchor), b = std::max(w->caret, w->anchor);
  a = std::min(a, w->text.size());
  b = std::min(b, w->text.size());
  std::string insert = with;
  // The room is the limit less the text that stays. With limit 10, 8 characters and 3 of them
  // selected, 5 stay and 5 may be inserted; a longer insertion is cut. If the remaining text
  // already reaches the limit the room is 0, which also avoids an unsigned wrap.
  size_t room = w->limit > w->text.size() - (b - a) ? w->limit - (w->text.size() - (b - a)) : 0;
  bool full = insert.size() > room;
  if (full) insert.resize(room);
  w->text.replace(a, b - a, insert);
  w->caret = w->anchor = a + insert.size();
  uint32_t h = w->self;
  // Removing nothing and inserting nothing, such as Backspace at the start of the text, sends no
  // change notifications.
  if (!insert.empty() || b > a) edit_changed(w);
  // EN_MAXTEXT follows the change notifications and is sent even when no character fitted.
  if (full && (w = win(h))) notify_parent(w, EN_MAXTEXT);
}

// Selects a line, moves the caret line with it and scrolls just far enough to show it. A line out
// of range is ignored. `notify` separates user actions from LB_SETCURSEL, which must not report
// back to the parent.
void list_select(Window* w, int line, bool notify) {
  if (line < 0 || line >= static_cast<int>(w->lines.size())) return;
  bool changed = w->cursel != line;
  w->cursel = line;
  w->caretLine = line;
  SIZE s = client_size(w);
  int h = list_item_height(w);
  // Counts whole rows only, and at least one: a client height of 100 with rows of 16 gives 6.
  int visible = h > 0 ? std::max(1, static_cast<int>(s.cy / h)) : 1;
  if (line < w->top) w->top = line;
  if (line >= w->top + visible) w->top = line - visible + 1;
  invalidate(w, true);
  // Selecting the current line again sends nothing. The notification comes last because its
  // handler may destroy the list box, and `w` is not touched after it.
  if (changed && notify && (w->style & LBS_NOTIFY)) notify_parent(w, LBN_SELCHANGE);
}

struct BarGeometry {
  int length;  // along the bar
  int arrow;
  int thumb;
};

// Shrinks the parts to fit a short bar: the two arrows take at most half the length each, and the
// thumb at most what is left between them. A bar 20 long with an arrow metric of 16 gets arrows of
// 10 and a thumb of 0.
BarGeometry bar_geometry(SIZE s, bool vertical) {
  BarGeometry b;
  b.length = vertical ? s.cy : s.cx;
  b.arrow = std::min(vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), b.length / 2);
  b.thumb = std::min(vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB), std::max(b.length - 2 * b.arrow, 0));
  return b;
}

// Maps the position linearly onto the track, the space the thumb's start can move over. For length
// 200, arrows and thumb of 16, the track is 152; position 50 in 0 to 100 starts the thumb at 16 +
// 76 = 92. An empty range or track puts it right after the first arrow.
int thumb_start(const BarGeometry& b, const ScrollInfo& info) {
  int range = info.max - info.min;
  int track = b.length - 2 * b.arrow - b.thumb;
  if (range <= 0 || track <= 0) return b.arrow;
  // The product is formed in 64 bits, since a wide range times the track length can exceed an int.
  return b.arrow + static_cast<int>(static_cast<int64_t>(info.pos - info.min) * track / range);
}

// The inverse of thumb_start, taking c as the middle of the thumb. With the same bar, c = 100
// gives (100 - 16 - 8) * 100 / 152 = 50. A pointer dragged beyond the track is held to the ends of
// the range.
int pos_at(const BarGeometry& b, const ScrollInfo& info, int c) {
  int range = info.max - info.min;
  int track = b.length - 2 * b.arrow - b.thumb;
  if (range <= 0 || track <= 0) return info.min;
  int v = info.min + static_cast<int>(static_cast<int64_t>(c - b.arrow - b.thumb / 2) * range / track);
  return std::clamp(v, info.min, info.max);
}

// The code a press at coordinate c along the bar gives; -1 for the thumb.
int press_code(const BarGeometry& b, const ScrollInfo& info, int c) {
  // The horizontal codes SB_LINELEFT, SB_PAGELEFT and so on have the same values as the vertical
  // ones, so one set serves both directions.
  if (c < b.arrow) return SB_LINEUP;
  if (c >= b.length - b.arrow) return SB_LINEDOWN;
  int t = thumb_start(b, info);
  // With an empty range there is no thumb to hit, and a press between the arrows counts as a page
  // down. With the thumb at 92 to 107, a press at 60 is a page up and one at 150 a page down.
  if (info.max > info.min && c >= t && c < t + b.thumb) return -1;
  return c < t ? SB_PAGEUP : SB_PAGEDOWN;
}

// The position travels in the high word of wParam, so just its low 16 bits arrive. `control` is
// the scroll-bar control's handle, or 0 for a window's own bar, which is how the receiver tells
// them apart.
void scroll_notify(Window* owner, bool vertical, WORD code, int pos, LPARAM control) {
  send(owner, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), control);
}

}  // namespace

LRESULT control_default(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETFONT:
      // Keeps the handle value alone; the control does not take over the font.
      w->font = hv(reinterpret_cast<HGDIOBJ>(wp));
      if (lp) invalidate(w, true);
      return 0;
    case WM_GETFONT: return static_cast<LRESULT>(w->font);
    case WM_ENABLE: invalidate(w, true); return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint_control(w, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      DefWindowProcA(hwnd, msg, wp, lp);
      invalidate(w, true);
      return TRUE;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// At least 1, because the list box code divides by it.
int list_item_height(Window* w) { return std::max<int>(1, window_font(w)->tm.tmHeight); }

// Uses the same geometry as the press handling, so the painted parts and the parts that react to
// the pointer agree. A thumb length of 0 stands for an empty range or a disabled bar.
void scroll_geometry(SIZE size, bool vertical, const ScrollInfo& info, int* arrow, int* thumbStart, int* thumbLength) {
  BarGeometry b = bar_geometry(size, vertical);
  *arrow = b.arrow;
  *thumbStart = thumb_start(b, info);
  *thumbLength = info.max > info.min && !info.disabled ? b.thumb : 0;
}

// A press on a window's own bar (non-client): line and page codes, then SB_ENDSCROLL on release.
void scroll_press(Window* owner, int bar, ScrollInfo& info, RECT area, bool vertical, POINT screen) {
  if (info.disabled) return;
  BarGeometry b = bar_geometry(SIZE{area.right - area.left, area.bottom - area.top}, vertical);
  // `area` and `screen` are both in screen coordinates; the difference is the distance along the
  // bar.
  int c = vertical ? screen.y - area.top : screen.x - area.left;
  int code = press_code(b, info, c);
  (void)bar;
  // A press on the thumb starts no drag here: the owner gets SB_THUMBPOSITION with the present
  // position.
  if (code < 0) code = SB_THUMBPOSITION;
  scroll_notify(owner, vertical, static_cast<WORD>(code), code == SB_THUMBPOSITION ? info.pos : 0, 0);
}

// A mouse press sets `tracking` and `pushed` under capture; moving in and out flips `pushed`, and
// a release inside clicks. The space bar sets `pushed` without `tracking`, which lets the two
// kinds of press be told apart when focus or capture goes.
LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = win(hwnd);
  if (!w) return 0;
  DWORD type = button_type(w);
  switch (msg) {
    case WM_GETDLGCODE:
      // The dialog code uses these answers to tell the default push button from others that could
      // become it, and radio buttons from the rest. Owner-drawn buttons answer as ordinary push
      // buttons.
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
    // A double click counts as a further press, so that quick repeated clicks are not lost.
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      if (g.focus != w->self) SetFocus(hwnd);
      // Focus handlers ran inside SetFocus and may have destroyed the button.
      if (!(w = win(hwnd))) return 0;
      SetCapture(hwnd);
      w->tracking = true;
      w->pushed = true;
      invalidate(w, true);
      draw_item(w, ODA_SELECT);
      return 0;
    case WM_MOUSEMOVE:
      if (w->tracking) {
        bool in = inside_client(w, lp);
        // Acts just when the pointer crosses the edge, not on each move.
        if (in != w->pushed) {
          w->pushed = in;
          invalidate(w, true);
          draw_item(w, ODA_SELECT);
        }
      }
      return 0;
    case WM_LBUTTONUP:
      if (w->tracking) {
        bool in = inside_client(w, lp);
        // Cleared before ReleaseCapture, so that a WM_CAPTURECHANGED sent from it does not find a
        // press to cancel.
        w->tracking = false;
        bool was = w->pushed;
        w->pushed = false;
        ReleaseCapture();
        if (!(w = win(hwnd))) return 0;
        if (was) draw_item(w, ODA_SELECT);
        // `in` was worked out before the parent's drawing code ran; the window is looked up again
        // because that code may have destroyed it.
        if (in && (w = win(hwnd))) click(w);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window cancels the press, and the later button release then
      // does not click.
      if (w->tracking && reinterpret_cast<HWND>(lp) != hwnd) {
        w->tracking = false;
        w->pushed = false;
      }
      return 0;
    case WM_KEYDOWN:
      if (wp == VK_SPACE && type != BS_GROUPBOX) {
        w->pushed = true;
        draw_item(w, ODA_SELECT);
      }
      return 0;
    case WM_KEYUP:
      // The click comes on release, and just if the press is still held: a key-up whose key-down
      // went to another window does nothing.
      if (wp == VK_SPACE && w->pushed) {
        w->pushed = false;
        draw_item(w, ODA_SELECT);
        if ((w = win(hwnd))) click(w);
      }
      return 0;
    case WM_CHAR: return 0;
    case BM_GETCHECK: return w->check;
    case BM_SETCHECK:
      if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
        // 2 is the third, indeterminate state; values other than it and BST_CHECKED clear the
        // check. No notification is sent and the rest of a radio group is left alone, unlike in
        // click().
        w->check = wp == BST_CHECKED ? 1 : (wp == 2 ? 2 : 0);
        invalidate(w, true);
      }
      return 0;
    case BM_GETSTATE: return w->check | (w->pushed ? BST_PUSHED : 0) | (g.focus == w->self ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w->pushed = wp != 0;
      invalidate(w, true);
      return 0;
    case BM_SETSTYLE:
      // Replaces the button style in the low word and keeps the WS_ window styles in the high
      // word.
      w->style = (w->style & 0xFFFF0000u) | static_cast<DWORD>(wp & 0xFFFF);
      if (lp) invalidate(w, true);
      return 0;
    case BM_CLICK: click(w); return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // A space-bar press ends with the focus, so its key-up cannot click later. A mouse press is
      // left to the capture handling.
      if (msg == WM_KILLFOCUS && w->pushed && !w->tracking) w->pushed = false;
      invalidate(w, true);
      draw_item(w, ODA_FOCUS);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint_control(w, dc);
      EndPaint(hwnd, &ps);
      // The owner draws after EndPaint, through a DC of its own that draw_item gets, and so over
      // what paint_control left.
      if ((w = win(hwnd))) draw_item(w, ODA_DRAWENTIRE);
      return 0;
    }
    default: return control_default(w, hwnd, msg, wp, lp);
  }
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = win(hwnd);
  if (!w) return 0;
  switch (msg) {
    // HTTRANSPARENT lets the pointer pass to the window beneath; with SS_NOTIFY the static takes
    // its own mouse messages.
    case WM_NCHITTEST: return (w->style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    default: return control_default(w, hwnd, msg, wp, lp);
  }
}

// The selection is the text between `anchor` and `caret`, in either order; equal values mean a
// bare caret. Deleting works by widening that selection and replacing it with nothing.
LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = win(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE: w->caret = w->anchor = w->text.size(); return 0;
    // DLGC_HASSETSEL tells the dialog code that the control understands EM_SETSEL, and the other
    // two keep characters and arrow keys from being used for navigation.
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (g.focus != w->self) SetFocus(hwnd);
      if ((w = win(hwnd))) {
        w->caret = w->anchor = static_cast<size_t>(text_x_to_caret(w, GET_X_LPARAM(lp)));
        invalidate(w, false);
      }
      return 0;
    case WM_SETFOCUS:
      invalidate(w, false);
      notify_parent(w, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      invalidate(w, false);
      notify_parent(w, EN_KILLFOCUS);
      return 0;
    case WM_CHAR: {
      if (w->style & ES_READONLY) return 0;
      unsigned char c = static_cast<unsigned char>(wp);
      // VK_BACK has the value 8, the same as the backspace character. Other characters below 32,
      // such as Tab and Enter, are dropped.
      if (c == VK_BACK) {
        // With no selection, the character before the caret is selected first: a caret at 3 puts
        // the anchor at 2, and the replacement removes character 2.
        if (w->caret == w->anchor && w->caret > 0) w->anchor = w->caret - 1;
        edit_replace(w, "");
      } else if (c >= 32) {
        edit_replace(w, std::string(1, static_cast<char>(c)));
      }
      return 0;
    }
    case WM_KEYDOWN: {
      size_t n = w->text.size();
      switch (wp) {
        // Movement starts from the caret, not from an edge of the selection, and collapses the
        // selection.
        case VK_LEFT: w->caret = w->anchor = w->caret > 0 ? w->caret - 1 : 0; break;
        case VK_RIGHT: w->caret = w->anchor = std::min(w->caret + 1, n); break;
        case VK_HOME: w->caret = w->anchor = 0; break;
        case VK_END: w->caret = w->anchor = n; break;
        case VK_DELETE:
          if (!(w->style & ES_READONLY)) {
            // The mirror of Backspace: selects the character after the caret. At the end of the
            // text nothing is selected and nothing changes.
            if (w->caret == w->anchor && w->caret < n) w->anchor = w->caret + 1;
            edit_replace(w, "");
          }
          break;
        default: break;
      }
      // Deleting notifies the parent, so the edit may be gone by now.
      if ((w = win(hwnd))) invalidate(w, false);
      return 0;
    }
    case WM_SETTEXT:
      // The text set here is not cut to the limit, which applies to insertions through
      // edit_replace.
      w->text = lp ? reinterpret_cast<const char*>(lp) : "";
      w->caret = w->anchor = w->text.size();
      edit_changed(w);
      return TRUE;
    // 0 asks for the largest limit. Text already longer than a new limit stays; it just leaves no
    // room for more.
    case EM_LIMITTEXT: w->limit = wp ? wp : 0x7FFFFFFE; return 0;
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(w->limit);
    case EM_SETSEL: {
      long long n = static_cast<long long>(w->text.size());
      // Cast to 32 bits signed, so that -1 is recognised whether or not the caller extended it to
      // the full width of the parameter.
      long long a = static_cast<LONG>(wp), b = static_cast<LONG>(lp);
      if (a < 0) {
        w->anchor = w->caret;
        return 0;
      }
      // A negative end means the end of the text, so 0 and -1 select everything. The start may lie
      // beyond the end, which leaves the caret before the anchor.
      if (b < 0 || b > n) b = n;
      w->anchor = static_cast<size_t>(std::min(a, n));
      w->caret = static_cast<size_t>(b);
      invalidate(w, false);
      return 0;
    }
    case EM_GETSEL: {
      DWORD a = static_cast<DWORD>(std::min(w->caret, w->anchor)), b = static_cast<DWORD>(std::max(w->caret, w->anchor));
      if (wp) *reinterpret_cast<DWORD*>(wp) = a;
      if (lp) *reinterpret_cast<DWORD*>(lp) = b;
      // The return value has room for 16 bits of each end; the pointers receive the full values.
      return MAKELONG(static_cast<WORD>(a), static_cast<WORD>(b));
    }
    case EM_REPLACESEL: edit_replace(w, lp ? reinterpret_cast<const char*>(lp) : ""); return 0;
    default: return control_default(w, hwnd, msg, wp, lp);
  }
}

// `lines` and `itemData` run in parallel and must be changed together, index for index. `cursel`
// is -1 for no selection, while `caretLine` remains a line to start from when keys are used.
LRESULT listbox_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = win(hwnd);
  if (!w) return 0;
  int count = static_cast<int>(w->lines.size());
  // Meaningful just for messages that carry an item index in wParam; each of those checks it
  // against `count` before use.
  int index = static_cast<int>(static_cast<WPARAM>(wp));
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // An injected failure returns before anything is changed.
      if (probe(msg == LB_ADDSTRING ? "LB_ADDSTRING" : "LB_INSERTSTRING")) return LB_ERRSPACE;
      std::string line = lp ? reinterpret_cast<const char*>(lp) : "";
      // Index -1 appends, as LB_ADDSTRING does; strings keep the order they were added in and are
      // not sorted.
      int at = msg == LB_ADDSTRING || static_cast<int>(wp) == -1 ? count : static_cast<int>(wp);
      if (at < 0 || at > count) return LB_ERR;
      w->lines.insert(w->lines.begin() + at, line);
      w->itemData.insert(w->itemData.begin() + at, 0);
      if (w->cursel >= at) ++w->cursel;
      invalidate(w, true);
      return at;
    }
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return LB_ERR;
      w->lines.erase(w->lines.begin() + index);
      w->itemData.erase(w->itemData.begin() + index);
      // Deleting the selected item leaves nothing selected, and the parent is not told. A
      // selection further down moves up by one with its item.
      if (w->cursel == index) w->cursel = -1;
      else if (w->cursel > index) --w->cursel;
      if (w->caretLine >= static_cast<int>(w->lines.size())) w->caretLine = std::max(0, static_cast<int>(w->lines.size()) - 1);
      invalidate(w, true);
      return static_cast<LRESULT>(w->lines.size());
    case LB_RESETCONTENT:
      w->lines.clear();
      w->itemData.clear();
      w->cursel = -1;
      w->caretLine = w->top = 0;
      invalidate(w, true);
      return 0;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
      if (static_cast<int>(wp) == -1) {
        w->cursel = -1;
        invalidate(w, true);
        // LB_ERR is the normal answer to clearing the selection, not a sign of failure.
        return LB_ERR;
      }
      if (index < 0 || index >= count) return LB_ERR;
      list_select(w, index, false);
      return index;
    case LB_GETCURSEL: return w->cursel >= 0 ? w->cursel : LB_ERR;
    case LB_GETTEXT:
      if (index < 0 || index >= count || !lp) return LB_ERR;
      // Copies the terminator too, so the buffer needs one byte more than LB_GETTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(lp), w->lines[static_cast<size_t>(index)].c_str(), w->lines[static_cast<size_t>(index)].size() + 1);
      return static_cast<LRESULT>(w->lines[static_cast<size_t>(index)].size());
    case LB_GETTEXTLEN:
      if (index < 0 || index >= count) return LB_ERR;
      return static_cast<LRESULT>(w->lines[static_cast<size_t>(index)].size());
    case LB_FINDSTRINGEXACT:
    case LB_FINDSTRING: {
      if (!lp || count == 0) return LB_ERR;
      const char* text = reinterpret_cast<const char*>(lp);
      size_t len = std::strlen(text);
      int start = static_cast<int>(wp);
      for (int k = 1; k <= count; ++k) {
        // The search begins after `start`, wraps, and tests `start` itself last: with 4 items and
        // start 1 the order is 2, 3, 0, 1. A start out of range, -1 included, searches from item
        // 0.
        int i = ((start < 0 || start >= count ? -1 : start) + k) % count;
        const std::string& line = w->lines[static_cast<size_t>(i)];
        // Both ignore case. LB_FINDSTRING compares just the length of the given text, so it
        // matches prefixes, and an empty text matches the first item tried.
        bool match = msg == LB_FINDSTRINGEXACT ? strcasecmp(line.c_str(), text) == 0
                                               : strncasecmp(line.c_str(), text, len) == 0;
        if (match) return i;
      }
      return LB_ERR;
    }
    case LB_GETCARETINDEX: return w->caretLine;
    case LB_SETCARETINDEX:
      if (index < 0 || index >= count) return LB_ERR;
      w->caretLine = index;
      return LB_OKAY;
    case LB_GETTOPINDEX: return w->top;
    case LB_SETTOPINDEX:
      if (index < 0 || (index >= count && count > 0)) return LB_ERR;
      w->top = index;
      invalidate(w, true);
      return LB_OKAY;
    case LB_SETHORIZONTALEXTENT: w->hextent = static_cast<int>(wp); return 0;
    case LB_GETHORIZONTALEXTENT: return w->hextent;
    case LB_GETITEMHEIGHT: return list_item_height(w);
    case LB_GETITEMRECT: {
      if (index < 0 || index >= count || !lp) return LB_ERR;
      // The rectangle is relative to the top line, so items scrolled off above have negative
      // coordinates.
      int h = list_item_height(w);
      SIZE s = client_size(w);
      *reinterpret_cast<RECT*>(lp) = RECT{0, (index - w->top) * h, s.cx, (index - w->top + 1) * h};
      return LB_OKAY;
    }
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      w->itemData[static_cast<size_t>(index)] = lp;
      return LB_OKAY;
    case LB_GETITEMDATA:
      if (index < 0 || index >= count) return LB_ERR;
      return w->itemData[static_cast<size_t>(index)];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (g.focus != w->self) SetFocus(hwnd);
      if (!(w = win(hwnd))) return 0;
      int line = w->top + GET_Y_LPARAM(lp) / list_item_height(w);
      // The sign is tested separately because division rounds towards zero: y = -3 with rows of 16
      // would otherwise count as the top line.
      if (GET_Y_LPARAM(lp) >= 0 && line < static_cast<int>(w->lines.size())) {
        list_select(w, line, true);
        // The line is selected first, so the LBN_DBLCLK handler finds it current. LBN_SELCHANGE
        // may have destroyed the list box in between.
        if (msg == WM_LBUTTONDBLCLK && (w = win(hwnd)) && (w->style & LBS_NOTIFY)) notify_parent(w, LBN_DBLCLK);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      // Also needed for the clamp below, whose upper bound would be -1 for an empty list.
      if (count == 0) return 0;
      SIZE s = client_size(w);
      int page = std::max(1, static_cast<int>(s.cy / list_item_height(w)));
      int from = w->cursel >= 0 ? w->cursel : w->caretLine;
      int to = from;
      switch (wp) {
        case VK_UP: to = from - 1; break;
        // With nothing selected, the first Down selects the caret line itself rather than skipping
        // it.
        case VK_DOWN: to = w->cursel < 0 ? from : from + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = count - 1; break;
        case VK_PRIOR: to = from - page; break;
        case VK_NEXT: to = from + page; break;
        default: return 0;
      }
      list_select(w, std::clamp(to, 0, count - 1), true);
      return 0;
    }
    case WM_SETFOCUS:
      invalidate(w, false);
      if (w->style & LBS_NOTIFY) notify_parent(w, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      invalidate(w, false);
      if (w->style & LBS_NOTIFY) notify_parent(w, LBN_KILLFOCUS);
      return 0;
    // Scrolls the view and leaves the selection where it is.
    case WM_VSCROLL: {
      SIZE s = client_size(w);
      int page = std::max(1, static_cast<int>(s.cy / list_item_height(w)));
      int top = w->top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = count - 1; break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: top = HIWORD(wp); break;
        default: break;
      }
      // The top line may go as far as the last item, which can leave empty rows below it.
      w->top = std::clamp(top, 0, std::max(0, count - 1));
      invalidate(w, true);
      return 0;
    }
    default: return control_default(w, hwnd, msg, wp, lp);
  }
}

LRESULT scrollbar_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* w = win(hwnd);
  if (!w) return 0;
  bool vertical = (w->style & SBS_VERT) != 0;
  // Refers into the Window itself. Destroyed windows are kept until no procedure runs, so the
  // reference holds even after a notification that destroyed the control.
  ScrollInfo& info = w->bar;
  switch (msg) {
    case WM_CREATE: info = ScrollInfo{0, 100, 0, false}; return 0;
    case SBM_SETRANGE:
      info.min = static_cast<int>(wp);
      info.max = static_cast<int>(lp);
      // The bounds are ordered first because std::clamp needs low before high and a caller may
      // give a reversed range.
      info.pos = std::clamp(info.pos, std::min(info.min, info.max), std::max(info.min, info.max));
      invalidate(w, true);
      return 0;
    case SBM_GETRANGE:
      if (wp) *reinterpret_cast<int*>(wp) = info.min;
      if (lp) *reinterpret_cast<int*>(lp) = info.max;
      return 0;
    case SBM_SETPOS: {
      int old = info.pos;
      info.pos = std::clamp(static_cast<int>(wp), std::min(info.min, info.max), std::max(info.min, info.max));
      if (lp) invalidate(w, true);
      return old;
    }
    case SBM_GETPOS: return info.pos;
    case SBM_ENABLE_ARROWS:
      // Just ESB_DISABLE_BOTH disables the bar; other values, such as disabling one arrow, enable
      // it.
      info.disabled = wp == ESB_DISABLE_BOTH;
      invalidate(w, true);
      return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The notifications go to the parent, so a bar that is not a child ignores presses.
      if (info.disabled || !(w->style & WS_CHILD)) return 0;
      BarGeometry b = bar_geometry(client_size(w), vertical);
      int c = vertical ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp);
      int code = press_code(b, info, c);
      SetCapture(hwnd);
      if (code < 0) {
        // Starts a thumb drag from the present position; nothing is sent until the pointer moves
        // or the button comes up.
        w->thumbTrack = info.pos;
        return 0;
      }
      w->thumbTrack = -2;  // a press that is not on the thumb
      scroll_notify(win(w->parent), vertical, static_cast<WORD>(code), 0, reinterpret_cast<LPARAM>(hwnd));
      return 0;
    }
    case WM_MOUSEMOVE:
      if (w->thumbTrack >= -1 && g.capture == w->self && w->thumbTrack != -2 && (wp & MK_LBUTTON)) {
        BarGeometry b = bar_geometry(client_size(w), vertical);
        // Records the dragged position without changing info.pos. Moving the bar is left to the
        // parent, which answers the notification by setting the position.
        w->thumbTrack = pos_at(b, info, vertical ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp));
        scroll_notify(win(w->parent), vertical, SB_THUMBTRACK, w->thumbTrack, reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_LBUTTONUP:
      if (g.capture == w->self) {
        // Saved before the reset, since the code after the release still has to know whether the
        // press was on the thumb.
        int track = w->thumbTrack;
        w->thumbTrack = -1;
        ReleaseCapture();
        if (!(w = win(hwnd))) return 0;
        if (track != -2) {
          BarGeometry b = bar_geometry(client_size(w), vertical);
          int pos = pos_at(b, info, vertical ? GET_Y_LPARAM(lp) : GET_X_LPARAM(lp));
          scroll_notify(win(w->parent), vertical, SB_THUMBPOSITION, pos, reinterpret_cast<LPARAM>(hwnd));
        }
        // SB_ENDSCROLL closes presses on the arrows and page areas as well as drags. It needs a
        // fresh lookup because the SB_THUMBPOSITION handler may have destroyed the bar.
        if ((w = win(hwnd))) scroll_notify(win(w->parent), vertical, SB_ENDSCROLL, 0, reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    default: return control_default(w, hwnd, msg, wp, lp);
  }
}

void register_builtin_classes() {
  // `ctl` is what the rest of the code tests to recognise a control, rather than the class name.
  struct Builtin {
    const char* name;
    UINT style;
    WNDPROC proc;
    Ctl ctl;
    LPCSTR cursor;
  };
  const Builtin all[] = {
      {"Button", CS_DBLCLKS, button_proc, Ctl::Button, IDC_ARROW},
      {"Static", 0, static_proc, Ctl::Static, IDC_ARROW},
      {"Edit", CS_DBLCLKS, edit_proc, Ctl::Edit, IDC_IBEAM},
      {"ListBox", CS_DBLCLKS, listbox_proc, Ctl::ListBox, IDC_ARROW},
      {"ScrollBar", CS_DBLCLKS, scrollbar_proc, Ctl::ScrollBar, IDC_ARROW},
      {"MDIClient", 0, mdiclient_proc, Ctl::MdiClient, IDC_ARROW},
      {"#32770", 0, DefDlgProcA, Ctl::Dialog, IDC_ARROW},
      {"#32768", 0, popupmenu_proc, Ctl::PopupMenu, IDC_ARROW},
      {"#32769", 0, desktop_proc, Ctl::Desktop, IDC_ARROW},
  };
  for (const Builtin& b : all) {
    auto c = std::make_unique<WndClass>();
    c->name = b.name;
    // CS_GLOBALCLASS makes the class available to every module, not just the one that registered
    // it.
    c->style = b.style | CS_GLOBALCLASS;
    c->proc = b.proc;
    c->ctl = b.ctl;
    c->builtin = true;
    c->cursor = LoadCursorA(nullptr, b.cursor);
    // A class background may be a system colour index plus 1 in place of a real brush handle.
    c->background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
    // Classes are held by pointer, so the WndClass addresses that windows keep stay valid as the
    // vector grows.
    g.classes.push_back(std::move(c));
  }
}

}  // namespace w32

using namespace w32;

namespace {

// Finds the window and points `info` at the bar that `bar` names: the control's own for SB_CTL,
// otherwise one of the window's two. On failure it returns null with the last error set and leaves
// `info` as it was.
Window* bar_window(HWND hwnd, int bar, ScrollInfo** info) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (bar == SB_CTL) {
    // Other windows have a `bar` member too, but it has no meaning for them, so SB_CTL is refused.
    if (w->cls->ctl != Ctl::ScrollBar) {
      set_error(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    *info = &w->bar;
  } else if (bar == SB_VERT) {
    *info = &w->vbar;
  } else if (bar == SB_HORZ) {
    *info = &w->hbar;
  } else {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w;
}

}  // namespace

// Returns the previous position. A failure gives 0 as well, which can also be a real position. No
// scroll message is sent, so a WM_VSCROLL or WM_HSCROLL handler can call this without causing
// another.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  if (probe("SetScrollPos")) return 0;
  ScrollInfo* info = nullptr;
  Window* w = bar_window(hwnd, bar, &info);
  if (!w) return 0;
  int old = info->pos;
  info->pos = std::clamp(pos, std::min(info->min, info->max), std::max(info->min, info->max));
  if (redraw) invalidate(w, true);
  return old;
}

int GetScrollPos(HWND hwnd, int bar) {
  ScrollInfo* info = nullptr;
  return bar_window(hwnd, bar, &info) ? info->pos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  if (probe("SetScrollRange")) return FALSE;
  ScrollInfo* info = nullptr;
  Window* w = bar_window(hwnd, bar, &info);
  if (!w) return FALSE;
  info->min = min;
  info->max = max;
  // Pulls the position into the new range: 80 in 0 to 100 becomes 50 when the range shrinks to 0
  // to 50. A reversed range is accepted, hence the ordered bounds.
  info->pos = std::clamp(info->pos, std::min(min, max), std::max(min, max));
  if (redraw) invalidate(w, true);
  return TRUE;
}

// Either pointer may be null when the caller wants just one end; on failure neither is written.
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max) {
  ScrollInfo* info = nullptr;
  if (!bar_window(hwnd, bar, &info)) return FALSE;
  if (min) *min = info->min;
  if (max) *max = info->max;
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  ScrollInfo* info = nullptr;
  if (!bar_window(hwnd, static_cast<int>(bar), &info)) return FALSE;
  // The flag makes scroll_press and the control's own press handling ignore the bar, and
  // scroll_geometry report no thumb.
  info->disabled = arrows == ESB_DISABLE_BOTH;
  return TRUE;
}
