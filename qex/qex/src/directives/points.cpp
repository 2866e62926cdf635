// The directives of point input and the terminal: &GETPOINT, &PUSHPOINT, &FLUSHPOINTS,
// &GETLASTPOINT (which hand their requests to the host program through the fault exchange),
// &TERMINAL, &STATION, &FULLSCREEN, &DALINES, &POPUP and &PT.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "dirline.h"
#include "lineparts.h"
#include "mobase/chr.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "mobase/qexports.h"
#include "msgon.h"
#include "qex/core.h"
#include "qex/directives.h"
#include "qex/engine.h"
#include "qex/qexmsg.h"
#include "qex/services.h"
#include "qex/srcsys.h"
#include "qex/usage.h"

namespace qex {

using namespace dir;

namespace {

// Parses one directive line per handler and either acts on it at once or passes it to the host
// program. The four point handlers run in two passes over the shared fault block: the first checks
// the tokens, fills the block and calls request, and the second finds the fault flag set, clears
// it and uses what came back without reading a token. The terminal handlers finish in a single
// pass, through hooks and display calls, and keep their result in the entry block. Handlers there
// call changed() when a stored setting differs from the one before.
constexpr int32_t kGetPoint = 41, kPushPoint = 42, kFlushPoints = 53, kGetLast = 24, kTerminal = 39, kStation = 52,
                  kFullScreen = 48, kDaLines = 47, kPopup = 59, kPt = 19;
// Resume values that &GETPOINT leaves in the fault block, so that its second pass can tell a point
// that was read from a point that was pushed afterwards. The other point directives make one
// request and use 0.
constexpr int32_t kAfterRead = 301, kAfterPush = 302;
constexpr int32_t kNoGraphics = 9997, kKeyboardSource = -55, kNoDigitizer = -27, kNoPoint = 9999;

// The push option of the &GETPOINT waiting for its point.
bool pending_push = false;

// The first 20 characters of a token read as a real (format F20.0); false when they do not.
bool real_of(std::string_view token, double& value) {
  // A longer token is cut, not refused: 1234567890123456789012 is read as 12345678901234567890,
  // and its last two digits are dropped without a message.
  const std::string t(strip(token.substr(0, std::min<size_t>(20, token.size()))));
  if (t.empty()) return false;
  char* end = nullptr;
  value = std::strtod(t.c_str(), &end);
  // The whole text must be used up by the conversion: 12.5 passes, while 12.5A stops at the A and
  // is refused. By then value has already been overwritten, so callers must not use it after
  // false.
  return end != nullptr && *end == '\0';
}

// Hands a request to the host program: the dispatcher unwinds and calls the handler again
// with its state once the program has served it.
void request(int32_t code, int32_t state, int32_t substate) {
  // Only the control fields are set here; the caller puts its point or device data in the block
  // itself. The status is zeroed so that an earlier answer is not taken for this one, and the flag
  // is what the handler tests on its next entry.
  FaultBlock& f = core().eng.fault;
  f.request = code;
  f.state = state;
  f.resume = substate;
  f.status = 0;
  f.flag = 1;
}

// Types below 2 and type 1039 are refused, so 1 fails and 2 passes. The check stands before the
// request, so that the host program is not asked for a point on such a device.
bool graphic_device(int32_t& status) {
  const int32_t type = VALOF(1);
  if (type >= 2 && type != 1039) return true;
  fail("Not a graphic device", status);
  return false;
}

// The values are queued in the order X, Y, KEY, which the texts must follow with %1%, %2% and %3%.
// The test for tracing comes first, so that no queued value is left over for a later message.
void point_trace(const char* text) {
  if (!tracing(Trace::gen)) return;
  const FaultBlock& f = core().eng.fault;
  MESDBL(f.x, -1);
  MESDBL(f.y, -1);
  MESINT(f.key);
  QEXMSG(4, Fstr(text));
}

// Takes the point from the fault block, so it has to run before the next request overwrites that
// block.
void store_point() {
  Core& c = core();
  const FaultBlock& f = c.eng.fault;
  c.ent.point.x = f.x;
  c.ent.point.y = f.y;
  c.ent.point.key = f.key;
  c.ent.point.set = 1;
  changed();
}

// Turns the status of a push into a trace line or an error. Both &PUSHPOINT and &GETPOINT &PUSH
// end here, so their messages are the same.
bool pushed(int32_t result, int32_t& status) {
  if (result == 0) {
    point_trace("Pushed:/&  X = %1%/&  Y = %2%/&  KEY = %3%");
    return true;
  }
  fail(result == kNoGraphics ? "Unable to push point in non-graphic mode" : "Unable to push point onto point stack",
       status);
  return false;
}

}  // namespace

// ---- Points ----------------------------------------------------------------------------------

void ADGETP(const int32_t&, int32_t& status) {
  Core& c = core();
  FaultBlock& f = c.eng.fault;
  status = 0;
  // Cleared at once, before any return below; if it stayed set, the next &GETPOINT line would be
  // taken for an answer and its tokens would not be read.
  if (f.flag) {
    f.flag = 0;
    if (f.resume == kAfterRead) {
      switch (f.status) {
        case 0: break;
        case kNoGraphics: return fail("Cannot get point in program without graphics", status);
        case kKeyboardSource:
          return fail("Cannot use &GETPOINT &CURRENT if the current coordinate source is KEYBOARD", status);
        case kNoDigitizer: return fail("Digitizer not initialized", status);
        default: return fail("Unable to get point position", status);
      }
      point_trace("Read:/&  X = %1%/&  Y = %2%/&  KEY = %3%");
      // With &PUSH the point is stored only after the push has succeeded, in the kAfterPush
      // branch. Under &TEST the push is left out and the point is stored directly.
      if (pending_push && !c.eng.test) return request(kRequestPush, kStateGetp, kAfterPush);
      return store_point();
    }
    if (f.resume == kAfterPush) {
      // A failed push leaves the point variables unset, since the first pass cleared them.
      if (pushed(f.status, status)) store_point();
      return;
    }
    QEXMSG(3, Fstr("Can't return into fault"));
    return;
  }
  if (!c.ent.point_input) return fail("Cannot get point in program without graphics", status);
  // The table is cut into eight fields of ten characters and the case numbers below are positions
  // in it. Names are padded with blanks to ten; &DIGITIZER fills its field exactly. A new name
  // must keep the width and the order.
  static constexpr char kKeys[] = "&PAGE     &MAP      &CURRENT  &CURSOR   &DIGITIZER&TABLET   &MOUSE    &PUSH     ";
  int32_t kind = 0, device = -109;
  bool push = false;
  for (Token t = next_token(); t.cls != kEnd; t = next_token()) {
    switch (t.cls == kWord ? keyword(kKeys, 10, 8, t.text) : 0) {
      case 1: kind = 1; break;
      case 2: kind = 2; break;
      // &CURRENT puts back both starting values, so &PAGE &CURRENT gives kind 0 again. Later words
      // override earlier ones.
      case 3: kind = 0; device = -109; break;
      case 4: device = -11; break;
      case 5: device = -12; break;
      case 6: device = -13; break;
      case 7: device = -14; break;
      case 8: push = true; break;
      default: return usage(kGetPoint, status);
    }
  }
  // A usage error above keeps the old point, but from here on it is gone, even if the device is
  // then refused.
  c.ent.point.set = 0;
  if (!graphic_device(status)) return;
  f.mode = kind;
  f.flags = device;
  pending_push = push;
  request(kRequestPoint, kStateGetp, kAfterRead);
}

void ADPUSH(const int32_t&, int32_t& status) {
  Core& c = core();
  FaultBlock& f = c.eng.fault;
  status = 0;
  if (f.flag) {
    f.flag = 0;
    pushed(f.status, status);
    return;
  }
  if (!c.ent.point_input) return fail("Cannot push point in program without graphics", status);
  Token key = next_token();
  // Without arguments the point kept by an earlier directive is pushed; otherwise the line must
  // hold KEY, X and Y in that order, such as 65 1.5 2.
  if (key.cls == kEnd) {
    if (!c.ent.point.set) return fail("Point data variables not set by previous &GETPOINT directive", status);
    f.x = c.ent.point.x;
    f.y = c.ent.point.y;
    f.key = c.ent.point.key;
  } else {
    int32_t k = 0;
    double x = 0, y = 0;
    if (key.cls != kWord) return usage(kPushPoint, status);
    if (!integer_of(key.text, 10, k)) return fail("Invalid KEY value", status);
    Token tx = next_token();
    if (tx.cls != kWord) return usage(kPushPoint, status);
    if (!real_of(tx.text, x)) return fail("Invalid X value", status);
    Token ty = next_token();
    if (ty.cls != kWord) return usage(kPushPoint, status);
    if (!real_of(ty.text, y)) return fail("Invalid Y value", status);
    if (!ends_here()) return usage(kPushPoint, status);
    // The fault block is filled only when all three values have been read and the line has ended,
    // so a bad line leaves it as it was.
    f.x = x;
    f.y = y;
    f.key = k;
  }
  // Under &TEST the line is fully checked but nothing is handed to the host program.
  if (c.eng.test) return;
  request(kRequestPush, kStatePush, 0);
}

void ADFLUS(const int32_t&, int32_t& status) {
  FaultBlock& f = core().eng.fault;
  status = 0;
  // The answer to a flush carries nothing to look at, so the second pass only clears the flag.
  if (f.flag) {
    f.flag = 0;
    return;
  }
  // Tokens print the usage and the status stays 0.
  if (!ends_here()) return QEXUSG(kFlushPoints);
  request(kRequestFlush, kStateFlus, 0);
}

void ADGETL(const int32_t&, int32_t& status) {
  Core& c = core();
  FaultBlock& f = c.eng.fault;
  status = 0;
  if (f.flag) {
    f.flag = 0;
    if (f.key == kNoPoint) {
      c.ent.point.set = 0;
      return fail("Previous point has not been set", status);
    }
    return store_point();
  }
  if (!c.ent.point_input) return fail("Cannot get last point in program without graphics", status);
  if (!ends_here()) return usage(kGetLast, status);
  if (!graphic_device(status)) return;
  request(kRequestLast, kStateGetl, 0);
}

// ---- The terminal ----------------------------------------------------------------------------

void ADTERM(const int32_t&, int32_t& status) {
  Core& c = core();
  status = 0;
  Token type = next_token();
  if (type.cls != kWord) return usage(kTerminal, status);
  const std::string name = upper(restored(type.text));
  static constexpr char kDevices[] = "&CURSOR &TABLET &MOUSE  &KEYPAD ";
  int32_t device = 0;
  Token d = next_token();
  if (d.cls != kEnd) {
    device = d.cls == kWord ? keyword(kDevices, 8, 4, d.text) : 0;
    // Zero is an unknown word or a token of another class and ends in the usage text; an ambiguous
    // word comes back negative and passes this test.
    if (device == 0 || !ends_here()) return usage(kTerminal, status);
    if (device < 0) device = 0;  // an ambiguous device counts as none
  }
  int32_t st = 0;
  c.hooks.terminal_select(Fstr(name), st);
  if (st != 0) {
    c.ent.terminal_set = 0;
    queue_value(std::string_view(name));
    switch (st) {
      case -1: return fail("Unknown terminal type %1%", status);
      case -2: return fail("Error reading terminal configuration file for terminal %1%", status);
      case -12: return fail("Unable to initialize workstation %1%", status);
      default: return fail("Error initializing terminal", status);
    }
  }
  if (c.scr.dclass == kClassWindowed) VALOFS(1, 9999);
  // k counts from 1 in fields of eight characters: k = 3 starts at offset 16 and gives &MOUSE.
  auto device_name = [&](int32_t k) { return std::string(strip(std::string_view(kDevices + (k - 1) * 8, 8))); };
  bool accepted = false;
  if (device > 0) {
    // The hook gets a copy, so device still names the requested one in the message below.
    int32_t offered = device;
    c.hooks.input_device(offered, st);
    accepted = st == 0;
    if (!accepted) {
      queue_value(std::string_view(device_name(device)));
      QEXMSG(1, Fstr("Terminal does not support device %1%"));
    }
  }
  // Tries the devices in table order until one is accepted. If none is, the terminal stays
  // selected all the same. The substitute is reported only when a device was asked for by name.
  for (int32_t k = 1; k <= 4 && !accepted; ++k) {
    int32_t offered = k;
    c.hooks.input_device(offered, st);
    if (st != 0) continue;
    accepted = true;
    if (device > 0) {
      queue_value(std::string_view(device_name(k)));
      QEXMSG(1, Fstr("Using device %1% instead"));
    }
  }
  c.ent.terminal_set = 1;
  changed();
  // Mode 1 is &ON in the numbering of ADFULL. A mode chosen earlier is left alone.
  if (c.ent.fullscreen == 0) {
    P23MOD(1, st);
    c.ent.fullscreen = 1;
  }
}

void ADSTAT(const int32_t&, int32_t& status) {
  status = 0;
  Token name = next_token();
  if (name.cls != kWord || name.text.size() > 128) return usage(kStation, status);
  const std::string station = restored(name.text);
  std::string args = restored(strip(line_from(name.after)));
  // SRCSTA is given at least one blank, not a text of length zero.
  if (args.empty()) args.push_back(' ');
  int32_t st = 0;
  SRCSTA(Fstr(station), Fstr(args), st);
  if (st != 0) {
    queue_value(std::string_view(station));
    return fail("Station %1% does not exist", status);
  }
  EntryBlock& e = core().ent;
  if (e.station.trim() != station) changed();
  e.station.f().set(station);
}

void ADFULL(const int32_t&, int32_t& status) {
  Core& c = core();
  status = 0;
  static constexpr char kKeys[] = "&OFF     &ON      &POPUP   &NOPAGING";
  Token t = next_token();
  const int32_t k = t.cls == kWord ? keyword(kKeys, 9, 4, t.text) : 0;
  // Catches both an unknown word (0) and an ambiguous one (negative) before k is used as an offset
  // into the table.
  if (k < 1) return usage(kFullScreen, status);
  int32_t placement[4] = {0, 0, 0, 0};
  if (k == 3) {
    if (!popup_placement(kFullScreen, placement, status)) return;
  } else if (!ends_here()) {
    return usage(kFullScreen, status);
  }
  if ((k == 2 || k == 3) && !QEXOKT(status)) return;
  int32_t st = 0;
  // The mode is the table position less one: &OFF 0, &ON 1, &POPUP 2, &NOPAGING 3. The same number
  // is kept in fullscreen.
  P23MOD(k - 1, st);
  if (st != 0) {
    queue_value(std::string_view(strip(std::string_view(kKeys + (k - 1) * 9, 9))));
    QEXMSG(1, Fstr("cannot set &FULLSCREEN %1%"));
    return;
  }
  if (c.ent.fullscreen != k - 1) changed();
  c.ent.fullscreen = k - 1;
  // The placement follows the switch to popup mode. If it is refused the usage is shown, but the
  // mode is already set and stored.
  if (k == 3) {
    P23PPS(placement, st);
    if (st != 0) return usage(kFullScreen, status);
  }
}

void ADDALI(const int32_t&, int32_t& status) {
  if (!QEXOKT(status)) return;
  Token t = next_token();
  int32_t lines = 0;
  // The order of the tests matters: lines is compared only after the conversion has succeeded.
  // Zero is accepted.
  if (t.cls != kWord || !integer_of(t.text, 10, lines) || lines < 0 || !ends_here()) return usage(kDaLines, status);
  core().hooks.dialog_lines(lines);
}

void ADPOPU(const int32_t&, int32_t& status) {
  if (!QEXOKT(status)) return;
  Token name = next_token();
  if (name.cls != kWord || name.text.size() > 128) return usage(kPopup, status);
  const std::string file = restored(name.text);
  int32_t placement[4] = {0, 0, 0, 0}, n = 0;
  for (Token t = next_token(); t.cls != kEnd; t = next_token()) {
    // The count is tested first, so a fifth number is refused before it could be written past the
    // end of placement.
    if (n == 4 || t.cls != kWord || !integer_of(t.text, 10, placement[n])) return usage(kPopup, status);
    ++n;
  }
  // The listing window takes its place from the display layer; the values are checked.
  int32_t st = 0;
  // The third and fourth numbers go first: 5 10 20 60 is checked as 20, 60, 5, 10. Numbers left
  // out stay 0, and with none at all the check is skipped.
  if (n > 0) SMGCHK(placement[2], placement[3], placement[0], placement[1], st);
  if (st == 0) SMGFIL(Fstr(file), 0, st);
  if (st == -1) {
    queue_value(std::string_view(file));
    return fail("Cannot open file %1%", status);
  }
  if (st != 0) return fail("Invalid positioning parameters", status);
}

void ADPT(const int32_t&, int32_t& status) {
  EntryBlock& e = core().ent;
  status = 0;
  Token t = next_token();
  // A bare &PT means the same as &PT &SINGLE.
  const int32_t k = t.cls == kEnd ? 1 : t.cls == kWord ? keyword("&SINGLE&ON    &OFF   ", 7, 3, t.text) : 0;
  if (k < 1 || (t.cls != kEnd && !ends_here())) return usage(kPt, status);
  if (k == 1) {
    // Good for one prompt: QEXDPR clears it after showing the stamp. The lasting switch in stamps
    // is not touched.
    e.stamp_once = 1;
    return;
  }
  const int32_t on = k == 2 ? 1 : 0;
  if (e.stamps != on) changed();
  e.stamps = on;
}

}  // namespace qex
