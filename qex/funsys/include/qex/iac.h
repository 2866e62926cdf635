// qex: the inter-application server link of this program: [IACOPEN] and [IACCLOSE], the
// dispatcher it starts or joins over ONC RPC, the request check and reply that the base
// library's terminal read and the window waits call, the port routines of the window loops,
// and the two inter-application parts that open the environment file.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

struct __rpc_client;

namespace qex {

// Result codes of [IACOPEN], [IACCLOSE] and the disconnect.
enum IacResult : int32_t {
  kIacDone = 0,
  kIacWrongArguments = 5,
  kIacNoFile = 100,        // connect file not opened or not parsed; link not open
  kIacAlreadyOpen = 101,
  kIacBadProgram = 102,    // program number not hexadecimal
  kIacCannotWrite = 105,   // connect file not written
  kIacNotStarted = 106,    // dispatcher not started
  kIacNoClient = 107,      // RPC client not created
  kIacNoComputer = 109,    // computer name not available
  kIacCallFailed = 199,
};

// Bounds of the texts exchanged with the dispatcher.
constexpr int32_t kIacHostMax = 255, kIacIdMax = 19, kIacTextMax = 1023, kIacAuthMax = 255;

// RPC procedures spoken with the dispatcher; every other number reaches a served command as a
// request line. Every call to the dispatcher waits at most 10 seconds.
enum IacProcedure : uint32_t { kIacCheck = 100, kIacReply = 101, kIacRegister = 102, kIacDisconnect = 103 };

// The server link, one per process.
struct IacServerLink {
  int32_t open = 0;             // the RPC client exists and the routines are registered
  int32_t polling = 0;          // inter-application input polling on
  int32_t rpc_initialised = 0;
  std::string host;             // host of the dispatcher, at most 255 characters
  uint32_t program = 0;
  uint32_t version = 1;
  __rpc_client* client = nullptr;  // null after the state was sent: made again when used
  std::string request_id;       // the request served last, at most 19 characters
  std::string reply = ".";      // at most 1023 characters
  int32_t check_failed = 0;     // the last request check could not ask the dispatcher
  int32_t waiting = 0;          // a check the dispatcher answers when a request comes is out
  pid_t dispatcher = 0;         // the dispatcher this process started, 0 none
  int dispatcher_handle = -1;   // its process handle
  int32_t port_poll = 0;        // the window loops poll the port
  int32_t (*port_check)(char* buffer) = nullptr;
  int32_t (*port_reply)() = nullptr;
};
IacServerLink& iac_link();

// What the link needs of the interpreter core, installed by the functions' registration:
// hand a request line to the line reader as its next input line (srciacC), turn a request
// source back into the terminal (iacttyC). Until installed, a request line goes nowhere.
struct IacHost {
  void (*hand_line)(const char* line) = nullptr;
  void (*to_terminal)() = nullptr;
};
IacHost& iac_host();

// [IACOPEN] and [IACCLOSE]: the arguments (NUL-terminated, writable: the first is lower-cased
// in place) and their count; the result code.
int32_t IacOpen(char** args, int32_t count);
int32_t IacClose(char** args, int32_t count);
// 1 when the link is open, else 0 (base slot 73).
int32_t QIACOPEN();
// Disconnects from the dispatcher (procedure 103): 0, or 199 when the call failed (the link
// stays open). The dispatcher this process started is stopped and reaped (base slot 74).
int32_t MOSRVR_DISCONNECT();
// The reply text of the current request, trailing blanks trimmed: 0, or -1 when it is longer
// than 1023 characters (refused with a message, the text unchanged).
int32_t IacSetReturn(const char* text);
// The request check (procedure 100): 1 when a request arrived (its line, at most 1023
// characters, NUL-terminated in the buffer of 1024 and handed to the line reader), else 0. A
// reply whose identifier or line does not fit is dropped with a message.
int32_t CheckIacInput(char* buffer);
// The reply of the request served last (procedure 101): 1 sent, 0 not.
int32_t ReplyIac();
// The descriptor of the link that becomes readable when a request may have come (a check is
// sent that the dispatcher answers once one is pending); -1 while not polling. The waits of the
// terminal read and of the request source watch it beside their input.
int32_t IacWaitDescriptor();
// Polling: the port-poll flag, the base library's polling and the link's flag together.
void IacPollOn();
void IacPollOff();
int32_t IacPollState();
void IacEnableInput();
void IacDisableInput();
// The library's one-time initialisation.
void IacRpcInit();
// Starts the dispatcher (the program "modispatch" of the programs' directory) with the
// authorisation path (empty: none) and waits for its program number, at most 15 seconds:
// 1 started (program number out), 0 not (a dispatcher that ran is stopped and reaped).
int32_t IacStartDispatcher(uint32_t& program, const uint32_t& version, const std::string& auth);
// The wait for the start answer of a started dispatcher: 1 with its program number, else 0.
int32_t IacWaitDispatcher(int answer, uint32_t& program);
// Stops the dispatcher this process started (SIGTERM, then SIGKILL after 5 seconds), giving it
// `grace` milliseconds to end by itself first, and reaps it.
void IacStopDispatcher(int grace_ms);
// Opens the RPC client of the link: 0, or 107.
int32_t mosrvr_open();

// The server-link part of the environment file: the open flag, then when 1 the host and the
// program number as "%lx". The sender's client is destroyed (made again when it is used). The
// receiver opens its own link; only the commands named ZEM, ZEMPLOT, ZEMEDIT and GRID keep
// polling. A short stream ends the command as the argument-stream readers do.
void IacSendLink();
void IacReceiveLink();
// The client-table part (qex/iacclnt.h).
void IacSendClients();
void IacReceiveClients();

// Port routines of the window loops.
void IacPortRegister(int32_t (*check)(char* buffer), int32_t (*reply)());
void IacPortPollOn();
void IacPortPollOff();
int32_t IacPortPollState();
// The registered check with a buffer of 1024: on 1 the port-reply flag is set; 1 or 0.
int32_t IacPortCheck();
// A due reply (port-reply flag set) is sent unless a modal thread runs; the flag is cleared.
void IacPortReplyFlush();
int32_t IacPortReplyState();

// For tests: the link and the client table as at start-up (clients destroyed, a started
// dispatcher stopped).
void iac_reset();

}  // namespace qex
