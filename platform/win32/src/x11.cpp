// The presenters: the choice (ZEM_WINDOWS, DISPLAY), and the X11 one. Xlib is loaded when the
// display is opened; each visible top-level window gets an X window at its screen rectangle, its
// composed pixels are pushed with XPutImage when they changed, and X input enters the layer where
// the input script's does. The clock is real while the display is open.
#include "core.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <dlfcn.h>
#include <poll.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace w32 {

namespace {

// The Xlib calls the presenter makes, from the library loaded when the display is opened.
struct Xlib {
  void* so = nullptr;
  decltype(&XOpenDisplay) openDisplay = nullptr;
  decltype(&XCloseDisplay) closeDisplay = nullptr;
  decltype(&XDisplayName) displayName = nullptr;
  decltype(&XDefaultScreen) defaultScreen = nullptr;
  decltype(&XRootWindow) rootWindow = nullptr;
  decltype(&XDefaultVisual) defaultVisual = nullptr;
  decltype(&XDefaultDepth) defaultDepth = nullptr;
  decltype(&XCreateWindow) createWindow = nullptr;
  decltype(&XDestroyWindow) destroyWindow = nullptr;
  decltype(&XMapWindow) mapWindow = nullptr;
  decltype(&XUnmapWindow) unmapWindow = nullptr;
  decltype(&XMoveResizeWindow) moveResizeWindow = nullptr;
  decltype(&XRaiseWindow) raiseWindow = nullptr;
  decltype(&XStoreName) storeName = nullptr;
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XSetWMProtocols) setWMProtocols = nullptr;
  decltype(&XSetWMNormalHints) setWMNormalHints = nullptr;
  decltype(&XSetTransientForHint) setTransientForHint = nullptr;
  decltype(&XCreateGC) createGC = nullptr;
  decltype(&XFreeGC) freeGC = nullptr;
  decltype(&XCreateImage) createImage = nullptr;
  decltype(&XPutImage) putImage = nullptr;
  decltype(&XPending) pending = nullptr;
  decltype(&XNextEvent) nextEvent = nullptr;
  decltype(&XConnectionNumber) connectionNumber = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XLookupString) lookupString = nullptr;
  decltype(&XDefineCursor) defineCursor = nullptr;
  decltype(&XCreateFontCursor) createFontCursor = nullptr;
  decltype(&XCreatePixmapCursor) createPixmapCursor = nullptr;
  decltype(&XCreateBitmapFromData) createBitmapFromData = nullptr;
  decltype(&XFreePixmap) freePixmap = nullptr;
  decltype(&XFreeCursor) freeCursor = nullptr;
  decltype(&XTranslateCoordinates) translateCoordinates = nullptr;
  decltype(&XSetInputFocus) setInputFocus = nullptr;
  decltype(&XSetErrorHandler) setErrorHandler = nullptr;
  decltype(&XFree) free = nullptr;
};

// F is deduced from the table member, so the address takes the declared Xlib type without a cast
// at the call. A missing symbol stores null and returns false, which ends the && chain in load at
// that name.
template <class F>
bool sym(void* so, const char* name, F* out) {
  *out = reinterpret_cast<F>(::dlsym(so, name));
  return *out != nullptr;
}

