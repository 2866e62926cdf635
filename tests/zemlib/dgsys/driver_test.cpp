// The generic line driver on a pseudo-terminal, with a scripted tablet on its master side: the
// open handshake, points and keys scaled onto the table, the keypad strip and the keypad number,
// stream mode with its band, display updates, continuous capture and release waits, the
// requests that drain the port, the failures that end a request, and table points carried onto
// the map by a fitted transformation.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../dgintf/tablet.h"
#include "dgintf/dgintf.h"
#include "dgsys/dgsys.h"
#include "mobase/base.h"
#include "mobase/slots.h"

// The band and the display as the driver works them: recorded.
std::vector<std::string> events;
namespace {
std::string point(const char* what, double x, double y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %g %g", what, x, y);
  return buf;
}
void display() { events.push_back("display"); }
}  // namespace
void STARTPOSITION_F(const double& x, const double& y) { events.push_back(point("start", x, y)); }
void UPDATEPOSITION_F(const double& x, const double& y) { events.push_back(point("update", x, y)); }
void ENDPOSITION_F() { events.push_back("end"); }

namespace {

using tablet::Step;
using tablet::Tablet;

// One device line: the key text in 4 characters, then x and y in 10 each.
std::string rec(const char* key, double x, double y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%-4s%10.4f%10.4f\n", key, x, y);
  return buf;
}

// A description of a tablet of 100 by 80 units, scale 1, with the keys K1 (1), K2 (2), M (the
// moved record, 99) and T (the special key, 98), and the lines given.
std::string description(const Tablet& t, const std::string& more) {
  return "format = (A4,2F10.0)\nport = " + t.port() + ":9600\nwidth = 100\nheight = 80\n" +
         "key = K1 1\nkey = K2 2\nkey = M 99\nkey = T 98\n" + more;
}

class Driver : public ::testing::Test {
 public:
  void SetUp() override {
    events.clear();
    DGTRST();
    CALL_SetCall(BASE_Call(66, slot_routine(&display)));
  }
  void TearDown() override {
    CALL_SetCall(BASE_Call(66, nullptr));
    DgcClose();
    dgcom = DigitizerDescription{};
    DGTRST();
  }
  // Loads the description and opens the device: the status of request 1.
  int32_t open(const Tablet& t, const std::string& more) {
    int32_t line = 0;
    std::string why;
    EXPECT_EQ(dgload_text(description(t, more), line, why), 0) << line << ": " << why;
    return request(1);
  }
  // Sends the prompt (request 7), on which the tablet sends its lines, and waits until they
  // are all on the port: the requests after it then read without a quiet spell.
  bool prompted(const Tablet& t, const std::string& lines) {
    return request(7) == 0 && t.wait_input(static_cast<int>(lines.size()));
  }
  int32_t request(int32_t r) {
    double x = 0, y = 0;
    int32_t key = 0, status = 9;
    DGINTF(r, x, y, key, status);
    return status;
  }
  struct Answer {
    int32_t status, key;
    double x, y;
  };
  Answer ask(int32_t r) {
    Answer a{9, 0, -1, -1};
    DGINTF(r, a.x, a.y, a.key, a.status);
    return a;
  }
};

TEST_F(Driver, OpenLearnsTheReply) {
  Tablet t({{"Q\nQ\n", "A\nB\nB\n"}});
  ASSERT_TRUE(t.ready());
  ASSERT_EQ(open(t, "init = \"\\eI\"\npoint = P\nquery = Q\nstop = X\n"), 0);
  EXPECT_EQ(Fstr(dgcom.device_reply, 40).str(), "B");
  EXPECT_EQ(dgcom.point_mode, 1);
  EXPECT_EQ(dgcom.key_codes[0], kStateIdle);
  EXPECT_EQ(dgcom.last_point[0], 0);
  EXPECT_EQ(dgcom.continuous, 0);
  EXPECT_EQ(request(4), 0);
  EXPECT_EQ(dgcport.fd, -1);
  EXPECT_EQ(t.received(), "\x1bI\nP\nQ\nQ\nX\n");
}

TEST_F(Driver, PointsAndKeysOnTheTable) {
  // Counts: 10 a unit across, 20 a unit up, the table's origin at counts (-10, 10).
  const struct {
    std::string line;
    bool returned;
    int32_t key;
    double x, y;
  } cases[] = {
      {rec("K1", 100, 210), true, 1, 11, 10},
      {rec("K2", 990, 1610), true, 2, 100, 80},      // exactly the table's width and height
      {rec("K1", 990.001, 500), false, 0, 0, 0},     // slightly past the width
      {rec("K1", -20, 500), false, 0, 0, 0},         // left of the table
      {rec("K1", 500, 1610.1), false, 0, 0, 0},      // above it
      {rec("K2", -10, 10), true, 2, 0, 0},           // its corner
      {rec("ZZ", 100, 100), false, 0, 0, 0},         // no such key
      {"K1  not a number at all\n", false, 0, 0, 0},  // the record format fails
      {rec("K1", 500, 500), true, 1, 51, 24.5},
  };
  std::string lines;
  for (const auto& c : cases) lines += c.line;
  Tablet t({{"go\n", lines}});
  ASSERT_EQ(open(t, "prompt = go\nxscale = 10\nyscale = 20\nxoffset = 1\nyoffset = -0.5\n"), 0);
  for (const auto& c : cases) {
    if (!c.returned) continue;
    double x = -1, y = -1;
    int32_t key = 0;
    DGCOR(x, y, key);
    EXPECT_EQ(key, c.key) << c.line;
    EXPECT_EQ(x, c.x) << c.line;
    EXPECT_EQ(y, c.y) << c.line;
    EXPECT_EQ(dgcom.key_codes[0], c.key);
  }
  // The prompt went before every line read.
  std::string prompts;
  for (size_t k = 0; k < std::size(cases); ++k) prompts += "go\n";
  EXPECT_EQ(t.received(), prompts);
  EXPECT_TRUE(events.empty()) << "point mode draws no band";
}

TEST_F(Driver, KeypadStrip) {
  const struct {
    std::string line;
    int32_t key;
  } cases[] = {
      {rec("K1", 2.8, 0.2), 12},   // cell 11 folds into 12
      {rec("K1", 3.0, 0.2), 12},
      {rec("K1", 0.1, 0.2), 0},
      {rec("K1", 0.6, 0.3499), 2},
      {rec("K2", 1.0, 0.36), 2},   // above the strip: the key text counts
      {rec("K2", 1.0, 0.35), 2},   // 0.35 lies above its single-precision value
      {rec("K1", 3.01, 0.1), 1},   // right of the strip
      {rec("K2", 2.2, 0.1), 8},    // read by a request code of no meaning of its own
  };
  std::string lines;
  for (const auto& c : cases) lines += c.line;
  Tablet t({{"P\n", lines}});
  ASSERT_EQ(open(t, "point = P\nmenu_strip = 1\n"), 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    int32_t key = -5;
    if (k + 1 < std::size(cases)) {
      DGKEY(key);
    } else {
      key = ask(10).key;
    }
    EXPECT_EQ(key, cases[k].key) << cases[k].line;
  }
}

// The keypad's key k on the strip (12, the erase key, in the last cell).
std::string digit(int k) { return rec("K1", k == 12 ? 2.9 : 0.25 * k + 0.1, 0.1); }

TEST_F(Driver, KeypadNumber) {
  const struct {
    std::vector<int> keys;
    int32_t number;
    std::string echo;
  } cases[] = {
      {{1, 2, 3, 10}, 123, "123"},
      {{1, 2, 12, 3, 10}, 13, "12\b3"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 7}, 123456789, "123456789\a"},  // nine digits end the entry
      {{12, 10}, 0, "\a"},
      {{12, 5, 10}, 5, "\a5"},
  };
  // Each entry begins with a flush: the query, answered before the keys come.
  std::vector<Step> script = {{"Q\nQ\n", "OK\nOK\n"}};
  for (const auto& c : cases) {
    std::string lines = "OK\n";
    for (int k : c.keys) lines += digit(k);
    script.push_back({"Q\n", lines});
  }
  Tablet t(script);
  ASSERT_EQ(open(t, "query = Q\nmenu_strip = 1\n"), 0);
  for (const auto& c : cases) {
    int32_t number = -1;
    testing::internal::CaptureStdout();
    DGNUMB(number);
    const std::string echo = testing::internal::GetCapturedStdout();
    EXPECT_EQ(number, c.number) << c.echo;
    EXPECT_EQ(echo, c.echo);
    char prompt[8];
    int32_t length = 0;
    PRMGET(Fstr(prompt, 8), length);
    EXPECT_EQ(std::string(prompt, length), "*");
  }
  // No digitizer: the entry is empty.
  dgcom.device_type = 0;
  int32_t number = -1;
  DGNUMB(number);
  EXPECT_EQ(number, 0);
}

