// Fuzz target: a menu file the user wrote, read through the menu readers of every kind as
// menudump reads it (the header names the kind), and then as the menu bar of a form
// (%FORMOPT MENU), which reads a pulldown of the block layout with the same scanner.
// Input: the menu file.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/harness.h"
#include "menudump/menudump.h"

namespace {

void read(const std::string& file) {
  std::ostringstream dump;  // what the readers filled; only their running through counts
  fuzz::guarded([&] {
    menudump::start();
    menudump::dump(file, dump);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    fuzz::start();
    return true;
  }();
  (void)started;
  const std::string menu = fuzz::scratch() + "/in.menu", form = fuzz::scratch() + "/form.menu";
  fuzz::put(menu, std::string_view(reinterpret_cast<const char*>(data), size));
  read(menu);
  fuzz::put(form, "7\n %A\n%A INPUT A 8 REAL\n%FORMOPT MENU " + menu + "\n");
  read(form);
  return 0;
}
