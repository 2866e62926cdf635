// The test recorder of the placeholders.
#include "stubs/recorder.h"

namespace {
// Keeps placeholder calls in one shared list while the flag is on.
bool g_on = false;
std::vector<StubCall>& calls() {
  static std::vector<StubCall> all;
  return all;
}
}  // namespace

void stub_record(bool on) {
  g_on = on;
  // Switching off clears too, so read the calls before that.
  calls().clear();
}
const std::vector<StubCall>& stub_calls() { return calls(); }
void stub_clear_calls() { calls().clear(); }
bool stub_recording() { return g_on; }
void stub_note(const char* name, std::vector<double> args, const char* text) {
  if (g_on) calls().push_back(StubCall{name, std::move(args), text ? text : ""});
}
