// mobase: the inter-application hooks: the check and reply routines that the terminal read
// calls while inter-application polling is on, the port-reply flag of the window waits, and
// the modal-thread query.
#pragma once
#include <cstdint>
#include "mobase/export.h"

// The check routine fills a buffer of kIacLine characters with a request line (NUL-terminated)
// and gives 1 when a request arrived, else 0; the reply routine sends the reply of the request
// served last and gives 1 when it was sent, else 0.
constexpr int32_t kIacLine = 1024;
using IacCheckRoutine = int32_t (*)(char* buffer);
using IacReplyRoutine = int32_t (*)();

// Registers the two routines (null removes them).
MO_EXPORT void cciacRegister(IacCheckRoutine check, IacReplyRoutine reply);
// The wait routine gives a descriptor that becomes readable when a request may have come
// (-1: none); null removes it.
using IacWaitRoutine = int32_t (*)();
MO_EXPORT void cciacWaitRegister(IacWaitRoutine wait);
// Inter-application polling on and off. While it is on and routines are registered, TTREAD
// first sends a reply that is due (the port-reply flag is cleared, whatever the routine
// answers), then waits on standard input and on the wait routine's descriptor, calling the
// check routine when that descriptor is readable and at least every 250 ms: a request line is
// returned as the line read, and its reply becomes due (the port-reply flag is set).
MO_EXPORT void cciacOn();
MO_EXPORT void cciacOff();
// 1 while polling is on, else 0.
MO_EXPORT int32_t cciacState();
// The port-reply flag: 1 while the reply of a request that arrived during a wait is due.
MO_EXPORT int32_t Get_IacPortReply();
MO_EXPORT void Set_IacPortReply(const int32_t& flag);
// Runs the registered routines (0 when none is registered): the window waits call them through
// the port routines of the program.
MO_EXPORT int32_t cciacCheck(char* buffer);
MO_EXPORT int32_t cciacReply();

// The modal-thread query: 1 while a modal interpreter thread runs, else 0. The interpreter
// registers the routine that answers it from its thread table; until then the query answers
// the word SETMODALTHREAD set (1 when a modal thread is being made, 0 when none runs).
MO_EXPORT void SETMODALTHREAD(const int32_t& on);
MO_EXPORT void cciacModalQuery(int32_t (*query)());
MO_EXPORT int32_t QMODALTHREAD();