TEST_F(Driver, StreamModeBandAndDisplay) {
  // Scenario 1: the band follows the cursor; small moves bring the display up to date on the
  // fourth, then on every fifth; a button ends the request.
  std::string one = rec("M", 10, 10);
  const double small[9][2] = {{10.0005, 10}, {10, 10}, {9.9995, 10.0009}, {10, 10},
                              {10, 9.9991}, {10, 10}, {10.0009, 10}, {10, 10}, {10, 10}};
  for (const auto& s : small) one += rec("M", s[0], s[1]);
  one += rec("M", 20, 20) + rec("K1", 30, 30);
  // Scenario 2: the special key held over three records toggles continuous capture once; a
  // moved record is then a press of key 1 at once, also in the next request.
  const std::string two = rec("T", 50, 50) + rec("T", 50, 50) + rec("T", 50, 50) + rec("M", 60, 60);
  const std::string three = rec("M", 61, 61);
  // Scenario 3: the special key turns capture off (band from the last point), a moved record
  // lets it toggle again, and a button under capture ends both.
  const std::string four =
      rec("T", 70, 70) + rec("T", 70, 70) + rec("M", 71, 71) + rec("T", 72, 72) + rec("K1", 80, 80);
  const std::string all = one + two + three + four;
  Tablet t({{"?\n", all}});
  ASSERT_EQ(open(t, "stream = S\npoint = P\nprompt = ?\n"), 0);
  // X = 2x + 100, Y = 3y + 200: the band is drawn in map units.
  double m[8] = {2, 0, 0, 3, 100, 200, 0, 0};
  int32_t kind = 1;
  DGMATX(1, kind, m);
  ASSERT_TRUE(prompted(t, all));

  Answer a = ask(5);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 30);
  EXPECT_EQ(a.y, 30);
  EXPECT_EQ(dgcom.point_mode, 0);
  const std::vector<std::string> first = {"start 0 0", "update 120 230", "display", "display", "update 140 260", "end"};
  EXPECT_EQ(events, first);
  EXPECT_EQ(dgcom.last_point[0], 160);
  EXPECT_EQ(dgcom.last_point[1], 290);

  events.clear();
  a = ask(5);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 60);
  EXPECT_EQ(dgcom.continuous, 1);
  EXPECT_TRUE(events.empty()) << events.front();
  a = ask(5);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 61);
  EXPECT_EQ(dgcom.continuous, 1);

  events.clear();
  a = ask(5);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 80);
  EXPECT_EQ(dgcom.continuous, 0);
  const std::vector<std::string> fourth = {"start 222 383", "update 240 410", "update 242 413",
                                           "start 222 383", "update 260 440", "end"};
  EXPECT_EQ(events, fourth);
  EXPECT_EQ(t.queued(), 0);
  // The stream-mode string went once, the prompt before every line.
  const std::string got = t.received();
  EXPECT_EQ(got.substr(0, 4), "P\n?\n");
  EXPECT_EQ(got.find("S\n"), 4u);
  EXPECT_EQ(got.find("S\n", 5), std::string::npos);
}