// Fills the function table once. A non-null x.so means that every pointer was resolved, so a
// second call returns at once, and this stays true across presenter_reset, which leaves the
// library loaded.
bool load(Xlib& x) {
  if (x.so) return true;
  void* so = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!so) return false;
  bool ok = sym(so, "XOpenDisplay", &x.openDisplay) && sym(so, "XCloseDisplay", &x.closeDisplay) &&
            sym(so, "XDisplayName", &x.displayName) && sym(so, "XDefaultScreen", &x.defaultScreen) &&
            sym(so, "XRootWindow", &x.rootWindow) && sym(so, "XDefaultVisual", &x.defaultVisual) &&
            sym(so, "XDefaultDepth", &x.defaultDepth) && sym(so, "XCreateWindow", &x.createWindow) &&
            sym(so, "XDestroyWindow", &x.destroyWindow) && sym(so, "XMapWindow", &x.mapWindow) &&
            sym(so, "XUnmapWindow", &x.unmapWindow) && sym(so, "XMoveResizeWindow", &x.moveResizeWindow) &&
            sym(so, "XRaiseWindow", &x.raiseWindow) && sym(so, "XStoreName", &x.storeName) &&
            sym(so, "XInternAtom", &x.internAtom) && sym(so, "XSetWMProtocols", &x.setWMProtocols) &&
            sym(so, "XSetWMNormalHints", &x.setWMNormalHints) && sym(so, "XSetTransientForHint", &x.setTransientForHint) &&
            sym(so, "XCreateGC", &x.createGC) && sym(so, "XFreeGC", &x.freeGC) && sym(so, "XCreateImage", &x.createImage) &&
            sym(so, "XPutImage", &x.putImage) && sym(so, "XPending", &x.pending) && sym(so, "XNextEvent", &x.nextEvent) &&
            sym(so, "XConnectionNumber", &x.connectionNumber) && sym(so, "XFlush", &x.flush) &&
            sym(so, "XLookupString", &x.lookupString) && sym(so, "XDefineCursor", &x.defineCursor) &&
            sym(so, "XCreateFontCursor", &x.createFontCursor) && sym(so, "XCreatePixmapCursor", &x.createPixmapCursor) &&
            sym(so, "XCreateBitmapFromData", &x.createBitmapFromData) && sym(so, "XFreePixmap", &x.freePixmap) &&
            sym(so, "XFreeCursor", &x.freeCursor) && sym(so, "XTranslateCoordinates", &x.translateCoordinates) &&
            sym(so, "XSetInputFocus", &x.setInputFocus) && sym(so, "XSetErrorHandler", &x.setErrorHandler) &&
            sym(so, "XFree", &x.free);
  if (!ok) return false;
  // Set last: until each name has been found, the table must not pass for a loaded one.
  x.so = so;
  return true;
}

// One X window per shown top-level window.
struct Shown {
  ::Window xw = 0;
  RECT rect{};          // the screen rectangle asked for last
  // Set when the map request is sent, so that show sends it once. The server's confirmation comes
  // later and is kept in viewable.
  bool mapped = false;
  bool viewable = false;  // mapped by the server: it can take the keyboard focus
  std::string title;
  std::vector<uint32_t> pushed;  // the pixels sent last (empty: send them again)
  int expectConfigure = 0;       // configure events our own requests will cause
};

// All the state of the X side. A non-null dpy is the sign that the display is open: the GC, the
// atoms, the start time and the X ids in both maps have a meaning only then.
struct Presenter {
  Xlib x;
  Display* dpy = nullptr;
  int screen = 0;
  ::Window root = 0;
  Visual* visual = nullptr;
  GC gc = nullptr;
  Atom protocols = 0, deleteWindow = 0;
  // Keyed by the layer's window handle. An entry is created in present and removed by forget,
  // which also destroys its X window.
  std::map<uint32_t, Shown> shown;
  // Keyed by the layer's cursor handle. Filled on first use by cursor_of and freed in
  // presenter_reset.
  std::map<uint32_t, Cursor> cursors;
  uint32_t cursorShown = 0xFFFFFFFF;
  // The active window that the X focus was last matched with. It is written both when present sets
  // the focus and when the server reports a focus change, so that one does not set off the other.
  uint32_t focusShown = 0;
  bool tried = false;  // the display was opened once (or failed to)
  std::string error;
  std::chrono::steady_clock::time_point start;
  // The layer's time at the moment the display was opened. real_clock adds the time elapsed since
  // start to it, so the clock goes on from there and does not jump.
  uint64_t base = 0;
};
Presenter p;

