// The input script: parsing (docs/input-script.md), events on the virtual clock turned into
// input messages one at a time when their time has come, scripted answers, and the position
// kept beside a script that the processes of one run share.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <strings.h>

#include "core.h"

namespace w32 {

namespace {

// Turns lines of timed actions into a flat list of events and, once g.now reaches an event's due
// time, into queued input, menu choices or stored answers. The one Script object `s` holds the
// list, the cursor and the held buttons; parse fills the list from the file named by
// ZEM_INPUT_SCRIPT or from text passed to w32_script_load_text. script_feed moves the cursor and
// passes events to carry_out, which finds windows through resolve and queues messages through
// input_pointer and input_key. take_answer moves the same cursor. For a file, cursor and clock are
// saved as events are taken, so another process of the run can continue.
struct Event {
  enum Kind { Move, Press, Release, KeyDown, KeyUp, Menu, SysMenu, Close, Answer, Wait } kind = Wait;
  int line = 0;
  // Absolute time on the virtual clock, in milliseconds, compared with g.now.
  uint64_t due = 0;
  std::string caption;
  // popupTarget makes resolve ignore the caption; closeBox makes pointer_event ignore x and y and
  // aim at the close button.
  bool popupTarget = false, closeBox = false;
  // A flag of its own, because 0 is a valid id to ask for.
  bool hasId = false;
  int id = 0;
  int x = 0, y = 0;
  int button = 0;  // 0 left, 1 right, 2 middle
  int mods = 0;
  // ch stays 0 for the `key` action; `char` and `text` fill it.
  int vk = 0, ch = 0;
  UINT cmd = 0;
  std::string answer;
};

// reset_script assigns a fresh one, so the default of a new field must mean "nothing read yet".
struct Script {
  bool tried = false;  // the setting was looked at
  // Also true after a named file could not be read or parsed: it says that a script was given, not
  // that it has events.
  bool loaded = false;
  std::string name;    // the file, or "(text)"
  std::string posFile;  // "" when no position is kept
  std::string runId;
  std::vector<Event> events;
  // Index of the first event not yet taken; equal to events.size() when the script is finished.
  size_t next = 0;
  // Filled by w32_script_load_text; errors in a file go to wait_failure instead.
  std::string error;
  int buttons = 0;  // MK_LBUTTON | MK_RBUTTON | MK_MBUTTON as the script holds them
  int skipLine = 0;  // a line that failed: the rest of its events are dropped
};
Script s;

// Words of a line: blanks separate, "..." quotes (with \" and \\).
bool split(const std::string& line, std::vector<std::pair<std::string, bool>>& out, std::string& err) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= line.size()) break;
    if (line[i] == '"') {
      std::string w;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        // A backslash takes the next character as it is, whatever it is, so \n gives the letter n.
        if (c == '\\' && i < line.size()) {
          w += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          w += c;
        }
      }
      if (!closed) {
        err = "a quoted text is not closed";
        return false;
      }
      // The flag records the quotes, so that a window titled "popup" or a text starting with # is
      // not taken for syntax.
      out.emplace_back(w, true);
    } else {
      size_t b = i;
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
      out.emplace_back(line.substr(b, i - b), false);
    }
  }
  return true;
}

// The whole word must be a decimal number: "12x" fails. A minus sign passes, so callers that need
// a range check it themselves.
bool number(const std::string& w, long long& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(w.c_str(), &end, 10);
  return *end == '\0';
}

struct KeyName {
  const char* name;
  int vk;
};
constexpr KeyName kKeys[] = {
    {"tab", VK_TAB},       {"enter", VK_RETURN},  {"return", VK_RETURN},  {"esc", VK_ESCAPE},  {"escape", VK_ESCAPE},
    {"back", VK_BACK},     {"backspace", VK_BACK}, {"delete", VK_DELETE}, {"insert", VK_INSERT}, {"space", VK_SPACE},
    {"left", VK_LEFT},     {"right", VK_RIGHT},   {"up", VK_UP},          {"down", VK_DOWN},    {"home", VK_HOME},
    {"end", VK_END},       {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},  {"shift", VK_SHIFT}, {"ctrl", VK_CONTROL},
};

