// vecpipe: the threads KORVEL works on: their number, the vectoriser on a thread of its own
// (its segments and messages handed to the topology builder through a queue, in the order in
// which one thread would make them), and the messages and failures of the vectoriser wherever
// it runs.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <system_error>

#include "base/signals.h"

// The setting of the number of threads: a positive integer; anything else takes the default,
// the processors the process may run on (fewer when a CPU quota of its control group allows
// fewer).
constexpr const char* kThreadsVariable = "KORVEL_THREADS";
int32_t kor_cores();
int32_t kor_threads();

// A message of the vectoriser at the information level (its values filling "%1%", "%2%", ...
// in order), and a fatal one (`name`, when given, fills "%1%"). On the command's own thread
// they are issued at once; on the vectoriser's thread they go to the queue with the segments,
// and the command's thread issues them when the builder reaches them (a fatal one with the
// cause that the failing call gave).
void vec_inform(const char* text, std::initializer_list<int32_t> values = {});
[[noreturn]] void vec_fatal(const char* text, const char* name = nullptr);
// A point where the vectoriser's thread stops when the command is ending (nothing elsewhere).
void vec_poll();
// Makes the calling thread one of the vectoriser's: its messages and failures go where those of
// the vectoriser's thread go (the thread that takes its work on rethrows what it throws).
void vec_helper_thread();
// True on the vectoriser's thread and its helpers.
bool vec_on_thread();

// The vectoriser's thread: started once the first segment is wanted; `fill` makes the next
// segments (the batch of the vectoriser's block, their count, 0 at the end).
bool vec_pipe_start(int32_t (*fill)());
bool vec_pipe_running();
// The next segment from the queue: 0 with one, 1 at the end; messages before it are issued
// first (a fatal one ends the command).
int32_t vec_pipe_next(double near_pt[2], double far_pt[2], int32_t* value);
// Stops the thread (when it is still working) and waits for it.
void vec_pipe_stop();
// Runs before the builder's thread issues any message of the vectoriser's thread (nullptr: none).
void vec_pipe_before_messages(void (*before)());

// Runs `start`, which starts a thread, with the command's signals (SIGINT, SIGTERM, SIGHUP)
// blocked: the new thread inherits the mask, so that the signals are caught on the command's own
// thread; the caller's mask is restored after. False when the thread could not be started.
template <typename Start>
bool kor_start_thread(Start&& start) {
  bool started = true;
  base::with_command_signals_blocked([&] {
    try {
      start();
    } catch (const std::system_error&) {
      started = false;
    }
  });
  return started;
}
