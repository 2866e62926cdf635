// &MENU: the menu request read from the directive line (file, kind, force, size, placement,
// stripe, pin action, tablet corners) and handed to the menu source.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <set>
#include <string>

#include "mobase/chr.h"
#include "mobase/tok.h"
#include "qex/hooks.h"
#include "qex/line.h"
#include "qex/screen.h"
#include "qex/menusy.h"
#include "qex/mnfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/services.h"
#include "qex/srcsys.h"
#include "qex/thrsys.h"
#include "qex/tok.h"
#include "qex/usage.h"

namespace qex {

namespace {

constexpr int32_t kMenuDirective = 38;

int32_t keyword(std::string_view word, std::initializer_list<const char*> list) { return keyword_index(word, list); }

const std::initializer_list<const char*> kKinds = {"&PULLDOWN", "&SIDEBAR", "&MATRIX", "&KEY",
                                                   "&TABLET",   "&DIGITIZER", "&FORM", "&FORCE"};
const std::initializer_list<const char*> kOptions = {"&FORCE", "&PINACTION", "&SIZE", "&STRIPE", "&POSITION", "&TOP"};
const std::initializer_list<const char*> kSizeKinds = {"&FRAME", "&CANVAS"};
const std::initializer_list<const char*> kPlacements = {"&STAGGERED", "&MENUTYPE"};
const std::initializer_list<const char*> kRelative = {"&ABOVE", "&BELOW", "&LEFT", "&RIGHT", "&CENTER"};
const std::initializer_list<const char*> kAnchors = {"&UL", "&UC", "&UR", "&CL", "&CC", "&CR", "&LL", "&LC", "&LR"};
const std::initializer_list<const char*> kTargets = {"&SCREEN", "&DISPLAY", "&THREAD", "&WINDOW"};
constexpr int32_t kForceKind = 8;

// The words of the directive line after the directive word.
struct Words {
  Ftext<kLineMax> buf;
  int32_t length = 0;
  int32_t cls = 1;  // 1 the end of the line

