// Menus: bars, pop-ups and the system menu, their state bits, the bar as non-client area,
// pop-up windows tracked by pointer and keys, menu choices by id, and accelerator tables.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <strings.h>

#include "core.h"

namespace w32 {

namespace {

// The bits item_state reports from an item's flags. MF_POPUP is left out because it is reported
// together with the item count of the pop-up.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_HILITE;

// An item by command (depth first through the pop-ups) or by position.
bool find_item(Menu* m, UINT item, UINT flags, Menu** holder, size_t* index) {
  // A position refers to this menu alone, while a command is also sought in the pop-ups below, and
  // the first match wins. *holder becomes the menu that directly holds the item. On false both
  // outputs stay unchanged.
  if (!m) return false;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *holder = m;
    *index = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // Pop-up entries and separators cannot match: their ids are a menu handle and 0, not commands.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      *holder = m;
      *index = i;
      return true;
    }
    if ((it.flags & MF_POPUP) && find_item(menu(it.popup), item, flags, holder, index)) return true;
  }
  return false;
}

// A live menu's item: false with ERROR_INVALID_MENU_HANDLE or ERROR_INVALID_PARAMETER.
bool locate(HMENU h, UINT item, UINT flags, Menu** holder, size_t* at) {
  // The handle is tested first so that a dead menu and a missing item give different errors.
  if (!menu(h)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  if (!find_item(menu(h), item, flags, holder, at)) {
    set_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// The items from the root down to command `id`, or empty.
bool path_to(Menu* m, UINT id, std::vector<const MenuItem*>& path) {
  // The vector works as a stack: an item is pushed before it is tried and popped if it leads
  // nowhere. On success it runs from the root entry to the command, so callers can test the
  // parents for grey too. The pointers hold only until one of those menus changes.
  if (!m) return false;
  for (const MenuItem& it : m->items) {
    path.push_back(&it);
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return true;
    if ((it.flags & MF_POPUP) && path_to(menu(it.popup), id, path)) return true;
    path.pop_back();
  }
  return false;
}

// An item that is disabled without looking grey cannot be chosen either.
bool greyed(const MenuItem& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// MF_BYPOSITION and MF_END describe the call or the resource list, not the item, so they are not
// stored. Grey also implies disabled.
UINT normalise(UINT flags) {
  flags &= ~(MF_BYPOSITION | MF_END);
  if (flags & MF_GRAYED) flags |= MF_DISABLED;
  return flags;
}

// For MF_POPUP, `item` is the handle of a live menu instead of a command. On false the item may be
// half filled, so callers fill a local one and store it only after success.
bool fill_item(MenuItem& it, UINT flags, UINT_PTR item, LPCSTR text) {
  it.flags = normalise(flags);
  it.text = (flags & MF_SEPARATOR) || !text ? "" : text;
  if (flags & MF_POPUP) {
    uint32_t p = static_cast<uint32_t>(item);
    Menu* pm = menu(p);
    if (!pm) {
      set_error(ERROR_INVALID_MENU_HANDLE);
      return false;
    }
    // A menu made by CreateMenu turns into a pop-up once it is attached below another.
    pm->popup = true;
    it.popup = p;
    it.id = static_cast<UINT_PTR>(p);
  } else {
    it.popup = 0;
    it.id = (flags & MF_SEPARATOR) ? 0 : item;
  }
  return true;
}

uint32_t new_menu(bool popup) {
  auto m = std::make_unique<Menu>();
  m->popup = popup;
  // The plain pointer is taken before the move, because the handle that goes into `self` is known
  // only after add has taken ownership.
  Menu* mp = m.get();
  uint32_t h = g.menus.add(std::move(m));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  mp->self = h;
  return h;
}

const FontFace* menu_font() {
  static LOGFONTA lf = [] {
    LOGFONTA f{};
    f.lfHeight = -11;
    f.lfWeight = FW_NORMAL;
    std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "MS Sans Serif");
    return f;
  }();
  return resolve_font(lf);
}

int item_height(const MenuItem& it) { return menu_item_height(it); }

// The highlighted item of an open pop-up; it is painted again when it changes.
void set_hilite(Window* pw, int item) {
  // Pointer moves within one item end here and cause no repaint.
  if (pw->hilite == item) return;
  pw->hilite = item;
  invalidate(pw, false);
}

// The rectangles are in screen coordinates, one per item with separators included, so a
// rectangle's index is also the item's index. The list is empty once the menu is gone.
std::vector<RECT> popup_layout(Window* pw) {
  std::vector<RECT> out;
  Menu* m = menu(pw->popup);
  if (!m) return out;
  POINT o = client_origin(pw);
  SIZE s = client_size(pw);
  int y = o.y;
  for (const MenuItem& it : m->items) {
    int h = item_height(it);
    out.push_back(RECT{o.x, y, o.x + s.cx, y + h});
    y += h;
  }
  return out;
}

Window* open_popup(Window* owner, uint32_t mh, POINT at) {
  Menu* m = menu(mh);
  if (!m) return nullptr;
  const FontFace* f = menu_font();
  int width = 0, height = 0;
  for (const MenuItem& it : m->items) {
    std::string text = it.text;
    // The part after a tab is the shortcut text and is measured on its own. "&Open\tCtrl+O" needs
    // the width of "Open" plus 40 and the width of "Ctrl+O" plus 16; the widest item sets the
    // window's width.
    size_t tab = text.find('\t');
    std::string left = menu_text_plain(text.substr(0, tab));
    int wide = text_width(f, left.c_str(), static_cast<int>(left.size())) + 40;
    if (tab != std::string::npos) {
      std::string right = text.substr(tab + 1);
      wide += text_width(f, right.c_str(), static_cast<int>(right.size())) + 16;
    }
    width = std::max(width, wide);
    height += item_height(it);
  }
  int b = GetSystemMetrics(SM_CXBORDER);
  // The border is added on both sides so that the client area keeps the measured size.
  RECT r{at.x, at.y, at.x + width + 2 * b, at.y + height + 2 * b};
  // Kept on the screen.
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The window is moved, not cut: on a screen 800 wide, a pop-up from 700 to 850 ends up from 650
  // to 800.
  if (r.right > sw) {
    r.left -= r.right - sw;
    r.right = sw;
  }
  if (r.bottom > sh) {
    r.top -= r.bottom - sh;
    r.bottom = sh;
  }
  HWND h = CreateWindowExA(WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER | WS_VISIBLE, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, owner ? hw(owner) : nullptr, nullptr, nullptr, nullptr);
  Window* pw = win(h);
  if (!pw) return nullptr;
  pw->popup = mh;
  pw->hilite = -1;
  // The list is a stack in order of opening, with the deepest pop-up last; closing and hit testing
  // rely on that.
  g.popups.push_back(pw->self);
  return pw;
}

// `level` is the number of pop-ups to keep: with three open and level 1, the third is closed, then
// the second. Each handle leaves the stack before its window is destroyed, so code run by
// DestroyWindow no longer finds it there.
void close_popups_from(size_t level) {
  while (g.popups.size() > level) {
    uint32_t h = g.popups.back();
    g.popups.pop_back();
    if (win(h)) DestroyWindow(mk<HWND>(h));
  }
}

// The state of one run of track_menu. It holds handles instead of pointers, and `base` keeps it
// away from pop-ups that an outer run has open.
struct Tracker {
  uint32_t ownerHandle = 0;
  uint32_t rootHandle = 0;  // looked up again after every send: a procedure may destroy it
  Menu* root() const { return menu(rootHandle); }
  bool bar = false;
  // The bar entry last opened or stepped onto, from which the left and right keys count; -1 before
  // the first.
  int barItem = -1;
  size_t base = 0;  // pop-ups open before this tracking began
  // Stays 0 until a command is picked, so `done` with 0 here means the tracking was cancelled.
  UINT chosen = 0;
  bool done = false;
  bool pressed = false;

  Window* popup_at(POINT p, int* item) {
    // Goes from the newest pop-up down, so where two overlap the deeper one is hit. A point on a
    // pop-up but on none of its items returns the window with item -1.
    for (size_t k = g.popups.size(); k > base; --k) {
      Window* pw = win(g.popups[k - 1]);
      if (!pw) continue;
      RECT s = screen_rect(pw);
      if (p.x < s.left || p.x >= s.right || p.y < s.top || p.y >= s.bottom) continue;
      std::vector<RECT> items = popup_layout(pw);
      *item = -1;
      for (size_t i = 0; i < items.size(); ++i)
        if (p.y >= items[i].top && p.y < items[i].bottom) *item = static_cast<int>(i);
      return pw;
    }
    return nullptr;
  }

  // Gives -1 when a free pop-up is tracked, as there is no bar to hit.
  int bar_item_at(POINT p) {
    Window* o = win(ownerHandle);
    if (!bar || !o) return -1;
    std::vector<RECT> items = bar_layout(o);
    for (size_t i = 0; i < items.size(); ++i)
      if (p.x >= items[i].left && p.x < items[i].right && p.y >= items[i].top && p.y < items[i].bottom) return static_cast<int>(i);
    return -1;
  }

  // The deepest pop-up holds the mouse capture, so this is called again after a level opens or
  // closes.
  void capture_last() {
    if (!g.popups.empty() && g.popups.size() > base && win(g.popups.back())) SetCapture(mk<HWND>(g.popups.back()));
  }

  // Opens the pop-up of bar item i (a command item on the bar is chosen at once).
  void open_bar_item(int i) {
    close_popups_from(base);
    Window* o = win(ownerHandle);
    if (!o || !root() || i < 0 || i >= static_cast<int>(root()->items.size())) return;
    // A copy, because the procedure that gets WM_INITMENUPOPUP may change the menu and move its
    // items in memory.
    const MenuItem it = root()->items[static_cast<size_t>(i)];
    barItem = i;
    if (greyed(it) || (it.flags & MF_SEPARATOR)) return;
    if (!(it.flags & MF_POPUP)) {
      chosen = static_cast<UINT>(it.id);
      done = true;
      return;
    }
    // Sent before the pop-up is built, so that items the owner changes in reply are measured and
    // shown as changed.
    send(o, WM_INITMENUPOPUP, static_cast<WPARAM>(it.popup), static_cast<LPARAM>(i));
    std::vector<RECT> items = bar_layout(win(ownerHandle));
    if (static_cast<size_t>(i) < items.size()) open_popup(win(ownerHandle), it.popup, POINT{items[static_cast<size_t>(i)].left, items[static_cast<size_t>(i)].bottom});
    capture_last();
  }

  void open_sub(Window* pw, int i) {
    Menu* m = menu(pw->popup);
    if (!m || i < 0 || static_cast<size_t>(i) >= m->items.size()) return;
    const MenuItem it = m->items[static_cast<size_t>(i)];
    // One past this pop-up's place in the stack: for index 1 the level is 2, which keeps this
    // pop-up and its parent and closes anything opened deeper.
    auto level = static_cast<size_t>(std::find(g.popups.begin(), g.popups.end(), pw->self) - g.popups.begin()) + 1;
    close_popups_from(level);
    if (!(it.flags & MF_POPUP) || greyed(it)) return;
    std::vector<RECT> items = popup_layout(pw);
    uint32_t ph = pw->self;
    send(win(ownerHandle), WM_INITMENUPOPUP, static_cast<WPARAM>(it.popup), static_cast<LPARAM>(i));
    // The owner's procedure may have destroyed this pop-up during the send, so its pointer is
    // fetched again by handle.
    if (!(pw = win(ph))) return;
    RECT s = screen_rect(pw);
    // The sub-menu opens at the right edge of its parent, level with the entry.
    open_popup(win(ownerHandle), it.popup, POINT{s.right, items[static_cast<size_t>(i)].top});
    capture_last();
  }

  // A press or release at a screen point.
  void pointer(POINT p, bool press) {
    // A press opens sub-menus and a release picks commands. So one can press a bar entry, drag
    // down and let go on an item, or click twice.
    int item = -1;
    Window* pw = popup_at(p, &item);
    if (pw) {
      set_hilite(pw, item);
      Menu* m = menu(pw->popup);
      if (!m || item < 0 || static_cast<size_t>(item) >= m->items.size()) return;
      const MenuItem it = m->items[static_cast<size_t>(item)];
      if (it.flags & MF_POPUP) {
        if (press) open_sub(pw, item);
        return;
      }
      if (!press && !greyed(it) && !(it.flags & MF_SEPARATOR)) {
        chosen = static_cast<UINT>(it.id);
        done = true;
      }
      return;
    }
    // A release outside the pop-ups is ignored; otherwise letting go of the bar entry just pressed
    // would end the tracking.
    if (!press) return;
    int b = bar_item_at(p);
    if (b >= 0) {
      if (b == barItem && g.popups.size() > base) {
        done = true;  // a second press on the open entry closes it
        return;
      }
      open_bar_item(b);
      return;
    }
    done = true;  // a press outside every pop-up cancels
  }

  void key(int vk) {
    // Keys act on the deepest pop-up of this tracking; pw and m are null when there is none.
    Window* pw = g.popups.size() > base ? win(g.popups.back()) : nullptr;
    Menu* m = pw ? menu(pw->popup) : nullptr;
    switch (vk) {
      case VK_ESCAPE:
        // Escape goes back one level while a sub-menu is open and ends the tracking at the first
        // level.
        if (g.popups.size() > base + 1) {
          close_popups_from(g.popups.size() - 1);
          capture_last();
        } else {
          done = true;
        }
        return;
      case VK_UP:
      case VK_DOWN: {
        if (!m || m->items.empty()) return;
        int n = static_cast<int>(m->items.size());
        int i = pw->hilite;
        // At most n steps, so a menu of separators alone cannot loop forever. With four items,
        // down from 3 gives (3+1+4) % 4 = 0 and up from 0 gives 3. Greyed items are not skipped.
        for (int k = 0; k < n; ++k) {
          i = vk == VK_DOWN ? (i + 1 + n) % n : (i - 1 + n) % n;
          if (!(m->items[static_cast<size_t>(i)].flags & MF_SEPARATOR)) break;
        }
        set_hilite(pw, i);
        return;
      }
      case VK_RETURN:
      // Both keys open a highlighted sub-menu, but only Return picks a command. Right on anything
      // else moves on to the next bar entry, wrapping from the last to the first.
      case VK_RIGHT: {
        if (m && pw->hilite >= 0 && static_cast<size_t>(pw->hilite) < m->items.size()) {
          const MenuItem it = m->items[static_cast<size_t>(pw->hilite)];
          if (it.flags & MF_POPUP) {
            open_sub(pw, pw->hilite);
            return;
          }
          if (vk == VK_RETURN && !greyed(it) && !(it.flags & MF_SEPARATOR)) {
            chosen = static_cast<UINT>(it.id);
            done = true;
            return;
          }
        }
        if (vk == VK_RIGHT && bar && root() && !root()->items.empty())
          open_bar_item((barItem + 1) % static_cast<int>(root()->items.size()));
        return;
      }
      case VK_LEFT:
        // Closes one sub-menu level; at the first level it moves to the previous bar entry, so
        // from entry 0 of 5 it goes to (0-1+5) % 5 = 4.
        if (g.popups.size() > base + 1) {
          close_popups_from(g.popups.size() - 1);
          capture_last();
        } else if (bar && root() && !root()->items.empty()) {
          int n = static_cast<int>(root()->items.size());
          open_bar_item((barItem - 1 + n) % n);
        }
        return;
      default: return;
    }
  }
};

}  // namespace

// Null for a handle that is no longer live, which is how the code here tests whether a menu still
// exists.
Menu* menu(uint32_t h) { return g.menus.get(h); }
Menu* menu(HMENU h) { return g.menus.get(hv(h)); }

void destroy_menu_tree(uint32_t h) {
  // The menu leaves the table before its pop-ups are visited, so a menu that contains itself is
  // not found a second time and the recursion ends. The local owner keeps the items alive for the
  // loop.
  std::unique_ptr<Menu> m = g.menus.take(h);
  if (!m) return;
  for (const MenuItem& it : m->items)
    if (it.flags & MF_POPUP) destroy_menu_tree(it.popup);
}

// Drops the mark before an access key and turns a double mark into one: "&File" gives "File" and
// "A && B" gives "A & B". Text from the first tab on is left out, and a lone mark at the end
// vanishes.
std::string menu_text_plain(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\t') break;
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
      if (i + 1 < text.size()) ++i;
      if (text[i] == '&') continue;
    }
    out += text[i];
  }
  return out;
}