// Letters and digits give their upper-case character code, so "a" is 65 and a lone "f" is the
// letter, not a function key. Returns 0 for an unknown name.
int key_code(const std::string& w) {
  if (w.size() == 1) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  for (const KeyName& k : kKeys)
    if (strcasecmp(k.name, w.c_str()) == 0) return k.vk;
  // "F12" gives VK_F1 + 11; "F13" falls through to 0.
  if ((w[0] == 'F' || w[0] == 'f') && w.size() <= 3) {
    long long n = 0;
    if (number(w.substr(1), n) && n >= 1 && n <= 12) return VK_F1 + static_cast<int>(n) - 1;
  }
  return 0;
}

// Makes a key press and its release for one byte of text. A capital letter sets MK_SHIFT in both
// but adds no events for the shift key itself, unlike the `key` action with a modifier.
void char_events(int line, uint64_t due, unsigned char c, std::vector<Event>& out) {
  Event d;
  d.kind = Event::KeyDown;
  d.line = line;
  d.due = due;
  d.ch = c;
  if (c >= 'a' && c <= 'z') {
    d.vk = c - 'a' + 'A';
  } else if (c >= 'A' && c <= 'Z') {
    d.vk = c;
    d.mods = MK_SHIFT;
  } else if (c >= '0' && c <= '9') {
    d.vk = c;
  } else if (c == ' ') {
    d.vk = VK_SPACE;
  } else {
    // Characters without a key of their own here share one code; `ch` tells them apart.
    d.vk = VK_OEM;
  }
  out.push_back(d);
  d.kind = Event::KeyUp;
  out.push_back(d);
}

