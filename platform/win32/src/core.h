// The layer's state: handle tables, windows, menus, the queue, the clock, and the helpers the
// families share. One instance, `g`.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
#include "win32/resource.h"
#include "win32/script.h"
#include "win32/window.h"

namespace w32 {

// Handle kinds, in the top four bits of every handle.
enum Kind : uint32_t { kWindow = 1, kMenu, kAccel, kIcon, kGdi, kDc, kModule };

// Objects of one kind under generation-counted 32-bit handles: kind (4 bits), generation
// (14 bits), slot + 1 (14 bits). A freed slot is reused last (first in, first out), with its
// generation advanced, so that a stale handle finds nothing.
template <class T>
class Table {
 public:
  explicit Table(Kind kind) : kind_(kind) {}
  uint32_t add(std::unique_ptr<T> obj) {
    uint32_t index;
    if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() >= kSlots) return 0;
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    }
    Slot& s = slots_[index];
    s.gen = static_cast<uint16_t>(s.gen % kGens + 1);
    s.obj = std::move(obj);
    ++live_;
    return (static_cast<uint32_t>(kind_) << 28) | (static_cast<uint32_t>(s.gen) << 14) | (index + 1);
  }
  T* get(uint32_t h) const {
    if ((h >> 28) != kind_) return nullptr;
    uint32_t index = (h & 0x3FFF);
    uint32_t gen = (h >> 14) & 0x3FFF;
    if (index == 0 || index > slots_.size()) return nullptr;
    const Slot& s = slots_[index - 1];
    return s.gen == gen ? s.obj.get() : nullptr;
  }
  std::unique_ptr<T> take(uint32_t h) {
    if (!get(h)) return nullptr;
    Slot& s = slots_[(h & 0x3FFF) - 1];
    std::unique_ptr<T> obj = std::move(s.obj);
    s.gen = static_cast<uint16_t>(s.gen % kGens + 1);  // stale at once
    free_.push_back((h & 0x3FFF) - 1);
    --live_;
    return obj;
  }
  template <class F>
  void each(F f) {
    for (const Slot& s : slots_)
      if (s.obj) f(*s.obj);
  }
  int live() const { return live_; }
  void clear() {
    // Generations go on, so handles of before the reset stay stale.
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].obj) {
        slots_[i].obj.reset();
        slots_[i].gen = static_cast<uint16_t>(slots_[i].gen % kGens + 1);
        free_.push_back(i);
      }
    live_ = 0;
  }

 private:
  static constexpr uint32_t kSlots = 0x3FFF;
  static constexpr uint32_t kGens = 0x3FFF;
  struct Slot {
    uint16_t gen = 0;
    std::unique_ptr<T> obj;
  };
  Kind kind_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
  int live_ = 0;
};

inline uint32_t hv(const void* h) { return w32_handle_value(h); }
template <class H>
inline H mk(uint32_t v) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(v));
}

enum class Ctl { None, Button, Static, Edit, ListBox, ScrollBar, MdiClient, Dialog, PopupMenu, Desktop };

struct WndClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE module = nullptr;
  HICON icon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  Ctl ctl = Ctl::None;
  bool builtin = false;
};

struct ScrollInfo {
  int min = 0, max = 100, pos = 0;
  bool disabled = false;
};

struct Window {
  uint32_t self = 0;
  WndClass* cls = nullptr;
  std::string text;
  DWORD style = 0, ex = 0;
  RECT rect{};  // outer rectangle in the parent's client coordinates (screen for top-level)
  uint32_t parent = 0, owner = 0;
  std::vector<uint32_t> children;  // z-order, top first
  UINT_PTR id = 0;
  uint32_t menu = 0, sysmenu = 0;
  WNDPROC proc = nullptr;
  HINSTANCE module = nullptr;
  LONG_PTR user = 0;
  uint32_t font = 0;
  bool update = false, erase = false;
  bool destroying = false;
  ScrollInfo vbar, hbar;  // the window's own bars
  // Buttons.
  int check = 0;
  bool pushed = false, tracking = false;
  // Edits.
  size_t caret = 0, anchor = 0;  // the selection runs between them
  size_t limit = 30000;
  // List boxes.
  std::vector<std::string> lines;
  std::vector<LPARAM> itemData;
  int cursel = -1, caretLine = 0, top = 0, hextent = 0;
  // Scroll-bar controls.
  ScrollInfo bar;
  int thumbTrack = -1;
  // MDI clients.
  uint32_t mdiWindowMenu = 0, mdiActive = 0;
  UINT mdiFirst = 0;
  int mdiCount = 0;
  // Dialogs.
  DLGPROC dlgProc = nullptr;
  LONG_PTR msgResult = 0, dlgUser = 0;
  bool dialog = false, modal = false, ended = false;
  INT_PTR result = 0;
  int baseX = 0, baseY = 0;
  int defId = 0;
  uint32_t savedFocus = 0;
  bool ownsFont = false;
  // Pop-up menu windows.
  uint32_t popup = 0;
  int hilite = -1;
};

