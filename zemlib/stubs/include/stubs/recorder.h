// For tests: every call of the placeholders of the map-display module, the display lists and
// the light edition, with its arguments, while recording is on.
#pragma once
#include <string>
#include <vector>

struct StubCall {
  std::string name;
  std::vector<double> args;  // numbers in the order given (integers as doubles)
  std::string text;          // a text argument, when the routine takes one
  bool operator==(const StubCall& o) const { return name == o.name && args == o.args && text == o.text; }
};

// Recording starts off; switching it on clears what was recorded.
void stub_record(bool on);
const std::vector<StubCall>& stub_calls();
void stub_clear_calls();
// Used by the placeholders.
bool stub_recording();
void stub_note(const char* name, std::vector<double> args, const char* text = nullptr);