UINT item_state(const MenuItem& it, const Menu*) {
  UINT s = it.flags & kStateBits;
  if (it.flags & MF_POPUP) {
    Menu* p = menu(it.popup);
    // The number of items goes into the bits from 8 up: a plain pop-up with three items reports
    // 0x300 | MF_POPUP. A pop-up whose menu is gone reports a count of 0.
    s |= MF_POPUP | (static_cast<UINT>(p ? p->items.size() : 0) << 8);
  }
  return s;
}

// One rectangle per item in a single row, so indexes match the menu's items. Child windows have no
// bar and get an empty list.
std::vector<RECT> bar_layout(const Window* w) {
  std::vector<RECT> out;
  Menu* m = menu(w->menu);
  if (!m || (w->style & WS_CHILD)) return out;
  RECT bar = menu_bar_rect(w);
  const FontFace* f = menu_font();
  int x = bar.left;
  for (const MenuItem& it : m->items) {
    std::string t = menu_text_plain(it.text);
    int width = text_width(f, t.c_str(), static_cast<int>(t.size())) + 16;
    out.push_back(RECT{x, bar.top, x + width, bar.bottom});
    x += width;
  }
  return out;
}

// Runs its own message loop until a command is picked or the tracking ends. Returns the command id
// with *chosen true, or 0 with *chosen false.
UINT track_menu(Window* owner, Menu* root, bool bar, int barItem, POINT at, bool* chosen) {
  *chosen = false;
  if (!root) return 0;
  Tracker t;
  t.ownerHandle = owner ? owner->self : 0;
  t.rootHandle = root->self;
  // The sends below can destroy the menu, so from here on it is reached by handle and not through
  // `root`.
  uint32_t rootHandle = root->self;
  t.bar = bar;
  t.base = g.popups.size();
  HWND oldCapture = GetCapture();
  if (owner) send(owner, WM_ENTERMENULOOP, bar ? FALSE : TRUE, 0);
  if (win(t.ownerHandle)) send(win(t.ownerHandle), WM_INITMENU, static_cast<WPARAM>(rootHandle), 0);
  if (!menu(rootHandle)) return 0;
  if (bar) {
    t.open_bar_item(barItem);
  } else {
    // A free pop-up is announced here; pop-ups of a bar get the same message from open_bar_item.
    if (win(t.ownerHandle)) send(win(t.ownerHandle), WM_INITMENUPOPUP, static_cast<WPARAM>(rootHandle), 0);
    open_popup(win(t.ownerHandle), rootHandle, at);
    t.capture_last();
  }
  // Besides a choice or a cancel, the loop ends when no pop-up of this run is left, when the owner
  // is destroyed, or when wait_message returns false.
  while (!t.done && g.popups.size() > t.base && win(t.ownerHandle)) {
    MSG m;
    if (!wait_message(&m)) break;
    // Non-client mouse messages count as well, because the menu bar lies in the owner's non-client
    // area.
    bool pointerMsg = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                      (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONUP);
    if (pointerMsg) {
      POINT p = m.pt;
      bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                   m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN;
      bool release = m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_NCLBUTTONUP ||
                     m.message == WM_NCRBUTTONUP;
      if (press || release) t.pointer(p, press);
      else {
        // Other pointer messages only move the highlight; over a pop-up but off its items it is
        // cleared with -1.
        int item = -1;
        if (Window* pw = t.popup_at(p, &item)) set_hilite(pw, item);
      }
      continue;
    }
    if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
      t.key(static_cast<int>(m.wParam));
      continue;
    }
    // Swallowed, so that the release or character of a key used in the menu does not reach the
    // window with the focus.
    if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP || m.message == WM_CHAR) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  close_popups_from(t.base);
  // Released only if it differs from the capture held before the tracking began.
  if (GetCapture() && GetCapture() != oldCapture) ReleaseCapture();
  if (win(t.ownerHandle)) send(win(t.ownerHandle), WM_EXITMENULOOP, bar ? FALSE : TRUE, 0);
  if (!t.done || t.chosen == 0) return 0;
  *chosen = true;
  return t.chosen;
}

