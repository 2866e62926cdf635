// The digitizer description loader: every field of a description, the bad lines it refuses
// with their numbers, and files that are no descriptions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "dgsys/dgsys.h"

namespace {

// Feeds description texts and files to the digitizer loader and checks what lands in the shared
// block dgcom. dgload_text takes a text and hands back a line number and a reason, while DGLOAD
// takes a path, prints the failure and sets a status. Both fill the same global description, so
// the checks read dgcom or VALDG right after a load, and a refused load must leave no digitizer
// behind. The text below serves twice, as a string and as the content of a good file.
constexpr char kFull[] =
    "# A tablet of 11 by 8.5 inches counting 1000 a unit\n"
    "format = (A4,2F10.0)\n"
    "port = COM2:19200:odd:7bit\n"
    "\n"
    "   init = \"\\eI\\r\"   \n"
    "stop = X\n"
    "stream = \"S \"\n"
    "point = P\n"
    "prompt = \"\"\n"
    "query = \"\\x05\"\n"
    "key = \"1   \" 1\n"
    "key = \" 2\" 2\n"
    "key = M 99\n"
    "key = \"Q\\\"\" -7\n"
    "width = 11\n"
    "height = 8.5\n"
    "xscale = 1000\n"
    "yscale = 1000\n"
    "xoffset = 0.25\n"
    "YOFFSET = -0.5\r\n"
    "menu_strip = 1\n"
    "menu_then_point = 0\n"
    "release_wait = 1\n";

// Takes exactly n characters, blanks included, because the fields compared this way are padded
// with blanks and not ended by a NUL.
std::string field(const char* f, size_t n) { return std::string(f, n); }

TEST(DigitizerDescription, EveryField) {
  int32_t line = -1;
  std::string why;
  ASSERT_EQ(dgload_text(kFull, line, why), 0) << line << ": " << why;
  const DigitizerDescription& d = dgcom;
  EXPECT_EQ(d.device_type, 1);
  // The format has 11 characters, so 29 blanks fill the field of 40.
  EXPECT_EQ(field(d.record_format, 40), "(A4,2F10.0)" + std::string(29, ' '));
  EXPECT_EQ(Fstr(const_cast<char*>(d.port), 128).str(), "COM2:19200:odd:7bit");
  // The escapes \e and \r become one byte each, so three characters are stored; the blanks around
  // the quotes are not part of the string.
  EXPECT_EQ(field(d.strings[kDgInit], 3), "\x1bI\r");
  EXPECT_EQ(d.lengths[kDgInit], 3);
  EXPECT_EQ(field(d.strings[kDgStop], 1), "X");
  EXPECT_EQ(d.lengths[kDgStream], 2) << "blanks inside quotes count";
  EXPECT_EQ(d.lengths[kDgPoint], 1);
  EXPECT_EQ(d.lengths[kDgPrompt], 0) << "an empty string is never sent";
  EXPECT_EQ(field(d.strings[kDgQuery], 1), "\x05");
  EXPECT_EQ(d.key_count, 4);
  EXPECT_EQ(field(d.key_texts[0], 4), "1   ");
  EXPECT_EQ(field(d.key_texts[1], 4), " 2  ");
  EXPECT_EQ(field(d.key_texts[2], 4), "M   ");
  EXPECT_EQ(field(d.key_texts[3], 4), "Q\"  ");
  // Codes are counted from 1 and texts from 0: key_codes[1] belongs to key_texts[0]. Element 0 of
  // the codes is no key and holds kStateIdle.
  EXPECT_EQ(d.key_codes[1], 1);
  EXPECT_EQ(d.key_codes[3], 99);
  EXPECT_EQ(d.key_codes[4], -7);
  EXPECT_EQ(d.key_codes[0], kStateIdle);
  EXPECT_EQ(d.table_width, 11);
  EXPECT_EQ(d.table_height, 8.5);
  EXPECT_EQ(d.x_scale, 1000);
  EXPECT_EQ(d.y_scale, 1000);
  EXPECT_EQ(d.x_offset, 0.25);
  // This value comes from a line with its key in capitals and a CR LF ending, so neither may
  // matter to the loader.
  EXPECT_EQ(d.y_offset, -0.5);
  EXPECT_EQ(d.menu_strip, 1);
  EXPECT_EQ(d.menu_then_point, 0);
  EXPECT_EQ(d.release_wait, 1);
  // The text has no line for point_mode, yet it must be 1 after this load.
  EXPECT_EQ(d.point_mode, 1);
  EXPECT_EQ(VALDG(2), 1);
  int32_t code = 0;
  char m[4] = {'M', ' ', ' ', ' '}, m2[4] = {'M', ' ', ' ', 'x'};
  EXPECT_TRUE(dgkeycode(m, code));
  EXPECT_EQ(code, 99);
  EXPECT_FALSE(dgkeycode(m2, code)) << "all four characters count";
  // The scales default to 1, the type may be given.
  ASSERT_EQ(dgload_text("type = 3\nformat = (A4,2F8.0)\nwidth = 1\nheight = 1\n", line, why), 0) << why;
  EXPECT_EQ(dgcom.device_type, 3);
  EXPECT_EQ(dgcom.x_scale, 1);
  // dgcom outlives the test, so the default description is put back for whatever runs next.
  dgcom = DigitizerDescription{};
}

TEST(DigitizerDescription, BadLinesAreNamed) {
  const std::string base = "format = (A4,2F10.0)\nwidth = 10\nheight = 10\n";
  std::string many_keys;
  for (int k = 0; k < 17; ++k) many_keys += "key = K" + std::to_string(k) + " " + std::to_string(k) + "\n";
  const struct {
    // A std::string can hold the NUL of one case; that case passes its length of 11, since a plain
    // literal would end at the NUL.
    std::string text;
    // A 0 stands for a failure that belongs to no single line, such as a missing width.
    int32_t line;
    std::string why;
  } cases[] = {
      {base + "format (A4)\n", 4, "no \"=\""},
      {base + "colour = red\n", 4, "unknown key \"colour\""},
      {base + "xscale = ten\n", 4, "xscale must be a number"},
      {base + "xscale = 0\n", 4, "xscale must not be 0"},
      {base + "yoffset = 1e999\n", 4, "yoffset must be a number"},
      {"width = -1\n" + base, 1, "width must not be negative"},
      {base + "menu_strip = 2\n", 4, "menu_strip must be 0 or 1"},
      {base + "type = -1\n", 4, "type must be a whole number of 0 or more"},
      {base + "init = \"abc\n", 4, "the closing quote is missing"},
      {base + "init = \"a\\qb\"\n", 4, "unknown escape \\q"},
      {base + "init = \"\\x4\"\n", 4, "\\x needs two hexadecimal digits"},
      {base + "init = \"ab\" cd\n", 4, "text after the closing quote"},
      {base + "init = " + std::string(31, 'i') + "\n", 4, "init is longer than 30 characters"},
      {"format = (" + std::string(40, 'A') + ")\n", 1, "format is longer than 40 characters"},
      {base + "port = " + std::string(129, 'p') + "\n", 4, "port is longer than 128 characters"},
      {base + "key = ABCDE 1\n", 4, "a key is a text of 1 to 4 characters and its code"},
      {base + "key = A\n", 4, "a key is a text of 1 to 4 characters and its code"},
      {base + "key = A 1 2\n", 4, "a key is a text of 1 to 4 characters and its code"},
      {base + "key = A 1\nkey = \"A \" 2\n", 5, "key \"A \" given twice"},
      {base + many_keys, 20, "more than 16 keys"},
      {base + "# fine\nwidth = 2\n", 5, "width given twice"},
      {base + std::string("init = a\0b\n", 11), 4, "a NUL character"},
      {"width = 10\nheight = 10\n", 0, "no format"},
      {"format = (A4,2F10.0)\nheight = 10\n", 0, "no width"},
      {"format = (A4,2F10.0)\nwidth = 10\n", 0, "no height"},
      {"format = (A4,F10.0)\nwidth = 10\nheight = 10\n", 0, "the format does not read a key text and two numbers"},
      {"format = (I4,2F10.0)\nwidth = 10\nheight = 10\n", 0, "the format does not read a key text and two numbers"},
      {"format = (A4,2F20.0)\nwidth = 10\nheight = 10\n", 0, "the format does not read a key text and two numbers"},
  };
  for (const auto& c : cases) {
    // Starts at -1 so that an expected 0 must have been written by the loader.
    int32_t line = -1;
    std::string why;
    EXPECT_EQ(dgload_text(c.text, line, why), -1) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    // Only the start of the reason is compared; the loader may add more after it.
    EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.text;
    EXPECT_EQ(dgcom.device_type, 0) << "no digitizer: " << c.text;
  }
}

TEST(DigitizerDescription, FilesThatAreNoDescriptions) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char dir[] = "/tmp/morvane-dgload-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string d = dir, bad = d + "/bad.dig", good = d + "/good.dig", fifo = d + "/fifo.dig";
  std::ofstream(bad) << "format = (A4,2F10.0)\nwidth = 10\n\nheight = x\n";
  std::ofstream(good) << kFull;
  // Opening a FIFO for reading normally waits for a writer, so a loader that did not check the
  // file type first could hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path, message;
  } cases[] = {
      {bad, "Digitizer description " + bad + ", line 4: height must be a number\n"},
      {d + "/none.dig", "Digitizer description " + d + "/none.dig: No such file or directory\n"},
      {d, "Digitizer description " + d + ": not a regular file\n"},
      {fifo, "Digitizer description " + fifo + ": not a regular file\n"},
  };
  for (const auto& c : cases) {
    int32_t status = 9;
    testing::internal::CaptureStdout();
    DGLOAD(Fstr(c.path), status);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, -1) << c.path;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(VALDG(1), 0) << c.path;
  }
  int32_t status = 9;
  DGLOAD(Fstr(good), status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(VALDG(1), 1);
  // A later failure leaves no digitizer from before.
  testing::internal::CaptureStdout();
  // The good description is still loaded at this point, so VALDG(1) falling back to 0 shows that
  // the failed load cleared it.
  DGLOAD(Fstr(bad), status);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(VALDG(1), 0);
  // rmdir removes only an empty directory, so the files go first.
  for (const std::string& f : {bad, good, fifo}) ::unlink(f.c_str());
  ::rmdir(dir);
}

}  // namespace
