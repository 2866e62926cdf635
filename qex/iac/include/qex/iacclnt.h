// qex: the inter-application client table: [IACCONNECT], [IACREQUEST] and [IACDISCONNECT],
// up to 100 connections to servers over ONC RPC, handed on with the interpreter state.
#pragma once
#include <array>
#include <cstdint>
#include <string>

struct __rpc_client;

namespace qex {

constexpr int32_t kIacSlots = 100, kIacFreeSlot = -9999;
constexpr double kIacDefaultTimeout = 86400.0;

// Result codes of the client functions.
enum IacClientResult : int32_t {
  kIacClientDone = 0,
  kIacClientArguments = 5,
  kIacClientNoServer = 100,     // connect file not read; connection not a number, not open
  kIacClientFull = 101,         // no free connection; ([IACREQUEST]) procedure not a number
  kIacClientBadProgram = 102,
  kIacClientBadVersion = 103,
  kIacClientBadTimeout = 104,
  kIacClientNoClient = 109,
  kIacClientTimedOut = 110,
  kIacClientFailed = 199,
};

struct IacConnection {
  std::string host;
  int64_t program = kIacFreeSlot;  // kIacFreeSlot marks a free slot
  uint32_t version = 0;
  __rpc_client* client = nullptr;  // null after the state was sent: made again when used
  double timeout = -1.0;           // the time-out last set on this connection's client
};

struct IacClientTable {
  int32_t initialised = 0;
  std::array<IacConnection, kIacSlots> slot;
};
IacClientTable& iac_clients();

// The bodies: arguments (NUL-terminated) and count; the result text of code 0 into the
// buffer of `length` bytes (length out). The code is returned.
int32_t IacConnect(char** args, int32_t count, char* result, int32_t& length);
int32_t IacRequest(char** args, int32_t count, char* result, int32_t& length);
int32_t IacDisconnect(char** args, int32_t count);

// A connection: its slot 0..99, 101 when none is free, 109 when the client cannot be made.
int32_t moconnect(const std::string& host, uint32_t program, uint32_t version);
// 1 when the slot was open and is freed, else 0.
int32_t modisconnect(int32_t slot);
// One request with its time-out in seconds: 0 with the reply (at most 1024 characters; a
// longer one fails the call), 100 no such connection, 110 timed out, 199 another failure.
int32_t morequest(int32_t slot, uint32_t procedure, const std::string& request, std::string& reply, double timeout);
void IacClientInit();
// The lowest free slot, or 101.
int32_t IacClientSlot();
// The connect file "%s %lx %lx": 1 read, 0 not opened; a line that does not parse counts as
// not read (-1, with a message).
int32_t IacReadHostFile(const std::string& path, std::string& host, uint32_t& program, uint32_t& version);

// For tests: every connection closed, the table as at start-up.
void iac_clients_reset();

}  // namespace qex