// open_popup and popup_layout both take heights from here, which keeps the window's size and the
// hit testing in step.
int menu_item_height(const MenuItem& it) { return (it.flags & MF_SEPARATOR) ? 8 : menu_font()->tm.tmHeight + 6; }

LRESULT popupmenu_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // A click on a pop-up must not activate it, so the owner stays the active window.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (Window* w = win(hwnd)) paint_popup_menu(w, dc);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace w32

using namespace w32;

HMENU CreateMenu() { return mk<HMENU>(new_menu(false)); }
HMENU CreatePopupMenu() { return mk<HMENU>(new_menu(true)); }

BOOL DestroyMenu(HMENU h) {
  if (probe("DestroyMenu")) return FALSE;
  if (!menu(h)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Sub-menus go with it. A window that still stores the handle is not updated; GetMenu looks the
  // menu up before returning it.
  destroy_menu_tree(hv(h));
  return TRUE;
}

BOOL IsMenu(HMENU h) { return menu(h) != nullptr; }

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR item, LPCSTR text) {
  Menu* m = menu(h);
  if (!m) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  MenuItem it;
  // The item is complete before it is added, so a bad sub-menu handle leaves the menu unchanged.
  if (!fill_item(it, flags, item, text)) return FALSE;
  m->items.push_back(it);
  return TRUE;
}

