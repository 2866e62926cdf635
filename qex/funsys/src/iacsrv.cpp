// The inter-application server link: [IACOPEN], [IACCLOSE], the request check and reply, and
// the polling switches.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "iacrpc.h"
#include "mobase/exit.h"
#include "mobase/iac.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/iac.h"
#include "qex/iacclnt.h"

namespace qex {

namespace {

using iacrpc::dispatcher_timeout;

void say(const std::string& text) { WARN(Fstr(text), -1); }

void print_call_error(CLIENT* c, const char* prefix) {
  std::fflush(stdout);
  clnt_perror(c, prefix);
}

std::string lowered(const char* text) {
  std::string s(text);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A file name of an argument made full (name code -17); empty when it does not fit.
std::string full_name(const char* name) {
  Ftext<1024> full;
  ANAME(Fstr(name), full, -17);
  return full.str();
}

// The client of the link, made again when it was destroyed by a send of the state.
CLIENT* link_client() {
  IacServerLink& l = iac_link();
  if (!l.client) l.client = iacrpc::make_client(l.host, l.program, l.version, "mosrvr_open");
  return l.client;
}

void destroy_client() {
  IacServerLink& l = iac_link();
  if (l.client) clnt_destroy(l.client);
  l.client = nullptr;
  l.waiting = 0;
}

// At the end of the process: a shell's open link is disconnected, and the dispatcher this
// process started is stopped and reaped.
void end_link() {
  IacServerLink& l = iac_link();
  if (l.open) {
    Ftext<128> who;
    int32_t n = 0;
    MESWHO(who, n);
    if (who.trim() == "ZEM") MOSRVR_DISCONNECT();
  }
  IacStopDispatcher(1000);
}

int32_t check_routine(char* buffer) { return CheckIacInput(buffer); }
int32_t reply_routine() { return ReplyIac(); }

}  // namespace

IacServerLink& iac_link() {
  static IacServerLink link;
  return link;
}

IacHost& iac_host() {
  static IacHost host;
  return host;
}

void IacRpcInit() {
  IacServerLink& l = iac_link();
  if (l.rpc_initialised) return;
  l.rpc_initialised = 1;
  BASE_AtExit(end_link);
}

int32_t QIACOPEN() { return iac_link().open ? 1 : 0; }

void IacPollOn() {
  IacServerLink& l = iac_link();
  l.port_poll = 1;
  cciacOn();
  l.polling = 1;
}

void IacPollOff() {
  IacServerLink& l = iac_link();
  l.port_poll = 0;
  cciacOff();
  l.polling = 0;
}

int32_t IacPollState() { return iac_link().polling; }
void IacEnableInput() { IacPollOn(); }
void IacDisableInput() { IacPollOff(); }

int32_t mosrvr_open() {
  IacServerLink& l = iac_link();
  destroy_client();
  l.client = iacrpc::make_client(l.host, l.program, l.version, "mosrvr_open");
  if (!l.client) return kIacNoClient;
  cciacRegister(check_routine, reply_routine);
  cciacWaitRegister(&IacWaitDescriptor);
  IacPortRegister(check_routine, reply_routine);
  IacPollOn();
  l.reply = ".";
  l.open = 1;
  return kIacDone;
}

int32_t IacOpen(char** args, int32_t count) {
  IacServerLink& l = iac_link();
  if (l.open) return kIacAlreadyOpen;
  IacRpcInit();
  // Option words are matched in any case; file names are used as given (they name files of a
  // case-sensitive file system), so nothing is lower-cased in place.
  const std::string name = iacrpc::computer_name();
  if (count >= 1 && lowered(args[0]) == "-dispatch") {
    // Joining a dispatcher that runs.
    if (count == 2) {
      const std::string file = full_name(args[1]);
      std::string host;
      uint32_t program = 0, version = l.version;
      if (file.empty() || iacrpc::read_connect_file(file, host, program, version) != 1) return kIacNoFile;
      l.host = host;
      l.program = program;
      l.version = version;
    } else if (count == 3 || count == 4) {
      uint32_t program = 0;
      if (std::strlen(args[1]) > static_cast<size_t>(kIacHostMax)) return kIacWrongArguments;
      if (!iacrpc::read_hex(args[2], program)) return kIacBadProgram;
      l.host = args[1];
      l.program = program;
    } else {
      return kIacWrongArguments;
    }
  } else {
    // Starting one: no argument, <connect file>, -auth <file>, <connect file> -auth <file>.
    std::string connect, auth;
    bool shape = true;
    if (count == 1) {
      connect = args[0];
    } else if (count == 2) {
      shape = lowered(args[0]) == "-auth";
      auth = args[1];
    } else if (count == 3) {
      shape = lowered(args[1]) == "-auth";
      connect = args[0];
      auth = args[2];
    } else if (count != 0) {
      shape = false;
    }
    if (!shape) return kIacWrongArguments;
    if (!connect.empty()) {
      connect = full_name(connect.c_str());
      if (connect.empty()) return kIacWrongArguments;
    }
    if (!auth.empty()) {
      const std::string given = auth;
      auth = full_name(auth.c_str());
      if (auth.empty() || auth.size() > static_cast<size_t>(kIacAuthMax)) {
        say("The authorisation file's path is longer than 255 characters: " + given);
        return kIacWrongArguments;
      }
    }
    uint32_t program = 0;
    if (!IacStartDispatcher(program, l.version, auth)) return kIacNotStarted;
    FILE* out = nullptr;
    if (!connect.empty()) {
      out = iacrpc::create_connect_file(connect);
      if (!out) {
        const std::string why = std::strerror(errno);
        IacStopDispatcher(0);
        say("The connect file " + connect + " is not written: " +
            (errno == EPERM ? "it exists and is no file of this user's own" : why));
        return kIacCannotWrite;
      }
    }
    if (name.empty()) {
      if (out) std::fclose(out);
      IacStopDispatcher(0);
      return kIacNoComputer;
    }
    MESCHR(Fstr(name), static_cast<int32_t>(name.size()), -1);
    const std::string p = iacrpc::hex(program), v = iacrpc::hex(l.version);
    MESCHR(Fstr(p), static_cast<int32_t>(p.size()), -1);
    MESCHR(Fstr(v), static_cast<int32_t>(v.size()), -1);
    INFORM(Fstr("Host: %1% Program no: %2% Version no: %3%"), -1);
    if (out) {
      const bool wrote = std::fprintf(out, "%s %s %s\n", name.c_str(), p.c_str(), v.c_str()) > 0;
      if (std::fclose(out) != 0 || !wrote) {
        IacStopDispatcher(0);
        return kIacCannotWrite;
      }
    }
    l.host = name;
    l.program = program;
  }
  const int32_t opened = mosrvr_open();
  if (opened != kIacDone) {
    IacStopDispatcher(0);
    return opened;
  }
  // Registration with the computer name.
  std::string me = name.empty() ? std::string("localhost") : name;
  char* arg = me.data();
  iacrpc::SigpipeHeld held;
  l.waiting = 0;
  if (clnt_call(l.client, kIacRegister, reinterpret_cast<xdrproc_t>(iacrpc::xdr_line), reinterpret_cast<char*>(&arg),
                reinterpret_cast<xdrproc_t>(iacrpc::xdr_none), nullptr, dispatcher_timeout()) != RPC_SUCCESS) {
    print_call_error(l.client, "mosrvr Register Server");
    return kIacCallFailed;
  }
  return kIacDone;
}

int32_t IacClose(char**, int32_t) {
  if (!iac_link().open) return kIacNoFile;
  if (iac_host().to_terminal) iac_host().to_terminal();
  return MOSRVR_DISCONNECT();
}

int32_t MOSRVR_DISCONNECT() {
  IacServerLink& l = iac_link();
  if (!l.open) return kIacDone;
  CLIENT* c = link_client();
  if (!c) return kIacCallFailed;
  iacrpc::SigpipeHeld held;
  l.waiting = 0;
  if (clnt_call(c, kIacDisconnect, reinterpret_cast<xdrproc_t>(iacrpc::xdr_none), nullptr, reinterpret_cast<xdrproc_t>(iacrpc::xdr_none),
                nullptr, dispatcher_timeout()) != RPC_SUCCESS) {
    print_call_error(c, "mosrvr Disconnect");
    return kIacCallFailed;
  }
  IacPollOff();
  l.open = 0;
  l.request_id.clear();
  destroy_client();
  // The dispatcher ends with its last served command; one this process started is reaped.
  IacStopDispatcher(1000);
  return kIacDone;
}

int32_t IacSetReturn(const char* text) {
  std::string_view t(text);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (t.size() > static_cast<size_t>(kIacTextMax)) {
    say("The reply of " + std::to_string(t.size()) + " characters is longer than 1023 characters; it is refused");
    return -1;
  }
  iac_link().reply.assign(t);
  return 0;
}

int32_t IacWaitDescriptor() {
  IacServerLink& l = iac_link();
  if (!l.open || !l.polling || !l.client) return -1;
  int fd = -1;
  if (!clnt_control(l.client, CLGET_FD, reinterpret_cast<char*>(&fd)) || fd < 0) return -1;
  if (!l.waiting) {
    // A request check that the dispatcher answers (a single blank) once a request is there: sent
    // and not waited for (a call without time-out); its answer makes the descriptor readable,
    // and the check that follows takes the request.
    uint32_t wait = 1;
    char* unread = nullptr;
    iacrpc::SigpipeHeld held;
    const timeval none{0, 0};
    const clnt_stat st = clnt_call(l.client, kIacCheck, reinterpret_cast<xdrproc_t>(xdr_u_int), reinterpret_cast<char*>(&wait),
                                   reinterpret_cast<xdrproc_t>(iacrpc::xdr_line), reinterpret_cast<char*>(&unread), none);
    if (st != RPC_TIMEDOUT && st != RPC_SUCCESS) return -1;
    l.waiting = 1;
  }
  return fd;
}

int32_t CheckIacInput(char* buffer) {
  IacServerLink& l = iac_link();
  l.check_failed = 0;
  if (!l.open) return 0;
  if (l.waiting && l.client) {
    // Nothing has come while the dispatcher has not answered the waiting check.
    int fd = -1;
    pollfd p{-1, POLLIN, 0};
    if (clnt_control(l.client, CLGET_FD, reinterpret_cast<char*>(&fd)) && fd >= 0) {
      p.fd = fd;
      if (::poll(&p, 1, 0) == 0) return 0;
    }
  }
  CLIENT* c = link_client();
  l.check_failed = 1;
  if (!c) return 0;
  char* result = nullptr;
  iacrpc::SigpipeHeld held;
  l.waiting = 0;
  if (clnt_call(c, kIacCheck, reinterpret_cast<xdrproc_t>(iacrpc::xdr_none), nullptr, reinterpret_cast<xdrproc_t>(iacrpc::xdr_line),
                reinterpret_cast<char*>(&result), dispatcher_timeout()) != RPC_SUCCESS) {
    print_call_error(c, "mosrvr CheckIacInput");
    // The dispatcher cannot be asked (it ended): polling stops rather than failing at every
    // wait; the link stays open until [IACCLOSE].
    destroy_client();
    IacPollOff();
    return 0;
  }
  l.check_failed = 0;
  std::string answer(result ? result : "");
  clnt_freeres(c, reinterpret_cast<xdrproc_t>(iacrpc::xdr_line), reinterpret_cast<char*>(&result));
  if (answer.empty() || answer == " ") return 0;
  // "<identifier> <command line>": the identifier up to the first blank, the line up to a
  // newline.
  const size_t blank = answer.find(' ');
  if (blank == 0 || blank == std::string::npos) {
    say("mosrvr CheckIacInput: a request without its identifier and command line is dropped");
    return 0;
  }
  if (blank > static_cast<size_t>(kIacIdMax)) {
    say("mosrvr CheckIacInput: a request identifier of " + std::to_string(blank) +
        " characters is longer than 19 characters; the request is dropped");
    return 0;
  }
  std::string line = answer.substr(blank + 1);
  line = line.substr(0, line.find('\n'));
  l.request_id = answer.substr(0, blank);
  // A reply that could not be sent is not the reply of this request.
  l.reply = ".";
  if (iac_host().hand_line) iac_host().hand_line(line.c_str());
  std::memcpy(buffer, line.data(), line.size());
  buffer[line.size()] = '\0';
  return 1;
}

int32_t ReplyIac() {
  IacServerLink& l = iac_link();
  if (!l.open || l.request_id.empty()) return 0;
  CLIENT* c = link_client();
  if (!c) return 0;
  std::string text = l.request_id + " " + l.reply;
  if (text.size() > static_cast<size_t>(kIacTextMax)) {
    // The identifier alone tells the dispatcher to refuse the request to its client.
    say("mosrvr ReplyIac: the reply of request " + l.request_id + " does not fit 1023 characters; the request is refused");
    text = l.request_id;
  }
  char* arg = text.data();
  iacrpc::SigpipeHeld held;
  l.waiting = 0;
  if (clnt_call(c, kIacReply, reinterpret_cast<xdrproc_t>(iacrpc::xdr_line), reinterpret_cast<char*>(&arg),
                reinterpret_cast<xdrproc_t>(iacrpc::xdr_none), nullptr, dispatcher_timeout()) != RPC_SUCCESS) {
    print_call_error(c, "mosrvr ReplyIac");
    return 0;
  }
  l.reply = ".";
  l.request_id.clear();
  return 1;
}

void iac_reset() {
  IacServerLink& l = iac_link();
  destroy_client();
  IacStopDispatcher(0);
  IacPollOff();
  cciacRegister(nullptr, nullptr);
  cciacWaitRegister(nullptr);
  Set_IacPortReply(0);
  const int32_t initialised = l.rpc_initialised;
  l = IacServerLink{};
  l.rpc_initialised = initialised;
  iac_clients_reset();
}

}  // namespace qex
