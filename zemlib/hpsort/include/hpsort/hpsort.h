// hpsort: a priority queue (binary heap) of integers kept in a memory channel.
#pragma once
#include <cstdint>

// A queue handle is two words: the channel number and the element count N. Element i (1..N)
// lives in channel record i + 2; records 1 and 2 are not used.
//
// The comparison is supplied on every call: cmp(a, b, arg1, arg2) returns 1 when a must lie
// above b, 0 or a negative value otherwise. The top is the element that compares greatest.
// The two extra arguments are routines handed through to the comparison unchanged.
using HsArg = void (*)();
using HsCompare = int32_t (*)(const int32_t& a, const int32_t& b, HsArg arg1, HsArg arg2);

// Creates the channel (one-word records), N = 0.
void HSINIT(int32_t* h);
// Adds an element and sifts it up. Status 0; -1 when the channel cannot take it. A comparison
// result other than <= 0 or 1 is fatal.
void HSADD(int32_t* h, const int32_t& elem, HsArg arg1, HsCompare cmp, HsArg arg2, int32_t& status);
// Takes the top element out. Status 0, or -1 when the queue is empty.
void HSRMOV(int32_t* h, int32_t& elem, HsArg arg1, HsCompare cmp, HsArg arg2, int32_t& status);
// Shows the top element. Status 0, or -1 when the queue is empty.
void HSPEEK(const int32_t* h, int32_t& elem, int32_t& status);
// Deletes the channel; both handle words become 0.
void HSDEL(int32_t* h);
// An argument routine that does nothing, for comparisons that need none.
void HSNOAR();
