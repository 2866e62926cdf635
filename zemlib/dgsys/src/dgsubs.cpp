// The generic line driver: a tablet that sends one text line per reading (key text, x, y in
// its counts), driven by the description in dgcom.
#include <cmath>
#include <cstring>

#include "dgintf/dgintf.h"
#include "dgsys/dgsys.h"
#include "mobase/base.h"
#include "mobase/fmtread.h"
#include "stubs/position.h"

DigitizerDescription dgcom;

namespace {

constexpr int32_t kReadFailures = 10;  // failed reads in a row that end a request
constexpr int32_t kReplyLines = 64;    // lines without a repeated reply that end the handshake
constexpr double kStripTop = 0.3499999940395355;  // 0.35 in single precision
constexpr double kMoved = 0.001;       // raw counts a move must exceed to move the band
constexpr double kFarX = -12345.0, kFarY = -54321.0;

bool defined(int which) { return dgcom.lengths[which] > 0; }

// Sends a string of the description when it is defined; false when the write failed.
bool send(int which) {
  if (!defined(which)) return true;
  const int32_t used = dgcom.lengths[which] < 30 ? dgcom.lengths[which] : 30;
  int32_t st = 0;
  DgcWrite(Fstr(dgcom.strings[which], 30), used, st);
  return st == 0;
}

// The state of one call: the pending band start, the tracked raw position, the record counter,
// and the reads that failed in a row.
struct Call {
  bool band_pending = false;
  double tracked_x = kFarX, tracked_y = kFarY;
  int32_t counter = 0;
  int32_t failures = 0;
  char line[kDigitizerLine];

  void untrack() {
    tracked_x = kFarX;
    tracked_y = kFarY;
    counter = 0;
  }
  // The next line, after the prompt string, read with the record format.
  enum Record { kFailed, kSkipped, kEnded, kRead };
  Record next_record(char* text, double& x, double& y) {
    if (!send(kDgPrompt)) return kFailed;
    int32_t count = 0;
    DgcReadLine(Fstr(line, kDigitizerLine), kDigitizerLine, count);
    if (count < 0) return ++failures >= kReadFailures ? kFailed : kSkipped;
    failures = 0;
    const int32_t st = dgrecord(Fstr(line, kDigitizerLine), text, x, y);
    return st == 0 ? kRead : st < 0 ? kEnded : kSkipped;
  }
  // Reads records until one whose key code satisfies the test, or the end of a record; false
  // when the line fails. The raw x and y of the last record read stay.
  template <typename Test>
  bool read_until(Test test, double& x, double& y) {
    for (;;) {
      char text[4];
      int32_t code = 0;
      switch (next_record(text, x, y)) {
        case kFailed: return false;
        case kEnded: return true;
        case kRead:
          if (dgkeycode(text, code) && test(code)) return true;
          break;
        case kSkipped: break;
      }
    }
  }
};

bool stream_mode() { return dgcom.point_mode == 0; }

// Drains the port until it is quiet; false when the line fails for good.
bool drain() {
  char buf[kDigitizerLine];
  for (int32_t failures = 0;;) {
    int32_t count = 0;
    DgcRead(Fstr(buf, kDigitizerLine), kDigitizerLine, count);
    if (count == 0) return true;
    if (count > 0) {
      failures = 0;
    } else if (++failures >= kReadFailures) {
      return false;
    }
  }
}

// Reads lines until one equals the device reply. At open each other line becomes the reply
// (`learn`), so the first line that repeats the one before it ends the loop. False after 64
// lines without it, or when reads keep failing.
bool await_reply(bool learn) {
  Call c;
  for (int32_t lines = 0; lines < kReplyLines;) {
    int32_t count = 0;
    DgcReadLine(Fstr(c.line, kDigitizerLine), kDigitizerLine, count);
    if (count < 0) {
      if (++c.failures >= kReadFailures) return false;
      continue;
    }
    c.failures = 0;
    const Fstr reply(dgcom.device_reply, 40);
    if (Fstr(c.line, count) == reply) return true;
    if (learn) reply.set(std::string_view(c.line, static_cast<size_t>(count)));
    ++lines;
  }
  return false;
}

void band(double mx, double my) {
  STARTPOSITION_F(dgcom.last_point[0], dgcom.last_point[1]);
  UPDATEPOSITION_F(mx, my);
}

void open_device(int32_t& status) {
  DgcOpen(Fstr(dgcom.port, 128), status);
  if (status != 0) {
    status = -1;
    return;
  }
  bool ok = send(kDgInit) && send(kDgPoint);
  dgcom.point_mode = 1;
  if (ok && defined(kDgQuery)) {
    ok = send(kDgQuery) && send(kDgQuery);
    Fstr(dgcom.device_reply, 40).clear();
    ok = ok && await_reply(true);
  }
  if (!ok) {
    DgcClose();
    status = -1;
    return;
  }
  dgcom.key_codes[0] = kStateIdle;
  dgcom.last_point[0] = dgcom.last_point[1] = 0.0;
  dgcom.continuous = 0;
}

void close_device(int32_t& status) {
  bool ok = true;
  if (stream_mode()) ok = send(kDgPoint);
  ok = send(kDgStop) && ok;
  DgcClose();
  if (!ok) status = -1;
}

void flush(int32_t& status) {
  if (stream_mode() && defined(kDgPoint)) {
    if (!send(kDgPoint)) {
      status = -1;
      return;
    }
    dgcom.point_mode = 1;
  }
  const bool ok = defined(kDgQuery) ? send(kDgQuery) && await_reply(false) : drain();
  if (!ok) status = -1;
  dgcom.key_codes[0] = kStateIdle;
}

// Request 8: records until one of key code 99, read into the caller's x and y as counts.
void await_release(double& x, double& y, int32_t& status) {
  if (!stream_mode()) return;
  Call c;
  if (!c.read_until([](int32_t code) { return code == kKeyMoved; }, x, y)) status = -1;
}

// The read loop of requests 2, 3 and 5 (and unknown codes).
void read_loop(int32_t request, Call& c, double& x, double& y, int32_t& key, int32_t& status) {
  DigitizerDescription& d = dgcom;
  for (;;) {
    char text[4];
    double rx = 0, ry = 0;
    const Call::Record r = c.next_record(text, rx, ry);
    if (r == Call::kFailed) {
      status = -1;
      return;
    }
    if (r != Call::kRead) continue;
    x = rx / d.x_scale + d.x_offset;
    y = ry / d.y_scale + d.y_offset;
    if (!(x >= 0 && x <= d.table_width && y >= 0 && y <= d.table_height)) continue;
    double mx = 0, my = 0;
    DGXFRM(x, y, mx, my);
    if (key != -2) return;  // the point that follows a keypad pick
    if (d.menu_strip && y <= kStripTop && x <= 3.0) {
      key = static_cast<int32_t>(x / 0.25);
      if (key == 11) key = kKeyErase;
      if (d.menu_then_point && (request == 2 || request == 5)) continue;
      return;
    }
    int32_t code = 0;
    if (!dgkeycode(text, code)) continue;
    if (code == kKeyMoved && stream_mode() && !d.release_wait && d.continuous) {
      code = 1;  // continuous capture: every record a press of key 1
    } else {
      if (code != kKeySpecial && d.continuous) {
        band(mx, my);
        c.band_pending = false;
        d.continuous = 0;
      }
      if (code == kKeyMoved) {
        if (stream_mode()) {
          if (c.band_pending) {
            STARTPOSITION_F(d.last_point[0], d.last_point[1]);
            c.band_pending = false;
          }
          if (std::fabs(rx - c.tracked_x) > kMoved || std::fabs(ry - c.tracked_y) > kMoved) {
            UPDATEPOSITION_F(mx, my);
            c.tracked_x = rx;
            c.tracked_y = ry;
            c.counter = 0;
          }
          if (++c.counter == 5) {
            UPDDISP();
            c.counter = 0;
          }
        }
        d.key_codes[0] = kStateIdle;
        continue;
      }
      if (code == kKeySpecial && stream_mode() && !d.release_wait) {
        c.untrack();
        if (d.key_codes[0] != kStateSpecial) {
          d.continuous = !d.continuous;
          if (!d.continuous) {
            band(mx, my);
            c.band_pending = false;
          }
        }
        d.key_codes[0] = kStateSpecial;
        continue;
      }
    }
    d.last_point[0] = mx;
    d.last_point[1] = my;
    c.untrack();
    if (stream_mode() && d.release_wait) {
      // The press is over when a record of another code comes.
      double ox = 0, oy = 0;
      if (!c.read_until([code](int32_t other) { return other != code; }, ox, oy)) {
        status = -1;
        return;
      }
    }
    key = code;
    d.key_codes[0] = code;
    return;
  }
}

}  // namespace