// One line into its events; "" or the reason it is wrong.
std::string parse_line(int lineNo, const std::string& line, uint64_t& clock, std::vector<Event>& out) {
  std::vector<std::pair<std::string, bool>> w;
  std::string err;
  if (!split(line, w, err)) return err;
  if (w.empty() || (!w[0].second && w[0].first[0] == '#')) return "";
  size_t i = 0;
  long long t = 0;
  if (!w[0].second && (w[0].first[0] == '@' || w[0].first[0] == '+')) {
    if (!number(w[0].first.substr(1), t) || t < 0) return "bad time \"" + w[0].first + "\"";
    // The clock carries over from line to line: after "@100", a "+50" line is due at 150, and so
    // is a following line without a time.
    clock = w[0].first[0] == '@' ? static_cast<uint64_t>(t) : clock + static_cast<uint64_t>(t);
    ++i;
  }
  if (i >= w.size()) return "an action is missing after the time";
  std::string action = w[i].first;
  for (char& c : action) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ++i;
  auto more = [&]() { return i < w.size(); };
  Event e;
  e.line = lineNo;
  e.due = clock;
  // This and the next three helpers read words from position i, move it past what they used, and
  // return "" or the reason for failure. The order in which they are called is therefore the
  // syntax of the action.
  auto target = [&](bool allowId) -> std::string {
    if (!more()) return "a window caption is missing";
    if (!w[i].second && strcasecmp(w[i].first.c_str(), "popup") == 0 && allowId) {
      e.popupTarget = true;
      ++i;
      return "";
    }
    if (!w[i].second) return "a window caption must be quoted: " + w[i].first;
    e.caption = w[i++].first;
    if (allowId && more() && !w[i].second && w[i].first[0] == '#') {
      long long id = 0;
      if (!number(w[i].first.substr(1), id)) return "bad control id \"" + w[i].first + "\"";
      e.hasId = true;
      e.id = static_cast<int>(id);
      ++i;
    }
    return "";
  };
  auto point = [&]() -> std::string {
    long long x = 0, y = 0;
    if (i + 1 >= w.size() || !number(w[i].first, x) || !number(w[i + 1].first, y)) return "a client point x y is missing";
    e.x = static_cast<int>(x);
    e.y = static_cast<int>(y);
    i += 2;
    return "";
  };
  // Takes the rest of the line, so it must come last; a word that is no modifier is an error.
  auto modifiers = [&]() -> std::string {
    while (more()) {
      std::string m = w[i].first;
      if (strcasecmp(m.c_str(), "shift") == 0)
        e.mods |= MK_SHIFT;
      else if (strcasecmp(m.c_str(), "ctrl") == 0)
        e.mods |= MK_CONTROL;
      else
        return "unexpected \"" + m + "\"";
      ++i;
    }
    return "";
  };
  auto button = [&]() -> std::string {
    if (!more()) return "a button (left, right, middle) is missing";
    std::string b = w[i].first;
    if (strcasecmp(b.c_str(), "left") == 0) e.button = 0;
    else if (strcasecmp(b.c_str(), "right") == 0) e.button = 1;
    else if (strcasecmp(b.c_str(), "middle") == 0) e.button = 2;
    else return "unknown button \"" + b + "\"";
    ++i;
    return "";
  };
  std::string r;
  if (action == "move" || action == "press" || action == "release" || action == "click" || action == "dblclick") {
    if (action != "move" && !(r = button()).empty()) return r;
    if (!(r = target(true)).empty() || !(r = point()).empty() || !(r = modifiers()).empty()) return r;
    if (action == "move") {
      e.kind = Event::Move;
      out.push_back(e);
    } else if (action == "press" || action == "release") {
      e.kind = action == "press" ? Event::Press : Event::Release;
      out.push_back(e);
    } else {
      // Both clicks of a dblclick have the same due time. Whether the second press becomes a
      // double-click message is decided later, in input_pointer.
      int clicks = action == "click" ? 1 : 2;
      for (int k = 0; k < clicks; ++k) {
        e.kind = Event::Press;
        out.push_back(e);
        e.kind = Event::Release;
        out.push_back(e);
      }
    }
    return "";
  }
  if (action == "key") {
    if (!more()) return "a key name is missing";
    int vk = key_code(w[i].first);
    if (!vk) return "unknown key \"" + w[i].first + "\"";
    ++i;
    if (!(r = modifiers()).empty()) return r;
    // Kept aside because e.mods is rewritten below with the modifiers held at each step. "key a
    // ctrl" gives control down, A down, A up, control up, and the last has mods 0 again.
    int mods = e.mods;
    e.kind = Event::KeyDown;
    int held = 0;
    if (mods & MK_CONTROL) {
      held |= MK_CONTROL;
      e.vk = VK_CONTROL;
      e.mods = held;
      out.push_back(e);
    }
    if (mods & MK_SHIFT) {
      held |= MK_SHIFT;
      e.vk = VK_SHIFT;
      e.mods = held;
      out.push_back(e);
    }
    e.vk = vk;
    e.mods = held;
    out.push_back(e);
    e.kind = Event::KeyUp;
    out.push_back(e);
    // Released in the reverse order of pressing, with the flag cleared before the event is stored.
    if (mods & MK_SHIFT) {
      held &= ~MK_SHIFT;
      e.vk = VK_SHIFT;
      e.mods = held;
      out.push_back(e);
    }
    if (mods & MK_CONTROL) {
      held &= ~MK_CONTROL;
      e.vk = VK_CONTROL;
      e.mods = held;
      out.push_back(e);
    }
    return "";
  }
  if (action == "char" || action == "text") {
    if (!more()) return "a character is missing";
    const std::string& text = w[i].first;
    if (action == "char" && text.size() != 1) return "char takes one character";
    ++i;
    if (more()) return "unexpected \"" + w[i].first + "\"";
    // Goes byte by byte, so a character of several bytes gives several key pairs; an empty quoted
    // text gives no events.
    for (unsigned char c : text) char_events(lineNo, clock, c, out);
    return "";
  }
  if (action == "menu" || action == "sysmenu") {
    // Without allowId the target must be a quoted caption: neither popup nor a control id is
    // accepted.
    if (!(r = target(false)).empty()) return r;
    long long id = 0;
    if (!more() || !number(w[i].first, id) || id < 0) return "a menu item id is missing";
    ++i;
    if (more()) return "unexpected \"" + w[i].first + "\"";
    e.kind = action == "menu" ? Event::Menu : Event::SysMenu;
    e.cmd = static_cast<UINT>(id);
    out.push_back(e);
    return "";
  }
  if (action == "close") {
    if (!(r = target(false)).empty()) return r;
    if (more()) return "unexpected \"" + w[i].first + "\"";
    // Becomes a left press and release on the close box; the point is worked out when the events
    // run, from where the window is then.
    e.closeBox = true;
    e.kind = Event::Press;
    out.push_back(e);
    e.kind = Event::Release;
    out.push_back(e);
    return "";
  }
  if (action == "answer") {
    if (!more()) return "an answer is missing";
    e.answer = w[i++].first;
    if (more()) return "unexpected \"" + w[i].first + "\"";
    e.kind = Event::Answer;
    out.push_back(e);
    return "";
  }
  if (action == "wait") {
    long long ms = 0;
    if (!more() || !number(w[i].first, ms) || ms < 0) return "wait takes a number of milliseconds";
    ++i;
    if (more()) return "unexpected \"" + w[i].first + "\"";
    // Moves the clock for the lines after it as well: "@100 wait 50" is due at 150, and so is the
    // next line without a time.
    clock += static_cast<uint64_t>(ms);
    e.due = clock;
    e.kind = Event::Wait;
    out.push_back(e);
    return "";
  }
  return "unknown action \"" + action + "\"";
}