TEST_F(Driver, MenuThenPoint) {
  const std::string lines = rec("K1", 0.8, 0.1) + rec("K1", 500, 5) + rec("K2", 7, 7)  // point read
                            + rec("K1", 0.8, 0.1)                                      // key read
                            + rec("K1", 1.3, 0.1) + rec("M", 6, 6);                    // stream read
  Tablet t({{"?\n", lines}});
  ASSERT_EQ(open(t, "stream = S\nprompt = ?\nmenu_strip = 1\nmenu_then_point = 1\n"), 0);
  ASSERT_TRUE(prompted(t, lines));
  // The keypad pick, then the next point on the table (one off the table is skipped).
  Answer a = ask(2);
  EXPECT_EQ(a.key, 3);
  EXPECT_EQ(a.x, 7);
  EXPECT_EQ(a.y, 7);
  // A key read ends with the pick.
  a = ask(3);
  EXPECT_EQ(a.key, 3);
  EXPECT_EQ(a.x, 0.8);
  // A stream read takes the next record, whatever its key.
  a = ask(5);
  EXPECT_EQ(a.key, 5);
  EXPECT_EQ(a.x, 6);
  EXPECT_EQ(t.queued(), 0);
}

TEST_F(Driver, ReleaseWaitAndDrain) {
  const std::string lines = rec("K1", 10, 10)                                         // to stream mode
                            + rec("K1", 50, 50) + rec("K1", 50, 50) + rec("M", 70, 90)  // wait for release
                            + rec("K2", 1, 1) + rec("K2", 2, 2);                      // drained
  Tablet t({{"?\n", lines}});
  ASSERT_EQ(open(t, "stream = S\npoint = P\nprompt = ?\nxscale = 10\nyscale = 10\n"), 0);
  ASSERT_TRUE(prompted(t, lines));
  // In point mode the wait for release returns at once.
  Answer a = ask(8);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(t.queued(), static_cast<int>(lines.size()));
  a = ask(5);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 1);
  // In stream mode it reads until a moved record, whose raw counts it gives back.
  a = ask(8);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.x, 70);
  EXPECT_EQ(a.y, 90);
  // Back to point mode: the point-mode string, and what is pending is drained.
  EXPECT_EQ(request(9), 0);
  EXPECT_EQ(dgcom.point_mode, 1);
  EXPECT_EQ(t.queued(), 0);
  EXPECT_EQ(request(9), 0) << "in point mode nothing is sent";
  const std::string got = t.received();
  EXPECT_EQ(got.find("P\n", 2), got.size() - 2) << got;
}