// Xlib's default handler prints the error and ends the process. With this one a failed request,
// for example on a window that is already gone, is dropped and the program goes on.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

// A non-empty ZEM_WINDOWS decides, in any letter case, and DISPLAY is then not looked at.
// Otherwise a non-empty DISPLAY selects X11. An unknown value selects headless and leaves a
// message in presenterError, which w32_start turns into a failure.
void choose() {
  g.presenterChosen = true;
  g.presenterError.clear();
  const char* v = std::getenv("ZEM_WINDOWS");
  if (v && *v) {
    if (strcasecmp(v, "x11") == 0) {
      g.presenter = W32Presenter::X11;
    } else {
      g.presenter = W32Presenter::Headless;
      if (strcasecmp(v, "headless") != 0)
        g.presenterError = std::string("ZEM_WINDOWS is \"") + v + "\": it must be x11 or headless";
    }
    return;
  }
  const char* d = std::getenv("DISPLAY");
  g.presenter = d && *d ? W32Presenter::X11 : W32Presenter::Headless;
}

// Opens the connection and fills the shared X state. On failure dpy is null and p.error holds the
// reason; tried stays set in either case, so present does not attempt it again on each call.
bool open_display() {
  p.tried = true;
  const char* name = std::getenv("DISPLAY");
  std::string shown = name ? name : "";
  if (!load(p.x)) {
    p.error = "The X library libX11.so.6 cannot be loaded: install the Debian package libx11-6";
    return false;
  }
  p.dpy = p.x.openDisplay(nullptr);
  if (!p.dpy) {
    p.error = "Cannot open display " + (shown.empty() ? std::string("(DISPLAY is not set)") : shown);
    return false;
  }
  // The handler is one per process, not per display, so it also applies to any other user of the
  // same Xlib.
  p.x.setErrorHandler(ignore_errors);
  p.screen = p.x.defaultScreen(p.dpy);
  p.root = p.x.rootWindow(p.dpy, p.screen);
  p.visual = p.x.defaultVisual(p.dpy, p.screen);
  int depth = p.x.defaultDepth(p.dpy, p.screen);
  // push builds pixels as 0xRRGGBB and show creates windows of depth 24 on this visual. Another
  // mask order or depth would give wrong colours or refused requests, so such a display is turned
  // down here.
  if (p.visual->c_class != TrueColor || depth != 24 || p.visual->red_mask != 0xFF0000 || p.visual->green_mask != 0xFF00 ||
      p.visual->blue_mask != 0xFF) {
    p.error = "The display " + shown + " has no 24-bit TrueColor visual: the windows cannot be shown there";
    p.x.closeDisplay(p.dpy);
    p.dpy = nullptr;
    return false;
  }
  p.gc = p.x.createGC(p.dpy, p.root, 0, nullptr);
  p.protocols = p.x.internAtom(p.dpy, "WM_PROTOCOLS", False);
  p.deleteWindow = p.x.internAtom(p.dpy, "WM_DELETE_WINDOW", False);
  p.start = std::chrono::steady_clock::now();
  p.base = g.now;
  return true;
}

// Maps an X window id back to the layer's window by a linear search. Here ::Window is the X id and
// Window the layer's own type. The result is null for an id not in the map, and handle then drops
// the event.
Window* window_of(::Window xw) {
  for (auto& [h, s] : p.shown)
    if (s.xw == xw) return win(h);
  return nullptr;
}

// Does nothing for a handle that is not shown. It erases the map entry, so no reference to that
// Shown or iterator at it may be used afterwards.
void forget(uint32_t h) {
  auto it = p.shown.find(h);
  if (it == p.shown.end()) return;
  if (p.dpy && it->second.xw) p.x.destroyWindow(p.dpy, it->second.xw);
  p.shown.erase(it);
}