int32_t dgrecord(Fstr line, char* key_text, double& raw_x, double& raw_y) {
  FmtItem items[3] = {FmtItem::of(Fstr(key_text, 4)), FmtItem::of(raw_x), FmtItem::of(raw_y)};
  return FMTRD(Fstr(dgcom.record_format, 40), line, items, 3);
}

bool dgkeycode(const char* key_text, int32_t& code) {
  const int32_t n = dgcom.key_count < kDigitizerKeys ? dgcom.key_count : kDigitizerKeys;
  for (int32_t k = 0; k < n; ++k) {
    if (std::memcmp(dgcom.key_texts[k], key_text, 4) == 0) {
      code = dgcom.key_codes[k + 1];
      return true;
    }
  }
  return false;
}

void DGSUBS(const DigitizerRequest& request, double& x, double& y, int32_t& key, int32_t& status) {
  DigitizerDescription& d = dgcom;
  Call c;
  status = 0;
  if (request == 5) {
    if (d.point_mode && defined(kDgStream)) {
      if (!send(kDgStream)) status = -1;
      d.point_mode = 0;
    }
    if (defined(kDgStream)) c.band_pending = true;
  }
  if ((request == 2 || request == 3) && stream_mode() && defined(kDgPoint)) {
    if (!send(kDgPoint)) status = -1;
    d.point_mode = 1;
  }
  key = -2;
  if (status != 0) return;
  switch (request) {
    case 1: open_device(status); return;
    case 4: close_device(status); return;
    case 6: flush(status); return;
    case 7:
      if (!send(kDgPrompt)) status = -1;
      return;
    case 8: await_release(x, y, status); return;
    case 9:
      if (stream_mode() && defined(kDgPoint)) {
        if (!send(kDgPoint)) {
          status = -1;
          return;
        }
        d.point_mode = 1;
        if (!drain()) status = -1;
      }
      return;
    default:
      read_loop(request, c, x, y, key, status);
      if (stream_mode() && !c.band_pending) ENDPOSITION_F();
      return;
  }
}
