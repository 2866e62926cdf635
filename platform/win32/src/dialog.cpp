// Dialogs from templates (modal and modeless), the dialog manager's keys, dialog items by id,
// and message boxes as dialogs of the layer.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "core.h"

namespace w32 {

namespace {

// Resolves the name to a module and a numeric id, then searches that module's table for the id.
// The pointer returned leads into the table itself, so the caller doesn't own it and must copy the
// entry before changing anything, as DialogBoxParamA does.
const W32DialogRes* find_template(HINSTANCE module, LPCSTR name) {
  Module* m = nullptr;
  WORD id = 0;
  if (!resource_of(module, name, &m, &id)) return nullptr;
  for (int i = 0; i < m->table->dialogCount; ++i)
    if (m->table->dialogs[i].id == id) return &m->table->dialogs[i];
  set_error(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Accepts null, so the result of win() can be passed straight in even when the handle is stale.
bool takes_tab(Window* c) {
  return c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && (c->style & WS_TABSTOP);
}

// Like takes_tab but without WS_TABSTOP: arrow keys and restored focus may land on controls that
// Tab skips, such as the later radio buttons of a group.
bool usable(Window* c) { return c && (c->style & WS_VISIBLE) && !(c->style & WS_DISABLED); }

Window* first_tab_stop(Window* d) {
  for (uint32_t h : d->children)
    if (takes_tab(win(h))) return win(h);
  return nullptr;
}

// Owner-drawn buttons count as push buttons, so Enter on a focused one presses it and not the
// dialog's default.
bool is_push_button(Window* c) {
  if (!c || c->cls->ctl != Ctl::Button) return false;
  // The button type is a number within the masked bits, not a set of flags, so it has to be
  // compared for equality.
  DWORD t = c->style & BS_TYPEMASK;
  return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_OWNERDRAW;
}

// The procedure of the layer's message boxes: any button ends the box with its id.
INT_PTR box_proc(HWND box, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    EndDialog(box, LOWORD(wp));
    return TRUE;
  }
  // FALSE for WM_INITDIALOG tells build_dialog not to place the focus itself; for other messages
  // it lets DefDlgProcA go on to its default handling.
  return msg == WM_INITDIALOG ? FALSE : FALSE;
}

// The loop of a modal dialog: until it ends or a wait fails; true, with its result, when it
// ended.
bool modal_loop(uint32_t h, INT_PTR* result) {
  Window* d = win(h);
  // With modal set, EndDialog only marks the window as ended. It therefore stays alive until the
  // result has been read below.
  if (d) d->modal = true;
  // The handle is resolved again on each turn because a dispatched message may destroy the dialog
  // and leave the old pointer dangling.
  while ((d = win(h)) && !d->ended) {
    MSG m;
    if (!wait_message(&m)) break;
    // A TRUE here means the message has already been dispatched. Only messages for windows outside
    // the dialog are left for the two calls below.
    if (!IsDialogMessageA(mk<HWND>(h), &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // If the window is gone or the wait failed, *result is left untouched and the caller's initial
  // value stands.
  if (!(d = win(h)) || !d->ended) return false;
  *result = d->result;
  return true;
}

}  // namespace

// The window itself counts, then its parents. The walk stops at the first window without WS_CHILD,
// so the owner of a popup is not taken for a dialog that contains it.
Window* dialog_of(Window* c) {
  for (Window* p = c; p; p = (p->style & WS_CHILD) ? win(p->parent) : nullptr)
    if (p->dialog) return p;
  return nullptr;
}

// Creates the window hidden, adds the items, sends WM_INITDIALOG and only then shows it. Calls
// along the way can run window procedures that destroy the dialog, so it is looked up again by
// handle after them, and null is returned once it is gone.
Window* build_dialog(HINSTANCE module, const W32DialogRes& t, HWND owner, DLGPROC proc, LPARAM param) {
  HFONT font = nullptr;
  bool owns = false;
  if (t.face && *t.face) {
    LOGFONTA lf{};
    // Points become pixels at 96 per inch: 8 points give MulDiv(8, 96, 72) = 11. The minus sign
    // asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(t.pointSize ? t.pointSize : 8, 96, 72);
    lf.lfWeight = FW_NORMAL;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", t.face);
    font = CreateFontIndirectA(&lf);
    owns = font != nullptr;
  }
  const FontFace* f = font_of(hv(font));
  // Template units are quarters of the average character width and eighths of the character
  // height. With a base of 6 by 13, an item of 50 by 14 units becomes 75 by 23 pixels. The lower
  // bound of 1 keeps sizes from collapsing to zero.
  int bx = std::max<int>(1, f->tm.tmAveCharWidth), by = std::max<int>(1, f->tm.tmHeight);
  DWORD ex = (t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0;
  // The template measures the client area, so the rectangle is converted first and then widened by
  // AdjustWindowRectEx to make room for the frame and caption.
  RECT r{MulDiv(t.x, bx, 4), MulDiv(t.y, by, 8), 0, 0};
  r.right = r.left + MulDiv(t.cx, bx, 4);
  r.bottom = r.top + MulDiv(t.cy, by, 8);
  AdjustWindowRectEx(&r, t.style, FALSE, ex);
  Window* o = win(owner);
  // Template positions are relative to the client area of the owner's top-level window, unless
  // DS_ABSALIGN asks for them to be used as they are.
  if (o && !(t.style & DS_ABSALIGN)) {
    POINT origin = client_origin(toplevel(o));

    r.left += origin.x;
    r.right += origin.x;
    r.top += origin.y;
    r.bottom += origin.y;
  }
  // Centering replaces the position worked out above but keeps the size. Without an owner the
  // screen is the area: a dialog 300 wide on a screen 1024 wide starts at (1024 - 300) / 2 = 362.
  if (t.style & DS_CENTER) {
    RECT a = o ? screen_rect(toplevel(o)) : RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int w = r.right - r.left, h = r.bottom - r.top;
    r.left = a.left + ((a.right - a.left) - w) / 2;
    r.top = a.top + ((a.bottom - a.top) - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
  }
  // WS_VISIBLE is held back so that the dialog doesn't appear before its items exist and
  // WM_INITDIALOG has run; the template's own bit is checked again at the end.
  HWND hd = CreateWindowExA(ex, "#32770", t.caption ? t.caption : "", t.style & ~WS_VISIBLE, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, o ? hw(toplevel(o)) : nullptr, nullptr, module, nullptr);
  Window* d = win(hd);
  if (!d) {
    // No window has taken the font over yet, so it must be freed here. Once ownsFont is set below,
    // this function no longer deletes it.
    if (owns) DeleteObject(font);
    return nullptr;
  }
  d->dialog = true;
  d->dlgProc = proc;
  d->baseX = bx;
  d->baseY = by;
  d->font = hv(font);
  d->ownsFont = owns;
  uint32_t h = d->self;
  for (int i = 0; i < t.count; ++i) {
    const W32DialogItemRes& it = t.items[i];
    int x = MulDiv(it.x, bx, 4), y = MulDiv(it.y, by, 8);
    int cx = MulDiv(it.cx, bx, 4), cy = MulDiv(it.cy, by, 8);
    HWND c = CreateWindowExA(0, it.className, it.text ? it.text : "", it.style | WS_CHILD, x, y, cx, cy, hd,
                             reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)), module, nullptr);
    // One item that can't be created fails the whole dialog. Creating an item may also have
    // destroyed the dialog, hence the check before DestroyWindow.
    if (!c || !(d = win(h))) {
      if (win(h)) DestroyWindow(hd);
      return nullptr;
    }
    // Controls don't take over the dialog's font by themselves, so each is told; FALSE skips a
    // redraw while everything is still hidden.
    if (font) send(win(c), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (Window* cw = win(c); cw && cw->cls->ctl == Ctl::Button && (cw->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      d->defId = it.id;
  }
  if (!(d = win(h))) return nullptr;
  Window* first = first_tab_stop(d);
  // The procedure gets the first tab stop as wParam. A nonzero answer asks for the focus to be set
  // there; zero means that the procedure has dealt with the focus itself.
  LRESULT r2 = send(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(hw(first)), param);
  if (!(d = win(h))) return nullptr;
  if (r2 && first && win(first->self)) SetFocus(hw(first));
  if (!(d = win(h))) return nullptr;
  if ((t.style & WS_VISIBLE) && !d->ended) ShowWindow(hd, SW_SHOW);
  return win(h);
}

}  // namespace w32

using namespace w32;

// Runs the whole life of a modal dialog: disables the owner's top-level window, builds the dialog,
// loops until it ends, then enables the owner and destroys the dialog. It returns the value given
// to EndDialog, or -1 on failure.
INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  if (probe("DialogBox")) return -1;
  const W32DialogRes* t = find_template(module, name);
  if (!t) return -1;
  Window* o = win(owner);
  if (owner && !o) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  uint32_t top = o ? toplevel(o)->self : 0;
  bool disabled = false;
  // Only a window that was enabled is disabled and later enabled again. An owner already disabled,
  // for instance by an outer modal dialog, stays that way afterwards.
  if (Window* tw = win(top); tw && !(tw->style & WS_DISABLED)) {
    EnableWindow(hw(tw), FALSE);
    disabled = true;
  }
  // The change is made on a copy, so the module's table keeps the template's own style.
  // build_dialog shows the window only when WS_VISIBLE is present.
  W32DialogRes modal = *t;
  modal.style |= WS_VISIBLE;
  Window* d = build_dialog(module, modal, mk<HWND>(top), proc, param);
  INT_PTR result = -1;
  if (d) {
    uint32_t h = d->self;
    modal_loop(h, &result);
    // The owner is enabled before the dialog is destroyed, since a disabled window couldn't take
    // over the activation when the dialog goes.
    if (disabled && win(top)) EnableWindow(mk<HWND>(top), TRUE);
    disabled = false;
    if (win(h)) DestroyWindow(mk<HWND>(h));  // a wait that failed has set the last error
  }
  // Still set only when build_dialog returned null; without this the owner would stay disabled.
  if (disabled && win(top)) EnableWindow(mk<HWND>(top), TRUE);
  return result;
}

// Returns without running a loop, so the caller's own loop has to pass messages to
// IsDialogMessageA for the dialog keys to work. A template without WS_VISIBLE yields a hidden
// dialog that the caller must show.
HWND CreateDialogParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  if (probe("CreateDialog")) return nullptr;
  const W32DialogRes* t = find_template(module, name);
  if (!t) return nullptr;
  if (owner && !win(owner)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return hw(build_dialog(module, *t, owner, proc, param));
}

// A modal dialog is only marked here: modal_loop notices the mark after the current message, and
// the code that started the loop destroys the window. Any other dialog is destroyed at once, so
// its window may be gone when this returns.
BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* d = win(dialog);
  if (!d || !d->dialog) {
    set_error(d ? ERROR_WINDOW_NOT_DIALOG : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->result = result;
  d->ended = true;
  if (!d->modal) DestroyWindow(dialog);
  return TRUE;
}

// Offers each message to the dialog procedure first and applies the default handling only when
// that returns zero.
LRESULT DefDlgProcA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* d = win(hwnd);
  if (!d) return 0;
  uint32_t h = d->self;
  if (d->dialog && d->dlgProc) {
    ++g.depth;
    INT_PTR r = d->dlgProc(hwnd, msg, wp, lp);
    --g.depth;
    // The procedure may have destroyed its own dialog; msgResult can't be read then, so the raw
    // return value is passed on.
    if (!(d = win(h))) return r;
    // For WM_INITDIALOG the return value is itself the answer, which build_dialog reads to decide
    // about the focus.
    if (msg == WM_INITDIALOG) return r;
    // For other messages a nonzero return only says that the message was handled; the answer for
    // the sender is in msgResult.
    if (r) return d->msgResult;
  }
  if (!d->dialog) return DefWindowProcA(hwnd, msg, wp, lp);
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    // Closing is turned into a click on Cancel, leaving the decision to the dialog procedure. A
    // disabled Cancel button blocks it; with no such button the command is still sent, with a null
    // control handle.
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      Window* c = win(cancel);
      if (c && (c->style & WS_DISABLED)) return 0;
      send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    // DC_HASDEFID in the high word marks a real answer, so a caller can tell it from a dialog
    // without a default button, which gives 0.
    case DM_GETDEFID: return d->defId ? MAKELONG(static_cast<WORD>(d->defId), DC_HASDEFID) : 0;
    // The old default button loses its style before the new one gains it, so two are not marked at
    // once. Restyling sends messages, hence the new lookup of the dialog in between.
    case DM_SETDEFID: {
      if (Window* old = win(GetDlgItem(hwnd, d->defId)); old && (old->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        send(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      d = win(h);
      if (!d) return TRUE;
      d->defId = static_cast<int>(wp);
      if (Window* now = win(GetDlgItem(hwnd, d->defId)); now && (now->style & BS_TYPEMASK) == BS_PUSHBUTTON)
        send(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    // Leaving the dialog remembers which control had the focus, and coming back restores it. If
    // that control is gone, hidden or disabled, the first tab stop is used; a focus already inside
    // the dialog is left alone.
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        Window* f = win(g.focus);
        if (f && is_descendant(d, f)) d->savedFocus = f->self;
      } else {
        Window* f = win(d->savedFocus);
        if (!f || !is_descendant(d, f) || !usable(f)) f = first_tab_stop(d);
        Window* cur = win(g.focus);
        if (f && (!cur || !is_descendant(d, cur))) set_focus(f);
        else if (!f && !cur) set_focus(d);
      }
      return 0;
    // The dialog hands the focus on to a control and keeps it only when there is no usable one.
    case WM_SETFOCUS: {
      Window* f = win(d->savedFocus);
      if (!f || !is_descendant(d, f) || !usable(f)) f = first_tab_stop(d);
      if (f) set_focus(f);
      return 0;
    }
    case WM_GETFONT: return static_cast<LRESULT>(d->font);
    case WM_SETFONT: d->font = hv(reinterpret_cast<HGDIOBJ>(wp)); return 0;
    default: return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

// TRUE means the message is finished, dispatched where necessary, and the caller must not dispatch
// it again. FALSE is returned for a null argument or a message whose window is neither the dialog
// nor inside it.
BOOL IsDialogMessageA(HWND dialog, MSG* msg) {
  Window* d = win(dialog);
  if (!d || !msg) return FALSE;
  Window* target = win(msg->hwnd);
  if (!target || (target != d && !is_descendant(d, target))) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    int vk = static_cast<int>(msg->wParam);
    // The target control says which keys it wants for itself. A key it claims skips the handling
    // below and reaches it through the ordinary translate and dispatch at the end.
    LRESULT code = send(target, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
    bool shift = GetKeyState(VK_SHIFT) < 0;
    if (!(code & DLGC_WANTALLKEYS)) {
      switch (vk) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), shift ? TRUE : FALSE)) {
            SetFocus(next);
            // Tabbing into an edit control selects all its text, so typing replaces it.
            if (Window* n = win(next); n && n->cls->ctl == Ctl::Edit) send(n, EM_SETSEL, 0, -1);
          }
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: {
          if (code & DLGC_WANTARROWS) break;
          HWND next = GetNextDlgGroupItem(dialog, GetFocus(), (vk == VK_LEFT || vk == VK_UP) ? TRUE : FALSE);
          if (next && next != GetFocus()) {
            SetFocus(next);
            // Automatic radio buttons are clicked as well as focused, so the choice follows the
            // arrow keys.
            if (Window* n = win(next); n && n->cls->ctl == Ctl::Button && (n->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
              send(n, BM_CLICK, 0, 0);
          }
          return TRUE;
        }
        // A focused push button wins, then the default button, then IDOK. The id is sent even if
        // no control carries it, so a dialog without an OK button still gets the command.
        case VK_RETURN: {
          Window* f = win(g.focus);
          int id = 0;
          HWND button = nullptr;
          if (f && is_descendant(d, f) && is_push_button(f)) {
            id = static_cast<int>(f->id);
            button = hw(f);
          } else {
            LRESULT def = send(d, DM_GETDEFID, 0, 0);
            id = HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def)) : static_cast<int>(IDOK);
            button = GetDlgItem(dialog, id);
          }
          Window* b = win(button);
          // A disabled button swallows the key, so Enter can't trigger what the mouse can't.
          if (b && (b->style & WS_DISABLED)) return TRUE;
          if ((d = win(dialog))) send(d, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(button));
          return TRUE;
        }
        case VK_ESCAPE: {
          HWND cancel = GetDlgItem(dialog, IDCANCEL);
          Window* c = win(cancel);
          if (c && (c->style & WS_DISABLED)) return TRUE;
          send(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
          return TRUE;
        }
        default: break;
      }
    }
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
  }
  DispatchMessageA(msg);
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = win(dialog);
  if (!d) return nullptr;
  std::vector<uint32_t> stops;
  // The starting control is listed even if it is no tab stop itself, so the search goes on from
  // its place among the children.
  for (uint32_t h : d->children)
    if (takes_tab(win(h)) || h == hv(control)) stops.push_back(h);
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), hv(control));
  size_t n = stops.size();
  // An unknown or null control starts one step outside the wanted end. With three stops, forward
  // starts at 2 and lands on (2 + 1) % 3 = 0; backward starts at 0 and lands on (0 + 3 - 1) % 3 =
  // 2.
  size_t at = it == stops.end() ? (previous ? 0 : n - 1) : static_cast<size_t>(it - stops.begin());
  // Running up to n comes back to the start, so a sole tab stop is returned as its own successor.
  for (size_t k = 1; k <= n; ++k) {
    size_t i = previous ? (at + n - k) % n : (at + k) % n;
    if (takes_tab(win(stops[i]))) return mk<HWND>(stops[i]);
  }
  return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  Window* d = win(dialog);
  Window* c = win(control);
  if (!d || !c || c->parent != d->self) return control;
  auto& s = d->children;
  auto at = std::find(s.begin(), s.end(), c->self);
  // A group runs from the nearest WS_GROUP control at or before this one up to the next WS_GROUP.
  // For children A, B, C, D with the style on A and D, starting at C gives A, B, C, and the step
  // forward from C wraps to A.
  auto first = at;
  while (first != s.begin() && !(win(*first)->style & WS_GROUP)) --first;
  auto last = at + 1;
  while (last != s.end() && !(win(*last)->style & WS_GROUP)) ++last;
  std::vector<uint32_t> group(first, last);
  size_t n = group.size();
  size_t pos = static_cast<size_t>(std::find(group.begin(), group.end(), c->self) - group.begin());
  for (size_t k = 1; k < n; ++k) {
    size_t i = previous ? (pos + n - k) % n : (pos + k) % n;
    if (usable(win(group[i]))) return mk<HWND>(group[i]);
  }
  // No other usable member: the control itself comes back, which IsDialogMessageA takes as no
  // move.
  return control;
}

// Converts in place with the base units that build_dialog stored, so results match the dialog's
// own items. With a base of 6 by 13, left 4 becomes 6 and top 8 becomes 13.
BOOL MapDialogRect(HWND dialog, RECT* r) {
  Window* d = win(dialog);
  if (!d || !d->dialog || !r) {
    set_error(d ? ERROR_WINDOW_NOT_DIALOG : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  r->left = MulDiv(r->left, d->baseX, 4);
  r->right = MulDiv(r->right, d->baseX, 4);
  r->top = MulDiv(r->top, d->baseY, 8);
  r->bottom = MulDiv(r->bottom, d->baseY, 8);
  return TRUE;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window* d = win(dialog);
  if (!d) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Only direct children are searched and the first match wins. Ids are compared by their low 16
  // bits, so -1 finds an item created with 0xFFFF.
  for (uint32_t h : d->children)
    if (Window* c = win(h); c && static_cast<int>(static_cast<WORD>(c->id)) == static_cast<int>(static_cast<WORD>(id)))
      return hw(c);
  set_error(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wp, LPARAM lp) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessageA(c, msg, wp, lp) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  if (probe("SetDlgItemText")) return FALSE;
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so the caller has a valid string even when the control doesn't exist.
  if (buffer && size > 0) buffer[0] = '\0';
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(GetWindowTextA(c, buffer, size)) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  if (probe("CheckDlgButton")) return FALSE;
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessageA(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0)) : static_cast<UINT>(BST_UNCHECKED);
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  if (!win(dialog)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Ids in the range without a control are skipped. If check lies outside the range, every button
  // found is cleared.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessageA(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// Builds a dialog template in memory and answers it in one of three ways: by the input script, by
// a person when a presenter is live, or with the first button. The outcome is logged and recorded
// in each case.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (probe("MessageBox")) return 0;
  static const struct {
    const char* word;
    int id;
    const char* label;
  } kButtons[] = {{"ok", 1, "OK"},       {"cancel", 2, "Cancel"}, {"abort", 3, "&Abort"}, {"retry", 4, "&Retry"},
                  {"ignore", 5, "&Ignore"}, {"yes", 6, "&Yes"},     {"no", 7, "&No"}};
  // Indexed by the type bits: MB_YESNO is 4 and gives {6, 7}, the ids of Yes and No. Values past
  // the table fall back to a single OK.
  static const std::vector<int> kSets[] = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};
  UINT kind = type & MB_TYPEMASK;
  const std::vector<int>& buttons = kSets[kind < 6 ? kind : 0];
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  // The box as a dialog of the layer: its text and one push button per answer.
  std::vector<W32DialogItemRes> items;
  items.push_back(W32DialogItemRes{"Static", 0xFFFF, body.c_str(), WS_VISIBLE | SS_LEFT, 8, 8, 200, 24});
  short x = 8;
  for (size_t i = 0; i < buttons.size(); ++i) {
    const char* label = "";
    for (auto& b : kButtons)
      if (b.id == buttons[i]) label = b.label;
    items.push_back(W32DialogItemRes{"Button", static_cast<WORD>(buttons[i]), label,
                                     WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), x, 40, 50, 14});
    // Each button is 50 units wide with a gap of 6. Three of them leave x at 176, which still fits
    // the minimum width of 216.
    x = static_cast<short>(x + 56);
  }
  // The template only borrows its texts and items, so body, title and items must stay alive and
  // unchanged until build_dialog returns.
  W32DialogRes t{0, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | WS_VISIBLE, 0, 0,
                 static_cast<short>(std::max<int>(216, x + 4)), 62, title.c_str(), 8, "MS Sans Serif", items.data(),
                 static_cast<int>(items.size())};
  int answer = buttons[0];
  std::string scripted = take_answer();
  if (!scripted.empty()) {
    int wanted = 0;
    for (auto& b : kButtons)
      if (strcasecmp(b.word, scripted.c_str()) == 0) wanted = b.id;
    // A word that names no button is read as an id, so "7" means No. Text that isn't a number
    // gives 0, which fits no button.
    if (wanted == 0) wanted = std::atoi(scripted.c_str());
    if (std::find(buttons.begin(), buttons.end(), wanted) != buttons.end())
      answer = wanted;
    else
      wait_failure(ERROR_INPUT_SCRIPT_LINE,
                   "Input script answer \"" + scripted + "\" fits no button of the message box \"" + title + "\"");
  }
  if (Window* box = build_dialog(nullptr, t, owner, box_proc, 0)) {
    uint32_t h = box->self;
    if (presenter_live() && scripted.empty()) {
      // Shown to a person: the box waits for one of its buttons.
      uint32_t top = win(owner) ? toplevel(win(owner))->self : 0;
      bool disabled = false;
      if (Window* tw = win(top); tw && !(tw->style & WS_DISABLED)) {
        EnableWindow(hw(tw), FALSE);
        disabled = true;
      }
      INT_PTR ended = 0;
      if (modal_loop(h, &ended)) {
        int got = static_cast<int>(ended);
        bool known = std::find(buttons.begin(), buttons.end(), got) != buttons.end();
        bool cancel = std::find(buttons.begin(), buttons.end(), 2) != buttons.end();
        // Escape and closing end the box with 2 even when it has no Cancel button. An OK box then
        // answers 1, and a Yes/No box answers with its last button, 7.
        answer = known ? got : cancel ? 2 : buttons.size() == 1 ? buttons[0] : buttons.back();
      }
      if (disabled && win(top)) EnableWindow(mk<HWND>(top), TRUE);
    } else {
      // The answer goes through the same WM_COMMAND as a real click. No modal loop runs here, so
      // EndDialog destroys the box at once, which is why the handle is checked again below.
      HWND b = GetDlgItem(mk<HWND>(h), answer);
      if (win(h)) send(win(h), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(answer), BN_CLICKED), reinterpret_cast<LPARAM>(b));
    }
    if (win(h)) DestroyWindow(mk<HWND>(h));
  }
  const char* word = "";
  for (auto& b : kButtons)
    if (b.id == answer) word = b.word;
  std::fprintf(stderr, "window layer: message box \"%s\": %s -> %s\n", title.c_str(), body.c_str(), word);
  g.boxes.push_back(W32MessageBoxRecord{title, body, type, answer});
  return answer;
}
