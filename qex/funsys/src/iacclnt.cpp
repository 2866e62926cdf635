// The inter-application client table: connections, requests and the disconnect.
#include "qex/iacclnt.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "iacrpc.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/iac.h"

namespace qex {

namespace {

// "%d": leading blanks, a sign, digits; false when no digit comes.
bool read_decimal(const char* text, int64_t& value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool minus = false;
  // The sign is passed over whether it is plus or minus.
  if (*p == '+' || *p == '-') minus = *p++ == '-';
  if (*p < '0' || *p > '9') return false;
  int64_t v = 0;
  // The cap of 2^40 keeps a long row of digits from overflowing, yet stays large enough for
  // callers' range checks to refuse it. Reading stops at the first non-digit, so "3abc" gives 3.
  for (; *p >= '0' && *p <= '9'; ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), int64_t{1} << 40);
  value = minus ? -v : v;
  return true;
}

// Finds the taken slot that a text names; null when the text has no number, the table is not set
// up, the number is out of range or the slot is free.
IacConnection* open_slot(const char* text) {
  int64_t n = 0;
  IacClientTable& t = iac_clients();
  if (!read_decimal(text, n) || !t.initialised || n < 0 || n >= kIacSlots) return nullptr;
  IacConnection& c = t.slot[static_cast<size_t>(n)];
  return c.program == kIacFreeSlot ? nullptr : &c;
}

void free_slot(IacConnection& c) {
  // The client must be destroyed before the slot is overwritten, or its only pointer is lost. The
  // reset relies on a default IacConnection having kIacFreeSlot as its program.
  if (c.client) clnt_destroy(c.client);
  c = IacConnection{};
}

}  // namespace

IacClientTable& iac_clients() {
  static IacClientTable table;
  return table;
}

void IacClientInit() {
  IacClientTable& t = iac_clients();
  // moconnect calls this each time, so a table already set up must be left alone to keep its open
  // connections.
  if (t.initialised) return;
  for (IacConnection& c : t.slot) c = IacConnection{};
  t.initialised = 1;
}

// Gives the lowest free slot without reserving it; the slot counts as taken only once moconnect
// stores a program there.
int32_t IacClientSlot() {
  IacClientTable& t = iac_clients();
  for (int32_t i = 0; i < kIacSlots; ++i)
    if (t.slot[static_cast<size_t>(i)].program == kIacFreeSlot) return i;
  return kIacClientFull;
}

int32_t IacReadHostFile(const std::string& path, std::string& host, uint32_t& program, uint32_t& version) {
  return iacrpc::read_connect_file(path, host, program, version);
}

int32_t moconnect(const std::string& host, uint32_t program, uint32_t version) {
  IacClientInit();
  const int32_t slot = IacClientSlot();
  if (slot == kIacClientFull) return kIacClientFull;
  CLIENT* client = iacrpc::make_client(host, program, version, "moconnect");
  // The slot has not been touched yet, so a failure leaves it free.
  if (!client) return kIacClientNoClient;
  IacConnection& c = iac_clients().slot[static_cast<size_t>(slot)];
  c.host = host;
  c.program = program;
  c.version = version;
  c.client = client;
  // IacRequest refuses negative timeouts, so -1 differs from what it passes and the first request
  // sets the timeout.
  c.timeout = -1.0;
  return slot;
}

// Returns 1 when a connection was closed, 0 when there was none to close.
int32_t modisconnect(int32_t slot) {
  IacClientTable& t = iac_clients();
  if (!t.initialised || slot < 0 || slot >= kIacSlots) return 0;
  IacConnection& c = t.slot[static_cast<size_t>(slot)];
  if (c.program == kIacFreeSlot) return 0;
  free_slot(c);
  return 1;
}

