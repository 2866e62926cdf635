// Message translation end to end: a catalogue built with msgfmt (Debian's gettext) translates
// the interpreter's messages of a macro run by zemexec, and a message of TOVRAN whose start-up
// macro chooses the catalogue; the values are filled in after the translation, the switches
// of &TRANSLATE decide, and &SHOW &TRANSLATE reports the catalogue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "zemexec_run.h"

namespace {

using qexrun::Lines;
using tovtest::TempDir;

const char kCatalogue[] = R"po(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Invalid function name -- %1% -- not found"
msgstr "Nom de fonction inconnu : %1%"

msgid "QEX ERROR   - %1%/&              line %2% of file %3%"
msgstr "ERREUR QEX - %1% (ligne %2% de %3%)"

msgid "Argument %1% >> %2% << invalid, function %3%"
msgstr "Fonction %3% : l'argument %1% (%2%) est invalide"

msgid "Stopping execution of QEX file due to %1% condition"
msgstr "Fin du fichier QEX sur la condition %1%"

msgid "QEX MESSAGE - %1%"
msgstr "MESSAGE QEX - %1%"

msgid "Number of Rows    = %1%"
msgstr "Nombre de lignes = %1%"
)po";

// Builds the catalogue of the domain "morv" for the language "xx" under dir/loc.
void catalogue(const TempDir& dir) {
  std::filesystem::create_directories(dir / "loc/xx/LC_MESSAGES");
  tovtest::spit(dir / "morv.po", kCatalogue);
  const std::string cmd = "msgfmt -o '" + (dir / "loc/xx/LC_MESSAGES/morv.mo") + "' '" + (dir / "morv.po") + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "msgfmt (Debian's gettext package) is needed to build the catalogue";
}

TEST(QexTranslate, InterpreterAndCommandMessagesFromACatalogue) {
  TempDir dir;
  catalogue(dir);
  tovtest::build(dir.path, tovtest::kCrossingRoads);
  // The language comes from the locale; the C locale would translate nothing.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  ::setenv("LANGUAGE", "xx", 1);
  std::filesystem::create_directories(dir / "home/qex/startup");
  // TOVRAN's own interpreter chooses the catalogue in its start-up macro and answers the cell
  // size; the shell's lines answer the extent and the background.
  tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX",
                "&TRANSLATE &BINDDOMAIN morv " + (dir / "loc") + "\n&TRANSLATE &DOMAIN morv\n10 10\n");
  const std::string macro =
      "&TRANSLATE &BINDDOMAIN Morv loc\n"    // 1
      "&TRANSLATE &DOMAIN MORV\n"            // 2
      "&SHOW &TRANSLATE &BINDDOMAIN\n"       // 3
      "&SEVERITY &ERROR &IGNORE\n"           // 4
      "&TYPE [NOSUCH x]\n"                   // 5
      "&TYPE [SHOW]\n"                       // 6
      "&TRANSLATE &QEX &OFF\n"               // 7
      "&TYPE [NOSUCH y]\n"                   // 8
      "&TRANSLATE &QEX &ON\n"                // 9
      "TOVRAN ws/roads V # # # ws/g\ny\nZERO\n"
      "&SEVERITY &ERROR &FAIL\n"             // 13
      "&TYPE [NOSUCH z]\n";                  // 14
  qexrun::Outcome run = qexrun::zemexec(dir, macro);
  std::string shown_dir = dir.path;
  std::transform(shown_dir.begin(), shown_dir.end(), shown_dir.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const Lines want = {"1," + shown_dir + "/loc/morv",
                      "ERREUR QEX - Nom de fonction inconnu : NOSUCH (ligne 5 de DIR/m.qex)",
                      "ERREUR QEX - Fonction SHOW : l'argument 1 () est invalide (ligne 6 de DIR/m.qex)",
                      "QEX ERROR   - Invalid function name -- NOSUCH -- not found",
                      "              line 8 of file DIR/m.qex",
                      "Nombre de lignes = 5",
                      "Number of Columns = 5",
                      "AOK",
                      "ERREUR QEX - Nom de fonction inconnu : NOSUCH (ligne 14 de DIR/m.qex)",
                      "MESSAGE QEX - Fin du fichier QEX sur la condition ERROR"};
  EXPECT_EQ(run.out, want) << run.err;
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(tovtest::grid_rows(dir.path, "g"),
            (std::vector<std::string>{"0 0 9 0 0", "0 0 9 0 0", "5 5 9 5 5", "0 0 9 0 0", "0 0 9 0 0"}));

  // The product's switch: TOVRAN's message as written, the interpreter's still translated.
  tovtest::spit(dir / "home/qex/startup/TOVRAN.QEX", "&TRANSLATE &BINDDOMAIN morv " + (dir / "loc") +
                                                         "\n&TRANSLATE &DOMAIN morv\n&TRANSLATE &ZEM &OFF\n10 10\n");
  run = qexrun::zemexec(dir, "TOVRAN ws/roads V # # # ws/h\ny\nZERO\n&TRANSLATE &BINDDOMAIN morv loc\n"
                             "&TRANSLATE &DOMAIN morv\n&TRANSLATE &ZEM &OFF\n&TYPE [NOSUCH x]\n");
  EXPECT_EQ(run.out, (Lines{"Number of Rows    = 5", "Number of Columns = 5", "AOK",
                            "ERREUR QEX - Nom de fonction inconnu : NOSUCH (ligne 7 de DIR/m.qex)",
                            "MESSAGE QEX - Fin du fichier QEX sur la condition ERROR"}))
      << run.err;
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
}

}  // namespace