struct MenuItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...
  UINT_PTR id = 0;
  uint32_t popup = 0;
  std::string text;
};
struct Menu {
  uint32_t self = 0;
  bool popup = false;
  std::vector<MenuItem> items;
};

struct Accel {
  uint32_t self = 0;
  std::vector<ACCEL> entries;
};

struct Icon {
  uint32_t self = 0;
  bool cursor = false;
  int width = 32, height = 32, hotX = 0, hotY = 0;
  WORD resourceId = 0;
  bool shared = false;  // from a module or the system: DestroyIcon leaves it
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, alpha 0 transparent; 0x01000000 inverts (cursors)
};

enum class Gdi { Font, Brush, Pen };
struct FontFace;
struct GdiObject {
  uint32_t self = 0;
  Gdi kind = Gdi::Font;
  bool stock = false;
  LOGFONTA lf{};
  const FontFace* resolved = nullptr;
  COLORREF colour = 0;
  bool null = false;
};

struct Dc {
  uint32_t self = 0;
  uint32_t hwnd = 0;
  bool memory = false;
  uint32_t font = 0, brush = 0, pen = 0;
};

struct Module {
  std::string name;  // "" for the program
  const W32ResourceTable* table = nullptr;
  std::map<WORD, uint32_t> accels, cursors, icons;  // shared handles made so far
};

