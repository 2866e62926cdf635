// The message catalogue on the C library's catalogues: a catalogue built here with msgfmt
// (Debian's gettext) translates messages of both kinds and the texts of macros and of the
// built-in prompts, each under its switch, with the values filled in after the translation;
// the domain entries in their order.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "mobase/i18n.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"

namespace {

namespace fs = std::filesystem;

const char kCatalogue[] = R"(msgid ""
msgstr "Content-Type: text/plain; charset=UTF-8\n"

msgid "Copied %1% rows into %2%."
msgstr "%2% : %1% lignes copiées."

msgid "Answer the question"
msgstr "Répondez à la question"

msgid "A long prompt"
msgstr "Une invite bien plus longue que le champ"
)";

class MobaseCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/mobase_i18n.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = new std::string(tmpl);
    fs::create_directories(*dir_ + "/loc/xx/LC_MESSAGES");
    std::ofstream(*dir_ + "/cat.po") << kCatalogue;
    const std::string cmd = "msgfmt -o '" + *dir_ + "/loc/xx/LC_MESSAGES/shop.mo' '" + *dir_ + "/cat.po' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "msgfmt (Debian's gettext package) is needed to build the catalogue";
    // The language comes from the locale; the C locale would translate nothing.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANGUAGE", "xx", 1);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(*dir_, ec);
    delete dir_;
  }
  void SetUp() override {
    I18NZEM(0);
    I18NQEX(0);
    I18NBIND(Fstr("shop"), Fstr(*dir_ + "/loc"), 2);
    I18NSET(Fstr("SHOP"), 2);
  }
  void TearDown() override {
    I18NDROP(Fstr("shop"), 2);
    I18NDROP(Fstr("other"), 2);
  }
  // What one message shows, issued at the inform level after `kind` (-1: none given).
  static std::string issued(int32_t kind) {
    MESINT(12);
    MESCHR(Fstr("stock"), 0, 0);
    if (kind >= 0) I18NNXT(kind);
    ::testing::internal::CaptureStdout();
    INFORM(Fstr("Copied %1% rows into %2%."), -1);
    return ::testing::internal::GetCapturedStdout();
  }
  // A text of a field translated in place: the text up to the length it gives, and the rest
  // of the field blank.
  static std::string prompt(int32_t domain, const std::string& text, int32_t width = 64) {
    std::string field(static_cast<size_t>(width), ' ');
    field.replace(0, text.size(), text);
    int32_t length = static_cast<int32_t>(text.size());
    I18NDOM(domain);
    I18NSUB(Fstr(field.data(), width), length);
    EXPECT_EQ(field.find_first_not_of(' ', static_cast<size_t>(length)), std::string::npos) << field;
    return field.substr(0, static_cast<size_t>(length));
  }
  static std::string* dir_;
};
std::string* MobaseCatalogue::dir_ = nullptr;

TEST_F(MobaseCatalogue, MessagesOfBothKindsUnderTheirSwitches) {
  const std::string translated = "stock : 12 lignes copiées.\n", as_written = "Copied 12 rows into stock.\n";
  EXPECT_EQ(issued(-1), translated) << "the product's, by default";
  EXPECT_EQ(issued(2), translated);
  EXPECT_EQ(issued(0), as_written) << "a text shown as it stands";
  I18NZEM(1);
  EXPECT_EQ(issued(-1), as_written);
  EXPECT_EQ(issued(2), translated) << "the macro language's switch is still on";
  EXPECT_EQ(issued(-1), as_written) << "the kind is given for one message only";
  I18NZEM(0);
  I18NQEX(1);
  EXPECT_EQ(issued(2), as_written);
  EXPECT_EQ(issued(-1), translated);
}

TEST_F(MobaseCatalogue, NoTranslationWithoutACurrentDomainThatHasOne) {
  I18NSET(Fstr("other"), 2);  // bound nowhere: the C library's own directory lacks it
  EXPECT_EQ(issued(-1), "Copied 12 rows into stock.\n");
  I18NBIND(Fstr("other"), Fstr(*dir_ + "/nowhere"), 2);
  EXPECT_EQ(issued(-1), "Copied 12 rows into stock.\n");
  I18NSET(Fstr("shop"), 2);
  EXPECT_EQ(issued(-1), "stock : 12 lignes copiées.\n");
  // Dropping the current domain leaves none; choosing it again unbound finds nothing.
  I18NDROP(Fstr("shop"), 2);
  EXPECT_EQ(issued(-1), "Copied 12 rows into stock.\n");
  I18NSET(Fstr("shop"), 2);
  EXPECT_EQ(issued(-1), "Copied 12 rows into stock.\n");
}

TEST_F(MobaseCatalogue, TextsOfMacrosAndBuiltInPrompts) {
  EXPECT_EQ(prompt(2, "Answer the question"), "Répondez à la question");
  EXPECT_EQ(prompt(3, "Answer the question"), "Répondez à la question");
  EXPECT_EQ(prompt(2, "No such text"), "No such text");
  // The empty text is never looked up (its msgid is the catalogue's header).
  EXPECT_EQ(prompt(2, ""), "");
  // A translation longer than the field is cut to it.
  EXPECT_EQ(prompt(2, "A long prompt", 20), "Une invite bien plus");
  I18NQEX(1);
  EXPECT_EQ(prompt(2, "Answer the question"), "Answer the question");
  EXPECT_EQ(prompt(3, "Answer the question"), "Répondez à la question");
  I18NZEM(1);
  EXPECT_EQ(prompt(3, "Answer the question"), "Answer the question");
}

TEST_F(MobaseCatalogue, DomainEntriesInTheOrderBound) {
  I18NBIND(Fstr("Other"), Fstr("/cat/other"), 2);
  int32_t zem = 9, qex = 9, n = 0;
  I18NZEM(1);
  I18NVAL(zem, qex, n);
  EXPECT_EQ(zem, 1);
  EXPECT_EQ(qex, 0);
  ASSERT_EQ(n, 3);
  auto entry = [](int32_t i) {
    Ftext<32> name;
    Ftext<128> path;
    int32_t st = 9;
    I18NSTAT(i, name, path, st);
    return std::to_string(st) + " " + name.str() + " " + path.str();
  };
  EXPECT_EQ(entry(1), "0  ");
  EXPECT_EQ(entry(2), "0 shop " + *dir_ + "/loc");
  EXPECT_EQ(entry(3), "0 other /cat/other");
  EXPECT_EQ(entry(4), "-1  ");
  EXPECT_EQ(entry(0), "-1  ");
  // Bound again, a domain is the latest.
  I18NBIND(Fstr("shop"), Fstr(*dir_ + "/loc"), 2);
  EXPECT_EQ(entry(3), "0 shop " + *dir_ + "/loc");
  Ftext<32> current;
  I18NGET(2, current);
  EXPECT_EQ(current.str(), "shop");
  I18NGET(3, current);
  EXPECT_EQ(current.str(), "");
  I18NDROP(Fstr("shop"), 2);
  I18NDROP(Fstr("other"), 2);
  I18NVAL(zem, qex, n);
  EXPECT_EQ(n, 1);
  I18NGET(2, current);
  EXPECT_EQ(current.str(), "") << "the dropped domain was the current one";
}

}  // namespace
