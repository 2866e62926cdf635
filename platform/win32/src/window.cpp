// Window classes and windows: the tree and its z-order, geometry and non-client area, hit
// testing, focus, activation, capture, enabling, texts, window data and the default procedures.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core.h"

namespace w32 {

// Keeps a tree of windows in one handle table and turns the Win32 window calls into changes of
// that tree plus messages to window procedures. The shared state is g: the window table, the class
// list, the desktop's handle, and the handles of the focus, active and capture windows. Windows
// refer to one another by 32-bit handle, and win() turns a handle into a pointer or null. A
// handler reached through send() may destroy windows, so much of the code keeps the handle and
// looks it up again afterwards. Destroyed windows move from the table to g.graveyard. ready() has
// to run before the desktop or the class list is used.
Layer g;

namespace {

// Raised by ready() and also by reset_windows(), so a reset made directly does not trigger a
// second one on the next call.
bool g_ready = false;
// Set while SetFocus activates a top-level window: its default WM_ACTIVATE then leaves the
// focus to SetFocus.
uint32_t g_focusPending = 0;

// The list that holds w itself. A parent of 0 means a top-level window, which is kept among the
// desktop's children. The front of a list is the top of the z-order. The answer depends on
// w->parent, so a window has to be unlinked before that field changes.
std::vector<uint32_t>& siblings(Window* w) {
  Window* p = w->parent ? win(w->parent) : win(g.desktop);
  return p->children;
}

void unlink(Window* w) {
  auto& s = siblings(w);
  s.erase(std::remove(s.begin(), s.end(), w->self), s.end());
}

// Top-level windows: the topmost band first, then the others; a new one goes to the top of
// its band. Children go below their siblings, so that the z-order is the creation order.
void place_top(Window* w) {
  // Works on the desktop's list directly, whatever w->parent says, so it is for top-level windows;
  // the callers test WS_CHILD or clear it first.
  auto& s = win(g.desktop)->children;
  s.erase(std::remove(s.begin(), s.end(), w->self), s.end());
  // Index of the first slot w may take. With the list A, B, C where A and B are topmost, an
  // ordinary window goes in at 2, just above C, and a topmost one at 0.
  size_t at = 0;
  if (!(w->ex & WS_EX_TOPMOST))
    while (at < s.size() && (win(s[at])->ex & WS_EX_TOPMOST)) ++at;
  s.insert(s.begin() + static_cast<long>(at), w->self);
}

void place_bottom(Window* w) {
  auto& s = siblings(w);
  s.erase(std::remove(s.begin(), s.end(), w->self), s.end());
  s.push_back(w->self);
}

// Finds a class by name, ignoring case. A class registered by the asking module wins over a
// built-in or CS_GLOBALCLASS one, so a program can shadow a built-in name such as "Button" for its
// own windows. Null comes back for a null name or when nothing matches.
WndClass* lookup_class(const char* name, HINSTANCE module) {
  if (name == nullptr) return nullptr;
  Module* m = module_of(module);
  WndClass* fallback = nullptr;
  for (auto& c : g.classes) {
    if (strcasecmp(c->name.c_str(), name) != 0) continue;
    if (!c->builtin && module_of(c->module) == m) return c.get();
    // Only remembered, not returned, because the module's own class may still come later in the
    // list. If several fallbacks match, the last one is used.
    if (c->builtin || (c->style & CS_GLOBALCLASS)) fallback = c.get();
  }
  return fallback;
}

// Thickness of one border. The tests run from the thickest kind down and the first match wins.
// WS_CAPTION contains the bits of WS_DLGFRAME and WS_BORDER, so a captioned window without
// WS_THICKFRAME gets the dialog frame, not the thin border.
int frame_width(DWORD style, DWORD ex, bool vertical) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(vertical ? SM_CYFRAME : SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(vertical ? SM_CYDLGFRAME : SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(vertical ? SM_CYBORDER : SM_CXBORDER);
  return 0;
}

// Space between the outer rectangle and the client area, scroll bars left out. AdjustWindowRectEx
// and insets() both build on it, so a rectangle adjusted for a style matches the client area of a
// window made with that style.
RECT frame_insets(DWORD style, DWORD ex, bool menu) {
  RECT r{};
  r.left = r.right = frame_width(style, ex, false);
  r.top = r.bottom = frame_width(style, ex, true);
  // WS_CAPTION is two bits, so the whole mask is compared; a plain test would add a caption to a
  // window that has only WS_BORDER.
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += GetSystemMetrics(SM_CYCAPTION);
  if (menu && !(style & WS_CHILD)) r.top += GetSystemMetrics(SM_CYMENU);
  return r;
}

// First pass of destruction: WM_DESTROY goes to the parent before its children, while the tree is
// still whole and handlers can still reach the child windows.
void destroy_tree_messages(Window* w) {
  uint32_t h = w->self;
  send(w, WM_DESTROY, 0, 0);
  Window* still = win(h);
  if (!still) return;
  // A copy, because a handler may create or destroy children and so change the list during the
  // walk.
  std::vector<uint32_t> kids = still->children;
  for (uint32_t c : kids)
    if (Window* cw = win(c)) {
      // Marks the child before its WM_DESTROY, so that a DestroyWindow on it from a handler
      // returns at once instead of starting a second destruction.
      cw->destroying = true;
      destroy_tree_messages(cw);
    }
}

// Second pass of destruction, from the leaves up: children are released before their parent, so
// w->parent still resolves when a child is unlinked. It works from the handle and looks it up
// after each step that runs handlers, since those may already have removed the window.
void ncdestroy_and_free(uint32_t h) {
  Window* w = win(h);
  if (!w) return;
  std::vector<uint32_t> kids = w->children;
  for (uint32_t c : kids) ncdestroy_and_free(c);
  w = win(h);
  if (!w) return;
  send(w, WM_NCDESTROY, 0, 0);
  w = win(h);
  if (!w) return;
  // From here on no window handler is called by this function's own sends, so the timers, messages
  // and menus can go while the window is still in the table.
  kill_timers_of(h);
  drop_messages_of(h);
  // For a child the menu argument of CreateWindowEx is stored as an id and not here. The menu is
  // looked up first because the program may have destroyed it already.
  if (w->menu && !(w->style & WS_CHILD) && menu(w->menu)) destroy_menu_tree(w->menu);
  if (w->sysmenu && menu(w->sysmenu)) destroy_menu_tree(w->sysmenu);
  if (w->ownsFont) DeleteObject(mk<HGDIOBJ>(w->font));
  if (g.focus == h) g.focus = 0;
  if (g.capture == h) g.capture = 0;
  if (g.active == h) g.active = 0;
  // Cleared without a WM_MDIACTIVATE; DestroyWindow picks the next MDI child once the whole
  // subtree is gone.
  if (Window* p = w->parent ? win(w->parent) : nullptr)
    if (p->mdiActive == h) p->mdiActive = 0;
  unlink(w);
  // The object is moved, not freed, so callers further up the stack that still hold a pointer to
  // it do not lose it at this point. The handle stops resolving at once.
  g.graveyard.push_back(g.windows.take(h));
}

// The next window to activate when `gone` stops being active: its owner, else the highest
// visible enabled top-level window.
Window* next_active(Window* gone) {
  // The owner comes first, so closing a dialog returns to the window that opened it even when
  // another top-level window lies higher in the z-order.
  if (Window* o = win(gone->owner))
    if (visible_chain(o) && !(o->style & WS_DISABLED) && !o->destroying) return o;
  // The desktop's children run from top to bottom, so the first window that passes is the highest.
  // Menu popups are passed over because they never take activation in this layer's own show and
  // create paths.
  for (uint32_t h : win(g.desktop)->children) {
    Window* t = win(h);
    if (t && t != gone && !t->destroying && visible_chain(t) && !(t->style & WS_DISABLED) &&
        t->cls->ctl != Ctl::PopupMenu)
      return t;
  }
  return nullptr;
}

// Makes child the client's active MDI child, or none when child is null. The old and the new child
// get the same WM_MDIACTIVATE, with the old handle in wParam and the new one in lParam; each tells
// its role by comparing them with its own handle. Asking for the child that is already active
// sends nothing, which stops the loop through set_focus and WM_SETFOCUS.
void mdi_activate(Window* client, Window* child) {
  if (!client || client->mdiActive == (child ? child->self : 0)) return;
  uint32_t old = client->mdiActive;
  client->mdiActive = child ? child->self : 0;
  if (Window* o = win(old)) send(o, WM_MDIACTIVATE, static_cast<WPARAM>(old), static_cast<LPARAM>(client->mdiActive));
  // Reads mdiActive again instead of using child, since the old child's handler may have destroyed
  // the new one or activated another.
  if (Window* c = win(client->mdiActive))
    send(c, WM_MDIACTIVATE, static_cast<WPARAM>(old), static_cast<LPARAM>(client->mdiActive));
}

// Walks up from w to the MDI child that contains it, w itself included. The walk ends at the first
// window without WS_CHILD, so the result stays within one top-level window. Null means w is not
// inside an MDI child.
Window* mdi_child_of(Window* w) {
  for (Window* p = w; p; p = win(p->parent)) {
    Window* parent = win(p->parent);
    if (parent && parent->cls->ctl == Ctl::MdiClient && (p->ex & WS_EX_MDICHILD)) return p;
    if (!(p->style & WS_CHILD)) break;
  }
  return nullptr;
}

// Takes a window off the screen and moves on what it held. An active top-level window hands
// activation to next_active; otherwise the focus is dropped if it was in w or below it. A window
// that is already hidden gets no message.
void hide(Window* w) {
  if (!(w->style & WS_VISIBLE)) return;
  w->style &= ~WS_VISIBLE;
  send(w, WM_SHOWWINDOW, FALSE, 0);
  if (!win(w->self)) return;
  Window* f = win(g.focus);
  if (!(w->style & WS_CHILD) && g.active == w->self) {
    activate(next_active(w), WA_ACTIVE);
  } else if (f && (f == w || is_descendant(w, f))) {
    set_focus(nullptr);
  }
}

}  // namespace

void reset_metrics();

int frame_size(const Window* w, bool vertical) { return frame_width(w->style, w->ex, vertical); }

Window* win(uint32_t h) { return g.windows.get(h); }
Window* win(HWND h) { return g.windows.get(hv(h)); }

bool is_child_style(const Window* w) { return (w->style & WS_CHILD) != 0; }

// The top-level window that holds w, or w itself if it is one. Owners are not followed: a dialog
// is its own top-level window. Null gives null.
Window* toplevel(Window* w) {
  while (w && (w->style & WS_CHILD) && w->parent) w = win(w->parent);
  return w;
}

// Strict: a window is not its own descendant, which is why callers that mean "w or inside it" also
// compare the pointers.
bool is_descendant(const Window* ancestor, const Window* w) {
  if (!ancestor || !w) return false;
  for (const Window* p = w->parent ? win(w->parent) : nullptr; p; p = p->parent ? win(p->parent) : nullptr)
    if (p == ancestor) return true;
  return false;
}

// Adds the window's own scroll bars to the frame insets, on the right and at the bottom. A menu
// handle that no longer resolves takes no space, so the client area grows back when the menu has
// been destroyed.
RECT insets(const Window* w) {
  RECT r = frame_insets(w->style, w->ex, w->menu != 0 && menu(w->menu) != nullptr);
  if (w->style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

POINT client_origin(const Window* w) {
  RECT s = screen_rect(w);
  RECT in = insets(w);
  return POINT{s.left + in.left, s.top + in.top};
}

// A child's rect is relative to its parent's client area, so the parent's client origin is added.
// client_origin calls back here, and the pair climbs the tree until a top-level window ends it.
// With a parent at (100,100) whose insets are 4 left and 23 top, a child at (10,10) lands at
// (114,133).
RECT screen_rect(const Window* w) {
  RECT r = w->rect;
  if ((w->style & WS_CHILD) && w->parent) {
    if (const Window* p = win(w->parent)) {
      POINT o = client_origin(p);
      r.left += o.x;
      r.right += o.x;
      r.top += o.y;
      r.bottom += o.y;
    }
  }
  return r;
}

// Clamped at 0, so a window smaller than its own frame has an empty client area instead of a
// negative one.
SIZE client_size(const Window* w) {
  RECT in = insets(w);
  LONG cx = (w->rect.right - w->rect.left) - in.left - in.right;
  LONG cy = (w->rect.bottom - w->rect.top) - in.top - in.bottom;
  return SIZE{std::max<LONG>(cx, 0), std::max<LONG>(cy, 0)};
}

// True when w and its ancestors up to and including the top-level window have WS_VISIBLE. The
// owner does not count. Compare ShowWindow, which reports the window's own bit.
bool visible_chain(const Window* w) {
  for (; w; w = (w->style & WS_CHILD) ? win(w->parent) : nullptr)
    if (!(w->style & WS_VISIBLE)) return false;
  return true;
}

// The same walk for WS_DISABLED: a child of a disabled window counts as disabled although its own
// bit is clear.
bool enabled_chain(const Window* w) {
  for (; w; w = (w->style & WS_CHILD) ? win(w->parent) : nullptr)
    if (w->style & WS_DISABLED) return false;
  return true;
}

// In screen coordinates, at the right end of the caption. With a right edge of 400, a frame of 4
// and a button 18 wide it spans x from 378 to 396. hit_test uses the same left edge for HTCLOSE.
RECT caption_button_rect(const Window* w) {
  RECT s = screen_rect(w);
  int fx = frame_width(w->style, w->ex, false), fy = frame_width(w->style, w->ex, true);
  return RECT{s.right - fx - GetSystemMetrics(SM_CXSIZE), s.top + fy, s.right - fx, s.top + fy + GetSystemMetrics(SM_CYCAPTION)};
}

// In screen coordinates. The insets are taken without the menu, so f.top ends below the caption,
// which is where the bar begins.
RECT menu_bar_rect(const Window* w) {
  RECT s = screen_rect(w);
  RECT f = frame_insets(w->style, w->ex, false);
  return RECT{s.left + f.left, s.top + f.top, s.right - f.right, s.top + f.top + GetSystemMetrics(SM_CYMENU)};
}

// Classifies a screen point for one window without looking at its children. The order matters:
// outside, client area, border, caption, menu bar, scroll bars. Left and top edges belong to a
// rectangle, right and bottom edges do not, so touching windows never both claim a pixel.
int hit_test(const Window* w, POINT p) {
  RECT s = screen_rect(w);
  if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) return HTNOWHERE;
  RECT in = insets(w);
  RECT c{s.left + in.left, s.top + in.top, s.right - in.right, s.bottom - in.bottom};
  if (p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom) return HTCLIENT;
  int fx = frame_width(w->style, w->ex, false), fy = frame_width(w->style, w->ex, true);
  if (p.x < s.left + fx || p.x >= s.right - fx || p.y < s.top + fy || p.y >= s.bottom - fy) {
    // Without WS_THICKFRAME the border cannot be dragged, and HTBORDER keeps WM_NCLBUTTONDOWN from
    // starting size_move.
    if (!(w->style & WS_THICKFRAME)) return HTBORDER;
    bool l = p.x < s.left + fx, r = p.x >= s.right - fx, t = p.y < s.top + fy, b = p.y >= s.bottom - fy;
    // Top and bottom are decided first and then split by left and right, so a corner gives a
    // diagonal code. A point in the left and top borders gives HTTOPLEFT.
    if (t) return l ? HTTOPLEFT : r ? HTTOPRIGHT : HTTOP;
    if (b) return l ? HTBOTTOMLEFT : r ? HTBOTTOMRIGHT : HTBOTTOM;
    return l ? HTLEFT : HTRIGHT;
  }
  int y = s.top + fy;
  if ((w->style & WS_CAPTION) == WS_CAPTION) {
    int cap = GetSystemMetrics(SM_CYCAPTION);
    if (p.y < y + cap) {
      if (w->style & WS_SYSMENU) {
        // The close box is tested from the right edge and the system menu from the left, each
        // SM_CXSIZE wide. On a caption too narrow for both, the close box wins.
        if (p.x >= s.right - fx - GetSystemMetrics(SM_CXSIZE)) return HTCLOSE;
        if (p.x < s.left + fx + GetSystemMetrics(SM_CXSIZE)) return HTSYSMENU;
      }
      return HTCAPTION;
    }
    y += cap;
  }
  if (w->menu && !(w->style & WS_CHILD) && p.y < y + GetSystemMetrics(SM_CYMENU)) return HTMENU;
  if ((w->style & WS_VSCROLL) && p.x >= c.right && p.y >= c.top && p.y < c.bottom) return HTVSCROLL;
  if ((w->style & WS_HSCROLL) && p.y >= c.bottom && p.x >= c.left && p.x < c.right) return HTHSCROLL;
  // Reached by what is left between the frame and the client area, such as the corner where two
  // scroll bars meet.
  return HTNOWHERE;
}

// Finds the deepest window under a screen point and stores its hit code through hit, which must
// not be null. Only the topmost visible top-level window at the point is searched; if none is
// there the result is null and HTNOWHERE. Disabled windows are found too, so callers that care
// have to test for that.
Window* window_at(POINT p, int* hit) {
  ready();
  Window* found = nullptr;
  for (uint32_t h : win(g.desktop)->children) {
    Window* t = win(h);
    if (!t || !(t->style & WS_VISIBLE)) continue;
    RECT s = screen_rect(t);
    if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom) {
      found = t;
      break;
    }
  }
  if (!found) {
    *hit = HTNOWHERE;
    return nullptr;
  }
  int code = hit_test(found, p);
  // Goes down only while the point is in a client area. A point on a window's border or scroll bar
  // stays with that window even if a child overlaps it.
  while (code == HTCLIENT) {
    Window* next = nullptr;
    for (uint32_t h : found->children) {
      Window* c = win(h);
      if (!c || !(c->style & WS_VISIBLE)) continue;
      // The style bit is read as SS_NOTIFY only after the control type is known, since control
      // style bits mean different things for different controls. The point then falls through to a
      // sibling or to the parent.
      if (c->cls->ctl == Ctl::Static && !(c->style & SS_NOTIFY)) continue;  // transparent
      // A group box surrounds other controls, so if it were hit it could hide siblings that lie
      // below it in the z-order.
      if (c->cls->ctl == Ctl::Button && (c->style & BS_TYPEMASK) == BS_GROUPBOX) continue;
      RECT s = screen_rect(c);
      if (p.x >= s.left && p.x < s.right && p.y >= s.top && p.y < s.bottom) {
        next = c;
        break;
      }
    }
    if (!next) break;
    found = next;
    code = hit_test(found, p);
  }
  *hit = code;
  return found;
}

// Asks again for the cursor after a change that did not move the mouse; EnableWindow uses it.
// Nothing is sent during a capture or when no window is under the pointer.
void send_setcursor_under_pointer() {
  if (g.capture) return;
  int hit = HTNOWHERE;
  Window* w = window_at(g.pointer, &hit);
  if (!w) return;
  // A disabled child passes the question to its parent, and so on up. The child lies in the
  // parent's client area, so the code becomes HTCLIENT whatever it was on the child.
  while ((w->style & WS_CHILD) && !enabled_chain(w) && win(w->parent)) {
    w = win(w->parent);
    hit = HTCLIENT;
  }
  send(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(hw(w)), MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// Makes top the active window, or none when it is null. The new state and z-order are in place
// before a message goes out, so handlers already see the new active window. The old window gets
// WA_INACTIVE first, then the new one gets how. Activating the active window again does nothing,
// not even a raise.
void activate(Window* top, WORD how) {
  uint32_t want = top ? top->self : 0;
  if (want == g.active) return;
  uint32_t old = g.active;
  g.active = want;
  if (top) place_top(top);
  if (Window* o = win(old)) send(o, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), static_cast<LPARAM>(want));
  if (Window* t = win(want)) send(t, WM_ACTIVATE, MAKEWPARAM(how, 0), static_cast<LPARAM>(old));
  // The focus never stays in a window that is not active.
  Window* f = win(g.focus);
  Window* now = win(g.active);
  // Skipped while set_focus is activating: the old focus window then keeps the focus until
  // set_focus moves it and can name the new window in WM_KILLFOCUS. Otherwise the default
  // WM_ACTIVATE has normally moved the focus by now, and this catches a procedure that did not.
  if (f && g_focusPending == 0 && (!now || (f != now && !is_descendant(now, f)))) {
    g.focus = 0;
    send(f, WM_KILLFOCUS, 0, 0);
  }
}

// Moves the focus to w, or takes it away when w is null. The top-level window is activated first,
// then the enclosing MDI child, and only then are WM_KILLFOCUS and WM_SETFOCUS sent. It does not
// test for disabled windows; SetFocus does that before calling.
void set_focus(Window* w) {
  uint32_t want = w ? w->self : 0;
  if (want == g.focus) return;
  if (w) {
    Window* top = toplevel(w);
    if (top && top->self != g.active) {
      // Saved and restored rather than cleared, because an activation handler may call SetFocus
      // again for another window and nest this block.
      uint32_t saved = g_focusPending;
      g_focusPending = want;
      activate(top, WA_ACTIVE);
      g_focusPending = saved;
      // The activation ran handlers, which may have destroyed the target or already given it the
      // focus. In both cases nothing is left to do here.
      if (!win(want) || want == g.focus) return;
    }
    if (Window* mdi = mdi_child_of(w)) mdi_activate(win(mdi->parent), mdi);
    if (!win(want) || want == g.focus) return;
  }
  uint32_t old = g.focus;
  g.focus = want;
  if (Window* o = win(old)) send(o, WM_KILLFOCUS, static_cast<WPARAM>(want), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere. Then the inner call has already
  // told the right window, and a WM_SETFOCUS to this one would be false.
  if (Window* n = win(want); n && g.focus == want) send(n, WM_SETFOCUS, static_cast<WPARAM>(old), 0);
}

// Adds r, cut to the client area, to the region waiting for paint; null means the whole client
// area. A rectangle wholly outside changes nothing. No message is sent here.
void invalidate_rect(Window* w, const RECT* r, bool erase) {
  SIZE s = client_size(w);
  RECT all{0, 0, s.cx, s.cy};
  RECT part = all;
  if (r && !IntersectRect(&part, r, &all)) return;
  w->updateRgn = rgn_or(w->updateRgn, {part});
  w->update = true;
  // Sticky: once a part asked for erasing, a later call without erase does not take it back.
  // validate_rect clears it when the region is empty.
  w->erase = w->erase || erase;
}

void invalidate(Window* w, bool erase) { invalidate_rect(w, nullptr, erase); }

// Takes r out of the update region, or empties it when r is null. The update flag follows the
// region, so a partial validation leaves the rest pending.
void validate_rect(Window* w, const RECT* r) {
  if (r) w->updateRgn = rgn_diff(w->updateRgn, {*r});
  else w->updateRgn.clear();
  w->update = !w->updateRgn.empty();
  if (!w->update) w->erase = false;
}

// A user's drag of the caption (a move) or of a sizing border: WM_ENTERSIZEMOVE, the window
// following the pointer until the button is released, then WM_EXITSIZEMOVE.
void size_move(Window* w, int hit, POINT start);

}  // namespace w32

using namespace w32;

// ---------------------------------------------------------------------------------------
// Classes.

ATOM RegisterClassA(const WNDCLASSA* wc) {
  // Creates the desktop and the built-in classes if this is the first call into the layer.
  ready();
  // A true result from probe ends the call as a failure before anything has changed.
  if (probe("RegisterClass")) return 0;
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Module* m = module_of(wc->hInstance);
  for (auto& c : g.classes)
    if (!c->builtin && strcasecmp(c->name.c_str(), wc->lpszClassName) == 0 && module_of(c->module) == m) {
      set_error(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  auto c = std::make_unique<WndClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->module = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  c->menuName = IS_INTRESOURCE(wc->lpszMenuName) ? "" : wc->lpszMenuName;
  g.classes.push_back(std::move(c));
  return static_cast<ATOM>(0xC000 + g.classes.size());
}

// Removes a class registered by this module. Built-in classes are skipped and so cannot be removed
// this way.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE module) {
  ready();
  Module* m = module_of(module);
  for (size_t i = 0; i < g.classes.size(); ++i) {
    WndClass* c = g.classes[i].get();
    if (c->builtin || strcasecmp(c->name.c_str(), name ? name : "") != 0 || module_of(c->module) != m) continue;
    bool used = false;
    g.windows.each([&](Window& w) { used = used || w.cls == c; });
    // Windows in the graveyard still hold a raw pointer to their class, so the class has to
    // outlive them as well as the live windows.
    for (auto& dead : g.graveyard) used = used || dead->cls == c;
    if (used) {
      set_error(ERROR_CLASS_ALREADY_EXISTS);
      return FALSE;
    }
    g.classes.erase(g.classes.begin() + static_cast<long>(i));
    return TRUE;
  }
  set_error(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}

BOOL GetClassInfoA(HINSTANCE module, LPCSTR name, WNDCLASSA* out) {
  ready();
  WndClass* c = lookup_class(name, module);
  if (!c || (!c->builtin && !(c->style & CS_GLOBALCLASS) && module_of(c->module) != module_of(module))) {
    set_error(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  if (out) {
    *out = WNDCLASSA{};
    out->style = c->style;
    out->lpfnWndProc = c->proc;
    out->hInstance = c->module;
    out->hIcon = c->icon;
    out->hCursor = c->cursor;
    out->hbrBackground = c->background;
    // Both names point into the class object, so they are good only until the class is
    // unregistered.
    out->lpszClassName = c->name.c_str();
    out->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
  }
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = win(hwnd);
  if (!w || !buffer || size <= 0) {
    set_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  // One byte is kept for the terminator. The name "Button" with a size of 4 gives "But" and
  // returns 3.
  size_t n = std::min<size_t>(w->cls->name.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, w->cls->name.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------------------
// Creating and destroying.

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menuOrId, HINSTANCE module, LPVOID param) {
  // Creation runs in this order: check the arguments, fill the object, enter it in the table and
  // the tree, send WM_CREATE, WM_SIZE and WM_MOVE, then show and activate. From WM_CREATE on, each
  // message may destroy the window, so w is looked up again before it is used.
  ready();
  if (probe("CreateWindowEx")) return nullptr;
  WndClass* cls = lookup_class(className, module);
  if (!cls) {
    set_error(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  Window* p = nullptr;
  if (parent) {
    p = win(parent);
    if (!p) {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
  }
  // menuOrId has two meanings: an id for a child, a menu handle for a top-level window. Only the
  // second is checked as a handle below.
  if ((style & WS_CHILD) && !p) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(style & WS_CHILD) && menuOrId && !menu(menuOrId)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  // An MDI child is made by its client.
  if ((exStyle & WS_EX_MDICHILD) && p && p->cls->ctl == Ctl::MdiClient && !(style & WS_CHILD)) {
    return CreateMDIWindowA(className, title, style, x, y, width, height, parent, module, reinterpret_cast<LPARAM>(param));
  }
  auto obj = std::make_unique<Window>();
  // Stays valid after obj is moved into the table, because moving a unique_ptr hands over the
  // object without changing its address.
  Window* w = obj.get();
  w->cls = cls;
  w->text = title ? title : "";
  w->style = style;
  w->ex = exStyle;
  if (!(style & (WS_CHILD | WS_POPUP))) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;  // overlapped
  w->proc = cls->proc;
  w->module = module;
  if (style & WS_CHILD) {
    w->parent = p->self;
    w->id = reinterpret_cast<UINT_PTR>(menuOrId);
  } else {
    // The owner is raised to a top-level window: a dialog opened with a button as its parent is
    // owned by the window that holds the button.
    w->owner = p ? toplevel(p)->self : 0;
    w->menu = hv(menuOrId);
    // The class menu is a default, used when the caller passed none. The error is reset just
    // below, so that a menu that fails to load does not leave an error behind.
    if (!w->menu && !cls->menuName.empty()) w->menu = hv(LoadMenuA(cls->module, cls->menuName.c_str()));
    set_error(ERROR_SUCCESS);
  }
  if (x == CW_USEDEFAULT) {
    static int cascade = 0;
    // Top-level windows step down the screen: 20, 42, 64 and so on up to 218, and the eleventh
    // starts again at 20. y is replaced along with x, whatever the caller gave for it.
    x = y = (style & WS_CHILD) ? 0 : 20 + 22 * (cascade++ % 10);
  }
  if (width == CW_USEDEFAULT) {
    // A default width also sets the height. A top-level window takes three quarters of the screen,
    // for example 768 by 576 on 1024 by 768; a child gets size 0.
    width = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
    height = (style & WS_CHILD) ? 0 : GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
  }
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  uint32_t h = g.windows.add(std::move(obj));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The window must know its handle before it is linked, since place_top and the messages below
  // read w->self.
  w->self = h;
  if (style & WS_CHILD)
    p->children.push_back(h);
  else
    place_top(w);

  CREATESTRUCTA cs{param, module, menuOrId, parent, height, width, y, x, static_cast<LONG>(style), title, className, exStyle};
  // A -1 from WM_CREATE refuses the window. It is already in the tree by then, so it goes through
  // DestroyWindow and gets the usual WM_DESTROY and WM_NCDESTROY.
  if (send(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(mk<HWND>(h));
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!(w = win(h))) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  SIZE sz = client_size(w);
  send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(sz.cx), static_cast<WORD>(sz.cy)));
  if (!(w = win(h))) return nullptr;
  POINT o = client_origin(w);
  // WM_MOVE carries the client origin: in screen coordinates for a top-level window, relative to
  // the parent's client area for a child. The cast to WORD keeps the low 16 bits, so -5 travels as
  // 0xFFFB and reads back as -5 through GET_X_LPARAM.
  if ((w->style & WS_CHILD) && p && win(w->parent)) {
    POINT po = client_origin(win(w->parent));
    o.x -= po.x;
    o.y -= po.y;
  }
  send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
  if (!(w = win(h))) return nullptr;
  if (w->style & WS_VISIBLE) {
    invalidate(w, true);
    // A menu popup must not take activation, or the window whose menu is open would become
    // inactive.
    if (!(w->style & WS_CHILD) && !(w->style & WS_DISABLED) && w->cls->ctl != Ctl::PopupMenu) activate(w, WA_ACTIVE);
  }
  set_error(ERROR_SUCCESS);
  // Activation ran handlers too, so the handle is returned only if the window survived them.
  return win(h) ? mk<HWND>(h) : nullptr;
}

// Destroys a window with what it owns and contains. Owned windows go first, then focus, capture
// and activation move away, then WM_DESTROY runs down the tree and WM_NCDESTROY comes back up
// while the windows are released. The desktop is refused.
BOOL DestroyWindow(HWND hwnd) {
  if (probe("DestroyWindow")) return FALSE;
  Window* w = win(hwnd);
  if (!w || w->self == g.desktop) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // A handler that destroys the window again during its own destruction gets success and nothing
  // happens twice.
  if (w->destroying) return TRUE;
  uint32_t h = w->self;
  w->destroying = true;
  // Owned windows go first.
  std::vector<uint32_t> owned;
  // The handles are collected first, because destroying a window removes it from the table that is
  // being walked.
  g.windows.each([&](Window& o) {
    if (o.owner == h && !(o.style & WS_CHILD)) owned.push_back(o.self);
  });
  for (uint32_t o : owned) DestroyWindow(mk<HWND>(o));
  if (!(w = win(h))) return TRUE;
  // Focus, capture and activation move on.
  w->style &= ~WS_VISIBLE;
  if (Window* f = win(g.focus); f && (f == w || is_descendant(w, f))) {
    // Cleared before the message, so that a handler asking for the focus does not get a window
    // that is going away. The capture below follows the same order.
    g.focus = 0;
    send(f, WM_KILLFOCUS, 0, 0);
  }
  if (Window* c = win(g.capture); c && (c == w || is_descendant(w, c))) {
    g.capture = 0;
    send(c, WM_CAPTURECHANGED, 0, 0);
  }
  if (!(w = win(h))) return TRUE;
  if (!(w->style & WS_CHILD) && g.active == h) activate(next_active(w), WA_ACTIVE);
  if (!(w = win(h))) return TRUE;
  Window* parent = w->parent ? win(w->parent) : nullptr;
  uint32_t parentHandle = parent ? parent->self : 0;
  // Noted now, since releasing the window resets the client's mdiActive.
  bool mdi = parent && parent->cls->ctl == Ctl::MdiClient && parent->mdiActive == h;
  destroy_tree_messages(w);
  ncdestroy_and_free(h);
  if (mdi && (parent = win(parentHandle))) {
    // The list runs from the top of the z-order, so the highest remaining MDI child that is not
    // being destroyed takes over.
    for (uint32_t c : parent->children)
      if (Window* cw = win(c); cw && !cw->destroying) {
        mdi_activate(parent, cw);
        break;
      }
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return win(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd) {
  Window* w = win(hwnd);
  return w && visible_chain(w);
}
BOOL IsWindowEnabled(HWND hwnd) {
  Window* w = win(hwnd);
  // Looks at the window's own bit only. A child of a disabled window still reports TRUE here,
  // while SetFocus checks the whole chain.
  return w && !(w->style & WS_DISABLED);
}
BOOL IsChild(HWND parent, HWND hwnd) {
  Window* p = win(parent);
  Window* w = win(hwnd);
  if (!p || !w) return FALSE;
  // Only links through WS_CHILD count, so an owned dialog is not a child of its owner.
  for (Window* x = w; x && (x->style & WS_CHILD); x = win(x->parent))
    if (x->parent == p->self) return TRUE;
  return FALSE;
}

// Returns whether the window's own visible bit was set before the call, not whether the call
// worked. Showing, minimising and activating are separate steps, and each may be skipped: showing
// a visible window sends no second WM_SHOWWINDOW but can still activate it.
BOOL ShowWindow(HWND hwnd, int command) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  uint32_t h = w->self;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  if (command == SW_HIDE) {
    hide(w);
    return was;
  }
  bool minimise = command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE;
  if (!was) {
    w->style |= WS_VISIBLE;
    send(w, WM_SHOWWINDOW, TRUE, 0);
    if (!(w = win(h))) return was;
    invalidate(w, true);
  }
  if (minimise && !(w->style & WS_MINIMIZE)) {
    // Minimising is kept as a style bit and w->rect stays as it was. That is why restoring below
    // can report the old client size without having saved it.
    w->style |= WS_MINIMIZE;
    send(w, WM_SIZE, SIZE_MINIMIZED, 0);
  } else if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && (w->style & WS_MINIMIZE)) {
    w->style &= ~WS_MINIMIZE;
    SIZE sz = client_size(w);
    send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(sz.cx), static_cast<WORD>(sz.cy)));
  }
  if (!(w = win(h))) return was;
  // The three commands that show without activating are left out, and so is every kind of
  // minimising.
  bool activating = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE && !minimise;
  if (activating && !(w->style & WS_CHILD) && !(w->style & WS_DISABLED) && w->cls->ctl != Ctl::PopupMenu)
    activate(w, WA_ACTIVE);
  return was;
}

// ---------------------------------------------------------------------------------------
// The tree.

HWND GetParent(HWND hwnd) {
  if (probe("GetParent")) return nullptr;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A top-level window without an owner gives a null result too, so the error is cleared to tell
  // that apart from a bad handle.
  set_error(ERROR_SUCCESS);
  if (w->style & WS_CHILD) return mk<HWND>(w->parent);
  return mk<HWND>(w->owner);
}

HWND SetParent(HWND hwnd, HWND parent) {
  Window* w = win(hwnd);
  Window* p = parent ? win(parent) : win(g.desktop);
  // A window may not become a child of itself or of its own descendant. Such a loop would make the
  // walks up the tree endless.
  if (!w || !p || p == w || is_descendant(w, p)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND old = (w->style & WS_CHILD) ? mk<HWND>(w->parent) : GetDesktopWindow();
  // Has to come before w->parent changes, because the sibling list is found through it.
  unlink(w);
  // The parent and the WS_CHILD bit change together, as the tree walks test both. A window moved
  // to the desktop goes to the top of its band, one moved under a parent to the bottom of its
  // siblings. The rect keeps its numbers and is from now on read relative to the new parent.
  if (p->self == g.desktop) {
    w->parent = 0;
    w->style &= ~WS_CHILD;
    place_top(w);
  } else {
    w->parent = p->self;
    w->style |= WS_CHILD;
    p->children.push_back(w->self);
  }
  return old;
}

HWND GetDesktopWindow() {
  ready();
  return mk<HWND>(g.desktop);
}

HWND GetWindow(HWND hwnd, UINT relation) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (relation == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : mk<HWND>(w->owner);
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : mk<HWND>(w->children.front());
  // The desktop is in no sibling list, so the relations below have no answer for it; its children
  // were handled above.
  if (w->self == g.desktop) return nullptr;
  auto& s = siblings(w);
  auto it = std::find(s.begin(), s.end(), w->self);
  switch (relation) {
    case GW_HWNDFIRST: return mk<HWND>(s.front());
    case GW_HWNDLAST: return mk<HWND>(s.back());
    // The list goes from top to bottom, so "next" is the window below and "previous" the one
    // above. Both ends give null.
    case GW_HWNDNEXT: return (it + 1) < s.end() ? mk<HWND>(*(it + 1)) : nullptr;
    case GW_HWNDPREV: return it > s.begin() ? mk<HWND>(*(it - 1)) : nullptr;
    default: set_error(ERROR_INVALID_PARAMETER); return nullptr;
  }
}

HWND GetTopWindow(HWND parent) {
  Window* p = parent ? win(parent) : win(g.desktop);
  if (!p) return nullptr;
  return p->children.empty() ? nullptr : mk<HWND>(p->children.front());
}

// Searches top-level windows from the top of the z-order. The class is compared without case, the
// title exactly, and a null argument matches everything.
HWND FindWindowA(LPCSTR className, LPCSTR title) {
  ready();
  for (uint32_t h : win(g.desktop)->children) {
    Window* w = win(h);
    if (!w) continue;
    if (className && strcasecmp(w->cls->name.c_str(), className) != 0) continue;
    if (title && w->text != title) continue;
    return hw(w);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Geometry.

BOOL GetWindowRect(HWND hwnd, RECT* out) {
  if (probe("GetWindowRect")) return FALSE;
  Window* w = win(hwnd);
  if (!w || !out) {
    set_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *out = screen_rect(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* out) {
  if (probe("GetClientRect")) return FALSE;
  Window* w = win(hwnd);
  if (!w || !out) {
    set_error(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SIZE s = client_size(w);
  *out = RECT{0, 0, s.cx, s.cy};
  return TRUE;
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD ex) {
  if (probe("AdjustWindowRect")) return FALSE;
  if (!r) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The same rule as in CreateWindowEx: a style with neither WS_CHILD nor WS_POPUP means an
  // overlapped window, which always has a caption. Scroll bars are not added. With a frame of 4
  // and a caption of 19, the rectangle 0,0,200,100 becomes -4,-23,204,104.
  if (!(style & (WS_CHILD | WS_POPUP))) style |= WS_CAPTION;
  RECT in = frame_insets(style, ex, menu != FALSE);
  r->left -= in.left;
  r->top -= in.top;
  r->right += in.right;
  r->bottom += in.bottom;
  return TRUE;
}
BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

BOOL ScreenToClient(HWND hwnd, POINT* p) {
  if (probe("ScreenToClient")) return FALSE;
  Window* w = win(hwnd);
  if (!w || !p) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT o = client_origin(w);
  p->x -= o.x;
  p->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
  if (probe("ClientToScreen")) return FALSE;
  Window* w = win(hwnd);
  if (!w || !p) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT o = client_origin(w);
  p->x += o.x;
  p->y += o.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  // A null window stands for the screen and leaves its origin at 0,0. From a client origin of
  // (100,50) to one of (30,20), each point moves by (70,30), and that offset is also the result,
  // packed into two words.
  POINT a{0, 0}, b{0, 0};
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  for (UINT i = 0; i < count; ++i) {
    points[i].x += a.x - b.x;
    points[i].y += a.y - b.y;
  }
  return MAKELONG(static_cast<WORD>(a.x - b.x), static_cast<WORD>(a.y - b.y));
}

namespace w32 {
// Moves and sizes in parent client coordinates: WM_SIZE when the size changed, WM_MOVE when
// the client origin moved.
void place(Window* w, int x, int y, int cx, int cy, bool move, bool size, bool repaint) {
  uint32_t h = w->self;
  RECT old = w->rect;
  // The old client origin and size are taken before the rect changes; they decide which messages
  // go out and which strips need paint.
  POINT oldOrigin = client_origin(w);
  SIZE oldClient = client_size(w);
  // Moving keeps the size and resizing keeps the top left corner, so either can be done alone.
  // Right and bottom are computed first, while left and top still hold the old values.
  if (move) {
    w->rect.right = x + (w->rect.right - w->rect.left);
    w->rect.bottom = y + (w->rect.bottom - w->rect.top);
    w->rect.left = x;
    w->rect.top = y;
  }
  if (size) {
    w->rect.right = w->rect.left + std::max(cx, 0);
    w->rect.bottom = w->rect.top + std::max(cy, 0);
  }
  bool resized = (old.right - old.left) != (w->rect.right - w->rect.left) || (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
  POINT o = client_origin(w);
  bool moved = o.x != oldOrigin.x || o.y != oldOrigin.y;
  if ((resized && (w->cls->style & (CS_HREDRAW | CS_VREDRAW))) || repaint) {
    invalidate(w, true);
  } else if (resized) {
    // The part of the client area that was not there before.
    SIZE now = client_size(w);
    // Growing from 100 by 50 to 120 by 60 invalidates the strip x 100 to 120 at full height and
    // the strip y 50 to 60 at full width. Shrinking invalidates nothing.
    RECT right{oldClient.cx, 0, now.cx, now.cy}, below{0, oldClient.cy, now.cx, now.cy};
    if (now.cx > oldClient.cx) invalidate_rect(w, &right, true);
    if (now.cy > oldClient.cy) invalidate_rect(w, &below, true);
  }
  if (resized) {
    SIZE s = client_size(w);
    send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(s.cx), static_cast<WORD>(s.cy)));
  }
  // The WM_SIZE handler may have destroyed the window, so it is looked up again. o still holds the
  // client origin measured before that message.
  if (moved && (w = win(h))) {
    if ((w->style & WS_CHILD) && win(w->parent)) {
      POINT po = client_origin(win(w->parent));
      o.x -= po.x;
      o.y -= po.y;
    }
    send(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
  }
}
}  // namespace w32

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  if (probe("MoveWindow")) return FALSE;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  place(w, x, y, width, height, true, true, repaint != FALSE);
  return TRUE;
}

// Does its work in a fixed order: z-order, then place and size, then show or hide. An unusable
// after handle fails the call before the window has moved. The desktop is refused.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  if (probe("SetWindowPos")) return FALSE;
  Window* w = win(hwnd);
  if (!w || w->self == g.desktop) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  uint32_t h = w->self;
  if (!(flags & SWP_NOZORDER)) {
    // The special values of after are compared before the lookup, since they are not window
    // handles. The topmost flag is only for top-level windows; a child ignores this request
    // without an error.
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
      if (!(w->style & WS_CHILD)) {
        if (after == HWND_TOPMOST)
          w->ex |= WS_EX_TOPMOST;
        else
          w->ex &= ~WS_EX_TOPMOST;
        place_top(w);
      }
    } else if (after == HWND_TOP) {
      if (w->style & WS_CHILD) {
        auto& s = siblings(w);
        s.erase(std::remove(s.begin(), s.end(), h), s.end());
        s.insert(s.begin(), h);
      } else {
        place_top(w);
      }
    } else if (after == HWND_BOTTOM) {
      // A window at the bottom cannot stay topmost, because the topmost band has to lie at the
      // front of the list.
      if (!(w->style & WS_CHILD)) w->ex &= ~WS_EX_TOPMOST;
      place_bottom(w);
    } else if (Window* a = win(after); a && a != w && a->parent == w->parent) {
      auto& s = siblings(w);
      s.erase(std::remove(s.begin(), s.end(), h), s.end());
      // The position of a is searched after w has been erased, because the erasing shifts the
      // entries behind it.
      s.insert(std::find(s.begin(), s.end(), a->self) + 1, h);
    } else {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
  }
  if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE))
    place(w, x, y, cx, cy, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE), !(flags & SWP_NOREDRAW));
  if (!(w = win(h))) return TRUE;
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND WindowFromPoint(POINT screen) {
  ready();
  int hit = 0;
  return hw(window_at(screen, &hit));
}

// Looks one level deep, from the top of the z-order, and counts hidden and disabled children too,
// unlike window_at. A point in the client area but on no child gives the parent, and one outside
// gives null.
HWND ChildWindowFromPoint(HWND parent, POINT client) {
  Window* p = win(parent);
  if (!p) return nullptr;
  SIZE s = client_size(p);
  if (client.x < 0 || client.y < 0 || client.x >= s.cx || client.y >= s.cy) return nullptr;
  POINT o = client_origin(p);
  POINT sp{client.x + o.x, client.y + o.y};
  for (uint32_t h : p->children) {
    Window* c = win(h);
    RECT r = screen_rect(c);
    if (sp.x >= r.left && sp.x < r.right && sp.y >= r.top && sp.y < r.bottom) return hw(c);
  }
  return parent;
}

// ---------------------------------------------------------------------------------------
// Focus, activation, enabling, capture.

HWND SetFocus(HWND hwnd) {
  if (probe("SetFocus")) return nullptr;
  HWND old = mk<HWND>(g.focus);
  if (hwnd == nullptr) {
    set_focus(nullptr);
    return old;
  }
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // The old focus is returned and no error is set; the call simply has no effect.
  if (!enabled_chain(w)) return old;  // a disabled window takes no focus
  set_focus(w);
  return old;
}

HWND GetFocus() { return win(g.focus) ? mk<HWND>(g.focus) : nullptr; }

HWND SetActiveWindow(HWND hwnd) {
  HWND old = mk<HWND>(g.active);
  Window* w = win(hwnd);
  if (hwnd && !w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child handle activates its top-level window, and a null handle leaves no window active.
  activate(w ? toplevel(w) : nullptr, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() { return win(g.active) ? mk<HWND>(g.active) : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  activate(toplevel(w), WA_ACTIVE);
  return TRUE;
}

// This layer keeps a single active window, so foreground and active are the same one.
HWND GetForegroundWindow() { return GetActiveWindow(); }

// Returns whether the window was disabled before. Messages and repainting happen only when the
// state really changes, so repeated calls are quiet.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  if (probe("EnableWindow")) return FALSE;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  uint32_t h = w->self;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  if (!enable && !wasDisabled) {
    // A disabled window may hold neither focus nor capture, and the same goes for the windows
    // inside it. Both are given up before WM_ENABLE is sent.
    if (Window* f = win(g.focus); f && (f == w || is_descendant(w, f))) {
      g.focus = 0;
      send(f, WM_KILLFOCUS, 0, 0);
    }
    if (Window* c = win(g.capture); c && (c == w || is_descendant(w, c))) ReleaseCapture();
  }
  if ((w = win(h)) && (enable ? wasDisabled : !wasDisabled)) {
    invalidate(w, true);
    send(w, WM_ENABLE, enable ? TRUE : FALSE, 0);
    send_setcursor_under_pointer();
  }
  return wasDisabled;
}

HWND SetCapture(HWND hwnd) {
  HWND old = mk<HWND>(g.capture);
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (g.capture != w->self) {
    Window* o = win(g.capture);
    // The new owner is stored before the old one is told, so a handler of WM_CAPTURECHANGED that
    // asks for the capture sees the new window. Taking the capture again sends nothing.
    g.capture = w->self;
    if (o) send(o, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  }
  return win(hv(old)) ? old : nullptr;
}

BOOL ReleaseCapture() {
  Window* o = win(g.capture);
  // Cleared before the message, so a handler that calls ReleaseCapture again finds no window and
  // the calls do not nest further.
  g.capture = 0;
  if (o) send(o, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() { return win(g.capture) ? mk<HWND>(g.capture) : nullptr; }

// ---------------------------------------------------------------------------------------
// Texts and window data.

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (probe("SetWindowText")) return FALSE;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through WM_SETTEXT and not straight into w->text, so that a window procedure can
  // handle or refuse it. A null text is sent as an empty one.
  return send(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  // Done before the checks, so the caller has a terminated string even when the call fails.
  if (buffer && size > 0) buffer[0] = '\0';
  if (probe("GetWindowText")) return 0;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!buffer || size <= 0) return 0;
  return static_cast<int>(send(w, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return static_cast<int>(send(w, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The dialog slots have indexes from 0 up and exist only in dialogs. The GWL indexes are
  // negative, so the two sets do not clash.
  if (w->dialog && index >= 0) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
    if (index == DWLP_USER) return w->dlgUser;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->module);
    case GWL_HWNDPARENT: return static_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWL_ID: return static_cast<LONG_PTR>(w->id);
    // Cast through LONG to extend the sign as a 32-bit value would: WS_POPUP, 0x80000000, comes
    // back negative.
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->ex));
    case GWL_USERDATA: return w->user;
    default: set_error(ERROR_INVALID_INDEX); return 0;
  }
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  if (probe("SetWindowLong")) return 0;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  // The old value may well be 0, so the error is cleared after reading it. A caller can then tell
  // an old value of 0 from a failure by the error code.
  set_error(ERROR_SUCCESS);
  if (w->dialog && index >= 0) {
    if (index == DWLP_MSGRESULT) w->msgResult = value;
    else if (index == DWLP_DLGPROC) w->dlgProc = reinterpret_cast<DLGPROC>(value);
    else if (index == DWLP_USER) w->dlgUser = value;
    else set_error(ERROR_INVALID_INDEX);
    return old;
  }
  switch (index) {
    case GWL_WNDPROC:
      if (!value) {
        set_error(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWL_HINSTANCE: w->module = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_ID: w->id = static_cast<UINT_PTR>(value); break;
    // Stores the bits and does nothing else: no message, repaint or relinking happens here.
    // ShowWindow, EnableWindow and SetParent do those.
    case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: w->ex = static_cast<DWORD>(value); break;
    case GWL_USERDATA: w->user = value; break;
    default: set_error(ERROR_INVALID_INDEX); return 0;
  }
  return old;
}

LONG GetWindowLongA(HWND hwnd, int index) {
  // Both values are pointers and would be cut on a 64-bit platform, where LONG has 32 bits here.
  // GetWindowProc and SetWindowProc give the procedure at full width.
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE) {
    set_error(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
  if (index == GWL_WNDPROC || index == GWL_HINSTANCE) {
    // The result can be ignored, because the call fails on either answer.
    probe("SetWindowLong");
    set_error(ERROR_INVALID_INDEX);
    return 0;
  }
  return static_cast<LONG>(SetWindowLongPtrA(hwnd, index, value));
}

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}
WNDPROC GetWindowProc(HWND hwnd) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, GWL_WNDPROC)); }

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // The counter is raised around the call, so it is balanced as long as proc returns normally.
  ++g.depth;
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  --g.depth;
  return r;
}

// ---------------------------------------------------------------------------------------
// Painting.

BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
  // A null window means every window but the desktop. The rectangle is ignored then, as it would
  // have no common coordinates.
  if (hwnd == nullptr) {
    g.windows.each([&](Window& w) {
      if (w.self != g.desktop) invalidate(&w, erase != FALSE);
    });
    return TRUE;
  }
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  invalidate_rect(w, r, erase != FALSE);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* r) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  validate_rect(w, r);
  return TRUE;
}

// Paints now instead of waiting for the message loop. Nothing is sent when no update is pending or
// when the window or an ancestor is hidden; in the hidden case the region stays for later.
BOOL UpdateWindow(HWND hwnd) {
  if (probe("UpdateWindow")) return FALSE;
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  uint32_t h = w->self;
  if (w->update && visible_chain(w)) {
    send(w, WM_PAINT, 0, 0);
    // The region is emptied even if the handler did not call BeginPaint, so an unhandled WM_PAINT
    // does not leave the window pending for ever.
    if ((w = win(h))) validate_rect(w, nullptr);
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* out, BOOL) {
  Window* w = win(hwnd);
  if (!w) return FALSE;
  RECT box = rgn_box(w->updateRgn);
  if (out) *out = w->update ? box : RECT{0, 0, 0, 0};
  return w->update && !IsRectEmpty(&box) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------
// The default procedures.

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) return 0;
  uint32_t h = w->self;
  switch (msg) {
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND: {
      // The low four bits of a system command are not part of it: 0xF063 is still SC_CLOSE,
      // 0xF060.
      UINT cmd = static_cast<UINT>(wParam & 0xFFF0);
      if (cmd == SC_CLOSE) {
        if (w->sysmenu) {
          UINT state = GetMenuState(mk<HMENU>(w->sysmenu), SC_CLOSE, MF_BYCOMMAND);
          // A state of -1 means that the menu has no such item, and then closing is not blocked. A
          // greyed Close item stops the command here, before WM_CLOSE.
          if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 0;
        }
        send(w, WM_CLOSE, 0, 0);
      } else if (cmd == SC_MINIMIZE) {
        ShowWindow(hwnd, SW_MINIMIZE);
      } else if (cmd == SC_RESTORE) {
        ShowWindow(hwnd, SW_RESTORE);
      }
      return 0;
    }
    case WM_SETCURSOR: {
      // The parent is asked first, and through the parent's own default its ancestors too. Each
      // can settle the cursor by returning a true value.
      if ((w->style & WS_CHILD) && w->parent && send(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      // The message travels up to the parents with the original handle in wParam. A parent that is
      // not under the pointer itself must not set its own cursor for the child.
      if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
      // Through SHORT, because HTERROR is negative and would not match as an unsigned word.
      int hit = static_cast<SHORT>(LOWORD(static_cast<uintptr_t>(lParam)));
      if (hit == HTERROR) {
        UINT mouse = HIWORD(static_cast<uintptr_t>(lParam));
        if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
        return FALSE;
      }
      if (hit == HTCLIENT) {
        if (w->cls->cursor) SetCursor(w->cls->cursor);
        return TRUE;
      }
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    }
    case WM_RBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &p);
      send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
      return 0;
    }
    case WM_CONTEXTMENU:
      // Goes up one parent at a time until a procedure handles it; a top-level window ends the
      // walk.
      if ((w->style & WS_CHILD) && w->parent) send(w->parent, WM_CONTEXTMENU, wParam, lParam);
      return 0;
    case WM_ERASEBKGND: {
      // The class background: a brush, or a system colour + 1; none leaves the erasing to paint.
      HBRUSH b = w->cls->background;
      if (!b) return 0;
      SIZE cs = client_size(w);
      RECT r{0, 0, cs.cx, cs.cy};
      return FillRect(reinterpret_cast<HDC>(wParam), &r, b) ? 1 : 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The empty pair marks the update region as painted, so a window that does not paint is not
      // asked again at once.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // The caption of a top-level window shows the text, so it needs a repaint. Erasing is not
      // asked for.
      if (!(w->style & WS_CHILD)) invalidate(w, false);
      return TRUE;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      char* out = reinterpret_cast<char*>(lParam);
      // wParam counts the terminator. The text "Hello" with a wParam of 4 copies "Hel" and returns
      // 3. The test for 0 above keeps the subtraction from wrapping round.
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::memcpy(out, w->text.data(), n);
      out[n] = '\0';
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_GETFONT: return 0;
    case WM_ACTIVATE:
      // A newly activated window takes the focus unless it is already in it or below it. During
      // set_focus the pending flag holds this back, or the top-level window would get the focus
      // for a moment before the wanted child.
      if (LOWORD(wParam) != WA_INACTIVE && g_focusPending == 0) {
        Window* f = win(g.focus);
        if (!f || (f != w && !is_descendant(w, f))) set_focus(w);
      }
      return 0;
    case WM_MOUSEACTIVATE:
      if ((w->style & WS_CHILD) && w->parent) {
        // The ancestors decide first, and the first result other than 0 stands.
        LRESULT r = send(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_NCHITTEST: return hit_test(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCLBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (wParam == HTMENU && w->menu && !(w->style & WS_CHILD)) {
        std::vector<RECT> items = bar_layout(w);
        for (size_t i = 0; i < items.size(); ++i)
          if (p.x >= items[i].left && p.x < items[i].right && p.y >= items[i].top && p.y < items[i].bottom) {
            bool chosen = false;
            UINT id = track_menu(w, menu(w->menu), true, static_cast<int>(i), p, &chosen);
            // Tracking a menu may run handlers that destroy the window, so it is looked up before
            // posting. The command is posted, not sent, and so runs after this message has been
            // finished.
            if (chosen && win(h)) post(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
            break;
          }
      } else if (wParam == HTSYSMENU) {
        HMENU sys = GetSystemMenu(hwnd, FALSE);
        RECT s = screen_rect(w);
        bool chosen = false;
        UINT id = 0;
        if (Menu* m = menu(sys)) id = track_menu(w, m, false, -1, POINT{s.left, s.top + GetSystemMetrics(SM_CYCAPTION)}, &chosen);
        if (chosen && win(h)) post(h, WM_SYSCOMMAND, id, 0);
      } else if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        // The window's own bar: line and page codes now, SB_ENDSCROLL on the release.
        bool vertical = wParam == HTVSCROLL;
        POINT o = client_origin(w);
        SIZE c = client_size(w);
        // In screen coordinates: the strip next to the client area, right of it for the vertical
        // bar and below it for the horizontal one, the same place insets() reserves.
        RECT area = vertical ? RECT{o.x + c.cx, o.y, o.x + c.cx + GetSystemMetrics(SM_CXVSCROLL), o.y + c.cy}
                             : RECT{o.x, o.y + c.cy, o.x + c.cx, o.y + c.cy + GetSystemMetrics(SM_CYHSCROLL)};
        scroll_press(w, vertical ? SB_VERT : SB_HORZ, vertical ? w->vbar : w->hbar, area, vertical, p);
      } else if (wParam == HTCLOSE) {
        w->tracking = true;  // the close box is pressed: a release on it closes
      } else if (wParam == HTCAPTION || (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)) {
        size_move(w, static_cast<int>(wParam), p);
      }
      return 0;
    }
    case WM_NCLBUTTONUP:
      if (wParam == HTVSCROLL || wParam == HTHSCROLL) {
        send(w, wParam == HTVSCROLL ? WM_VSCROLL : WM_HSCROLL, SB_ENDSCROLL, 0);
        return 0;
      }
      if (wParam == HTCLOSE && w->tracking) {
        w->tracking = false;
        // Closing needs the press and the release on the close box. A release on another
        // non-client part clears the flag below.
        send(w, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else {
        w->tracking = false;
      }
      return 0;
    case WM_NCDESTROY:
    case WM_DESTROY:
    case WM_CREATE:
      return 0;
    default: break;
  }
  return 0;
}

// Runs its own message loop until the button is released, the capture is lost, the window is gone
// or wait_message gives false. The function returns only after the drag has ended.
void w32::size_move(Window* w, int hit, POINT start) {
  uint32_t h = w->self;
  if (hit != HTCAPTION && !(w->style & WS_THICKFRAME)) return;
  // Each step starts from this rectangle and the whole distance from start, so rounding or the
  // minimum size cannot add up over many moves.
  RECT from = w->rect;
  send(w, WM_ENTERSIZEMOVE, 0, 0);
  if (!win(h)) return;
  SetCapture(mk<HWND>(h));
  MSG m;
  // The capture serves as the signal to go on: a handler that takes or releases it ends the drag.
  while (win(h) && g.capture == h && wait_message(&m)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      int dx = m.pt.x - start.x, dy = m.pt.y - start.y;
      RECT r = from;
      if (hit == HTCAPTION) {
        r = RECT{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
      } else {
        if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) r.left += dx;
        if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) r.right += dx;
        if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) r.top += dy;
        if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) r.bottom += dy;
        r.right = std::max(r.right, r.left + GetSystemMetrics(SM_CXMIN));
        r.bottom = std::max(r.bottom, r.top + GetSystemMetrics(SM_CYMIN));
      }
      if (Window* cur = win(h)) place(cur, r.left, r.top, r.right - r.left, r.bottom - r.top, true, true, true);
      // The release is first applied like a move, so the window ends exactly where the button was
      // let go.
      if (m.message == WM_LBUTTONUP) break;
      continue;
    }
    // Keys are swallowed during the drag. Other messages, such as paints and timers, are
    // dispatched so the rest of the program stays alive.
    if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  if (g.capture == h) ReleaseCapture();
  if (Window* cur = win(h)) send(cur, WM_EXITSIZEMOVE, 0, 0);
}

LRESULT DefFrameProcA(HWND hwnd, HWND mdiClient, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* client = win(mdiClient);
  switch (msg) {
    case WM_SIZE:
      if (client) {
        RECT r;
        GetClientRect(hwnd, &r);
        // The client window always fills the frame's client area. WM_SIZE ends here and does not
        // reach DefWindowProc.
        MoveWindow(mdiClient, 0, 0, r.right, r.bottom, TRUE);
      }
      return 0;
    case WM_SETFOCUS:
      // The focus goes on from frame to client, and mdiclient_proc hands it to the active child.
      if (client) SetFocus(mdiClient);
      return 0;
    case WM_COMMAND:
      // Ids from mdiFirst up to mdiFirst + 999 are taken as window menu entries. With mdiFirst at
      // 5000, the command 5002 activates the child created third. A command that matches no child
      // goes on to the default.
      if (client && LOWORD(wParam) >= client->mdiFirst && LOWORD(wParam) < client->mdiFirst + 1000) {
        for (uint32_t c : client->children)
          if (Window* cw = win(c); cw && cw->id == LOWORD(wParam)) {
            send(client, WM_MDIACTIVATE, static_cast<WPARAM>(c), 0);
            return 0;
          }
      }
      break;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT DefMDIChildProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  Window* client = w ? win(w->parent) : nullptr;
  switch (msg) {
    case WM_SETFOCUS:
    case WM_CHILDACTIVATE:
      // However the focus reached the child, the client's record follows it. If set_focus has
      // already made it active, this sends nothing.
      if (client && client->cls->ctl == Ctl::MdiClient) mdi_activate(client, w);
      return 0;
    case WM_CLOSE:
      if (client && client->cls->ctl == Ctl::MdiClient) {
        // Closing goes through the client, so the client's procedure sees the child leave before
        // DestroyWindow runs.
        send(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
        return 0;
      }
      break;
    case WM_MDIACTIVATE: return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND CreateMDIWindowA(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                      HWND mdiClient, HINSTANCE module, LPARAM param) {
  Window* client = win(mdiClient);
  if (!client || client->cls->ctl != Ctl::MdiClient) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  MDICREATESTRUCTA mcs{className, title, module, x, y, width, height, style, param};
  // The client does the creating in its WM_MDICREATE handler, so a direct message and this call
  // give the same result.
  return reinterpret_cast<HWND>(send(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// Procedure of the window that holds MDI children. It creates, activates, arranges and destroys
// them and keeps the active child in mdiActive; what it does not handle goes to the default.
LRESULT w32::mdiclient_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      if (cs && cs->lpCreateParams) {
        auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        w->mdiWindowMenu = hv(ccs->hWindowMenu);
        w->mdiFirst = ccs->idFirstChild;
      }
      return 0;
    }
    case WM_MDICREATE: {
      auto* mcs = reinterpret_cast<MDICREATESTRUCTA*>(lParam);
      // These bits are added to whatever the caller asked for, so an MDI child is always a
      // visible, sizable child with a caption.
      DWORD style = mcs->style | WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                    WS_MAXIMIZEBOX | WS_VISIBLE;
      int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
      SIZE cs = client_size(w);
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // Each default position is one caption and frame further down and right, and after eight
      // children it begins again at 0.
      if (x == CW_USEDEFAULT) x = y = (w->mdiCount % 8) * step;
      if (cx == CW_USEDEFAULT) {
        cx = cs.cx * 3 / 4;
        cy = cs.cy * 3 / 4;
      }
      // The counter only goes up, so an id is not given out twice while the client lives, even
      // after children have been closed.
      UINT id = w->mdiFirst + static_cast<UINT>(w->mdiCount);
      HWND child = CreateWindowExA(WS_EX_MDICHILD | 0, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), mcs->hOwner, mcs);
      if (!child) return 0;
      // Counted only after success, so a failed creation uses up no id. The client is looked up
      // again because the child's handlers have run.
      if ((w = win(hwnd))) ++w->mdiCount;
      Window* c = win(child);
      if (c) c->ex |= WS_EX_MDICHILD;
      if (w && c) mdi_activate(w, c);
      if (win(child)) SetFocus(child);
      return reinterpret_cast<LRESULT>(child);
    }
    case WM_MDIDESTROY: DestroyWindow(reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIACTIVATE: mdi_activate(w, win(static_cast<uint32_t>(wParam))); return 0;
    case WM_MDIGETACTIVE: return win(w->mdiActive) ? static_cast<LRESULT>(w->mdiActive) : 0;
    case WM_MDICASCADE:
    case WM_MDITILE: {
      std::vector<uint32_t> kids;
      for (uint32_t c : w->children)
        if (Window* cw = win(c); cw && (cw->style & WS_VISIBLE)) kids.push_back(c);
      SIZE cs = client_size(w);
      int n = static_cast<int>(kids.size());
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      for (int i = 0; i < n; ++i) {
        Window* cw = win(kids[static_cast<size_t>(i)]);
        if (!cw) continue;
        if (msg == WM_MDICASCADE)
          place(cw, i * step, i * step, cs.cx * 3 / 4, cs.cy * 3 / 4, true, true, true);
        else if (wParam & 1)  // side by side
          place(cw, cs.cx * i / n, 0, cs.cx * (i + 1) / n - cs.cx * i / n, cs.cy, true, true, true);
        else
          place(cw, 0, cs.cy * i / n, cs.cx, cs.cy * (i + 1) / n - cs.cy * i / n, true, true, true);
      }
      return TRUE;
    }
    case WM_SETFOCUS:
      if (Window* a = win(w->mdiActive)) set_focus(a);
      return 0;
    default: break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT w32::desktop_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The default would pass this to DestroyWindow, which refuses the desktop and sets an error.
  if (msg == WM_CLOSE) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

namespace w32 {

void ready() {
  if (g_ready) return;
  g_ready = true;  // before the reset, which itself reads metrics
  w32_reset();
}

// Starts again with empty tables, the built-in classes and a fresh desktop. Windows and graveyard
// are cleared before the classes because they hold raw pointers to them, and the classes are
// registered before the desktop, which looks up its own.
void reset_windows() {
  g_ready = true;
  g_focusPending = 0;
  g.windows.clear();
  g.graveyard.clear();
  g.classes.clear();
  register_builtin_classes();
  auto d = std::make_unique<Window>();
  d->cls = lookup_class("#32769", nullptr);
  d->style = WS_VISIBLE | WS_POPUP;
  d->rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  d->proc = desktop_proc;
  // Kept because d is empty after the move, while the handle is known only once the table has
  // taken the window.
  Window* dp = d.get();
  g.desktop = g.windows.add(std::move(d));
  dp->self = g.desktop;
}

}  // namespace w32