// The X cursor of one of the layer's cursors: the system ones from the cursor font, the others
// from their pictures (black, white, and inverting pixels shown black).
Cursor cursor_of(uint32_t h) {
  auto it = p.cursors.find(h);
  // The stored value is returned as it is, even when it is 0.
  if (it != p.cursors.end()) return it->second;
  Icon* i = g.icons.get(h);
  Cursor c = 0;
  // An entry without pixels is a system cursor, told apart by its resource id; an id not listed
  // gets the left arrow.
  if (i && i->pixels.empty()) {
    unsigned shape = 68;  // left_ptr
    switch (i->resourceId) {
      case 32513: shape = 152; break;  // xterm
      case 32514: shape = 150; break;  // watch
      case 32515: shape = 34; break;   // crosshair
      case 32516: shape = 114; break;  // sb_up_arrow
      case 32646: shape = 52; break;   // fleur
      case 32648: shape = 0; break;    // X_cursor
      default: break;
    }
    c = p.x.createFontCursor(p.dpy, shape);
  } else if (i) {
    // X bitmaps have one bit per pixel and rows padded to whole bytes: a width of 32 gives a
    // stride of 4, a width of 33 gives 5.
    int w = i->width, hgt = i->height, stride = (w + 7) / 8;
    std::vector<char> source(static_cast<size_t>(stride * hgt), 0), mask(static_cast<size_t>(stride * hgt), 0);
    for (int y = 0; y < hgt; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t v = i->pixels[static_cast<size_t>(y * w + x)];
        // A zero top byte means transparent: the mask bit stays clear and the screen shows
        // through.
        if ((v >> 24) == 0) continue;
        size_t at = static_cast<size_t>(y * stride + x / 8);
        // In this format the lowest bit of a byte is its leftmost pixel. For x = 10 that is byte 1
        // of the row, bit 2.
        mask[at] = static_cast<char>(mask[at] | (1 << (x % 8)));
        bool black = v == 0x01000000 || (v & 0xFFFFFF) != 0xFFFFFF;
        if (black) source[at] = static_cast<char>(source[at] | (1 << (x % 8)));
      }
    Pixmap sp = p.x.createBitmapFromData(p.dpy, p.root, source.data(), static_cast<unsigned>(w), static_cast<unsigned>(hgt));
    Pixmap mp = p.x.createBitmapFromData(p.dpy, p.root, mask.data(), static_cast<unsigned>(w), static_cast<unsigned>(hgt));
    XColor fg{}, bg{};
    // A set source bit takes the foreground, which is zero and so black; a clear one inside the
    // mask takes this white background.
    bg.red = bg.green = bg.blue = 0xFFFF;
    // The hot spot must lie inside the picture or the server refuses the cursor, so it is clamped
    // to the last column and row.
    c = p.x.createPixmapCursor(p.dpy, sp, mp, &fg, &bg, static_cast<unsigned>(std::clamp(i->hotX, 0, w - 1)),
                               static_cast<unsigned>(std::clamp(i->hotY, 0, hgt - 1)));
    // The server keeps what the cursor needs, so both pixmaps can be freed once it is created.
    p.x.freePixmap(p.dpy, sp);
    p.x.freePixmap(p.dpy, mp);
  }
  p.cursors[h] = c;
  return c;
}

// True for windows that the window manager must leave alone: menus, and popups without a full
// caption. WS_CAPTION is made of two bits, one of them WS_BORDER, so the comparison is with the
// whole value: a popup with just a border is still overriding, while a captioned dialog is
// managed.
bool override_redirect(const Window* w) {
  return w->cls->ctl == Ctl::PopupMenu || ((w->style & WS_POPUP) && (w->style & WS_CAPTION) != WS_CAPTION);
}

