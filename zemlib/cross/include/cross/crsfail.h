// crsfail: how the ancestor table and the crossing test end on a failure. By default the fatal
// message ends the command; a thread that works for the command's own thread sets a handler of
// its own, which takes the failure (routine name, text, the value of "%1%" when there is one)
// to that thread and must not return.
#pragma once
#include <cstdint>

using CrossFailure = void (*)(const char* routine, const char* text, const int32_t* value);
// The handler of the calling thread (nullptr: the fatal message).
void cross_failure_handler(CrossFailure handler);
// Ends with the failure: the calling thread's handler, else MESRTN(routine) when one is named,
// MESINT(*value) when there is a value, and the fatal message.
[[noreturn]] void cross_fail(const char* routine, const char* text, const int32_t* value = nullptr);