// Returns 0 or the number, from 1, of the first bad line. Events of earlier lines are still in
// `out` then, so both callers clear the list.
int parse(const std::string& text, std::vector<Event>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  uint64_t clock = 0;
  while (std::getline(in, line)) {
    ++n;
    // getline leaves the carriage return of files with CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string err = parse_line(n, line, clock, out);
    if (!err.empty()) {
      error = "line " + std::to_string(n) + ": " + err;
      return n;
    }
  }
  return 0;
}

// The run a process belongs to: its parent, and when that started.
std::string run_id() {
  pid_t pp = getppid();
  std::string id = std::to_string(pp);
  std::ifstream stat("/proc/" + id + "/stat");
  std::string all;
  std::getline(stat, all);
  // The process name stands in parentheses and may itself hold blanks or parentheses, so fields
  // are counted from the last ")".
  size_t close = all.rfind(')');
  if (close != std::string::npos) {
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    // What follows is field 3 of the stat line; field 22 is the start time. Adding it keeps a
    // reused process id from passing for the same run. Without a readable stat file the id alone
    // is used.
    for (int k = 3; k <= 22 && rest >> field; ++k)
      if (k == 22) id += ":" + field;
  }
  return id;
}

// Written whole under a fresh private name beside it, then moved into place, so that a reader
// never sees half a position.
void save_position() {
  // Empty for a script given as text and for a file that failed to load, which keep no position.
  if (s.posFile.empty()) return;
  std::string tmp = s.posFile + ".XXXXXX";
  // mkstemp puts the real name into `tmp`, which the rename and unlink below need.
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return;
  // The six words that load_from_setting reads back, such as "run 1234:567 event 3 time 250".
  std::string line = "run " + s.runId + " event " + std::to_string(s.next) + " time " + std::to_string(g.now) + "\n";
  bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  ok = ::close(fd) == 0 && ok;
  // On failure the earlier position file stays as it was and the script goes on.
  if (!ok || std::rename(tmp.c_str(), s.posFile.c_str()) != 0) ::unlink(tmp.c_str());
}

// Runs once, as `tried` is set before anything can fail. The position file is named last, after a
// good parse, so that a bad script does not touch it.
void load_from_setting() {
  s.tried = true;
  const char* path = std::getenv("ZEM_INPUT_SCRIPT");
  if (!path || !*path) return;
  s.name = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    s.loaded = true;
    wait_failure(ERROR_INPUT_SCRIPT_LINE, "Input script " + s.name + ": cannot be read");
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  s.loaded = true;
  std::string error;
  if (parse(text.str(), s.events, error)) {
    // Drops what was read before the bad line, so that a faulty script does not run halfway.
    s.events.clear();
    wait_failure(ERROR_INPUT_SCRIPT_LINE, "Input script " + s.name + " " + error);
    return;
  }
  s.posFile = s.name + ".pos";
  s.runId = run_id();
  std::ifstream pos(s.posFile);
  std::string word, run, ev, tm;
  size_t event = 0;
  unsigned long long time = 0;
  // A position left by another run does not match the run id and is ignored; the script then
  // starts at event 0.
  if (pos >> word >> run >> ev >> event >> tm >> time && word == "run" && run == s.runId) {
    // The script may have become shorter since the position was written. The clock is likewise
    // moved forward, not back.
    s.next = std::min(event, s.events.size());
    g.now = std::max<uint64_t>(g.now, time);
  }
}