// Brings the X window in line with the layer's window: creates it if needed, then sends geometry,
// title and mapping only where they differ from what was sent last. It draws nothing; push must
// follow.
void show(Window* w, Shown& s) {
  RECT r = w->rect;
  // X refuses a window of zero width or height, so an empty rectangle becomes one pixel.
  int width = std::max<int>(1, r.right - r.left), height = std::max<int>(1, r.bottom - r.top);
  if (!s.xw) {
    XSetWindowAttributes a{};
    a.override_redirect = override_redirect(w) ? True : False;
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                   KeyReleaseMask | FocusChangeMask | StructureNotifyMask;
    a.background_pixel = 0xC0C0C0;
    s.xw = p.x.createWindow(p.dpy, p.root, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                            24, InputOutput, p.visual, CWOverrideRedirect | CWEventMask | CWBackPixel, &a);
    // Makes the close button arrive as a ClientMessage. Without it a window manager would normally
    // cut the whole connection to close one window.
    p.x.setWMProtocols(p.dpy, s.xw, &p.deleteWindow, 1);
    XSizeHints hints{};
    // Tells the window manager that position and size were chosen by the user, so that it keeps
    // them instead of placing the window itself.
    hints.flags = USPosition | USSize;
    hints.x = r.left;
    hints.y = r.top;
    hints.width = width;
    hints.height = height;
    p.x.setWMNormalHints(p.dpy, s.xw, &hints);
    // The hint needs the owner's X window, so it is given only if the owner is already in the map
    // at this moment. It is not sent again later.
    if (Window* o = win(w->owner))
      if (auto it = p.shown.find(o->self); it != p.shown.end()) p.x.setTransientForHint(p.dpy, s.xw, it->second.xw);
    s.rect = r;
    s.pushed.clear();
    if (Icon* i = g.icons.get(g.cursor)) p.x.defineCursor(p.dpy, s.xw, cursor_of(i->self));
  }
  if (r.left != s.rect.left || r.top != s.rect.top || r.right != s.rect.right || r.bottom != s.rect.bottom) {
    p.x.moveResizeWindow(p.dpy, s.xw, r.left, r.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // The server will answer this request with a ConfigureNotify. Counting it lets handle skip the
    // echo, which could otherwise put back an older rectangle while further moves are under way.
    ++s.expectConfigure;
    s.rect = r;
    s.pushed.clear();
  }
  if (s.title != w->text) {
    s.title = w->text;
    p.x.storeName(p.dpy, s.xw, s.title.c_str());
  }
  if (!s.mapped) {
    p.x.mapWindow(p.dpy, s.xw);
    s.mapped = true;
  }
}

// Composes the window into a new surface and sends it only if it differs from the pixels sent
// last. An empty pushed never equals a surface that has pixels, so clearing it is how the other
// methods force a repaint.
void push(Window* w, Shown& s) {
  Surface* surface = window_surface(w);
  Surface out(surface->width, surface->height, false, 0);
  compose(w, out, 0, 0, RECT{0, 0, out.width, out.height});
  if (out.width <= 0 || out.height <= 0 || s.pushed == out.px) return;
  // Must come from malloc: destroy_image releases the buffer with free. Each pixel takes 4 bytes,
  // as the 32-bit row padding below implies.
  char* data = static_cast<char*>(std::malloc(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4));
  if (!data) return;
  XImage* img = p.x.createImage(p.dpy, p.visual, 24, ZPixmap, 0, data, static_cast<unsigned>(out.width),
                                static_cast<unsigned>(out.height), 32, 0);
  if (!img) {
    std::free(data);
    return;
  }
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      uint32_t c = out.at(x, y);
      // The layer keeps red in the lowest byte, X wants it in the highest of the three: pure red
      // 0x0000FF becomes 0xFF0000.
      unsigned long pixel = (static_cast<unsigned long>(GetRValue(c)) << 16) | (static_cast<unsigned long>(GetGValue(c)) << 8) | GetBValue(c);
      // put_pixel writes in the byte order of the image, so the loop does not depend on that of
      // the machine or the server.
      img->f.put_pixel(img, x, y, pixel);
    }
  p.x.putImage(p.dpy, s.xw, p.gc, img, 0, 0, 0, 0, static_cast<unsigned>(out.width), static_cast<unsigned>(out.height));
  img->f.destroy_image(img);  // frees the data too
  // Kept only after sending; the early returns above leave pushed as it was, so the next present
  // tries again.
  s.pushed = std::move(out.px);
}

