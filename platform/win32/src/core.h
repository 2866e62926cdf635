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

// Pixels of a window or a bitmap: contiguous rows from the top, one 32-bit cell per pixel holding
// a 24-bit value (COLORREF order, 0x00BBGGRR). A monochrome surface holds only 0 (black) and
// 0xFFFFFF (white), so that the raster operations work on both alike.
struct Surface {
  int width = 0, height = 0;
  bool mono = false;
  std::vector<uint32_t> px;
  Surface() = default;
  Surface(int w, int h, bool m, uint32_t fill = 0)
      : width(w), height(h), mono(m), px(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}
  uint32_t* row(int y) { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* row(int y) const { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  uint32_t at(int x, int y) const { return row(y)[x]; }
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
  bool update = false, erase = false;  // update: the update region is not empty
  std::vector<RECT> updateRgn;          // client coordinates, disjoint rectangles
  std::unique_ptr<Surface> surface;     // the whole window rectangle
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

enum class Gdi { Font, Brush, Pen, Bitmap, Palette, Region };
struct FontFace;
struct GdiObject {
  uint32_t self = 0;
  Gdi kind = Gdi::Font;
  bool stock = false;
  int selected = 0;  // DCs holding it selected
  // Fonts.
  LOGFONTA lf{};
  const FontFace* resolved = nullptr;
  // Pens and brushes.
  COLORREF colour = 0;
  bool null = false;
  int width = 1;           // pens: above 1 strokes as an area
  UINT cap = PS_ENDCAP_ROUND, join = PS_JOIN_ROUND;
  std::shared_ptr<const Surface> pattern;  // pattern brushes
  // Bitmaps (and the pattern of a brush): the pixels; the memory DC holding it selected.
  std::shared_ptr<Surface> surface;
  uint32_t inDc = 0;
  // Palettes.
  std::vector<PALETTEENTRY> entries;
  // Regions: disjoint rectangles.
  std::vector<RECT> rects;
};

struct Dc {
  uint32_t self = 0;
  uint32_t hwnd = 0;
  bool memory = false;
  bool desktop = false;  // GetDC(null)
  bool whole = false;    // the layer's own: the whole window, its client area left out
  uint32_t font = 0, brush = 0, pen = 0, bitmap = 0, palette = 0;
  bool background = false;  // the palette was selected for the background
  COLORREF text = 0, bk = 0xFFFFFF;
  int bkMode = OPAQUE, rop2 = R2_COPYPEN, stretch = BLACKONWHITE;
  POINT pos{};
  bool clipped = false;
  std::vector<RECT> clip;   // the selected clip region, DC coordinates
  bool painting = false;
  std::vector<RECT> paint;  // the update region BeginPaint took, client coordinates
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
  uint32_t defaultBitmap = 0;  // the 1 x 1 monochrome bitmap of new memory DCs
  int displayBits = 24;
  uint32_t foregroundPalette = 0;  // realised last by the foreground window (palette displays)
  W32Presenter presenter = W32Presenter::Headless;
  bool presenterChosen = false;
  std::string presenterError;  // a ZEM_WINDOWS that names no presenter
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
// Counts the call; true (last error set) when an injected failure falls on it. While the layer
// paints on its own (a Quiet is alive) calls are neither counted nor failed.
bool probe(const char* call);
extern int g_quiet;
struct Quiet {
  Quiet() { ++g_quiet; }
  ~Quiet() { --g_quiet; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
};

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
// Adds a rectangle (client coordinates, null: the whole client area) to the update region.
void invalidate_rect(Window* w, const RECT* r, bool erase);
void validate_rect(Window* w, const RECT* r);
void kill_timers_of(uint32_t h);
void drop_messages_of(uint32_t h);
// Reports a wait that can never be served, through the handler.
void wait_failure(DWORD code, const std::string& message);

// Moves and sizes a window in its parent's client coordinates, with WM_MOVE and WM_SIZE.
void place(Window* w, int x, int y, int cx, int cy, bool move, bool size, bool repaint);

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
int menu_item_height(const MenuItem& it);
// A window's frame: the width of its sizing, dialog or 1-pixel border on each side.
int frame_size(const Window* w, bool vertical);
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
// A scroll bar of `size` (along and across): the arrow buttons' length, where its thumb starts
// and how long it is (0: no thumb).
void scroll_geometry(SIZE size, bool vertical, const ScrollInfo& info, int* arrow, int* thumbStart, int* thumbLength);
// Builds a dialog from a template; null on failure.
Window* build_dialog(HINSTANCE module, const W32DialogRes& t, HWND owner, DLGPROC proc, LPARAM param);
Window* dialog_of(Window* control);
// A scripted answer waiting for the next box or pop-up ("" when none).
std::string take_answer();

// Regions as disjoint rectangles, kept in one canonical form (bands from the top, rectangles
// from the left in each, vertically equal bands merged).
std::vector<RECT> rgn_canon(const std::vector<RECT>& in);
std::vector<RECT> rgn_and(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> rgn_or(const std::vector<RECT>& a, const std::vector<RECT>& b);
std::vector<RECT> rgn_diff(const std::vector<RECT>& a, const std::vector<RECT>& b);
RECT rgn_box(const std::vector<RECT>& r);
int rgn_kind(const std::vector<RECT>& r);

// Drawing: the surface a DC draws on, with its clip.
struct Target {
  Surface* s = nullptr;
  int ox = 0, oy = 0;        // DC coordinates + (ox, oy) = surface coordinates
  std::vector<RECT> clip;    // disjoint, surface coordinates
  RECT box{};                // the clip's box in DC coordinates
  bool empty() const { return clip.empty(); }
};
// A new drawing object under its handle (0, ERROR_NOT_ENOUGH_MEMORY, when the table is full).
uint32_t add_gdi(std::unique_ptr<GdiObject> o);
Dc* dc_of(HDC h);
bool target_of(Dc* d, Target* t);
// The surface of a window (the whole window rectangle), made or resized to it.
Surface* window_surface(Window* w);
// A colour as the DC stores it on its surface: palette indices and palette-relative colours
// resolved (through the DC's palette), a palette display's colours matched to it, black or white
// for a monochrome surface.
uint32_t resolve_colour(Dc* d, COLORREF c, bool mono);
// A new DC of a window (or the desktop, or a memory DC); 0 when the table is full.
uint32_t new_dc(uint32_t hwnd, bool memory);
void delete_dc(uint32_t h);

// The layer's own painting, in the system colours: the frame, caption, close box, menu bar and
// the window's own scroll bars (painted into the window's surface outside the client area when a
// picture is taken or the windows are shown), and the controls and pop-up menus (in their
// WM_PAINT).
void paint_nonclient(Window* w);
void paint_control(Window* w, HDC dc);
void paint_popup_menu(Window* w, HDC dc);
// Text in a rectangle of a DC with the layer's own layout: `align` 0 left, 1 centre, 2 right;
// `wrap` breaks lines at blanks; `mnemonic` turns "&x" into an underlined x. The height used.
int draw_text(HDC dc, const std::string& text, RECT r, int align, bool vcentre, bool wrap, bool mnemonic);
// The composed picture of a window into a surface at (x, y), clipped.
void compose(Window* w, Surface& out, int x, int y, const RECT& clip);

// Presenter: called after each dispatch and before a wait; the X events read into the input
// queue; a wait on the X connection until `timeoutMs` (-1: no limit).
void present();
void presenter_poll();
bool presenter_wait(int timeoutMs);
bool presenter_live();  // the X11 presenter has its display
void presenter_reset();
uint64_t real_clock();  // milliseconds since the layer started

// Input at the entry points the script and the presenter share: a pointer event at a screen
// point (kind 0 move, 1 press, 2 release; button 0 left, 1 right, 2 middle; `buttons` the MK_
// buttons held after it), a key (character 0: from the key), a close request of a top-level
// window.
void input_pointer(POINT screen, int kind, int button, int mods, int buttons);
void input_key(int vk, int ch, bool down, int mods);
void input_close(Window* w);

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
// The x of each character's origin from the text's start (rounded sums of advances) and the end.
std::vector<int> text_positions(const FontFace* f, const char* text, int length);
// A glyph rendered unhinted and monochrome: rows of one byte per pixel, its top-left relative to
// the pen position on the baseline.
struct Glyph {
  int left = 0, top = 0;  // top: rows above the baseline
  int width = 0, rows = 0;
  std::vector<uint8_t> bits;
};
const Glyph* glyph_of(const FontFace* f, unsigned char c);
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