TEST_F(Driver, ReleaseWaitFlag) {
  // With the flag, a press in stream mode is returned once a record of another code comes.
  const std::string lines = rec("K1", 10, 10) + rec("K1", 11, 11) + rec("M", 12, 12) + rec("T", 13, 13) + rec("M", 14, 14);
  Tablet t({{"?\n", lines}});
  ASSERT_EQ(open(t, "stream = S\nprompt = ?\nrelease_wait = 1\n"), 0);
  EXPECT_EQ(VALDG(2), 1);
  ASSERT_TRUE(prompted(t, lines));
  Answer a = ask(5);
  EXPECT_EQ(a.key, 1);
  EXPECT_EQ(a.x, 10);
  // The special key is an ordinary press under the flag.
  a = ask(5);
  EXPECT_EQ(a.key, 98);
  EXPECT_EQ(a.x, 13);
  EXPECT_EQ(dgcom.continuous, 0);
  EXPECT_EQ(t.queued(), 0);
}

TEST_F(Driver, TablePointsOntoTheMap) {
  // Four control points digitized, their map points from a known affine, then a fifth point.
  const double table[8] = {1, 1, 90, 2, 88, 70, 3, 75};
  auto on_map = [](double x, double y, double& X, double& Y) {
    X = 0.5 * x - 0.1 * y + 4000;
    Y = 0.2 * x + 0.6 * y + 9000;
  };
  std::string lines;
  for (int k = 0; k < 4; ++k) lines += rec("K1", table[2 * k] * 100, table[2 * k + 1] * 100);
  lines += rec("K2", 4000, 3000) + rec("K1", 5000, 1000);
  Tablet t({{"P\n", lines}});
  ASSERT_EQ(open(t, "point = P\nxscale = 100\nyscale = 100\n"), 0);
  double got[8], map[8];
  for (int k = 0; k < 4; ++k) {
    int32_t key = 0;
    DGCOR(got[2 * k], got[2 * k + 1], key);
    EXPECT_EQ(key, 1);
    on_map(table[2 * k], table[2 * k + 1], map[2 * k], map[2 * k + 1]);
  }
  double scale, trms, mrms, tres[4], mres[4];
  int32_t status = 9;
  DGTRAN(4, map, got, 1, scale, trms, mrms, tres, mres, status);
  ASSERT_EQ(status, 0);
  for (int k = 0; k < 4; ++k) {
    double X, Y;
    DGXFRM(got[2 * k], got[2 * k + 1], X, Y);
    EXPECT_NEAR(X, map[2 * k], 1e-9);
    EXPECT_NEAR(Y, map[2 * k + 1], 1e-9);
  }
  double x, y, X, Y, wantX, wantY;
  int32_t key = 0;
  DGCOR(x, y, key);
  EXPECT_EQ(key, 2);
  DGXFRM(x, y, X, Y);
  on_map(40, 30, wantX, wantY);
  EXPECT_NEAR(X, wantX, 1e-9);
  EXPECT_NEAR(Y, wantY, 1e-9);
  // A stream point comes carried onto the map at once.
  DGSXFM(X, Y, key);
  EXPECT_EQ(key, 1);
  on_map(50, 10, wantX, wantY);
  EXPECT_NEAR(X, wantX, 1e-9);
  EXPECT_NEAR(Y, wantY, 1e-9);
}