int mods_of(unsigned state) { return ((state & ShiftMask) ? MK_SHIFT : 0) | ((state & ControlMask) ? MK_CONTROL : 0); }
int buttons_of(unsigned state) {
  return ((state & Button1Mask) ? MK_LBUTTON : 0) | ((state & Button2Mask) ? MK_MBUTTON : 0) | ((state & Button3Mask) ? MK_RBUTTON : 0);
}

// A keysym as a virtual key (0: none).
int vk_of(KeySym k, int ch) {
  if (k >= XK_a && k <= XK_z) return static_cast<int>(k - XK_a) + 'A';
  if (k >= XK_A && k <= XK_Z) return static_cast<int>(k - XK_A) + 'A';
  if (k >= XK_0 && k <= XK_9) return static_cast<int>(k - XK_0) + '0';
  if (k >= XK_F1 && k <= XK_F12) return VK_F1 + static_cast<int>(k - XK_F1);
  switch (k) {
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    case XK_BackSpace: return VK_BACK;
    case XK_Escape: return VK_ESCAPE;
    case XK_Delete: return VK_DELETE;
    case XK_Insert: return VK_INSERT;
    case XK_Home: return VK_HOME;
    case XK_End: return VK_END;
    case XK_Prior: return VK_PRIOR;
    case XK_Next: return VK_NEXT;
    case XK_Left: return VK_LEFT;
    case XK_Right: return VK_RIGHT;
    case XK_Up: return VK_UP;
    case XK_Down: return VK_DOWN;
    case XK_space: return VK_SPACE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    default: return ch ? VK_OEM : 0;
  }
}

