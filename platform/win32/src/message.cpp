// The one queue: sending and posting, the retrieval order, the virtual clock, timers,
// translating and dispatching, and the wait that fails instead of hanging.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core.h"

namespace w32 {

namespace {

// A wait that cannot be served fails; a caller that keeps waiting regardless would spin, so
// after this many failed waits in a row the process stops with the dump.
constexpr int kMaxFailedWaits = 1000;

// A zero range means no limit on the message number, and any other range is inclusive at both
// ends. A zero hwnd accepts every message, 0xFFFFFFFF only those without a window, and any other
// handle that window and its descendants.
bool in_filter(const MSG& m, uint32_t hwnd, UINT first, UINT last) {
  if (first != 0 || last != 0)
    if (m.message < first || m.message > last) return false;
  if (hwnd == 0) return true;
  if (hwnd == 0xFFFFFFFFu) return m.hwnd == nullptr;
  // Both handles are looked up afresh, so a message whose window no longer exists fails a window
  // filter, though it still passes when hwnd is 0.
  Window* f = win(hwnd);
  Window* w = win(m.hwnd);
  return f && w && (f == w || is_descendant(f, w));
}

// Depth first, a parent before its children, so a window is painted before what lies inside it. An
// invisible window cuts off its whole subtree. The desktop is never returned itself, but the
// search still goes through its children.
Window* paint_candidate(Window* w, uint32_t hwnd, UINT first, UINT last) {
  if (!w || !(w->style & WS_VISIBLE)) return nullptr;
  if (w->update && w->self != g.desktop) {
    // No WM_PAINT is queued anywhere; this one is made up only so that the caller's filter can
    // judge it.
    MSG m{hw(w), WM_PAINT, 0, 0, 0, {}};
    if (in_filter(m, hwnd, first, last)) return w;
  }
  for (uint32_t c : w->children)
    if (Window* p = paint_candidate(win(c), hwnd, first, last)) return p;
  return nullptr;
}

void stamp(MSG* m) {
  m->time = static_cast<DWORD>(g.now);
  m->pt = g.pointer;
}

// What a pointer message does when it is taken from the queue: key state, WM_SETCURSOR to
// the window under the pointer, activation by a press.
bool retrieve_input(const QMsg& q) {
  const MSG& m = q.m;
  // The modifiers come from the event itself, so GetKeyState answers for the moment of the message
  // being handled and not for input still waiting.
  g.keys[VK_SHIFT] = (q.mods & MK_SHIFT) != 0;
  g.keys[VK_CONTROL] = (q.mods & MK_CONTROL) != 0;
  bool pointer = (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                 (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONUP) || q.cursorOnly;
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    g.keys[m.wParam & 0xFF] = true;
    // Kept for TranslateMessage, which takes the character from here when it is given this same
    // key message.
    g.lastKey = q;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    g.keys[m.wParam & 0xFF] = false;
  }
  if (!pointer) return true;
  // Moves leave the button state alone; a double click counts as a press, since it stands in place
  // of the second button-down message.
  if (m.message != WM_MOUSEMOVE && m.message != WM_NCMOUSEMOVE) {
    bool down = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK || m.message == WM_NCLBUTTONDOWN;
    bool up = m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP;
    if (down) g.keys[VK_LBUTTON] = true;
    if (up) g.keys[VK_LBUTTON] = false;
    if (m.message == WM_RBUTTONDOWN || m.message == WM_NCRBUTTONDOWN) g.keys[VK_RBUTTON] = true;
    if (m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP) g.keys[VK_RBUTTON] = false;
    if (m.message == WM_MBUTTONDOWN) g.keys[VK_MBUTTON] = true;
    if (m.message == WM_MBUTTONUP) g.keys[VK_MBUTTON] = false;
  }
  UINT mouseMsg = q.cursorOnly ? WM_LBUTTONDOWN : m.message;
  // The window under the pointer is looked up separately from the target of the message. This send
  // runs a window procedure that may destroy windows, so m.hwnd is resolved only afterwards, and
  // once more at the end.
  if (Window* under = win(q.under))
    send(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(hw(under)), MAKELPARAM(static_cast<WORD>(q.hit), static_cast<WORD>(mouseMsg)));
  if (q.cursorOnly) return false;
  bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN ||
               m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDBLCLK ||
               m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN || m.message == WM_NCMBUTTONDOWN;
  Window* w = win(m.hwnd);
  if (press && w && !g.capture) {
    Window* top = toplevel(w);
    // A press activates only a top-level window that is not yet active, is enabled and is not a
    // pop-up menu.
    if (top && top->self != g.active && top->cls->ctl != Ctl::PopupMenu && enabled_chain(top)) {
      LRESULT r = send(w, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hw(top)), MAKELPARAM(static_cast<WORD>(q.hit), static_cast<WORD>(m.message)));
      // The window is looked up again because its procedure may have destroyed it while answering
      // WM_MOUSEACTIVATE.
      if (r != MA_NOACTIVATE && (top = win(top->self))) activate(top, WA_CLICKACTIVE);
    }
  }
  // False tells fetch to drop the event: the target disappeared during the sends above.
  return win(m.hwnd) != nullptr;
}

// One attempt at a message in the queue order, without moving the clock.
bool fetch(MSG* out, uint32_t hwnd, UINT first, UINT last, bool remove) {
  ready();
  presenter_poll();
  // Each pass tries posted messages, the quit flag, input, painting and timers, in that order. A
  // pass is repeated when an event was used up without giving the caller a message, since handling
  // it may have posted something that now comes first.
  for (;;) {
    bool again = false;
    for (auto it = g.posted.begin(); it != g.posted.end(); ++it) {
      if (!in_filter(it->m, hwnd, first, last)) continue;
      *out = it->m;
      if (remove) g.posted.erase(it);
      return true;
    }
    // WM_QUIT waits until no posted message matches, and it ignores the filter. A peek without
    // removal leaves the flag set, so the next call finds it again.
    if (g.quit) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(g.quitCode), 0, static_cast<DWORD>(g.now), g.pointer};
      if (remove) g.quit = false;
      return true;
    }
    // The script is asked for more only once the earlier input is used up, so its events meet the
    // state their predecessors left behind.
    if (g.input.empty()) {
      size_t before = g.posted.size();
      script_feed();
      if (g.posted.size() != before) continue;  // a menu choice of the script was posted
    }
    if (!g.input.empty()) {
      // Only the front event is considered. If the filter rejects it, later input stays behind it,
      // which keeps presses, moves and keys in order.
      QMsg q = g.input.front();
      // A cursor-only event is never handed to the caller, so it is consumed whatever the filter
      // says and even by a peek.
      if (q.cursorOnly) {
        g.input.pop_front();
        retrieve_input(q);
        again = true;
      } else if (in_filter(q.m, hwnd, first, last)) {
        // A peek returns before retrieve_input, so key state, cursor and activation change only
        // when the message is really taken.
        if (!remove) {
          *out = q.m;
          return true;
        }
        // The event leaves the queue before its effects run: they call window procedures, and a
        // nested message loop in one of them would otherwise fetch the same event again.
        g.input.pop_front();
        if (retrieve_input(q)) {
          *out = q.m;
          // Only input taken from the queue sets these, so GetMessageTime and GetMessagePos keep
          // describing the last input while posted, paint and timer messages go by.
          g.msgTime = q.m.time;
          g.msgPos = q.m.pt;
          return true;
        }
        again = true;  // its window went away meanwhile
      }
    }
    if (again) continue;
    // Removal makes no difference here: the window is found again on each call until its update
    // region is cleared, which DispatchMessageA makes sure of.
    if (Window* p = paint_candidate(win(g.desktop), hwnd, first, last)) {
      *out = MSG{hw(p), WM_PAINT, 0, 0, 0, {}};
      stamp(out);
      return true;
    }
    for (Timer& t : g.timers) {
      if (t.due > g.now) continue;
      MSG m{mk<HWND>(t.hwnd), WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(g.now), g.pointer};
      if (!in_filter(m, hwnd, first, last)) continue;
      // The next tick counts from now and not from the missed due time, so late ticks merge. With
      // interval 100, due 500 and now 950, one message comes and the next is due at 1050. The
      // minimum of 1 keeps a zero interval from being due again at once.
      if (remove) t.due = g.now + std::max<UINT>(t.interval, 1);
      *out = m;
      return true;
    }
    return false;
  }
}

