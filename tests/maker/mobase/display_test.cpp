// The base library's services for the window layer: the program's name, the embedding test,
// the show list's words, the C forms of the translation calls and the colour-file directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "mobase/dirs.h"
#include "mobase/display.h"
#include "mobase/i18n.h"
#include "mobase/mes.h"
#include "mobase/qexports.h"
#include "mobase/slots.h"

namespace {

// A show list of three words behind the string-list slot.
void fake_list(char* buffer, int32_t index, int32_t length) {
  static const char* const words[] = {"alpha", "beta", "gamma"};
  // Fills the given length with blanks and puts the NUL after it, so the buffer needs length + 1
  // bytes. An index outside 1 to 3 leaves the field blank. The word is copied without being cut;
  // the lengths used here, 8 and 1024, hold the longest one.
  std::memset(buffer, ' ', static_cast<size_t>(length));
  buffer[length] = '\0';
  if (index >= 1 && index <= 3) std::memcpy(buffer, words[index - 1], std::strlen(words[index - 1]));
}

// The cases run in table order and share process state. The "shwrdrC word 2" case installs the
// fake list that the two cases after it rely on, so they cannot be moved ahead of it. Cases that
// set a program name clear it again.
TEST(WindowServices, TableOfTheNewRoutines) {
  struct Case {
    const char* what;
    std::string (*run)();
    std::string want;
  };
  const Case cases[] = {
      {"meswhoC with no name",
       [] {
         MESIAM(Fstr(""));
         // The old text and the 5 are there to be overwritten: with no name set, both the buffer
         // and the length must be reset.
         char b[16] = "junk";
         int32_t n = 5;
         meswhoC(b, sizeof b, n);
         return std::to_string(n) + ":" + b;
       },
       "0:"},
      {"meswhoC with a name",
       [] {
         MESIAM(Fstr("ZEMEDIT"));
         char b[16];
         int32_t n = 0;
         meswhoC(b, sizeof b, n);
         MESIAM(Fstr(""));
         return std::to_string(n) + ":" + b;
       },
       "7:ZEMEDIT"},
      {"meswhoC cut to the buffer",
       [] {
         MESIAM(Fstr("KORVEL"));
         // Four bytes hold three letters and the NUL. The length returned is that of the cut text,
         // 3, not the 6 of the full name.
         char b[4];
         int32_t n = 0;
         meswhoC(b, sizeof b, n);
         MESIAM(Fstr(""));
         return std::to_string(n) + ":" + b;
       },
       "3:KOR"},
      {"not embedded", [] { return std::to_string(bAm_I_PLIX()) + std::to_string(AM_I_PLIX()); }, "00"},
      {"shwrdrC word 2",
       [] {
         CALL_SetCall(BASE_Call(60, slot_routine(&fake_list)));
         char b[1025];
         shwrdrC(b, 2, 1024);
         // Shows the word with its first two padding blanks, then the full length: the result is
         // padded to 1024 characters, not ended after the word.
         return std::string(b).substr(0, 6) + std::to_string(std::strlen(b));
       },
       "beta  1024"},
      {"shwrdrC past the last word",
       [] {
         char b[1025];
         shwrdrC(b, 4, 1024);
         return std::to_string(std::string(b).find_first_not_of(' ')) + ":" + std::to_string(std::strlen(b));
       },
       std::to_string(std::string::npos) + ":1024"},
      {"shwrdrC word 0",
       [] {
         char b[9];
         shwrdrC(b, 0, 8);
         return std::string(b);
       },
       "        "},
      {"i18nsubC without a translation", [] { return i18nsubC("Pan/Zoom"); }, "Pan/Zoom"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.want) << c.what;
  // Empties the slot, so later tests do not reach the fake list.
  CALL_SetCall(BASE_Call(60, nullptr));
}

TEST(WindowServices, ColourFileDirectoryWithAndWithoutMOCOLORFILE) {
  ::setenv("ZEMHOME", "/opt/zem", 1);
  // The path is made from ZEMHOME, the symbols directory and the name. MOCOLORFILE is unset for
  // the first call and set for the second, and both must give the same path.
  char path[256];
  ::unsetenv("MOCOLORFILE");
  anameC("colorfile", path, sizeof path, -18);
  EXPECT_STREQ(path, "/opt/zem/etc/symbols/colorfile");
  ::setenv("MOCOLORFILE", "/tmp/elsewhere", 1);
  anameC("colorfile", path, sizeof path, -18);
  EXPECT_STREQ(path, "/opt/zem/etc/symbols/colorfile") << "the name service does not read MOCOLORFILE";
  ::unsetenv("MOCOLORFILE");
  ::unsetenv("ZEMHOME");
}

}  // namespace
