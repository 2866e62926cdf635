// The exit protocol: the completion word in the status file and the session state sent back.
#pragma once
#include <cstdint>

// Exit block: what the return stream carries (logical words, 0 false, 1 true), and how far
// the exit routine has got.
struct ExitBlock {
  int32_t qex_received;  // interpreter state and pager store were read
  int32_t send_state;    // write the status file and the return stream
  int32_t device_send;   // write the device-interface block back
  int32_t event_send;    // write the event-source block back
  int32_t rel_received;  // the REL state was read
  bool running;          // the exit routine has been entered
  bool status_written;   // the status file has been written (or could not be)
};
extern ExitBlock aexcmn;

// Exit kinds.
constexpr int32_t kExitNormal = 1, kExitError = 2, kExitFatal = 3;

// Initialiser: the send-state word true, the others false.
void AEXBLK();
// The exit routine (base slot 65). Writes the return stream, then the status file: "AOK" for
// kind 1, "ERROR" for kind 2, "FATAL" for any other kind or when the return stream could not
// be written completely. Without an IPC base name neither file is written. Returns only for
// kind 1; every other kind ends the process with exit value 0. Entered again from inside
// itself (a fatal message while it runs), it writes "FATAL" if no status file is written
// yet and ends the process.
void AEXIT(const int32_t& kind);
// Normal end of a command: the exit routine with kind 1, then the process ends with 0.
[[noreturn]] void AEXFIN();
// Mark the REL state / the interpreter state as received.
void AEXREL();
void AEXQEX();
