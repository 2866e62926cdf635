// The two inter-application parts that open the environment file: the server link and the
// client table, in the records of the argument stream.
#include <bitset>
#include <cstring>
#include <string>
#include <vector>

#include "iacrpc.h"
#include "mobase/mes.h"
#include "mobase/stream.h"
#include "qex/iac.h"
#include "qex/iacclnt.h"

namespace qex {

namespace {

constexpr int32_t kEndOfClients = -9999;
// Largest byte count of a string record (as the argument-stream reader takes them).
constexpr int32_t kMaxString = 319;
// Longest host and program text the readers keep.
constexpr size_t kHostRead = 256, kProgramRead = 20;

[[noreturn]] void cannot_read(const char* reader) {
  std::string text = std::string("Cannot read argument (") + reader + ")";
  MESRTN(Fstr(reader));
  FATAL(Fstr(text), -1);
}

int32_t read_int() {
  int32_t w = 0, status = 0, one = 1;
  SREAD(one, &w, status);
  if (status != 0) cannot_read("ARGRIN");
  return w;
}

// A string record: the byte count, then count / 4 + 1 words holding the text.
std::string read_string() {
  int32_t n = 0, status = 0, one = 1;
  SREAD(one, &n, status);
  if (status != 0 || n < 0 || n > kMaxString) cannot_read("ARGRCH");
  int32_t words[kMaxString / 4 + 1];
  int32_t count = n / 4 + 1;
  SREAD(count, words, status);
  if (status != 0) cannot_read("ARGRCH");
  std::string text(reinterpret_cast<const char*>(words), static_cast<size_t>(n));
  const size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

void write_int(int32_t v) {
  int32_t one = 1;
  SWRITE(one, &v);
}

// Written whole: a host name of up to 255 characters travels as it is, never cut.
void write_string(const std::string& text) {
  const int32_t n = static_cast<int32_t>(text.size());
  std::vector<int32_t> words(static_cast<size_t>(n) / 4 + 1, 0);
  std::memcpy(words.data(), text.data(), text.size());
  write_int(n);
  int32_t count = n / 4 + 1;
  SWRITE(count, words.data());
}

bool polled_here() {
  Ftext<128> who;
  int32_t n = 0;
  MESWHO(who, n);
  const std::string_view name = who.trim();
  return name == "ZEM" || name == "ZEMPLOT" || name == "ZEMEDIT" || name == "GRID";
}

}  // namespace

void IacSendLink() {
  IacServerLink& l = iac_link();
  write_int(l.open ? 1 : 0);
  if (!l.open) return;
  write_string(l.host);
  write_string(iacrpc::hex(l.program));
  // The receiver opens a client of its own; this one is made again when it is used here.
  if (l.client) clnt_destroy(l.client);
  l.client = nullptr;
}

void IacReceiveLink() {
  IacRpcInit();
  IacServerLink& l = iac_link();
  if (read_int() == 0) {
    if (l.open) IacPollOff();
    l.open = 0;
    return;
  }
  std::string host = read_string();
  std::string program = read_string();
  if (host.size() > kHostRead) host.resize(kHostRead);
  if (program.size() > kProgramRead) program.resize(kProgramRead);
  uint32_t number = 0;
  l.open = 0;
  if (!host.empty() && iacrpc::read_hex(program.c_str(), number)) {
    l.host = host;
    l.program = number;
    if (mosrvr_open() != kIacDone) l.open = 0;
  }
  if (!l.open || !polled_here()) IacPollOff();
}

void IacSendClients() {
  IacClientTable& t = iac_clients();
  write_int(t.initialised ? 1 : 0);
  if (!t.initialised) return;
  for (int32_t i = 0; i < kIacSlots; ++i) {
    IacConnection& c = t.slot[static_cast<size_t>(i)];
    if (c.program == kIacFreeSlot) continue;
    write_int(i);
    write_string(c.host);
    write_string(iacrpc::hex(static_cast<uint32_t>(c.program)));
    write_int(static_cast<int32_t>(c.version));
    // The slot stays open here; its client is made again when it is used.
    if (c.client) clnt_destroy(c.client);
    c.client = nullptr;
    c.timeout = -1.0;
  }
  write_int(kEndOfClients);
}

void IacReceiveClients() {
  IacRpcInit();
  if (read_int() == 0) return;
  IacClientTable& t = iac_clients();
  iac_clients_reset();
  IacClientInit();
  std::bitset<kIacSlots> seen;
  for (;;) {
    const int32_t index = read_int();
    if (index == kEndOfClients) break;
    // Each slot at most once.
    if (index < 0 || index >= kIacSlots || seen.test(static_cast<size_t>(index))) cannot_read("IacReceiveClients");
    seen.set(static_cast<size_t>(index));
    std::string host = read_string();
    std::string program = read_string();
    const int32_t version = read_int();
    if (host.size() > kHostRead) host.resize(kHostRead);
    if (program.size() > kProgramRead) program.resize(kProgramRead);
    uint32_t number = 0;
    if (host.empty() || !iacrpc::read_hex(program.c_str(), number)) continue;
    CLIENT* client = iacrpc::make_client(host, number, static_cast<uint32_t>(version), "moconnect");
    if (!client) continue;
    IacConnection& c = t.slot[static_cast<size_t>(index)];
    c.host = host;
    c.program = number;
    c.version = static_cast<uint32_t>(version);
    c.client = client;
    c.timeout = -1.0;
  }
}

}  // namespace qex