// A row's requests: the answer of the last.
using Act = std::function<Driver::Answer(Driver&, Tablet&)>;
// Opens with the description lines, then asks for the request.
Act after_open(int32_t r, const std::string& more) {
  return [=](Driver& d, Tablet& t) {
    const int32_t st = d.open(t, more);
    return st != 0 ? Driver::Answer{st, 0, 0, 0} : d.ask(r);
  };
}

TEST_F(Driver, FailuresEndInBoundedTime) {
  const std::string forty = rec("K1", 12, 34).substr(0, 24) + std::string(16, '9') + "\n";
  std::string replies;
  for (int k = 0; k < 100; ++k) replies += "R" + std::to_string(k) + "\n";
  const struct {
    std::string what;
    std::vector<Step> script;
    Act act;
    int32_t status;
    double x;           // the point read, when it succeeds
    bool port_open;     // after the requests
    std::string sent;   // what the device received ("*": not looked at)
  } cases[] = {
      {"the device hangs up: point read", {{"P\n", "", true}}, after_open(2, "point = P\n"), -1, 0, true, "*"},
      {"the device hangs up: key read", {{"P\n", "", true}}, after_open(3, "point = P\n"), -1, 0, true, "*"},
      {"the device hangs up: stream read", {{"S\n", rec("K1", 1, 1), true}},
       [](Driver& d, Tablet& t) {
         d.open(t, "point = P\nstream = S\n");
         d.ask(5);
         return d.ask(5);
       },
       -1, 0, true, "*"},
      {"the device hangs up: wait for release", {{"S\n", rec("K1", 1, 1), true}},
       [](Driver& d, Tablet& t) {
         d.open(t, "point = P\nstream = S\n");
         d.ask(5);
         return d.ask(8);
       },
       -1, 0, true, "*"},
      {"the device hangs up: drain", {{"P\n", "", true}}, after_open(6, "point = P\n"), -1, 0, true, "*"},
      {"the device hangs up: flush by query", {{"P\n", "", true}},
       [](Driver& d, Tablet& t) {
         d.open(t, "point = P\n");
         dgcom.lengths[kDgQuery] = 1;  // the query goes to a line that has gone
         dgcom.strings[kDgQuery][0] = 'Q';
         return d.ask(6);
       },
       -1, 0, true, "*"},
      {"an over-long line keeps its first 32 characters", {{"P\n", forty}}, after_open(2, "point = P\n"), 0, 12,
       true, "P\n"},
      {"runs of line ends", {{"P\n", "\r\n\r\n\r" + rec("K1", 56, 7) + "\r\r\n"}}, after_open(2, "point = P\n"), 0,
       56, true, "P\n"},
      {"a device that never repeats its reply", {{"Q\nQ\n", replies}}, after_open(2, "query = Q\n"), -1, 0, false,
       "Q\nQ\n"},
      {"the port opened twice (another holds it)", {},
       [](Driver& d, Tablet& t) {
         const int other = ::open(t.port().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
         ::flock(other, LOCK_EX);
         const Driver::Answer a{d.open(t, "init = I\n"), 0, 0, 0};
         ::close(other);
         return a;
       },
       -1, 0, false, ""},
      {"the port opened twice (by this command)", {}, [](Driver& d, Tablet& t) {
         d.open(t, "");
         return d.ask(1);
       },
       -1, 0, true, "*"},
      {"a port that does not exist", {},
       [](Driver& d, Tablet&) {
         int32_t line = 0;
         std::string why;
         dgload_text("format = (A4,2F10.0)\nwidth = 1\nheight = 1\nport = /dev/no-such-tablet\n", line, why);
         return d.ask(1);
       },
       -1, 0, false, "*"},
      {"a description with a bad line", {},
       [](Driver& d, Tablet&) {
         int32_t line = 0;
         std::string why;
         const int32_t st = dgload_text("format = (A4,2F10.0)\nwidth = 1\nheight = 1\n\n# keys\nkey = K1\n", line, why);
         EXPECT_EQ(st, -1);
         EXPECT_EQ(line, 6);
         EXPECT_EQ(VALDG(1), 0) << "no digitizer";
         return d.ask(1);
       },
       -9, 0, false, "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tablet t(c.script);
    const Answer a = c.act(*this, t);
    EXPECT_EQ(a.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(a.x, c.x);
    }
    EXPECT_EQ(dgcport.fd >= 0, c.port_open);
    const std::string sent = t.received();
    if (c.sent != "*") {
      EXPECT_EQ(sent, c.sent);
    }
    dgcom = DigitizerDescription{};
  }
}

}  // namespace