int32_t morequest(int32_t slot, uint32_t procedure, const std::string& request, std::string& reply, double timeout) {
  IacClientTable& t = iac_clients();
  if (!t.initialised || slot < 0 || slot >= kIacSlots) return kIacClientNoServer;
  IacConnection& c = t.slot[static_cast<size_t>(slot)];
  if (c.program == kIacFreeSlot) return kIacClientNoServer;
  if (request.size() > static_cast<size_t>(kIacTextMax)) {
    const std::string text = "moclient morequest: a request of " + std::to_string(request.size()) +
                             " characters is longer than 1023 characters; it is refused";
    WARN(Fstr(text), -1);
    return kIacClientFailed;
  }
  // A taken slot without a client gets a new one from the stored host, program and version.
  if (!c.client) {
    c.client = iacrpc::make_client(c.host, static_cast<uint32_t>(c.program), c.version, "moconnect");
    if (!c.client) return kIacClientFailed;
    c.timeout = -1.0;
  }
  double whole = 0.0;
  // Splits the seconds for timeval: 2.5 becomes 2 seconds and 500000 microseconds.
  const double fraction = std::modf(timeout, &whole);
  timeval tv{static_cast<time_t>(whole), static_cast<suseconds_t>(fraction * 1000000.0)};
  // A timeout set through clnt_control overrides the one given to clnt_call, so it has to be set
  // again whenever the value changes.
  if (timeout != c.timeout) {
    c.client->cl_auth = authnone_create();
    clnt_control(c.client, CLSET_TIMEOUT, reinterpret_cast<char*>(&tv));
    c.timeout = timeout;
  }
  std::string copy = request;
  // The XDR routines take the address of a char pointer, hence a variable for the argument and one
  // for the result.
  char* arg = copy.data();
  char* result = nullptr;
  iacrpc::SigpipeHeld held;
  const clnt_stat st = clnt_call(c.client, procedure, reinterpret_cast<xdrproc_t>(iacrpc::xdr_line),
                                 reinterpret_cast<char*>(&arg), reinterpret_cast<xdrproc_t>(iacrpc::xdr_answer),
                                 reinterpret_cast<char*>(&result), tv);
  if (st != RPC_SUCCESS) {
    // Puts earlier standard output ahead of the error text, which goes to standard error.
    std::fflush(stdout);
    clnt_perror(c.client, "moclient morequest");
    return st == RPC_TIMEDOUT ? kIacClientTimedOut : kIacClientFailed;
  }
  // Copies the reply before clnt_freeres releases its memory; a null result becomes an empty
  // reply.
  reply.assign(result ? result : "");
  clnt_freeres(c.client, reinterpret_cast<xdrproc_t>(iacrpc::xdr_answer), reinterpret_cast<char*>(&result));
  return kIacClientDone;
}

int32_t IacConnect(char** args, int32_t count, char* result, int32_t& length) {
  IacRpcInit();
  std::string host;
  uint32_t program = 0, version = 0;
  // Two arguments name a connect file in the first; four give host, program and version, the
  // numbers in hexadecimal. The last argument is not read in either form.
  if (count == 2) {
    Ftext<1024> full;
    ANAME(Fstr(args[0]), full, -17);
    if (full.str().empty() || IacReadHostFile(full.str(), host, program, version) != 1) return kIacClientNoServer;
  } else if (count == 4) {
    if (std::strlen(args[0]) > static_cast<size_t>(kIacHostMax)) return kIacClientArguments;
    host = args[0];
    if (!iacrpc::read_hex(args[1], program)) return kIacClientBadProgram;
    if (!iacrpc::read_hex(args[2], version)) return kIacClientBadVersion;
  } else {
    return kIacClientArguments;
  }
  const int32_t slot = moconnect(host, program, version);
  // Slot numbers and these two codes share one return value, so the codes must lie outside the
  // slot range.
  if (slot == kIacClientFull || slot == kIacClientNoClient) return slot;
  length = std::snprintf(result, static_cast<size_t>(length), "%d", slot);
  return kIacClientDone;
}

int32_t IacRequest(char** args, int32_t count, char* result, int32_t& length) {
  int64_t slot = 0;
  if (count < 4 || !read_decimal(args[0], slot)) return kIacClientNoServer;
  const char* p = args[1];
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '+') ++p;
  char* end = nullptr;
  errno = 0;
  // The digit test keeps out a minus sign, which strtoul would accept. Without a digit, end stays
  // null and the next test refuses the text.
  const unsigned long procedure = *p >= '0' && *p <= '9' ? std::strtoul(p, &end, 10) : 0;
  if (end == nullptr || errno == ERANGE || procedure > 0xffffffffUL) return kIacClientFull;
  double timeout = kIacDefaultTimeout;
  if (count == 5) {
    char* tend = nullptr;
    timeout = std::strtod(args[4], &tend);
    // Refuses text without a leading number, and values outside 0 to 1e9, before morequest
    // converts the seconds to time_t.
    if (tend == args[4] || !std::isfinite(timeout) || timeout < 0.0 || timeout > 1e9) return kIacClientBadTimeout;
  }
  // Must precede the cast to 32 bits: 4294967296 would turn into slot 0.
  if (slot < 0 || slot >= kIacSlots) return kIacClientNoServer;
  std::string reply;
  const int32_t code = morequest(static_cast<int32_t>(slot), static_cast<uint32_t>(procedure), args[2], reply, timeout);
  if (code != kIacClientDone) return code;
  // A reply longer than the room is refused whole, with result and length unchanged. One that fits
  // is copied without a closing null, so length alone marks its end.
  if (static_cast<int32_t>(reply.size()) > length) return kIacClientFailed;
  std::memcpy(result, reply.data(), reply.size());
  length = static_cast<int32_t>(reply.size());
  return kIacClientDone;
}

int32_t IacDisconnect(char** args, int32_t count) {
  if (count < 1) return kIacClientNoServer;
  IacConnection* c = open_slot(args[0]);
  // A second disconnect of the same slot ends here, since the first one freed it.
  if (!c) return kIacClientNoServer;
  free_slot(*c);
  return kIacClientDone;
}

void iac_clients_reset() {
  IacClientTable& t = iac_clients();
  for (IacConnection& c : t.slot) free_slot(c);
  // The next moconnect sets the table up again.
  t.initialised = 0;
}

}  // namespace qex