BOOL InsertMenuA(HMENU h, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  Menu* m = menu(h);
  if (!m) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  Menu* holder = m;
  size_t at = m->items.size();
  // 0xFFFFFFFF or a position past the end appends, but an unknown command is an error. When the
  // command is found in a sub-menu, the new item goes into that sub-menu, in front of it.
  if (position != 0xFFFFFFFFu && !find_item(m, position, flags, &holder, &at)) {
    if (flags & MF_BYPOSITION) {
      holder = m;
      at = m->items.size();
    } else {
      set_error(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  MenuItem it;
  if (!fill_item(it, flags, item, text)) return FALSE;
  holder->items.insert(holder->items.begin() + static_cast<long>(at), it);
  return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR item, LPCSTR text) {
  if (probe("ModifyMenu")) return FALSE;
  Menu* holder = nullptr;
  size_t at = 0;
  if (!locate(h, position, flags, &holder, &at)) return FALSE;
  MenuItem it;
  if (!fill_item(it, flags, item, text)) return FALSE;
  // The whole item is replaced, state included: a check mark is lost unless `flags` carries it
  // again.
  holder->items[at] = it;
  return TRUE;
}

namespace {
BOOL remove_item(HMENU h, UINT position, UINT flags, bool destroy) {
  Menu* holder = nullptr;
  size_t at = 0;
  if (!locate(h, position, flags, &holder, &at)) return FALSE;
  // Copied before the erase, since the handle of the sub-menu is still needed to destroy it.
  MenuItem it = holder->items[at];
  holder->items.erase(holder->items.begin() + static_cast<long>(at));
  if (destroy && (it.flags & MF_POPUP)) destroy_menu_tree(it.popup);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU h, UINT position, UINT flags) {
  if (probe("DeleteMenu")) return FALSE;
  return remove_item(h, position, flags, true);
}
// Only detaches the entry: its sub-menu stays live and can be attached elsewhere or destroyed by
// the caller.
BOOL RemoveMenu(HMENU h, UINT position, UINT flags) { return remove_item(h, position, flags, false); }

BOOL EnableMenuItem(HMENU h, UINT item, UINT flags) {
  Menu* holder = nullptr;
  size_t at = 0;
  if (!locate(h, item, flags, &holder, &at)) return -1;
  MenuItem& it = holder->items[at];
  // The old grey and disabled bits are the result, with 0 for an enabled item; -1 means there was
  // no such item. Flags with neither bit enable the item.
  UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
  it.flags &= ~(MF_GRAYED | MF_DISABLED);
  if (flags & MF_GRAYED)
    it.flags |= MF_GRAYED | MF_DISABLED;
  else if (flags & MF_DISABLED)
    it.flags |= MF_DISABLED;
  return static_cast<BOOL>(old);
}

// Returns the previous mark, MF_CHECKED or 0, and all bits set if the item is missing.
DWORD CheckMenuItem(HMENU h, UINT item, UINT flags) {
  Menu* holder = nullptr;
  size_t at = 0;
  if (!locate(h, item, flags, &holder, &at)) return static_cast<DWORD>(-1);
  MenuItem& it = holder->items[at];
  DWORD old = it.flags & MF_CHECKED;
  if (flags & MF_CHECKED)
    it.flags |= MF_CHECKED;
  else
    it.flags &= ~MF_CHECKED;
  return old;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  Menu* holder = nullptr;
  size_t at = 0;
  if (!locate(h, item, flags, &holder, &at)) return static_cast<UINT>(-1);
  return item_state(holder->items[at], holder);
}

int GetMenuItemCount(HMENU h) {
  Menu* m = menu(h);
  if (!m) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

UINT GetMenuItemID(HMENU h, int position) {
  Menu* m = menu(h);
  // A bad position and a pop-up entry give the same -1, and the last error is not set.
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU h, int position) {
  Menu* m = menu(h);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) && menu(it.popup) ? mk<HMENU>(it.popup) : nullptr;
}

// Length without a buffer, otherwise a copy cut to fit: "&File" with size 4 stores "&Fi" and
// returns 3. A missing item leaves an empty string and returns 0.
int GetMenuStringA(HMENU h, UINT item, LPSTR buffer, int size, UINT flags) {
  Menu* holder = nullptr;
  size_t at = 0;
  if (buffer && size > 0) buffer[0] = '\0';
  if (!find_item(menu(h), item, flags, &holder, &at)) return 0;
  const std::string& t = holder->items[at].text;
  if (!buffer || size <= 0) return static_cast<int>(t.size());
  size_t n = std::min<size_t>(t.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, t.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

BOOL SetMenu(HWND hwnd, HMENU h) {
  if (probe("SetMenu")) return FALSE;
  Window* w = win(hwnd);
  if (!w || (w->style & WS_CHILD)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (h && !menu(h)) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // The bar takes space from the client area, so the size is taken before and after the change,
  // and WM_SIZE is sent only if it differs. A null menu removes the bar; the old menu is not
  // destroyed here.
  SIZE before = client_size(w);
  w->menu = hv(h);
  SIZE after = client_size(w);
  if (before.cx != after.cx || before.cy != after.cy)
    send(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(after.cx), static_cast<WORD>(after.cy)));
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w || (w->style & WS_CHILD)) return nullptr;
  return menu(w->menu) ? mk<HMENU>(w->menu) : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the window handle is checked; nothing is drawn by this call.
  return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Reverting drops the window's own copy and returns null; the next plain call builds a fresh
  // one.
  if (revert) {
    if (w->sysmenu && menu(w->sysmenu)) destroy_menu_tree(w->sysmenu);
    w->sysmenu = 0;
    return nullptr;
  }
  // The menu is built on first request, and again if the stored one has been destroyed since.
  if (!menu(w->sysmenu)) {
    uint32_t h = new_menu(true);
    if (!h) return nullptr;
    w->sysmenu = h;
    HMENU m = mk<HMENU>(h);
    AppendMenuA(m, MF_STRING | MF_GRAYED, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close");
  }
  return mk<HMENU>(w->sysmenu);
}

BOOL GetMenuItemRect(HWND hwnd, HMENU h, UINT item, RECT* out) {
  if (out) *out = RECT{0, 0, 0, 0};
  Window* w = win(hwnd);
  if (!w || !out) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::vector<RECT> rects;
  if (h && hv(h) == w->menu) {
    rects = bar_layout(w);
  } else {
    // A menu that is not the window's bar has rectangles only while a pop-up shows it; otherwise
    // the list stays empty and the index test fails.
    for (uint32_t p : g.popups)
      if (Window* pw = win(p); pw && pw->popup == hv(h)) rects = popup_layout(pw);
  }
  if (item >= rects.size()) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = rects[item];
  return TRUE;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (probe("TrackPopupMenu")) return FALSE;
  Menu* m = menu(h);
  Window* o = win(owner);
  if (!m) {
    set_error(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!o) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  UINT id = 0;
  bool chosen = false;
  // A scripted answer replaces the whole tracking: no pop-up opens and no menu messages are sent.
  // It is either "cancel" or a command id in decimal.
  std::string answer = take_answer();
  if (!answer.empty()) {
    if (strcasecmp(answer.c_str(), "cancel") != 0) {
      // Text that is not a number becomes 0, which the test for a non-zero id then turns down.
      UINT want = static_cast<UINT>(std::strtoul(answer.c_str(), nullptr, 10));
      std::vector<const MenuItem*> path;
      bool ok = want != 0 && path_to(m, want, path);
      // Parents count too: an enabled command below a greyed pop-up could not be reached by hand.
      for (const MenuItem* it : path) ok = ok && !greyed(*it);
      if (ok) {
        id = want;
        chosen = true;
      } else {
        std::fprintf(stderr, "window layer: pop-up answer %s is greyed or missing: the pop-up is cancelled\n", answer.c_str());
      }
    }
  } else {
    id = track_menu(o, m, false, -1, POINT{x, y}, &chosen);
  }
  if (!chosen) return FALSE;
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // The owner is looked up again, since procedures ran during the tracking and may have destroyed
  // it.
  if (win(owner) && !(flags & TPM_NONOTIFY)) {
    // Commands of the window's own system menu go out as WM_SYSCOMMAND with the full id, others as
    // WM_COMMAND with the id in the low word.
    bool system = win(owner)->sysmenu == hv(h);
    post(hv(owner), system ? WM_SYSCOMMAND : WM_COMMAND, system ? id : MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  }
  return TRUE;
}

// Picks a bar command by id without opening anything, provided the window passes enabled_chain and
// no item on the way is greyed. The command is posted, so it is not yet handled on return.
BOOL w32_choose_menu(HWND hwnd, UINT id) {
  Window* w = win(hwnd);
  if (!w || !menu(w->menu) || !enabled_chain(w)) return FALSE;
  std::vector<const MenuItem*> path;
  if (!path_to(menu(w->menu), id, path)) return FALSE;
  for (const MenuItem* it : path)
    if (greyed(*it)) return FALSE;
  post(w->self, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return TRUE;
}

BOOL w32_choose_system_menu(HWND hwnd, UINT id) {
  Window* w = win(hwnd);
  if (!w || !enabled_chain(toplevel(w))) return FALSE;
  // This creates the system menu if the window has none yet, so a choice works without an earlier
  // GetSystemMenu.
  Menu* m = menu(GetSystemMenu(hwnd, FALSE));
  std::vector<const MenuItem*> path;
  if (!path_to(m, id, path)) return FALSE;
  for (const MenuItem* it : path)
    if (greyed(*it)) return FALSE;
  post(w->self, WM_SYSCOMMAND, id, 0);
  return TRUE;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
  if (!entries || count <= 0) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto a = std::make_unique<Accel>();
  // The entries are copied, so the caller's array may go away afterwards.
  a->entries.assign(entries, entries + count);
  Accel* ap = a.get();
  uint32_t h = g.accels.add(std::move(a));
  if (!h) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  ap->self = h;
  return mk<HACCEL>(h);
}

BOOL DestroyAcceleratorTable(HACCEL h) {
  if (!g.accels.get(hv(h))) {
    set_error(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  // LoadAcceleratorsA hands out one shared table per id, so destroying it for one user would take
  // it from the rest.
  for (auto& m : modules())
    for (auto& [id, handle] : m->accels)
      if (handle == hv(h)) return TRUE;  // a loaded table stays for the process
  g.accels.take(hv(h));
  return TRUE;
}

int TranslateAcceleratorA(HWND hwnd, HACCEL table, MSG* msg) {
  if (!hwnd || !win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Accel* a = g.accels.get(hv(table));
  if (!a || !msg) {
    set_error(ERROR_INVALID_ACCEL_HANDLE);
    return 0;
  }
  bool keydown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR;
  if (!keydown && !character) return 0;
  BYTE state = static_cast<BYTE>((GetKeyState(VK_CONTROL) < 0 ? FCONTROL : 0) | (GetKeyState(VK_SHIFT) < 0 ? FSHIFT : 0) |
                                 (GetKeyState(VK_MENU) < 0 ? FALT : 0));
  for (const ACCEL& e : a->entries) {
    bool virt = (e.fVirt & FVIRTKEY) != 0;
    // Virtual-key entries match key-down messages and character entries match WM_CHAR; the two
    // kinds are not mixed.
    if (virt != keydown || e.key != static_cast<WORD>(msg->wParam)) continue;
    // The modifiers must match exactly: an entry for Ctrl+S does not fire while Shift is down too.
    // Character entries skip this test.
    if (virt && (e.fVirt & (FCONTROL | FSHIFT | FALT)) != state) continue;
    // The 1 in the high word marks an accelerator; menu choices carry 0 there. The command is
    // sent, so it has been handled on return.
    send(win(hwnd), WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
    return 1;
  }
  return 0;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
  Module* mod = nullptr;
  WORD id = 0;
  if (!resource_of(module, name, &mod, &id)) return nullptr;
  for (int k = 0; k < mod->table->menuCount; ++k) {
    const W32MenuRes& r = mod->table->menus[k];
    if (r.id != id) continue;
    int i = 0;
    // The resource is a flat list, and all levels of the recursion share the index i. For File
    // (pop-up), Open, Exit (end), Help (end), the inner call takes Open and Exit and returns, then
    // the outer one goes on with Help.
    std::function<uint32_t(bool)> build = [&](bool popup) -> uint32_t {
      uint32_t h = new_menu(popup);
      if (!h) return 0;
      while (i < r.count) {
        const W32MenuItemRes& it = r.items[i++];
        UINT flags = it.flags & ~MF_END;
        if (flags & MF_POPUP) {
          uint32_t sub = build(true);
          AppendMenuA(mk<HMENU>(h), flags, sub, it.text);
        } else {
          AppendMenuA(mk<HMENU>(h), flags, it.id, it.text);
        }
        // Tested after the sub-menu is built, so a pop-up entry that is last on its level still
        // gets its items before the level closes.
        if (it.flags & MF_END) break;
      }
      return h;
    };
    return mk<HMENU>(build(false));
  }
  set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HACCEL LoadAcceleratorsA(HINSTANCE module, LPCSTR name) {
  Module* mod = nullptr;
  WORD id = 0;
  if (!resource_of(module, name, &mod, &id)) return nullptr;
  auto cached = mod->accels.find(id);
  // Loading the same id again returns the same handle as long as the table lives; otherwise it is
  // built anew.
  if (cached != mod->accels.end() && g.accels.get(cached->second)) return mk<HACCEL>(cached->second);
  for (int k = 0; k < mod->table->accelCount; ++k) {
    const W32AccelRes& r = mod->table->accels[k];
    if (r.id != id) continue;
    HACCEL h = CreateAcceleratorTableA(r.entries, r.count);
    // This entry is also what DestroyAcceleratorTable checks to keep a loaded table alive.
    if (h) mod->accels[id] = hv(h);
    return h;
  }
  set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}