  bool next() {
    LineBlock& l = line_block;
    evl_GetToken(l.line, l.length, l.position, buf, length, cls);
    return cls != 1;
  }
  bool end() const { return cls == 1; }
  std::string text() const { return std::string(buf.c, static_cast<size_t>(std::clamp(length, 0, kLineMax))); }
  // The word with its quoted strings put back and one level of quotes removed.
  std::string restored() {
    Ftext<kLineMax> t;
    t.f().set(text());
    int32_t n = std::clamp(length, 0, kLineMax), st = 0;
    QEXRRV(t, n, 0, st);
    CHRUNQ(t);
    return t.str();
  }
  bool integer(int32_t& value) const {
    int32_t st = -1;
    if (!end()) DECINT(Fstr(text()), length, value, st);
    return st == 0;
  }
  bool number(float& value) const {
    double v = 0;
    int32_t st = -1;
    if (!end()) DECSTR(Fstr(text()), length, v, st);
    value = static_cast<float>(v);
    return st == 0;
  }
  bool force() const { return !end() && keyword(text(), {"&FORCE"}) == 1; }
};

struct MenuRequest {
  Ftext<kMenuFileWidth> file;
  int32_t kind = 0;
  std::string kind_word;  // the kind keyword given
  int32_t handle = 0;
  int32_t force = 0;
  std::array<int32_t, 3> size{1, 0, 0};
  std::array<int32_t, 7> position{};
  Ftext<128> target, stripe;
  Ftext<1024> pin;
  int32_t corners_given = 0;
  std::array<float, 4> corners{};
};

// The placement target: 0 one was read, 1 the line has ended, -1 the word is no target (it is
// left for the caller), -2 a target without its name.
int32_t ADMTGT(Words& w, MenuRequest& r) {
  if (w.end()) return 1;
  const int32_t t = keyword(w.text(), kTargets);
  if (t <= 0) return -1;
  int32_t* p = r.position.data();
  if (t == 1) {
    p[3] = 0;
  } else if (t == 2) {
    p[3] = -2;
    p[4] = 0;
  } else {
    if (!w.next()) return -2;
    r.target.f().set(w.restored());
    p[3] = 0;
    if (t == 3) {
      int32_t id = 0;
      THRID(r.target, id);
      p[3] = id;
    }
    // No window of these programs can be named: a window target is always the screen.
    if (p[3] == 0) {
      queue_value(std::string_view(t == 3 ? "Thread" : "Window"));
      queue_value(r.target.trim());
      QEXMSG(1, Fstr("%1% %2% does not exist, using &SCREEN"));
    }
  }
  w.next();
  return 0;
}

// The y of a point whose x is the current word.
bool second_integer(Words& w, int32_t& y) {
  w.next();
  if (w.integer(y)) return true;
  QEXMSG(2, Fstr("Invalid Y coordinate"));
  return false;
}

// &POSITION's values; 0 or -1.
int32_t position(Words& w, MenuRequest& r) {
  int32_t* p = r.position.data();
  const int32_t placement = keyword(w.text(), kPlacements);
  if (placement == 1) {
    p[0] = -1;
    w.next();
    return 0;
  }
  if (placement == 2) {
    ADMDPS(r.kind, p);
    w.next();
    return 0;
  }
  const int32_t relative = keyword(w.text(), kRelative);
  if (relative > 0) {
    p[0] = relative;
    w.next();
    return ADMTGT(w, r) == -2 ? -1 : 0;
  }
  const int32_t anchor = keyword(w.text(), kAnchors);
  if (anchor == -1) {
    QEXMSG(2, Fstr("Invalid absolute position"));
    return -1;
  }
  if (anchor > 0) {
    p[0] = p[4] = 10 + anchor;
    w.next();
  } else {
    int32_t x = 0, y = 0;
    if (!w.integer(x)) {
      QEXMSG(2, Fstr("Invalid X coordinate"));
      return -1;
    }
    if (!second_integer(w, y)) return -1;
    p[0] = 0;
    p[1] = x;
    p[2] = y;
    w.next();
  }
  const int32_t t = ADMTGT(w, r);
  if (t == -2) return -1;
  if (t != 0) return 0;
  if (w.end()) {
    p[0] = 6;
    return 0;
  }
  // The target's own point: an anchor of it, or a point given by two integers.
  const int32_t second = keyword(w.text(), kAnchors);
  if (second > 0) {
    p[4] = 10 + second;
    if (p[0] == 0) p[0] = 6;
    w.next();
    return 0;
  }
  int32_t x = 0, y = 0;
  if (!w.integer(x)) return 0;  // the next option
  if (!second_integer(w, y)) return -1;
  p[4] = 0;
  p[5] = x;
  p[6] = y;
  if (p[0] == 0) p[0] = 6;
  w.next();
  return 0;
}

// The options of screen menus from the current word to the end of the line; 0 or -1.
int32_t ADMNOP(Words& w, MenuRequest& r) {
  std::set<int32_t> seen;
  while (!w.end()) {
    const int32_t option = keyword(w.text(), kOptions);
    if (option <= 0 || !seen.insert(option).second) return -1;
    switch (option) {
      case 1:  // &FORCE: no effect on a screen menu
        w.next();
        break;
      case 2:
      case 4: {
        if (!w.next()) return -1;
        const std::string text = w.restored();
        if (option == 2) {
          r.pin.f().set(text);
        } else {
          r.stripe.f().set(text);
        }
        w.next();
        break;
      }
      case 3: {
        if (!w.next()) return -1;
        const int32_t kind = keyword(w.text(), kSizeKinds);
        if (kind > 0) {
          r.size[0] = kind;
          w.next();
        }
        int32_t width = 0, height = 0;
        if (!w.integer(width) || width <= 0) {
          QEXMSG(2, Fstr("Invalid width"));
          return -1;
        }
        w.next();
        if (!w.integer(height) || height <= 0) {
          QEXMSG(2, Fstr("Invalid height"));
          return -1;
        }
        r.size[1] = width;
        r.size[2] = height;
        w.next();
        break;
      }
      case 5:
        if (!w.next() || position(w, r) != 0) return -1;
        break;
      case 6:
        hooks.menus.topmost(1);
        w.next();
        break;
      default: return -1;
    }
  }
  return 0;
}

// &FORCE alone at the end of the line, or nothing; false for anything else.
bool force_at_end(Words& w, MenuRequest& r) {
  if (w.end()) return true;
  if (!w.force()) return false;
  r.force = 1;
  w.next();
  return w.end();
}

// The tablet corners x1 y1 x2 y2 (the first already read when `taken` is 1), then &FORCE or
// nothing; false when they do not read.
bool tablet_options(Words& w, MenuRequest& r, int32_t taken) {
  if (taken == 0 && (w.end() || w.force())) return force_at_end(w, r);
  for (int32_t i = taken; i < 4; ++i) {
    if (!w.number(r.corners[static_cast<size_t>(i)])) return false;
    w.next();
  }
  r.corners_given = 1;
  return force_at_end(w, r);
}

bool needs_terminal(int32_t kind) { return kind != kMenuKey && kind != kMenuDigitizer; }

std::string thread_name() {
  const ThreadTable& t = thread_table;
  return t.curthr > 0 ? t.name[static_cast<size_t>(t.curthr - 1)].str() : std::string();
}

}  // namespace

void ADMDPS(const int32_t& kind, int32_t* p) {
  p[3] = -2;
  // The windowed display places menus by kind; any other display staggers them on the screen.
  if (screen_block.dclass != kClassWindowed) {
    p[0] = -1;
    p[3] = 0;
    return;
  }
  switch (kind) {
    case kMenuPulldown:
    case kMenuPulldownBlock:
      p[0] = 17;
      p[4] = 11;
      break;
    case kMenuSidebar:
      p[0] = 13;
      p[4] = 11;
      break;
    case kMenuMatrix:
    case kMenuForm:
      p[0] = 18;
      p[4] = 12;
      break;
    default: break;
  }
}

void ADMENU(const int32_t&, int32_t& status) {
  status = 0;
  MenuRequest r;
  hooks.menus.topmost(0);
  auto failed = [&](bool usage) {
    if (usage) QEXUSG(kMenuDirective);
    if (r.handle != 0) MNCLOS(r.handle);
    r.handle = 0;
    // A menu thread that was just created has no source level to go on with.
    if (source_block.depth == 0) THRABO();
    status = -1;
  };
  Words w;
  if (!w.next()) {
    failed(true);
    return;
  }
  const std::string name = w.restored();
  if (name.empty() || name.size() > static_cast<size_t>(kMenuFileWidth)) {
    failed(true);
    return;
  }
  // The second word: a kind, &FORCE, an option, or a tablet corner.
  bool read_on = false;  // the second word is used up: options begin after it
  int32_t corner_taken = 0;
  if (w.next()) {
    const int32_t k = keyword(w.text(), kKinds);
    if (k >= 1 && k < kForceKind) {
      r.kind = k;
      r.kind_word = *(kKinds.begin() + (k - 1));
      read_on = true;
    } else if (k == kForceKind) {
      r.force = 1;
    } else if (w.text()[0] != '&') {
      if (!w.number(r.corners[0])) {
        failed(true);
        return;
      }
      corner_taken = 1;
      read_on = true;
    }
  }
  SRCFND(r.file, Fstr(name), 2);
  if (r.file.f().blank()) {
    queue_value(name);
    QEXMSG(2, Fstr("Menu file %1% does not exist"));
    failed(false);
    return;
  }
  int32_t st = 0;
  MNOPEN(r.file, r.handle, st);
  if (st != 0) {
    r.handle = 0;
    queue_value(r.file.trim());
    QEXMSG(2, Fstr("Cannot open menu file %1%"));
    failed(false);
    return;
  }
  MNVLID(r.handle, r.file, r.kind, st);
  if (st < 0) {
    r.handle = 0;  // closed by the check
    if (st == -3) {
      queue_value(r.kind_word);
      QEXMSG(2, Fstr("Internal menu type is inconsistent with %1% keyword"));
    } else {
      queue_value(r.file.trim());
      QEXMSG(2, Fstr("File %1% does not contain a valid menu"));
    }
    failed(false);
    return;
  }
  if (r.kind == 0) r.kind = st;
  if (needs_terminal(r.kind) && !QEXOKT(st)) {
    failed(false);
    return;
  }
  if (corner_taken && r.kind != kMenuKey && r.kind != kMenuTablet) {
    failed(true);
    return;
  }
  // Where the window goes by default: by kind while the program has its first thread only,
  // else at the place of the menu this one is opened from, else staggered.
  int32_t* p = r.position.data();
  if (thread_table.next_uid <= 2) {
    ADMDPS(r.kind, p);
  } else if (screen_menu_type(source_block.filtyp)) {
    r.position = source_block.posary;
  } else {
    p[0] = -1;
  }
  if (r.kind == kMenuMatrix) p[0] = -99999;
  if (read_on) w.next();
  bool ok = true;
  switch (r.kind) {
    case kMenuKey: ok = force_at_end(w, r); break;
    case kMenuTablet:
    case kMenuDigitizer: ok = tablet_options(w, r, corner_taken); break;
    default: ok = ADMNOP(w, r) == 0; break;
  }
  if (!ok) {
    failed(true);
    return;
  }
  if (r.stripe.f().blank()) {
    switch (r.kind) {
      case kMenuPulldown:
      case kMenuPulldownBlock: r.stripe.f().set("Pulldown"); break;
      case kMenuSidebar: r.stripe.f().set("Sidebar"); break;
      case kMenuMatrix: r.stripe.f().set("Matrix"); break;
      case kMenuForm: r.stripe.f().set("Form"); break;
      default: r.stripe.f().set(thread_name()); break;
    }
  }
  const int32_t state = r.kind == kMenuTablet ? kSrcTablet : r.kind == kMenuDigitizer ? kSrcDigitizer : r.kind + 20;
  if (tracing(Trace::men)) {
    const std::pair<const char*, std::string> texts[] = {
        {"FILNEW", r.file.str()}, {"STPNEW", r.stripe.str()}, {"PINNEW", r.pin.str()}, {"MNONEW", r.target.str()}};
    for (const auto& [word, text] : texts) trace(Trace::men, "%1,6% %2%", std::string_view(word), text);
    for (int32_t v : r.position) queue_value(v);
    QEXMSG(4, Fstr("POSNEW %1% %2% %3% %4% %5% %6% %7%"));
    trace(Trace::men, "SIZNEW %1% %2% %3%", r.size[0], r.size[1], r.size[2]);
  }
  SRCMEN(r.file, state, r.handle, r.force, r.size.data(), r.position.data(), r.target, r.stripe, r.pin,
         r.corners_given, r.corners.data(), status);
}

}  // namespace qex
