// The ONC RPC pieces shared by the server link and the client table: bounded string
// encoders, client creation, the connect file, the computer name, hexadecimal numbers.
#pragma once
#include <rpc/rpc.h>
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace qex::iacrpc {

// While it lives, SIGPIPE is held back: a write on an RPC socket whose peer went away (the
// dispatcher ended, a server was killed) fails with EPIPE and the call with its RPC error,
// never the process. A SIGPIPE raised meanwhile is taken before it ends.
class SigpipeHeld {
 public:
  SigpipeHeld();
  ~SigpipeHeld();
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t old_;
  bool was_pending_ = false;
};

// Strings of at most 1023 characters (request lines, requests, replies to the dispatcher) and
// of at most 1024 (the reply a client receives); a longer one fails to encode or decode.
bool_t xdr_line(XDR* xdrs, char** text);
// No argument or no result.
bool_t xdr_none(XDR* xdrs, void* nothing);
bool_t xdr_answer(XDR* xdrs, char** text);
// A TCP client of (host, program, version), its port asked of the host's portmapper; each step
// (a connection, the portmapper's answer) waits at most 10 seconds. Null after printing the
// library's creation error behind the prefix.
CLIENT* make_client(const std::string& host, uint32_t program, uint32_t version, const char* prefix);
// The time-out of the calls to the dispatcher.
timeval dispatcher_timeout();

// The connect file "<host> <program> <version>\n", the numbers in lower-case hexadecimal.
// 1 read, 0 the file cannot be opened, -1 its line does not parse (a message says why).
int read_connect_file(const std::string& path, std::string& host, uint32_t& program, uint32_t& version);
// Creates the connect file for writing, mode 0600: a new file, or one in place of a regular
// file of this user's own; never through a symbolic link nor over anything else (another
// user's file, a directory, a device). Null with errno when it cannot be or is refused.
FILE* create_connect_file(const std::string& path);
// The computer name when it resolves to a loopback address, else "localhost"; empty when the
// system gives none.
std::string computer_name();
// A hexadecimal number as "%lx" reads one (leading blanks, an optional 0x, the rest
// ignored), within 32 bits; false when none is there.
bool read_hex(const char* text, uint32_t& value);
// "%lx" of a value.
std::string hex(uint32_t value);

}  // namespace qex::iacrpc