// Turns one X event into a call on the layer. Events for a window that has been forgotten can
// still be in the queue, and they are dropped here.
void handle(XEvent& e) {
  Window* w = window_of(e.xany.window);
  if (!w) return;
  auto it = p.shown.find(w->self);
  if (it == p.shown.end()) return;
  Shown& s = it->second;
  switch (e.type) {
    case Expose:
      // A series of exposures ends with count 0. Waiting for that one gives a single repaint, done
      // by the next present.
      if (e.xexpose.count == 0) s.pushed.clear();
      break;
    case MapNotify:
      s.viewable = true;
      break;
    case UnmapNotify:
      s.viewable = false;
      break;
    case ButtonPress:
    case ButtonRelease: {
      unsigned b = e.xbutton.button;
      if (b < 1 || b > 3) break;  // the wheel
      // X numbers the buttons left 1, middle 2, right 3; the layer's order is left 0, right 1,
      // middle 2, which is also the order of kMask.
      int button = b == 1 ? 0 : b == 2 ? 2 : 1;
      static constexpr int kMask[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
      int held = buttons_of(e.xbutton.state);
      // The state in an X button event is the one before the event, so the button itself is added
      // or removed here. Pressing left with nothing held arrives as 0 and becomes MK_LBUTTON; its
      // release arrives with the left bit set and becomes 0.
      held = e.type == ButtonPress ? (held | kMask[button]) : (held & ~kMask[button]);
      input_pointer(POINT{e.xbutton.x_root, e.xbutton.y_root}, e.type == ButtonPress ? 1 : 2, button, mods_of(e.xbutton.state), held);
      break;
    }
    case MotionNotify:
      input_pointer(POINT{e.xmotion.x_root, e.xmotion.y_root}, 0, 0, mods_of(e.xmotion.state), buttons_of(e.xmotion.state));
      break;
    case KeyPress:
    case KeyRelease: {
      char text[8] = {};
      KeySym k = 0;
      int n = p.x.lookupString(&e.xkey, text, sizeof text, &k, nullptr);
      // Only a single byte counts as a character. The unsigned cast keeps codes above 127
      // positive.
      int ch = n == 1 ? static_cast<unsigned char>(text[0]) : 0;
      int vk = vk_of(k, ch);
      // A release carries no character, so a key types once, on its press.
      if (vk) input_key(vk, e.type == KeyPress ? ch : 0, e.type == KeyPress, mods_of(e.xkey.state));
      break;
    }
    case FocusIn:
      // A focus change made by the user or the window manager activates the layer's window, unless
      // it is hidden, disabled or already active.
      if (visible_chain(w) && enabled_chain(w) && g.active != w->self) activate(w, WA_ACTIVE);
      // Recorded after the activation, so that present sees no difference and does not send the
      // focus request back to the server.
      p.focusShown = g.active;
      break;
    case ConfigureNotify: {
      if (s.expectConfigure > 0) {
        --s.expectConfigure;
        break;
      }
      int x = 0, y = 0;
      ::Window child = 0;
      // The event's own position may be relative to a window manager's frame, so the corner is
      // asked for in root coordinates. A corner at 120,80 with a size of 400 by 300 gives the
      // rectangle 120,80,520,380.
      p.x.translateCoordinates(p.dpy, s.xw, p.root, 0, 0, &x, &y, &child);
      RECT r{x, y, x + e.xconfigure.width, y + e.xconfigure.height};
      if (r.left == w->rect.left && r.top == w->rect.top && r.right == w->rect.right && r.bottom == w->rect.bottom) break;
      // Stored before place, so that once the layer has the same rectangle, show finds no
      // difference and does not send the move back.
      s.rect = r;
      s.pushed.clear();
      // A move or resize by the window manager.
      place(w, r.left, r.top, r.right - r.left, r.bottom - r.top, true, true, false);
      break;
    }
    case ClientMessage:
      // Only passes the request to the layer. The X window stays until present finds the layer's
      // window gone or hidden.
      if (e.xclient.message_type == p.protocols && static_cast<Atom>(e.xclient.data.l[0]) == p.deleteWindow) input_close(w);
      break;
    default: break;
  }
}

}  // namespace

// Milliseconds from a steady clock, so changes to the system time do not affect it. With a base of
// 5000, a call 1200 ms after opening returns 6200.
uint64_t real_clock() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - p.start).count();
  return p.base + static_cast<uint64_t>(ms);
}

bool presenter_live() { return p.dpy != nullptr; }

// Cursors, windows and the GC are released first because those calls need the open connection. The
// choice is then made again from the environment, and a display that failed before may be tried
// again.
void presenter_reset() {
  for (auto& [h, c] : p.cursors)
    if (p.dpy && c) p.x.freeCursor(p.dpy, c);
  p.cursors.clear();
  while (!p.shown.empty()) forget(p.shown.begin()->first);
  if (p.dpy) {
    if (p.gc) p.x.freeGC(p.dpy, p.gc);
    p.x.closeDisplay(p.dpy);
  }
  p.dpy = nullptr;
  p.gc = nullptr;
  p.tried = false;
  p.error.clear();
  p.cursorShown = 0xFFFFFFFF;
  p.focusShown = 0;
  choose();
}

