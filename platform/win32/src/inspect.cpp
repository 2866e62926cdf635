// For tests: a fresh layer, the window dump, the message log and message names, call counters
// and failure injection, live objects, the message-box log.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core.h"

namespace w32 {

void reset_metrics();
void reset_windows();

namespace {

struct Name {
  UINT msg;
  const char* name;
};
// msg_name searches this from the top and takes the first match, so if two names share a number
// the earlier one is printed. A message left out is still logged, but shows as a number.
constexpr Name kNames[] = {
    {WM_NULL, "WM_NULL"}, {WM_CREATE, "WM_CREATE"}, {WM_DESTROY, "WM_DESTROY"}, {WM_MOVE, "WM_MOVE"},
    {WM_SIZE, "WM_SIZE"}, {WM_ACTIVATE, "WM_ACTIVATE"}, {WM_SETFOCUS, "WM_SETFOCUS"}, {WM_KILLFOCUS, "WM_KILLFOCUS"},
    {WM_ENABLE, "WM_ENABLE"}, {WM_SETTEXT, "WM_SETTEXT"}, {WM_GETTEXT, "WM_GETTEXT"},
    {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_PAINT, "WM_PAINT"}, {WM_CLOSE, "WM_CLOSE"}, {WM_QUIT, "WM_QUIT"},
    {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"}, {WM_CANCELMODE, "WM_CANCELMODE"},
    {WM_SETCURSOR, "WM_SETCURSOR"}, {WM_MOUSEACTIVATE, "WM_MOUSEACTIVATE"}, {WM_CHILDACTIVATE, "WM_CHILDACTIVATE"},
    {WM_DRAWITEM, "WM_DRAWITEM"}, {WM_SETFONT, "WM_SETFONT"}, {WM_GETFONT, "WM_GETFONT"},
    {WM_CONTEXTMENU, "WM_CONTEXTMENU"}, {WM_NCDESTROY, "WM_NCDESTROY"}, {WM_NCHITTEST, "WM_NCHITTEST"},
    {WM_GETDLGCODE, "WM_GETDLGCODE"}, {WM_NCMOUSEMOVE, "WM_NCMOUSEMOVE"}, {WM_NCLBUTTONDOWN, "WM_NCLBUTTONDOWN"},
    {WM_NCLBUTTONUP, "WM_NCLBUTTONUP"}, {WM_NCLBUTTONDBLCLK, "WM_NCLBUTTONDBLCLK"},
    {WM_NCRBUTTONDOWN, "WM_NCRBUTTONDOWN"}, {WM_NCRBUTTONUP, "WM_NCRBUTTONUP"}, {WM_KEYDOWN, "WM_KEYDOWN"},
    {WM_KEYUP, "WM_KEYUP"}, {WM_CHAR, "WM_CHAR"}, {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"}, {WM_SYSKEYUP, "WM_SYSKEYUP"},
    {WM_INITDIALOG, "WM_INITDIALOG"}, {WM_COMMAND, "WM_COMMAND"}, {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
    {WM_TIMER, "WM_TIMER"}, {WM_HSCROLL, "WM_HSCROLL"}, {WM_VSCROLL, "WM_VSCROLL"}, {WM_INITMENU, "WM_INITMENU"},
    {WM_INITMENUPOPUP, "WM_INITMENUPOPUP"}, {WM_MENUSELECT, "WM_MENUSELECT"}, {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_LBUTTONDBLCLK, "WM_LBUTTONDBLCLK"},
    {WM_RBUTTONDOWN, "WM_RBUTTONDOWN"}, {WM_RBUTTONUP, "WM_RBUTTONUP"}, {WM_RBUTTONDBLCLK, "WM_RBUTTONDBLCLK"},
    {WM_MBUTTONDOWN, "WM_MBUTTONDOWN"}, {WM_MBUTTONUP, "WM_MBUTTONUP"}, {WM_MBUTTONDBLCLK, "WM_MBUTTONDBLCLK"},
    {WM_ENTERMENULOOP, "WM_ENTERMENULOOP"}, {WM_EXITMENULOOP, "WM_EXITMENULOOP"},
    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"}, {WM_MDICREATE, "WM_MDICREATE"}, {WM_MDIDESTROY, "WM_MDIDESTROY"},
    {WM_MDIACTIVATE, "WM_MDIACTIVATE"}, {WM_MDITILE, "WM_MDITILE"}, {WM_MDICASCADE, "WM_MDICASCADE"},
    {WM_MDIGETACTIVE, "WM_MDIGETACTIVE"}, {WM_ENTERSIZEMOVE, "WM_ENTERSIZEMOVE"}, {WM_EXITSIZEMOVE, "WM_EXITSIZEMOVE"},
    {WM_QUERYNEWPALETTE, "WM_QUERYNEWPALETTE"}, {WM_PALETTECHANGED, "WM_PALETTECHANGED"},
    {DM_GETDEFID, "DM_GETDEFID"}, {DM_SETDEFID, "DM_SETDEFID"}, {BM_GETCHECK, "BM_GETCHECK"},
    {BM_SETCHECK, "BM_SETCHECK"}, {BM_GETSTATE, "BM_GETSTATE"}, {BM_SETSTATE, "BM_SETSTATE"},
    {BM_SETSTYLE, "BM_SETSTYLE"}, {BM_CLICK, "BM_CLICK"}, {EM_GETSEL, "EM_GETSEL"}, {EM_SETSEL, "EM_SETSEL"},
    {EM_REPLACESEL, "EM_REPLACESEL"}, {EM_LIMITTEXT, "EM_LIMITTEXT"}, {LB_ADDSTRING, "LB_ADDSTRING"},
    {LB_INSERTSTRING, "LB_INSERTSTRING"}, {LB_DELETESTRING, "LB_DELETESTRING"}, {LB_RESETCONTENT, "LB_RESETCONTENT"},
    {LB_SETCURSEL, "LB_SETCURSEL"}, {LB_GETCURSEL, "LB_GETCURSEL"}, {LB_GETTEXT, "LB_GETTEXT"},
    {LB_GETTEXTLEN, "LB_GETTEXTLEN"}, {LB_GETCOUNT, "LB_GETCOUNT"}, {LB_FINDSTRINGEXACT, "LB_FINDSTRINGEXACT"},
    {SBM_SETPOS, "SBM_SETPOS"}, {SBM_GETPOS, "SBM_GETPOS"}, {SBM_SETRANGE, "SBM_SETRANGE"},
    {SBM_ENABLE_ARROWS, "SBM_ENABLE_ARROWS"},
};

struct StyleName {
  DWORD bit;
  const char* name;
};

// Spells a window's style bits in a fixed order, joined by bars, so that equal styles give equal
// text. A visible child with 3 in the low word gives WS_CHILD|WS_VISIBLE|0x3.
std::string styles(const Window* w) {
  std::string out;
  auto add = [&](const char* n) { out += (out.empty() ? "" : "|") + std::string(n); };
  DWORD s = w->style;
  if (s & WS_POPUP) add("WS_POPUP");
  if (s & WS_CHILD) add("WS_CHILD");
  if (s & WS_MINIMIZE) add("WS_MINIMIZE");
  if (s & WS_VISIBLE) add("WS_VISIBLE");
  if (s & WS_DISABLED) add("WS_DISABLED");
  if (s & WS_CLIPSIBLINGS) add("WS_CLIPSIBLINGS");
  if (s & WS_CLIPCHILDREN) add("WS_CLIPCHILDREN");
  if (s & WS_MAXIMIZE) add("WS_MAXIMIZE");
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so both bits must be set to count as a
  // caption. Testing for any overlap would give a plain border a caption.
  if ((s & WS_CAPTION) == WS_CAPTION) {
    add("WS_CAPTION");
  } else {
    if (s & WS_BORDER) add("WS_BORDER");
    if (s & WS_DLGFRAME) add("WS_DLGFRAME");
  }
  if (s & WS_VSCROLL) add("WS_VSCROLL");
  if (s & WS_HSCROLL) add("WS_HSCROLL");
  if (s & WS_SYSMENU) add("WS_SYSMENU");
  if (s & WS_THICKFRAME) add("WS_THICKFRAME");
  // WS_GROUP and WS_TABSTOP have the same values as WS_MINIMIZEBOX and WS_MAXIMIZEBOX; only
  // WS_CHILD tells which meaning applies.
  if (s & WS_CHILD) {
    if (s & WS_GROUP) add("WS_GROUP");
    if (s & WS_TABSTOP) add("WS_TABSTOP");
  } else {
    if (s & WS_MINIMIZEBOX) add("WS_MINIMIZEBOX");
    if (s & WS_MAXIMIZEBOX) add("WS_MAXIMIZEBOX");
  }
  // The low word holds styles whose meaning depends on the window class, so it is printed as a
  // number.
  if (s & 0xFFFF) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", static_cast<unsigned>(s & 0xFFFF));
    add(b);
  }
  return out.empty() ? "0" : out;
}

// Writes the items on one line and calls itself for submenus, for example: "Open" 101 (greyed), -,
// "Recent" ["a.txt" 201]. An item that opens a submenu shows no id, and one whose submenu no
// longer exists shows empty brackets.
void dump_menu(std::ostream& o, Menu* m) {
  bool first = true;
  for (const MenuItem& it : m->items) {
    if (!first) o << ", ";
    first = false;
    if (it.flags & MF_SEPARATOR) {
      o << "-";
      continue;
    }
    o << '"' << it.text << '"';
    if (!(it.flags & MF_POPUP)) o << " " << it.id;
    // Greyed takes precedence, so an item with both flags is marked once.
    if (it.flags & MF_GRAYED) o << " (greyed)";
    else if (it.flags & MF_DISABLED) o << " (disabled)";
    if (it.flags & MF_CHECKED) o << " (checked)";
    if (it.flags & MF_POPUP) {
      o << " [";
      if (Menu* p = menu(it.popup)) dump_menu(o, p);
      o << "]";
    }
  }
}

// Writes one line per window, then its menu, then its children two spaces further in. A line may
// read: "OK" Button id 1 (10,20)-(85,43) WS_CHILD|WS_VISIBLE [focus]. The rectangle is in screen
// coordinates, also for children.
void dump_window(std::ostream& o, Window* w, int depth) {
  std::string pad(static_cast<size_t>(depth * 2), ' ');
  RECT r = screen_rect(w);
  o << pad << '"' << w->text << "\" " << w->cls->name;
  if (w->style & WS_CHILD) o << " id " << static_cast<long>(w->id);
  o << " (" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ") " << styles(w);
  std::string state;
  auto add = [&](const char* n) { state += (state.empty() ? "" : ",") + std::string(n); };
  if (g.active == w->self) add("active");
  if (g.focus == w->self) add("focus");
  if (g.capture == w->self) add("capture");
  if (w->ex & WS_EX_TOPMOST) add("topmost");
  if (w->cls->ctl == Ctl::Button && w->check) add("checked");
  if (w->cls->ctl == Ctl::ListBox) {
    state += (state.empty() ? "" : ",") + std::string("lines ") + std::to_string(w->lines.size());
    // A negative cursel means no selection and is left out. The comma needs no test, because the
    // line count has just been added.
    if (w->cursel >= 0) state += ",selected " + std::to_string(w->cursel);
  }
  if (!state.empty()) o << " [" << state << "]";
  o << "\n";
  // The menu field is looked up for windows without WS_CHILD only; children show their id instead.
  if (!(w->style & WS_CHILD))
    if (Menu* m = menu(w->menu)) {
      o << pad << "  menu: ";
      dump_menu(o, m);
      o << "\n";
    }
  // Children appear in the order of the list, and a handle that no longer finds a window is
  // skipped.
  for (uint32_t c : w->children)
    if (Window* cw = win(c)) dump_window(o, cw, depth + 1);
}

}  // namespace

// Starts below the desktop, which gets no line of its own. No desktop gives an empty string,
// whereas a desktop without windows gives a line saying so.
std::string dump_text() {
  std::ostringstream o;
  Window* d = win(g.desktop);
  if (!d) return "";
  for (uint32_t h : d->children)
    if (Window* w = win(h)) dump_window(o, w, 0);
  if (d->children.empty()) o << "(no windows)\n";
  return o.str();
}

std::string msg_name(UINT m) {
  for (const Name& n : kNames)
    if (n.msg == m) return n.name;
  char b[16];
  // Pads to at least four digits, so 0x400 becomes 0x0400. Even a full 32-bit value fits the
  // buffer.
  std::snprintf(b, sizeof b, "0x%04x", m);
  return b;
}

}  // namespace w32

using namespace w32;

// Puts the layer's shared state back to its starting values, so that one test cannot affect the
// next. A field added to that state needs a line here too. The font caches are left alone, as they
// depend on the font directory and not on a test's windows.
void w32_reset() {
  presenter_reset();
  reset_script();
  g.graveyard.clear();
  g.posted.clear();
  g.input.clear();
  g.quit = false;
  g.timers.clear();
  g.now = 0;
  g.msgTime = 0;
  g.pointer = POINT{};
  for (bool& k : g.keys) k = false;
  g.lastKey = QMsg{};
  g.depth = g.sendDepth = 0;
  g.lastError = 0;
  reset_metrics();
  g.dcs.clear();
  g.menus.clear();
  g.accels.clear();
  g.gdi.clear();
  // Stock objects, system colour brushes and the default bitmap are remembered by handle. Those
  // handles must be forgotten once g.gdi is cleared, or they would name objects that are gone.
  for (uint32_t& s : g.stock) s = 0;
  g.brushes.clear();
  g.defaultBitmap = 0;
  g.displayBits = 24;
  g.foregroundPalette = 0;
  reset_pictures();
  g.focus = g.active = g.capture = 0;
  g.popups.clear();
  reset_windows();
  // The log, call counters and message boxes are emptied after the windows are reset, so anything
  // that step records is dropped as well.
  g.logging = false;
  g.log.clear();
  g.probes.clear();
  g.boxes.clear();
  g.failedWaits = 0;
  g.lastDownWnd = 0;
  g.lastDownMsg = 0;
  g.lastDownTime = 0;
}

std::string w32_dump() { return dump_text(); }

void w32_log_messages(bool on) { g.logging = on; }
// Returns the live log, not a copy: it grows with later messages and empties on a clear, so a
// caller that wants to keep it must copy it.
const std::vector<W32LoggedMessage>& w32_message_log() { return g.log; }
void w32_clear_message_log() { g.log.clear(); }
std::string w32_message_name(UINT msg) { return msg_name(msg); }

void w32_fail_call(const char* call, int nth, DWORD error) {
  Probe& p = g.probes[call];
  // nth counts from the calls already made, not from the start: after 3 calls, nth = 2 sets failAt
  // to 5. A call not seen before gets a fresh entry. A second request for the same call replaces
  // the first.
  p.failAt = p.count + nth;
  p.error = error;
}

int w32_call_count(const char* call) {
  // Uses find, so that asking about a call does not create an entry for it. The name is the one
  // the call passes to its probe, such as TextOut for TextOutA.
  auto it = g.probes.find(call);
  return it == g.probes.end() ? 0 : it->second.count;
}

// Drops planned failures together with the counts, since both live in the same entry.
void w32_clear_calls() { g.probes.clear(); }

// Counts what still exists, so a test can compare before and after to find leaks. Windows, menus,
// accelerators, icons and DCs have tables of their own; the other kinds are counted by walking
// g.gdi, where "gdi" takes them all. An unknown kind gives 0.
int w32_live_objects(const char* kind) {
  std::string k = kind ? kind : "";
  if (k == "window") return g.windows.live() - 1;  // not the desktop
  if (k == "menu") return g.menus.live();
  if (k == "accel") return g.accels.live();
  if (k == "icon") return g.icons.live();
  if (k == "dc") return g.dcs.live();
  int n = 0;
  g.gdi.each([&](GdiObject& o) {
    // Stock objects belong to the layer rather than to the program under test, so they would look
    // like leaks.
    if (o.stock) return;
    for (auto& [index, brush] : g.brushes)
      if (brush == o.self) return;  // system colour brushes live as long as the layer
    if ((k == "font" && o.kind == Gdi::Font) || (k == "brush" && o.kind == Gdi::Brush) || (k == "pen" && o.kind == Gdi::Pen) ||
        (k == "bitmap" && o.kind == Gdi::Bitmap) || (k == "palette" && o.kind == Gdi::Palette) ||
        (k == "region" && o.kind == Gdi::Region) || k == "gdi")
      ++n;
  });
  return n;
}

const std::vector<W32MessageBoxRecord>& w32_message_boxes() { return g.boxes; }