// Moves the clock to the next timer or scripted event; false when there is neither.
bool advance_clock() {
  uint64_t next = UINT64_MAX;
  for (const Timer& t : g.timers) next = std::min(next, t.due);
  uint64_t at = 0;
  if (script_next_time(&at)) next = std::min(next, at);
  if (next == UINT64_MAX) return false;
  // The clock never runs backwards, even if the next event lies in the past.
  g.now = std::max(g.now, next);
  return true;
}

// With the windows shown the wait is real: on the X connection up to the next timer or
// scripted event.
bool wait_for_display() {
  present();
  if (!presenter_live()) return false;
  uint64_t next = UINT64_MAX;
  for (const Timer& t : g.timers) next = std::min(next, t.due);
  uint64_t at = 0;
  if (script_next_time(&at)) next = std::min(next, at);
  uint64_t now = real_clock();
  // The timeout is -1 when nothing is scheduled and 0 when the next event is already due. The cap
  // of 2^30 keeps the 64-bit difference within an int.
  int timeout = next == UINT64_MAX ? -1 : next <= now ? 0 : static_cast<int>(std::min<uint64_t>(next - now, 1u << 30));
  presenter_wait(timeout);
  return true;
}

int get_message(MSG* msg, uint32_t hwnd, UINT first, UINT last) {
  // Discarded windows are freed only at depth 0, when no window procedure entered through send or
  // DispatchMessageA is still running that might hold a pointer to one.
  if (g.depth == 0) collect_garbage();
  for (;;) {
    if (fetch(msg, hwnd, first, last, true)) {
      g.failedWaits = 0;
      return msg->message == WM_QUIT ? 0 : 1;
    }
    // A live display makes the wait real; without one the virtual clock jumps ahead. The wait
    // fails only when neither can bring anything more.
    if (wait_for_display()) continue;
    if (advance_clock()) continue;
    bool loaded = script_loaded();
    wait_failure(loaded ? ERROR_INPUT_SCRIPT_EXHAUSTED : ERROR_NO_INPUT_SCRIPT,
                 loaded ? "Input script exhausted" : "No input script and no display");
    return -1;
  }
}

}  // namespace