// Called by the entry points that read the script. Text loaded by w32_script_load_text sets both
// flags, which keeps the setting from being read over it.
void ensure() {
  if (!s.tried && !s.loaded) load_from_setting();
}

// Searches depth first and needs the exact text. The desktop and windows being destroyed do not
// match themselves, but their children are still searched.
Window* find_caption(Window* w, const std::string& caption) {
  if (!w) return nullptr;
  if (w->self != g.desktop && !w->destroying && w->text == caption) return w;
  for (uint32_t c : w->children)
    if (Window* f = find_caption(win(c), caption)) return f;
  return nullptr;
}

// Searches depth first below w, not w itself. A window without WS_CHILD cannot match, though its
// children can.
Window* find_id(Window* w, int id) {
  for (uint32_t c : w->children) {
    Window* cw = win(c);
    if (!cw) continue;
    if ((cw->style & WS_CHILD) && static_cast<int>(cw->id) == id) return cw;
    if (Window* f = find_id(cw, id)) return f;
  }
  return nullptr;
}

std::string label(const Event& e) { return "Input script " + s.name + " line " + std::to_string(e.line) + ": "; }

// The place of a line that fails: the rest of its events are dropped.
std::string where(const Event& e) {
  // script_feed compares this with later events: a dblclick on a missing window reports once and
  // its other three events are skipped.
  s.skipLine = e.line;
  return label(e);
}

// The window an event names, or null after reporting why there is none.
Window* resolve(const Event& e) {
  ready();
  if (e.popupTarget) {
    // The pop-up opened last is at the end, so the walk goes backwards, passing over handles that
    // no longer give a window.
    for (auto it = g.popups.rbegin(); it != g.popups.rend(); ++it)
      if (Window* p = win(*it)) return p;
    wait_failure(ERROR_INPUT_SCRIPT_LINE, where(e) + "no pop-up menu is open");
    return nullptr;
  }
  // Top-level windows in z-order first, then everything below them.
  Window* w = nullptr;
  for (uint32_t h : win(g.desktop)->children)
    if (Window* t = win(h); t && !t->destroying && t->text == e.caption) {
      w = t;
      break;
    }
  if (!w) w = find_caption(win(g.desktop), e.caption);
  if (!w) {
    wait_failure(ERROR_INPUT_SCRIPT_LINE, where(e) + "no window \"" + e.caption + "\"");
    return nullptr;
  }
  if (e.hasId) {
    Window* c = find_id(w, e.id);
    if (!c) {
      wait_failure(ERROR_INPUT_SCRIPT_LINE, where(e) + "window \"" + e.caption + "\" has no control " + std::to_string(e.id));
      return nullptr;
    }
    return c;
  }
  return w;
}

void pointer_event(const Event& e) {
  Window* named = resolve(e);
  if (!named) return;
  POINT sp;
  if (e.closeBox) {
    if ((named->style & (WS_CAPTION | WS_SYSMENU)) != (WS_CAPTION | WS_SYSMENU)) {
      wait_failure(ERROR_INPUT_SCRIPT_LINE, where(e) + "window \"" + e.caption + "\" has no close box");
      return;
    }
    RECT r = caption_button_rect(named);
    // The middle of the button, in the same coordinates as the client point below.
    sp = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  } else {
    POINT o = client_origin(named);
    sp = POINT{o.x + e.x, o.y + e.y};
  }
  static constexpr WPARAM kButton[3] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
  // Changed before the message is made, so a press reports its own button as held and a release no
  // longer does. An event whose window was not found leaves the mask alone.
  if (e.kind == Event::Press) s.buttons |= static_cast<int>(kButton[e.button]);
  if (e.kind == Event::Release) s.buttons &= ~static_cast<int>(kButton[e.button]);
  input_pointer(sp, e.kind == Event::Move ? 0 : e.kind == Event::Press ? 1 : 2, e.button, e.mods, s.buttons);
}

}  // namespace