// One pass that makes the X side match the layer: drop windows, create or update the rest, then
// cursor and focus. It can be called at any time, as it sends only differences.
void present() {
  if (g.presenter != W32Presenter::X11) return;
  Window* desk = win(g.desktop);
  if (!desk) return;
  if (!p.dpy) {
    // A failed opening is reported once; later calls return quietly until presenter_reset.
    if (p.tried) return;
    bool any = false;
    for (uint32_t h : desk->children)
      if (Window* t = win(h); t && (t->style & WS_VISIBLE)) any = true;
    // The display is opened only when there is something to show, so a program without visible
    // windows never needs it from here.
    if (!any) return;
    if (!open_display()) {
      wait_failure(ERROR_NO_DISPLAY, p.error);
      return;
    }
  }
  // X windows of windows that went or hid.
  std::vector<uint32_t> gone;
  // The handles are collected first, because forget erases from the map that this loop walks.
  for (auto& [h, s] : p.shown) {
    Window* w = win(h);
    if (!w || (w->style & WS_CHILD) || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) gone.push_back(h);
  }
  for (uint32_t h : gone) forget(h);
  // From the bottom of the z-order up, so that new windows map in the layer's order.
  for (auto it = desk->children.rbegin(); it != desk->children.rend(); ++it) {
    Window* w = win(*it);
    if (!w || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
    Shown& s = p.shown[w->self];
    show(w, s);
    push(w, s);
  }
  // Covers windows that were already open when the cursor changed; show defines the cursor for new
  // ones.
  if (g.cursor != p.cursorShown && g.icons.get(g.cursor)) {
    Cursor c = cursor_of(g.cursor);
    for (auto& [h, s] : p.shown) p.x.defineCursor(p.dpy, s.xw, c);
    p.cursorShown = g.cursor;
  }
  // The active window takes the keyboard focus once the server has mapped it.
  if (g.active != p.focusShown) {
    auto it = p.shown.find(g.active);
    if (it == p.shown.end()) {
      // There is no X window to give the focus to. The value is noted all the same, so this is not
      // looked up on each call.
      p.focusShown = g.active;
    } else if (it->second.viewable) {
      p.x.raiseWindow(p.dpy, it->second.xw);
      p.x.setInputFocus(p.dpy, it->second.xw, RevertToParent, CurrentTime);
      p.focusShown = g.active;
    }
  }
  // Xlib buffers requests; without this the last ones could stay in the client until the next read
  // of events.
  p.x.flush(p.dpy);
}

// Handles what has arrived without blocking, since nextEvent is called only while something is
// pending.
void presenter_poll() {
  if (!p.dpy) return;
  while (p.x.pending(p.dpy) > 0) {
    XEvent e;
    p.x.nextEvent(p.dpy, &e);
    handle(e);
  }
  // The layer's time never goes back: if it stands at 900 and the real clock gives 850, it stays
  // 900.
  g.now = std::max(g.now, real_clock());
}

// Waits for input up to timeoutMs, without limit if negative, and then handles it. False means
// that no display is open; a timeout also returns true.
bool presenter_wait(int timeoutMs) {
  if (!p.dpy) return false;
  p.x.flush(p.dpy);
  // Events may already be in Xlib's own queue, where poll on the socket cannot see them. Sleeping
  // without this check could leave them waiting for the full timeout.
  if (p.x.pending(p.dpy) == 0) {
    pollfd fd{p.x.connectionNumber(p.dpy), POLLIN, 0};
    ::poll(&fd, 1, timeoutMs);
  }
  presenter_poll();
  return true;
}

}  // namespace w32

using namespace w32;

// Reports the choice only: X11 is returned even while the display is not open or could not be
// opened.
W32Presenter w32_presenter() {
  ready();
  return g.presenter;
}

// Opens the display now instead of at the first visible window, so that a failure can be reported
// early. Headless, or a display already open, succeeds with nothing to do. It does not look at
// tried, so a call after a failure tries again.
BOOL w32_start() {
  ready();
  if (!g.presenterError.empty()) {
    p.error = g.presenterError;
    set_error(ERROR_NO_DISPLAY);
    return FALSE;
  }
  if (g.presenter != W32Presenter::X11 || p.dpy) return TRUE;
  if (!open_display()) {
    set_error(ERROR_NO_DISPLAY);
    return FALSE;
  }
  // Windows that became visible before the start are shown at once.
  present();
  return TRUE;
}

// The text belongs to the presenter and the pointer holds only until p.error changes next. It is
// an empty string, not null, when nothing has failed since the last reset.
const char* w32_start_error() { return p.error.c_str(); }