struct Timer {
  uint32_t hwnd = 0;
  UINT_PTR id = 0;
  UINT interval = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

// A message in the queue; input messages carry what their retrieval needs.
struct QMsg {
  MSG m{};
  bool input = false;
  int mods = 0;        // MK_SHIFT | MK_CONTROL at that moment
  int ch = 0;          // the character a key-down types (0: from the key)
  int hit = HTCLIENT;  // pointer messages: the hit-test code
  uint32_t under = 0;  // pointer messages: the window under the pointer (0 under capture)
  bool cursorOnly = false;  // a press on a disabled window: only WM_SETCURSOR
};

struct Probe {
  int count = 0;
  int failAt = 0;
  DWORD error = 0;
};

struct Layer {
  Table<Window> windows{kWindow};
  Table<Menu> menus{kMenu};
  Table<Accel> accels{kAccel};
  Table<Icon> icons{kIcon};
  Table<GdiObject> gdi{kGdi};
  Table<Dc> dcs{kDc};
  std::vector<std::unique_ptr<WndClass>> classes;
  // Destroyed windows are kept until no procedure runs, so that code still holding them on
  // the stack never reads freed memory.
  std::vector<std::unique_ptr<Window>> graveyard;
  uint32_t desktop = 0;
  uint32_t focus = 0, active = 0, capture = 0;
  std::deque<QMsg> posted, input;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 0x7F00;
  uint64_t now = 0;
  DWORD msgTime = 0;
  POINT msgPos{};
  POINT pointer{};
  uint32_t cursor = 0;
  bool keys[256] = {};
  QMsg lastKey;
  int depth = 0;  // procedures running
  int sendDepth = 0;
  DWORD lastError = 0;
  int metrics[SM_CMETRICS] = {};
  COLORREF colours[COLOR_COUNT] = {};
  UINT doubleClick = 500;
  DWORD verPlatform = VER_PLATFORM_WIN32_NT, verMajor = 4, verMinor = 0;
  bool logging = false;
  std::vector<W32LoggedMessage> log;
  std::unordered_map<std::string, Probe> probes;
  std::vector<W32MessageBoxRecord> boxes;
  W32WaitFailureHandler waitFailure = nullptr;
  int failedWaits = 0;
  // Double clicks: the last press.
  uint32_t lastDownWnd = 0;
  UINT lastDownMsg = 0;
  uint64_t lastDownTime = 0;
  POINT lastDownPos{};
  // Open pop-up menu windows, the outermost first.
  std::vector<uint32_t> popups;
  // Scripted answers taken from the script ahead of their box or pop-up.
  std::deque<std::string> answers;
  std::map<uint32_t, uint32_t> brushes;  // system colour brushes made so far
  uint32_t stock[18] = {};
};
extern Layer g;

// The layer set up on first use (the desktop, the predefined classes, the metrics).
void ready();

// Registered modules: they outlive w32_reset. Index 0 is the program.
std::vector<std::unique_ptr<Module>>& modules();
Module* module_of(HINSTANCE h);
// The module and numeric id a load names; false (last error set) for an unknown module, a
// module without tables or a name that is not a number.
bool resource_of(HINSTANCE module, LPCSTR name, Module** mod, WORD* id);
HINSTANCE module_handle(const Module* m);

// Errors and failure injection.
inline void set_error(DWORD e) { g.lastError = e; }
// Counts the call; true (last error set) when an injected failure falls on it.
bool probe(const char* call);

// Windows.
Window* win(HWND h);
Window* win(uint32_t h);
inline HWND hw(const Window* w) { return w ? mk<HWND>(w->self) : nullptr; }
Window* toplevel(Window* w);
bool is_child_style(const Window* w);
// Non-client insets of a window (left, top, right, bottom), the menu bar included.
RECT insets(const Window* w);
RECT screen_rect(const Window* w);
POINT client_origin(const Window* w);  // screen
SIZE client_size(const Window* w);
bool visible_chain(const Window* w);
bool enabled_chain(const Window* w);
bool is_descendant(const Window* ancestor, const Window* w);
Window* find_class(const char* cls, const char* title);
// The window a pointer at a screen point goes to (static controls are transparent), and the
// hit-test code there.
Window* window_at(POINT screen, int* hit);
int hit_test(const Window* w, POINT screen);
RECT caption_button_rect(const Window* w);  // close box, screen
RECT menu_bar_rect(const Window* w);        // screen

// Messages.
LRESULT send(Window* w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT send(uint32_t h, UINT msg, WPARAM wp, LPARAM lp);
void post(uint32_t h, UINT msg, WPARAM wp, LPARAM lp);
void log_message(uint32_t h, UINT msg, WPARAM wp, LPARAM lp, bool posted);
void notify_parent(Window* w, WORD code);
// The layer's own waits: the next message (false when the input ran out or WM_QUIT came, which
// is then posted again for the outer loop).
bool wait_message(MSG* out);
void collect_garbage();
void invalidate(Window* w, bool erase);
void kill_timers_of(uint32_t h);
void drop_messages_of(uint32_t h);
// Reports a wait that can never be served, through the handler.
void wait_failure(DWORD code, const std::string& message);

// Focus and activation.
void set_focus(Window* w);
void activate(Window* top, WORD how);
void send_setcursor_under_pointer();

// Menus.
Menu* menu(HMENU h);
Menu* menu(uint32_t h);
void destroy_menu_tree(uint32_t h);
// The bar laid out on one line: item rectangles in screen coordinates.
std::vector<RECT> bar_layout(const Window* w);
// Menu tracking from a press on the bar (pos: item index) or TrackPopupMenu.
UINT track_menu(Window* owner, Menu* root, bool bar, int barItem, POINT at, bool* chosen);
std::string menu_text_plain(const std::string& text);
UINT item_state(const MenuItem& it, const Menu* m);

// Controls and dialogs.
LRESULT button_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT static_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT edit_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT listbox_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT scrollbar_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT mdiclient_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT popupmenu_proc(HWND, UINT, WPARAM, LPARAM);
LRESULT desktop_proc(HWND, UINT, WPARAM, LPARAM);
void register_builtin_classes();
// What every control does with the messages it leaves: WM_SETFONT and WM_GETFONT keep its
// font, WM_ENABLE and WM_SETTEXT repaint it, the rest goes to DefWindowProcA.
LRESULT control_default(Window* w, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Scroll-bar geometry and a press on one (control or window bar).
void scroll_press(Window* owner, int bar, ScrollInfo& info, RECT area, bool vertical, POINT screen);
int list_item_height(Window* w);
// Builds a dialog from a template; null on failure.
Window* build_dialog(HINSTANCE module, const W32DialogRes& t, HWND owner, DLGPROC proc, LPARAM param);
Window* dialog_of(Window* control);
// A scripted answer waiting for the next box or pop-up ("" when none).
std::string take_answer();

// Fonts.
struct FontFace {
  const W32FaceInfo* info = nullptr;
  bool bold = false;
  int em = 0;  // pixels
  TEXTMETRICA tm{};
  double scale = 0;
  int file = 0;
};
const FontFace* resolve_font(const LOGFONTA& lf);
const FontFace* font_of(uint32_t hfont);  // stock system font for 0 or an invalid handle
int text_width(const FontFace* f, const char* text, int length);
uint32_t stock_object(int index);
// The font a window draws with (its WM_SETFONT font, or the system font).
const FontFace* window_font(Window* w);
void reset_fonts();

// Icons and cursors.
uint32_t system_cursor(WORD id);
void reset_pictures();

// The script.
void reset_script();
// The next due event turned into input messages; false when none is due.
bool script_feed();
// Virtual time of the next event (false when none).
bool script_next_time(uint64_t* at);
bool script_loaded();
std::string dump_text();

// Message names for logs and dumps.
std::string msg_name(UINT m);

}  // namespace w32