// Queues one pointer message for the screen point sp; kind is 0 for a move, 1 for a press, 2 for a
// release. The window named in the script just supplied the point: who receives the message is
// decided here, by capture or by what lies under the point.
void input_pointer(POINT sp, int kind, int button, int mods, int buttons) {
  g.pointer = sp;
  static constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  static constexpr UINT kNcDown[3] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN};
  QMsg q;
  q.input = true;
  q.mods = mods;
  Window* rec = nullptr;
  int hit = HTCLIENT;
  // The capturing window gets everything as client input, even when the point lies outside it.
  if (Window* c = win(g.capture)) {
    rec = c;
  } else {
    Window* w = window_at(sp, &hit);
    if (!w) return;  // the pointer is over no window
    q.under = w->self;
    // Input over a disabled child goes to the nearest ancestor that is enabled.
    if (!enabled_chain(w)) {
      Window* a = w;
      while ((a->style & WS_CHILD) && !enabled_chain(a) && win(a->parent)) a = win(a->parent);
      if (!enabled_chain(a)) {
        // A disabled top-level window: only WM_SETCURSOR, with the real hit code.
        q.under = a->self;
        q.hit = hit_test(a, sp);
        if (kind == 1) {
          q.cursorOnly = true;
          q.m = MSG{hw(a), WM_SETCURSOR, 0, 0, static_cast<DWORD>(g.now), sp};
          g.input.push_back(q);
        }
        return;
      }
      rec = a;
      q.under = a->self;
      // The hit code found belongs to the disabled child, so the ancestor gets a client message
      // instead.
      hit = HTCLIENT;
    } else {
      rec = w;
    }
  }
  q.hit = hit;
  WPARAM keys = static_cast<WPARAM>(buttons) | static_cast<WPARAM>(mods);
  UINT msg = 0;
  LPARAM lp = 0;
  WPARAM wp = keys;
  if (hit == HTCLIENT) {
    POINT o = client_origin(rec);
    // Coordinates are cut to 16 bits, so a point left of or above the client area, possible under
    // capture, is stored as a negative word: -1 becomes 0xFFFF.
    lp = MAKELPARAM(static_cast<WORD>(sp.x - o.x), static_cast<WORD>(sp.y - o.y));
    if (kind == 0) {
      msg = WM_MOUSEMOVE;
    } else if (kind == 1) {
      msg = kDown[button];
      // A double click needs a class that asks for it, the same window and button, and a second
      // press within the time and within half the system width and height of the first.
      bool dbl = (rec->cls->style & CS_DBLCLKS) && g.lastDownWnd == rec->self && g.lastDownMsg == msg &&
                 g.now - g.lastDownTime <= g.doubleClick &&
                 std::abs(sp.x - g.lastDownPos.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                 std::abs(sp.y - g.lastDownPos.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      // Cleared after a double click, so that a third quick press counts as a first one again.
      g.lastDownWnd = dbl ? 0 : rec->self;
      g.lastDownMsg = msg;
      g.lastDownTime = g.now;
      g.lastDownPos = sp;
      // For each button the codes run down, up, double click: WM_LBUTTONDOWN 0x201, up 0x202,
      // double 0x203. Hence + 2 here and + 1 for releases.
      if (dbl) msg += 2;
    } else {
      msg = kDown[button] + 1;
    }
  } else {
    // Messages outside the client area carry the hit code in place of the key flags, and screen
    // coordinates.
    wp = static_cast<WPARAM>(hit);
    lp = MAKELPARAM(static_cast<WORD>(sp.x), static_cast<WORD>(sp.y));
    msg = kind == 0 ? WM_NCMOUSEMOVE : kind == 1 ? kNcDown[button] : kNcDown[button] + 1;
  }
  q.m = MSG{hw(rec), msg, wp, lp, static_cast<DWORD>(g.now), sp};
  g.input.push_back(q);
}

// Keys go to the focus window, or to the active one when there is no focus.
void input_key(int vk, int ch, bool down, int mods) {
  Window* rec = win(g.focus);
  if (!rec) rec = win(g.active);
  if (!rec) return;  // no window takes keys
  QMsg q;
  q.input = true;
  q.mods = mods;
  // The character goes with the press alone, so one key pair does not yield it twice.
  q.ch = down ? ch : 0;
  // Repeat count 1; a release also sets bits 30 and 31 (was down, going up), giving 0xC0000001.
  LPARAM lp = 1 | (!down ? static_cast<LPARAM>(0xC0000000u) : 0);
  q.m = MSG{hw(rec), down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), lp, static_cast<DWORD>(g.now), g.pointer};
  g.input.push_back(q);
}

