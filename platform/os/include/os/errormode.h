// Process error mode and breakpoints, with the kernel's names and values.
#pragma once
#include <cstdint>

constexpr uint32_t SEM_FAILCRITICALERRORS = 0x0001;
constexpr uint32_t SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr uint32_t SEM_NOOPENFILEERRORBOX = 0x8000;

// Sets the process's error mode and returns the previous one. On POSIX no error box exists;
// the mode is only recorded (0 at process start).
uint32_t SetErrorMode(uint32_t mode);
uint32_t GetErrorMode();

// Stops the process in a debugger: raises SIGTRAP when a tracer is attached, else does nothing
// (an untraced SIGTRAP would only kill the process).
void DebugBreak();

// True when a tracer is attached to this process.
bool os_traced();
