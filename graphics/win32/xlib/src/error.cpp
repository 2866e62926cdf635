// The Win32 error reporter: one box, continue or end the command.
#include "xlib/error.h"

#include <cstdio>
#include <cstring>

#include "mobase/exit.h"
#include "win32/dialog.h"
#include "win32/kernel.h"

namespace {

const char* const kSource = "graphics/win32/xlib/error";
constexpr size_t kBoxText = 1024;

// Appends as much of `text` as fits in the box text.
void append(char* box, const char* text) {
  size_t used = std::strlen(box);
  if (used + 1 >= kBoxText) return;
  std::strncat(box, text, kBoxText - 1 - used);
}

}  // namespace

void report_api_error(const char* file, int line, const char* call, DWORD code) {
  char box[kBoxText];
  std::snprintf(box, sizeof box, "%s: Error %d from %s on line %d:\n", file, static_cast<int>(code), call,
                static_cast<int16_t>(line));
  char* system = nullptr;
  DWORD got = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | 40, nullptr, code,
                             LANG_USER_DEFAULT, reinterpret_cast<LPSTR>(&system), 512, nullptr);
  if (got != 0 && system != nullptr) {
    append(box, system);
  } else {
    system = nullptr;
    char own[kBoxText];
    std::snprintf(own, sizeof own, "Unable to obtain error message text! \n%s: Error %d from %s on line %d", kSource,
                  static_cast<int>(GetLastError()), "FormatMessage", static_cast<int16_t>(__LINE__));
    append(box, own);
  }
  append(box, "\n\nContinue execution?");
  MessageBeep(MB_ICONEXCLAMATION);
  int answer = MessageBoxA(nullptr, box, "Windows API Error", MB_YESNO | MB_ICONEXCLAMATION | MB_SETFOREGROUND);
  if (system != nullptr) LocalFree(system);
  if (answer == IDNO) {
    // The command's own fatal end, so that its status file says so; the exit routine does not
    // come back for kind 3.
    int32_t fatal = 3;
    AEXEND(fatal);
    int32_t value = 1;
    EXIT(value);
  }
}
