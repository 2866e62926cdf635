// The X11 presenter on a real X server: Xvfb started here (-displayfd, -nolisten tcp) and ended
// by its process id. The test host w32scene shows its scene with ZEM_WINDOWS=x11; the server's
// pixels at the window's screen rectangle must equal the headless picture of the same scene,
// an XTest click at a client point must arrive there as the button's down and up, a click on the
// push button as its notification, and the window manager's close request as WM_CLOSE. A missing
// Xvfb fails the test.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "win32/picture.h"
// Last: the X headers define names (None, Bool, Status) that others use otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libxcb.so\nleak:libXtst.so\n"; }

namespace {

using Clock = std::chrono::steady_clock;

std::string scene_program() { return std::string(MORVANE_BIN_DIR) + "/w32scene"; }

// A child process with its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string buffer;
  ~Child() { stop(); }
  void stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
      pid = -1;
    }
    if (out >= 0) ::close(out);
    out = -1;
  }
  // The next line within the time left, "" when none came.
  std::string line(int seconds) {
    auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      size_t nl = buffer.find('\n');
      if (nl != std::string::npos) {
        std::string l = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return l;
      }
      int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return "";
      pollfd p{out, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) continue;
      char b[256];
      ssize_t n = ::read(out, b, sizeof b);
      if (n <= 0) return "";
      buffer.append(b, static_cast<size_t>(n));
    }
  }
};

// Starts argv with the environment changed; its standard output, or the descriptor `keep`, on a
// pipe.
bool spawn(Child& c, const std::vector<std::string>& argv, const std::vector<std::string>& env, int* displayFd = nullptr) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
    // The server writes its display number on descriptor 3, the host its lines on 1.
    int target = displayFd ? 3 : 1;
    ::close(fds[0]);
    if (fds[1] != target) {
      ::dup2(fds[1], target);
      ::close(fds[1]);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  c.pid = pid;
  c.out = fds[0];
  if (displayFd) *displayFd = fds[0];
  return true;
}

W32Picture grab(Display* d, int x, int y, int w, int h) {
  W32Picture p;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (!img) return p;
  p.width = w;
  p.height = h;
  p.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      unsigned long v = XGetPixel(img, i, j);
      p.pixels[static_cast<size_t>(j * w + i)] =
          static_cast<COLORREF>(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
    }
  XDestroyImage(img);
  return p;
}

void click(Display* d, int x, int y) {
  XTestFakeMotionEvent(d, -1, x, y, 0);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  XFlush(d);
}

::Window window_at(Display* d, int x, int y) {
  ::Window root = DefaultRootWindow(d), parent = 0, *kids = nullptr;
  unsigned n = 0;
  ::Window found = 0;
  if (!XQueryTree(d, root, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable && a.x == x && a.y == y) found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

TEST(X11Presenter, ShowsTheHeadlessPixelsAndTakesClicksAndTheCloseRequest) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) FAIL() << "Xvfb is not installed (Debian package xvfb)";
  testchild::TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  // The headless picture of the scene.
  std::string png = dir / "scene.png";
  std::string cmd = "ZEM_WINDOWS=headless '" + scene_program() + "' png '" + png + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  W32Picture want;
  std::string error;
  ASSERT_TRUE(w32_read_png(png, &want, &error)) << error;

  Child server;
  int displayFd = -1;
  ASSERT_TRUE(spawn(server, {"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, {}, &displayFd));
  std::string number = server.line(30);
  ASSERT_FALSE(number.empty()) << "Xvfb did not report its display";
  std::string display = ":" + number;

  Child host;
  ASSERT_TRUE(spawn(host, {scene_program(), "show"}, {"ZEM_WINDOWS=x11", "DISPLAY=" + display}));
  std::istringstream w(host.line(30));
  std::string word;
  int left = 0, top = 0, right = 0, bottom = 0;
  ASSERT_TRUE(w >> word >> left >> top >> right >> bottom && word == "window") << "the host did not show its window";
  std::istringstream c(host.line(10));
  int cx = 0, cy = 0;
  ASSERT_TRUE(c >> word >> cx >> cy && word == "client");
  ASSERT_EQ(right - left, want.width);
  ASSERT_EQ(bottom - top, want.height);

  Display* d = XOpenDisplay(display.c_str());
  ASSERT_NE(d, nullptr) << "cannot open " << display;
  // The pushed pixels arrive once the window is mapped and exposed.
  W32Picture got;
  auto end = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < end) {
    got = grab(d, left, top, want.width, want.height);
    if (got == want) break;
    ::usleep(50000);
  }
  if (!(got == want)) {
    size_t differ = 0;
    for (size_t i = 0; i < want.pixels.size() && i < got.pixels.size(); ++i) differ += want.pixels[i] != got.pixels[i];
    ADD_FAILURE() << "the screen differs from the headless picture in " << differ << " of " << want.pixels.size() << " pixels";
  }

  click(d, cx + 30, cy + 20);
  EXPECT_EQ(host.line(20), "down 30 20");
  EXPECT_EQ(host.line(20), "up 30 20");
  // Keys go to the focus window (the scene, until the button takes the focus), through the X
  // window's keyboard focus: a, then B with Shift.
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_a), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_a), False, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_b), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_b), False, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Shift_L), False, 0);
  XFlush(d);
  EXPECT_EQ(host.line(20), "char 97");
  EXPECT_EQ(host.line(20), "char 66");

  // The push button: its client rectangle starts at (150, 110) in the scene's client area.
  click(d, cx + 185, cy + 123);
  EXPECT_EQ(host.line(20), "clicked");

  ::Window xw = window_at(d, left, top);
  ASSERT_NE(xw, 0u) << "no X window at the scene's rectangle";
  // Moved and sized as a window manager does: the layer's window follows, with WM_MOVE and
  // WM_SIZE.
  XMoveResizeWindow(d, xw, 60, 50, static_cast<unsigned>(want.width + 20), static_cast<unsigned>(want.height + 10));
  XFlush(d);
  std::string target = "60 50 " + std::to_string(60 + want.width + 20) + " " + std::to_string(50 + want.height + 10);
  EXPECT_EQ(host.line(20), "sized " + target);
  EXPECT_EQ(host.line(20), "moved " + target);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xw;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, xw, False, NoEventMask, &e);
  XFlush(d);
  EXPECT_EQ(host.line(20), "close");
  int status = -1;
  for (auto stop = Clock::now() + std::chrono::seconds(20); Clock::now() < stop;) {
    if (::waitpid(host.pid, &status, WNOHANG) == host.pid) {
      host.pid = -1;
      break;
    }
    ::usleep(20000);
  }
  EXPECT_EQ(host.pid, -1) << "the host did not end after the close request";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  XCloseDisplay(d);
  server.stop();
}

}  // namespace