void wait_failure(DWORD code, const std::string& message) {
  std::string dump = dump_text();
  if (g.waitFailure) {
    g.waitFailure(code, message.c_str(), dump.c_str());
  } else {
    std::fprintf(stderr, "window layer: %s\n%s", message.c_str(), dump.c_str());
  }
  // The error is set after the handler has run, so that calls made by the handler cannot overwrite
  // it.
  set_error(code);
  // The count covers failures in a row: get_message and PeekMessageA set it back to 0 whenever
  // they deliver a message.
  if (++g.failedWaits >= kMaxFailedWaits) {
    std::fprintf(stderr, "window layer: a loop kept waiting after the input ran out\n%s", dump.c_str());
    std::abort();
  }
}

void log_message(uint32_t h, UINT msg, WPARAM wp, LPARAM lp, bool posted) {
  if (g.logging) g.log.push_back(W32LoggedMessage{mk<HWND>(h), msg, wp, lp, posted});
}

// Handle and procedure are copied first because the call may destroy the window; w is not touched
// afterwards. Both depths rise here, whereas DispatchMessageA raises only g.depth, which is how
// InSendMessage tells a sent message from a dispatched one.
LRESULT send(Window* w, UINT msg, WPARAM wp, LPARAM lp) {
  if (!w) return 0;
  uint32_t h = w->self;
  log_message(h, msg, wp, lp, false);
  WNDPROC proc = w->proc;
  ++g.depth;
  ++g.sendDepth;
  LRESULT r = proc ? proc(mk<HWND>(h), msg, wp, lp) : DefWindowProcA(mk<HWND>(h), msg, wp, lp);
  --g.sendDepth;
  --g.depth;
  return r;
}