void input_close(Window* w) {
  // A close request of the window manager: a disabled window (the owner of a modal dialog)
  // refuses it, as its greyed close box would.
  if (!w || !enabled_chain(w)) return;
  QMsg q;
  q.input = true;
  q.m = MSG{hw(w), WM_CLOSE, 0, 0, static_cast<DWORD>(g.now), g.pointer};
  g.input.push_back(q);
}

namespace {

void key_event(const Event& e) { input_key(e.vk, e.ch, e.kind == Event::KeyDown, e.mods); }

void carry_out(const Event& e) {
  switch (e.kind) {
    case Event::Move:
    case Event::Press:
    case Event::Release: pointer_event(e); break;
    case Event::KeyDown:
    case Event::KeyUp: key_event(e); break;
    case Event::Menu:
    case Event::SysMenu: {
      Window* w = resolve(e);
      if (!w) break;
      BOOL ok = e.kind == Event::Menu ? w32_choose_menu(hw(w), e.cmd) : w32_choose_system_menu(hw(w), e.cmd);
      // Reported on stderr without wait_failure, so the script goes on.
      if (!ok)
        std::fprintf(stderr, "window layer: %smenu item %u of \"%s\" is greyed or missing: not chosen\n", label(e).c_str(),
                     e.cmd, e.caption.c_str());
      break;
    }
    case Event::Answer: g.answers.push_back(e.answer); break;
    case Event::Close:
    case Event::Wait: break;
  }
}

}  // namespace

bool script_loaded() {
  ensure();
  return s.loaded;
}

// The time may already have passed: an event can be due and still wait for the queue to empty.
bool script_next_time(uint64_t* at) {
  ensure();
  if (s.next >= s.events.size()) return false;
  *at = s.events[s.next].due;
  return true;
}

// Returns whether input is waiting in g.input, which may be input queued earlier, not whether an
// event was taken. Waits, answers and menu choices that post nothing let the loop go on to the
// next due event.
bool script_feed() {
  ensure();
  // One event at a time: the next is looked at only when what this one caused is taken.
  size_t posted = g.posted.size();
  while (s.next < s.events.size() && s.events[s.next].due <= g.now && g.input.empty() && g.posted.size() == posted) {
    // Copied, counted and saved before it is carried out, so that another process reading the
    // position meanwhile does not repeat it.
    Event e = s.events[s.next++];
    save_position();
    if (e.line != s.skipLine) carry_out(e);
  }
  return !g.input.empty();
}

// Answers already reached by script_feed come first, in script order.
std::string take_answer() {
  ensure();
  if (!g.answers.empty()) {
    std::string a = g.answers.front();
    g.answers.pop_front();
    return a;
  }
  // If the very next event is an answer, it is taken before its time and the clock jumps to it: at
  // 100 with an answer due at 250, g.now becomes 250. Any other event in front gives "".
  if (s.next < s.events.size() && s.events[s.next].kind == Event::Answer) {
    Event e = s.events[s.next++];
    g.now = std::max(g.now, e.due);
    save_position();
    return e.answer;
  }
  return "";
}

// Leaves g.now and messages already queued as they are. With `tried` false again, the next call to
// ensure reads the setting anew.
void reset_script() {
  s = Script{};
  g.answers.clear();
}

}  // namespace w32

using namespace w32;

// Returns 0 or the number of the bad line, whose reason w32_script_error then gives. Null counts
// as an empty script. posFile stays empty, so no position is written.
int w32_script_load_text(const char* text) {
  reset_script();
  s.tried = true;
  s.loaded = true;
  s.name = "(text)";
  int bad = parse(text ? text : "", s.events, s.error);
  if (bad) s.events.clear();
  return bad;
}

// The pointer belongs to `s` and holds until the next load or reset.
const char* w32_script_error() { return s.error.c_str(); }
bool w32_script_pending() {
  ensure();
  return s.next < s.events.size();
}
// Line of the next event to be taken, or 0 when none is left.
int w32_script_line() {
  ensure();
  return s.next < s.events.size() ? s.events[s.next].line : 0;
}