LRESULT send(uint32_t h, UINT msg, WPARAM wp, LPARAM lp) { return send(win(h), msg, wp, lp); }

// Time and pointer position are those of posting, not of retrieval. The handle is not checked
// here; PostMessageA does that for its callers.
void post(uint32_t h, UINT msg, WPARAM wp, LPARAM lp) {
  QMsg q;
  q.m = MSG{mk<HWND>(h), msg, wp, lp, static_cast<DWORD>(g.now), g.pointer};
  g.posted.push_back(q);
}

void notify_parent(Window* w, WORD code) {
  if (!w || !(w->style & WS_CHILD)) return;
  // The control's id goes in the low word and the code in the high word: id 5 with code 2 gives
  // 0x00020005.
  send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(hw(w)));
}

// For nested loops. Taking WM_QUIT cleared the flag, so it is raised again for the outer loop to
// see. False means either quit or a failed wait.
bool wait_message(MSG* out) {
  int r = get_message(out, 0, 0, 0);
  if (r == 0) PostQuitMessage(static_cast<int>(out->wParam));
  return r > 0;
}

void collect_garbage() { g.graveyard.clear(); }

void kill_timers_of(uint32_t h) {
  g.timers.erase(std::remove_if(g.timers.begin(), g.timers.end(), [h](const Timer& t) { return t.hwnd == h; }),
                 g.timers.end());
}

void drop_messages_of(uint32_t h) {
  // Without this, messages for the window would still be delivered to a loop that reads with a
  // zero hwnd.
  auto gone = [h](const QMsg& q) { return hv(q.m.hwnd) == h; };
  g.posted.erase(std::remove_if(g.posted.begin(), g.posted.end(), gone), g.posted.end());
  g.input.erase(std::remove_if(g.input.begin(), g.input.end(), gone), g.input.end());
}

}  // namespace w32

using namespace w32;

// 0x8000 as a SHORT is negative, so both a sign test and a mask of the high bit work. The toggle
// bit is never reported.
SHORT GetKeyState(int vkey) { return (vkey >= 0 && vkey < 256 && g.keys[vkey]) ? static_cast<SHORT>(0x8000) : 0; }

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (probe("PostMessage")) return FALSE;
  // A null handle is allowed and queues a message that belongs to no window.
  if (hwnd && !win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  post(hv(hwnd), msg, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return send(w, msg, wParam, lParam);
}

void PostQuitMessage(int code) {
  g.quit = true;
  g.quitCode = code;
}

BOOL InSendMessage() { return g.sendDepth > 0 ? TRUE : FALSE; }

// A failure returns -1, which a plain while (GetMessage(...)) loop takes for true. Such loops are
// what the limit on failed waits stops.
BOOL GetMessageA(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // 0xFFFFFFFF names no window but is a valid filter, so it must get past this check.
  if (hwnd && !win(hwnd) && hv(hwnd) != 0xFFFFFFFFu) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  return get_message(msg, hv(hwnd), first, last);
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  if (g.depth == 0) collect_garbage();
  if (fetch(msg, hv(hwnd), first, last, (remove & PM_REMOVE) != 0)) {
    g.failedWaits = 0;
    return TRUE;
  }
  return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int vk = static_cast<int>(msg->wParam & 0xFF);
  int ch = 0;
  // The character recorded with the event wins if this is the key message last retrieved;
  // otherwise it is worked out from the key code. 'A' (65) gives 97 plain, 65 with Shift and 1
  // with Control.
  if (g.lastKey.m.message == msg->message && g.lastKey.m.wParam == msg->wParam && g.lastKey.m.hwnd == msg->hwnd &&
      g.lastKey.ch)
    ch = g.lastKey.ch;
  else if (vk >= 'A' && vk <= 'Z')
    ch = g.keys[VK_CONTROL] ? vk - 'A' + 1 : (g.keys[VK_SHIFT] ? vk : vk - 'A' + 'a');
  else if (vk >= '0' && vk <= '9' && !g.keys[VK_CONTROL])
    ch = vk;
  else if (vk == VK_SPACE)
    ch = ' ';
  else if (vk == VK_TAB || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE)
    ch = vk;
  if (ch == 0) return FALSE;
  QMsg q;
  q.m = MSG{msg->hwnd, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(ch)), msg->lParam, msg->time, msg->pt};
  // Put at the front, so that WM_CHAR follows its key message directly, ahead of anything posted
  // earlier.
  g.posted.push_front(q);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback goes straight to it and needs no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    log_message(hv(msg->hwnd), msg->message, msg->wParam, msg->lParam, true);
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(g.now));
    return 0;
  }
  Window* w = win(msg->hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The procedure may destroy the window, so the handle is kept for the lookup after the call.
  uint32_t h = w->self;
  log_message(h, msg->message, msg->wParam, msg->lParam, true);
  WNDPROC proc = w->proc;
  ++g.depth;
  LRESULT r = proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam)
                   : DefWindowProcA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  --g.depth;
  // A procedure that leaves its window invalid would get WM_PAINT for ever.
  if (msg->message == WM_PAINT)
    if (Window* still = win(h)) validate_rect(still, nullptr);
  present();
  return r;
}

DWORD GetMessageTime() { return g.msgTime; }
DWORD GetMessagePos() { return static_cast<DWORD>(MAKELONG(static_cast<WORD>(g.msgPos.x), static_cast<WORD>(g.msgPos.y))); }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  if (probe("SetTimer")) return 0;
  if (hwnd && !win(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  uint32_t h = hv(hwnd);
  // Without a window the caller's id is ignored and a new one is made, so the returned value is
  // the one to pass to KillTimer.
  if (h == 0) id = ++g.nextTimerId;
  for (Timer& t : g.timers)
    if (t.hwnd == h && t.id == id) {
      // Setting an existing timer again restarts its full interval instead of adding a second one.
      t.interval = ms;
      t.due = g.now + std::max<UINT>(ms, 1);
      t.proc = proc;
      return id;
    }
  g.timers.push_back(Timer{h, id, ms, g.now + std::max<UINT>(ms, 1), proc});
  return h ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  uint32_t h = hv(hwnd);
  for (auto it = g.timers.begin(); it != g.timers.end(); ++it)
    if (it->hwnd == h && it->id == id) {
      g.timers.erase(it);
      return TRUE;
    }
  set_error(ERROR_TIMER_NOT_FOUND);
  return FALSE;
}

// Returns the number of messages dispatched. The clock moves only to scripted events, never to a
// timer, so a repeating timer cannot keep this loop alive. WM_QUIT is taken and ignored.
int w32_pump_until_idle() {
  int n = 0;
  for (;;) {
    MSG m;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) continue;
      TranslateMessage(&m);
      DispatchMessageA(&m);
      ++n;
      continue;
    }
    uint64_t at = 0;
    if (!script_next_time(&at)) return n;
    g.now = std::max(g.now, at);
    // Timers due before the event are dispatched first (PeekMessage takes them in order).
  }
}

// With a null handler, wait_failure writes to stderr instead.
void w32_set_wait_failure_handler(W32WaitFailureHandler handler) { g.waitFailure = handler; }
