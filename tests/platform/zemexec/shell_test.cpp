// zemexec as a program, with stand-in command programs (shell scripts) that capture the
// argument stream, leave a chosen completion word and send a chosen state back.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "mobase/stream.h"

// Runs the zemexec binary as a child process and checks what can be seen from outside: its exit
// value, its two output streams and the files it leaves. The fixture builds a temporary tree in
// which shell scripts play the command programs; a script copies the argument stream it was given
// into a capture directory before putting a prepared return stream in its place. run() starts the
// shell with a controlled environment and waits for it to end, after which a test reads the
// captures as 32-bit words and searches them for tagged blocks. Captures are not cleared between
// two runs in one test, so a later run adds to or overwrites them.
extern char** environ;

namespace {

// The child changes directory before execve, so MORVANE_BIN_DIR has to be an absolute path; a
// relative one would be looked up under the test's work directory.
const std::string kZemexec = std::string(MORVANE_BIN_DIR) + "/zemexec";

// Reads exactly four bytes, so the text must have at least four characters. The value is in host
// byte order, the same as the words read back from a file, which lets the two be compared
// directly.
int32_t tag(const char* t) {
  int32_t v;
  std::memcpy(&v, t, 4);
  return v;
}

// A file that cannot be opened gives an empty string rather than an error, so a missing capture
// shows up in the tests as empty text.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Only whole words are kept: the division rounds down, so a file of 10 bytes gives 2 words and its
// last 2 bytes are dropped.
std::vector<int32_t> words_of(const std::string& bytes) {
  std::vector<int32_t> w(bytes.size() / 4);
  std::memcpy(w.data(), bytes.data(), w.size() * 4);
  return w;
}

// The words go out as raw host-order memory with no header. The stream closes when the function
// returns, so the file is complete before a script can copy it.
void write_words(const std::string& path, const std::vector<int32_t>& w) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(w.data()), static_cast<std::streamsize>(w.size() * 4));
}

// Fits the text to a fixed width, padding with blanks or cutting what is too long: "YMD-4N" at 8
// characters becomes the words "YMD-" and "4N  ". chars must be a multiple of 4, because the word
// count is chars / 4 while the copy takes chars bytes.
std::vector<int32_t> text_words(const std::string& s, size_t chars) {
  std::string t = s;
  t.resize(chars, ' ');
  std::vector<int32_t> w(chars / 4);
  std::memcpy(w.data(), t.data(), chars);
  return w;
}

// A return stream with the given workspace and coverage precisions.
std::vector<int32_t> return_stream(bool rel, const std::string& workspace, int32_t prec_new, int32_t prec_derived) {
  std::vector<int32_t> w;
  // Appends a block as its tag, the number of body words and then the body. An empty body still
  // yields two words, the tag and a zero count.
  auto block = [&](const char* t, const std::vector<int32_t>& body) {
    w.push_back(tag(t));
    w.push_back(static_cast<int32_t>(body.size()));
    w.insert(w.end(), body.begin(), body.end());
  };
  // REL1 has to come first when it is there. It belongs in what the gridding commands TOVRAN,
  // MESKIL and PUNDRA get back, and is left out for the others.
  if (rel) block("REL1", {0});
  block("MES1", {-1, 0});
  // The message settings of the directives as a fresh session has them.
  std::vector<int32_t> settings{0, 0, 0, 0, 0, 'N'};
  for (const std::string& t : {std::string("YMD-4N"), std::string("YMD-- ")}) {
    std::vector<int32_t> words = text_words(t, 8);
    settings.insert(settings.end(), words.begin(), words.end());
  }
  settings.insert(settings.end(), {0, 0});
  for (size_t chars : {32u, 16u}) {
    std::vector<int32_t> words = text_words("", chars);
    settings.insert(settings.end(), words.begin(), words.end());
  }
  settings.insert(settings.end(), {0, 0, 0, 0, 0, 0, 1, 1, 0, 0});
  // The body comes to 34 words: 6 to start with, 4 for the two date texts, 2 zeros, 12 for the
  // texts of 32 and 16 characters, and 10 at the end.
  block("MSD1", settings);
  block("WRK1", text_words(workspace, 128));
  block("CPR1", {prec_new, prec_derived});
  // A block without a body must still be present, since the shell expects the tags in a fixed
  // order and reports one that is not there.
  block("PRJ1", {});
  block("ISP1", {});
  std::vector<int32_t> log{0};
  std::vector<int32_t> name = text_words("", 128);
  log.insert(log.end(), name.begin(), name.end());
  // 33 words: the leading zero and then 128 characters of text, which fill 32 words.
  block("LOG1", log);
  // Two fields of 16 characters, padded to 32 in total. This block closes the stream, so a test
  // that cuts off the last word damages CPG1 and no other block.
  block("CPG1", text_words("1252            1252", 32));
  return w;
}

// The body of the first block with the tag in a stream.
std::vector<int32_t> block_body(const std::vector<int32_t>& w, const char* t) {
  // Steps one word at a time instead of hopping from count to count, because a captured stream
  // starts with records that are not blocks. A tag counts as found only if a non-negative length
  // follows and the body fits in the words that are left.
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == tag(t) && w[i + 1] >= 0 && i + 2 + static_cast<size_t>(w[i + 1]) <= w.size())
      return std::vector<int32_t>(w.begin() + static_cast<long>(i) + 2, w.begin() + static_cast<long>(i) + 2 + w[i + 1]);
  // A block that is absent and a block with no body both give an empty vector, so a caller cannot
  // tell them apart by the result.
  return {};
}

struct Outcome {
  // Stays -1 when the shell did not exit normally. 126 and 127 come from the child branch of
  // run(): the work directory could not be entered, or the binary could not be started.
  int exit_value = -1;
  std::string out, err;
};

class ZemexecProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zemexec_shell.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // ZEMBIN points at bin and TMPDIR at tmp by default, cap receives what the scripts record, and
    // work is the directory the shell is started in. cap must begin empty, because started() takes
    // anything in it as proof that a program ran.
    for (const char* d : {"/bin", "/tmp", "/cap", "/work"}) ASSERT_EQ(mkdir((root_ + d).c_str(), 0700), 0);
    // The two return files differ only in the REL1 block, and the loops below give each program
    // the one that fits its command.
    write_words(root_ + "/ret_grid.arg", return_stream(true, "", 1, 0));
    write_words(root_ + "/ret_plain.arg", return_stream(false, "", 1, 0));
    for (const char* p : {"tovran", "meskil", "pundra"}) fake(p, root_ + "/ret_grid.arg");
    for (const char* p : {"korvel", "salvin", "brenik"}) fake(p, root_ + "/ret_plain.arg");
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  // A stand-in command program. FAKE_MODE: nostatus (ends without a status file), kill (dies
  // by a signal), badstream (sends a cut state back); FAKE_WORD: the completion word;
  // FAKE_RETURN: the file it sends back.
  void fake(const std::string& name, const std::string& ret) {
    const std::string path = root_ + "/bin/" + name;
    std::ofstream f(path);
    // The order inside the script matters. The captures come first, so they exist even in the
    // modes that die early, and the argument file is copied before it is overwritten with the
    // return stream. The "ran" line is printed last, so nostatus and kill never show it. badstream
    // sends 10 bytes, which end in the middle of the third word.
    f << "#!/bin/sh\n"
      << "b=$(basename \"$1\")\n"
      << "cp \"$1.arg\" \"" << root_ << "/cap/" << name << ".$b.arg\"\n"
      << "echo $# > \"" << root_ << "/cap/argc\"\n"
      << "pwd > \"" << root_ << "/cap/cwd\"\n"
      << "echo \"$1\" > \"" << root_ << "/cap/base\"\n"
      << "case \"${FAKE_MODE:-}\" in\n"
      << "  nostatus) exit 3;;\n"
      << "  kill) kill -9 $$;;\n"
      << "esac\n"
      << "printf '%-16s\\n' \"${FAKE_WORD:-AOK}\" > \"$1.sts\"\n"
      << "if [ \"${FAKE_MODE:-}\" = badstream ]; then head -c 10 \"" << ret << "\" > \"$1.arg\";\n"
      << "else cp \"${FAKE_RETURN:-" << ret << "}\" \"$1.arg\"; fi\n"
      << "echo \"" << name << " ran\"\n";
    // Closing writes the text out and releases the file; a script still open for writing may be
    // refused by the system when it is started.
    f.close();
    // A file created through ofstream has no execute permission, so it is added here.
    chmod(path.c_str(), 0755);
  }

  Outcome run(const std::vector<std::string>& args, std::map<std::string, std::string> env = {},
          const std::string& input = "") {
    // emplace leaves an existing key alone, so ZEMBIN or TMPDIR given by the test wins over these
    // defaults. That is how a test points the shell at /nonexistent/bin.
    env.emplace("ZEMBIN", root_ + "/bin");
    env.emplace("TMPDIR", root_ + "/tmp");
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      std::string k = kv.substr(0, kv.find('='));
      // The control variables are dropped from the inherited environment so that a value set in
      // the developer's session cannot change a result. Keys in env are dropped too, because they
      // are added below and would otherwise appear twice.
      if (k == "ZEMEXEC_KEEP" || k == "FAKE_MODE" || k == "FAKE_WORD" || k == "FAKE_RETURN" || env.count(k)) continue;
      envs.push_back(kv);
    }
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    const std::string in_file = root_ + "/stdin", out_file = root_ + "/stdout", err_file = root_ + "/stderr";
    // The temporary stream is destroyed at the end of the statement, so the input is fully written
    // before the fork.
    std::ofstream(in_file) << input;
    pid_t pid = fork();
    if (pid == 0) {
      // execve wants pointers to non-const char but does not write through them, which is why the
      // casts are acceptable.
      std::vector<char*> argv{const_cast<char*>(kZemexec.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> ev;
      // These pointers refer to the strings inside envs, so envs must not change between here and
      // execve.
      for (auto& e : envs) ev.push_back(e.data());
      ev.push_back(nullptr);
      // Standard input becomes a regular file, never a terminal, so the shell behaves as it does
      // with redirected input.
      int i = open(in_file.c_str(), O_RDONLY), o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          r = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(i, 0);
      dup2(o, 1);
      dup2(r, 2);
      // _exit ends the child without running the exit handlers or flushing the output buffers it
      // inherited from the test process.
      if (chdir((root_ + "/work").c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), ev.data());
      _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    Outcome res;
    // Death by a signal is reported as -1, which matches none of the exit values the tests expect.
    res.exit_value = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    res.out = slurp(out_file);
    res.err = slurp(err_file);
    return res;
  }

  // A directory that cannot be opened gives an empty list, the same as one with nothing in it. The
  // order of the names is whatever readdir returns.
  std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  // Works because a script writes to cap before it looks at FAKE_MODE, so even a program that dies
  // at once is noticed.
  bool started() { return !entries(root_ + "/cap").empty(); }
  // The name is program, base name and suffix, as in "salvin.zem2.arg" for a SALVIN that was the
  // second program started by that shell.
  std::vector<int32_t> captured(const std::string& name) { return words_of(slurp(root_ + "/cap/" + name)); }

  std::string root_;
};

TEST_F(ZemexecProgram, HelpListsCommandsAndSettings) {
  Outcome r = run({"--help"});
  EXPECT_EQ(r.exit_value, 0);
  for (const char* s : {"TOVRAN <in_cover>", "MESKIL <in_cover>", "PUNDRA <in_cover>", "KORVEL <in_grid>",
                        "SALVIN <in_grid>", "BRENIK <etak_file>", "NODATA|ZERO", "POSITIVE|ALL", "THIN|NOTHIN",
                        "NOFILTER|FILTER", "SETWINDOW <xmin> <ymin> <xmax> <ymax>", "SETCELL", "SETMASK"})
    EXPECT_NE(r.out.find(s), std::string::npos) << s;
  EXPECT_FALSE(started());
}

// A wrong call of the shell itself ends with 4, which sets it apart from a command line that fails
// (1) and from a fatal end (2).
TEST_F(ZemexecProgram, BadInvocationsOfTheShell) {
  for (const std::vector<std::string>& a :
       {std::vector<std::string>{"-c"}, {"-x"}, {"a", "b"}, {"-c", "x", "y"}, {root_ + "/no-such-file"}, {"-k"},
        {"-k", "-c", "x"}, {"--help", "NOSUCH"}}) {
    Outcome r = run(a);
    EXPECT_EQ(r.exit_value, 4) << a[0];
    EXPECT_FALSE(r.err.empty()) << a[0];
  }
  EXPECT_FALSE(started());
}

// A refused line ends with 1, puts its message on standard error and prints no completion word,
// since no program was started that could leave one.
TEST_F(ZemexecProgram, UsageErrorsStartNothing) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"FOO a b", "Unknown command: FOO"},
      {"TOVRAN roads", "wrong number of arguments (1 given, 6 to 8 expected)"},
      {"tovran a b c d e f 10 NODATA x", "wrong number of arguments (9 given, 6 to 8 expected)"},
      {"SALVIN", "Usage: SALVIN <in_grid> <out_cover> [value_item]"},
      {"KORVEL g c p ALL THIN maybe", "filter must be NOFILTER or FILTER: maybe"},
      {"TOVRAN r # # # # g 10 'NO DATA'", "background must be NODATA or ZERO"},
      {"BRENIK 'etak c", "Unclosed quote"},
      {"SETWINDOW 1 2 3", "SETWINDOW: wrong number of arguments (3 given, 4 expected)"},
      {"SETWINDOW 5 0 1 10", "xmin must lie below xmax"},
      {"SETWINDOW 0 0 x 10", "not a number: x"},
      {"SETCELL -1", "greater than 0"},
      {"SETCELL", "SETCELL: wrong number of arguments"},
      {"SETMASK a b", "SETMASK: wrong number of arguments"},
  };
  for (const auto& c : cases) {
    Outcome r = run({"-c", c.line});
    EXPECT_EQ(r.exit_value, 1) << c.line;
    // The table holds only the telling part of a message, so the search accepts any text around
    // it.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << " -> " << r.err;
    EXPECT_EQ(r.out, "") << c.line;
  }
  EXPECT_FALSE(started());
  // A refused line must not leave a private directory behind either.
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

TEST_F(ZemexecProgram, RunsTheProgramAndRemovesThePrivateFiles) {
  Outcome r = run({"-c", "TOVRAN roads CODE # # # roadgrid 10"});
  EXPECT_EQ(r.exit_value, 0) << r.err;
  // The first line is the script's own output passed through; the second is the completion word,
  // printed without the blanks that pad it to 16 characters in the status file.
  EXPECT_EQ(r.out, "tovran ran\nAOK\n");
  EXPECT_EQ(r.err, "");
  // One argument, the base name "<private dir>/zem1"; run in the shell's current directory.
  EXPECT_EQ(slurp(root_ + "/cap/argc"), "1\n");
  EXPECT_EQ(slurp(root_ + "/cap/cwd"), root_ + "/work\n");
  const std::string base = slurp(root_ + "/cap/base");
  // rfind with position 0 can match only at the start, so this is a test for the prefix. The rest
  // of the directory name is different on every run.
  EXPECT_EQ(base.rfind(root_ + "/tmp/zemexec-", 0), 0u) << base;
  EXPECT_EQ(base.substr(base.size() - 6), "/zem1\n");
  std::vector<int32_t> w = captured("tovran.zem1.arg");
  ASSERT_GE(w.size(), 2u);
  // With the cell size given, the stream opens with the mode word 3 and goes straight on to REL1.
  // The macro test below shows the other form, which starts with 1.
  EXPECT_EQ(w[0], 3);
  EXPECT_EQ(w[1], tag("REL1"));
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

TEST_F(ZemexecProgram, PrivateDirectoryFallsBackToTmp) {
  // A TMPDIR that does not exist, or whose names would not fit the 128-character fields.
  const std::string deep = root_ + "/" + std::string(120, 'd');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  for (const std::string& tmp : {root_ + "/missing", deep}) {
    Outcome r = run({"-c", "SALVIN g c"}, {{"TMPDIR", tmp}});
    EXPECT_EQ(r.exit_value, 0) << tmp << r.err;
    const std::string base = slurp(root_ + "/cap/base");
    EXPECT_EQ(base.rfind("/tmp/zemexec-", 0), 0u) << base;
    // Cutting at the last slash turns the base name into the private directory, which must be
    // gone. The check names that one directory because /tmp is shared with other processes.
    EXPECT_NE(access(base.substr(0, base.rfind('/')).c_str(), F_OK), 0) << base;
  }
  EXPECT_TRUE(entries(deep).empty());
}

TEST_F(ZemexecProgram, KeepLeavesThePrivateFilesAndNamesThem) {
  Outcome r = run({"-c", "SALVIN elev pts"}, {{"ZEMEXEC_KEEP", "1"}});
  EXPECT_EQ(r.exit_value, 0) << r.err;
  const std::vector<std::string> dirs = entries(root_ + "/tmp");
  // Must be an ASSERT, because the next line indexes the first entry.
  ASSERT_EQ(dirs.size(), 1u);
  const std::string dir = root_ + "/tmp/" + dirs[0];
  // The kept files are named after the completion word, the argument file before the status file.
  EXPECT_EQ(r.out, "salvin ran\nAOK\nKept: " + dir + "/zem1.arg\nKept: " + dir + "/zem1.sts\n");
  struct stat st {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  // The mask removes the file type bits, leaving permissions for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(slurp(dir + "/zem1.sts"), "AOK             \n");
  // What is kept under the argument name is the stream sent back, because the program overwrote
  // the one it was given.
  EXPECT_EQ(slurp(dir + "/zem1.arg"), slurp(root_ + "/ret_plain.arg"));
}

TEST_F(ZemexecProgram, EveryCommandReachesItsProgram) {
  const std::vector<std::pair<std::string, std::string>> lines = {
      {"TOVRAN roads CODE # # # roadgrid 10", "tovran"}, {"meskil p LU # # # g 25", "meskil"},
      {"Pundra w D # # # g 5 ZERO", "pundra"},          {"KORVEL g c p", "korvel"},
      {"SALVIN g c VALUE", "salvin"},                   {"BRENIK e.dat c", "brenik"}};
  // A new shell is started for each line, so the base name is zem1 every time and the program name
  // tells the captures apart.
  for (const auto& [line, prog] : lines) {
    Outcome r = run({"-c", line});
    EXPECT_EQ(r.exit_value, 0) << line << r.err;
    EXPECT_EQ(r.out, prog + " ran\nAOK\n") << line;
    EXPECT_FALSE(captured(prog + ".zem1.arg").empty()) << line;
  }
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

TEST_F(ZemexecProgram, CompletionWordsAndDeadPrograms) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string out;
    const char* err;
  };
  // In these rows "brenik ran" is missing where the script died early or could not be started. The
  // badstream row prints AOK and still exits with 2, because the program finished well but its
  // state could not be taken back.
  const std::vector<Case> cases = {
      {{{"FAKE_WORD", "ERROR"}}, "brenik ran\nERROR\n", ""},
      {{{"FAKE_WORD", "FATAL"}}, "brenik ran\nFATAL\n", ""},
      {{{"FAKE_WORD", "MAYBE"}}, "brenik ran\nFATAL\n", "holds no completion word"},
      {{{"FAKE_MODE", "nostatus"}}, "FATAL\n", "BRENIK ended without a status file (exit value 3)"},
      {{{"FAKE_MODE", "kill"}}, "FATAL\n", "BRENIK ended without a status file (killed by signal 9)"},
      {{{"FAKE_MODE", "badstream"}}, "brenik ran\nAOK\n", "the session state stays as it was"},
      {{{"ZEMBIN", "/nonexistent/bin"}}, "FATAL\n", "cannot start /nonexistent/bin/brenik"},
  };
  for (const auto& c : cases) {
    Outcome r = run({"-c", "BRENIK e.dat c"}, c.env);
    // ERROR is 1; FATAL, no completion word, a state that cannot be taken back are 2.
    EXPECT_EQ(r.exit_value, c.out.find("ERROR") != std::string::npos ? 1 : 2) << c.out;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_TRUE(entries(root_ + "/tmp").empty()) << c.out;
  }
}

TEST_F(ZemexecProgram, LinesOfAFileAndOfStandardInput) {
  const std::string script = root_ + "/script.zem";
  // Covers an empty line, a line of blanks and a line ending in CR LF; the message checked below
  // names the command without the carriage return.
  std::ofstream(script) << "SALVIN g c\n\n  \nFOO\r\nBRENIK e.dat c\n";
  Outcome r = run({"-k", script});
  EXPECT_EQ(r.exit_value, 1);  // FOO failed, with -k the other lines ran
  EXPECT_EQ(r.out, "salvin ran\nAOK\nbrenik ran\nAOK\n");
  EXPECT_NE(r.err.find("Unknown command: FOO"), std::string::npos);
  EXPECT_FALSE(captured("salvin.zem1.arg").empty());
  // BRENIK gets the number 2: neither the blank lines nor the refused FOO used one up.
  EXPECT_FALSE(captured("brenik.zem2.arg").empty());
  // Without -k the script stops at the line that failed.
  r = run({script});
  EXPECT_EQ(r.exit_value, 1);
  EXPECT_EQ(r.out, "salvin ran\nAOK\n");
  EXPECT_NE(r.err.find("the script stops at the line that failed: FOO"), std::string::npos) << r.err;

  // Standard input that is not a terminal: no prompt. Typed lines go through the macro
  // interpreter (pieces split at ";", comments dropped); its end-of-input line ends the input,
  // shown only on a terminal (never in redirected output).
  r = run({}, {}, "SALVIN g c\nsalvin g2 c2;salvin g3 c3 /* three\n");
  EXPECT_EQ(r.exit_value, 0) << r.err;
  EXPECT_EQ(r.out, "salvin ran\nAOK\nsalvin ran\nAOK\nsalvin ran\nAOK\n");
  // Three programs ran from two typed lines, so the numbering goes on to zem3 within the same
  // session.
  EXPECT_FALSE(captured("salvin.zem3.arg").empty());
  r = run({}, {}, "");
  EXPECT_EQ(r.exit_value, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(ZemexecProgram, StateSentBackGoesWithTheNextCommand) {
  write_words(root_ + "/ret_changed.arg", return_stream(false, "/data/ws", 2, 2));
  const std::string script = root_ + "/script.zem";
  // Both commands must be in one script, because the state is carried over inside a single shell
  // process.
  std::ofstream(script) << "SALVIN g c\nSALVIN g c\n";
  Outcome r = run({script}, {{"FAKE_RETURN", root_ + "/ret_changed.arg"}});
  EXPECT_EQ(r.exit_value, 0) << r.err;
  std::vector<int32_t> first = captured("salvin.zem1.arg"), second = captured("salvin.zem2.arg");
  EXPECT_EQ(block_body(first, "WRK1"), text_words("", 128));
  // The first command still goes out with the precisions of a fresh session, 1 and 0; the 2 and 2
  // it sends back appear only in the second capture.
  EXPECT_EQ(block_body(first, "CPR1"), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(block_body(second, "WRK1"), text_words("/data/ws", 128));
  EXPECT_EQ(block_body(second, "CPR1"), (std::vector<int32_t>{2, 2}));
}

TEST_F(ZemexecProgram, DamagedStateSentBackIsNotTaken) {
  write_words(root_ + "/ret_changed.arg", return_stream(false, "/data/ws", 2, 2));
  std::vector<int32_t> cut = return_stream(false, "/elsewhere", 2, 2);
  // CPG1 still announces 8 words but only 7 are left, while the blocks before it are whole.
  cut.pop_back();
  write_words(root_ + "/ret_cut.arg", cut);
  const std::string script = root_ + "/script.zem";
  std::ofstream(script) << "SALVIN g c\nSALVIN g c\n";
  // A state that cannot be taken back makes the line fail, so -k is needed for the second command
  // to run and show what the session holds.
  Outcome r = run({"-k", script}, {{"FAKE_RETURN", root_ + "/ret_cut.arg"}});
  EXPECT_EQ(r.exit_value, 2);
  EXPECT_NE(r.err.find("CPG1 of the state sent back is cut short"), std::string::npos) << r.err;
  // WRK1 came ahead of the damage and could have been read, yet "/elsewhere" must not show up
  // here: one bad block rejects the entire stream.
  EXPECT_EQ(block_body(captured("salvin.zem2.arg"), "WRK1"), text_words("", 128));
}

// An interpreter state sent back that cannot be read ends the shell itself fatally: on that
// way out too its private directory is removed.
TEST_F(ZemexecProgram, TheShellsOwnFatalEndRemovesItsPrivateDirectory) {
  // 16 bytes make four whole words, so the content is what is wrong here and not a length that
  // ends inside a word.
  std::ofstream(root_ + "/ret_garbage.arg") << "GARBAGEGARBAGE12";
  const std::string macro = root_ + "/work/m.qex";
  // Without a cell size the command runs in the mode that hands over the interpreter's state, and
  // that is the state which comes back unreadable.
  std::ofstream(macro) << "TOVRAN c # # # # g\n";
  Outcome r = run({macro}, {{"FAKE_RETURN", root_ + "/ret_garbage.arg"}});
  EXPECT_EQ(r.exit_value, 2) << r.err;
  EXPECT_NE(r.err.find("the session ends on a fatal error"), std::string::npos) << r.err;
  EXPECT_TRUE(entries(root_ + "/tmp").empty()) << ::testing::PrintToString(entries(root_ + "/tmp"));
}

TEST_F(ZemexecProgram, GridSettingsCommandsChangeWhatIsSent) {
  const std::string script = root_ + "/script.zem";
  std::ofstream(script) << "SETWINDOW 0 0 95 50\nsetcell 10\nSETMASK m1\nSALVIN g c\n"
                        << "SETWINDOW #\nSETCELL #\nSETMASK #\nSALVIN g c\nBRENIK e c\n";
  Outcome r = run({script});
  EXPECT_EQ(r.exit_value, 0) << r.err;
  // The settings lines start no program and use no number, so the two SALVIN runs are zem1 and
  // zem2 and BRENIK is zem3.
  std::vector<int32_t> set = block_body(captured("salvin.zem1.arg"), "GRD1");
  // Five doubles take 10 words and the 128-character mask name takes 32, which makes 42.
  ASSERT_EQ(set.size(), 42u);
  double v[5];
  // Copied rather than cast, because a vector of 32-bit words need not be aligned for doubles.
  std::memcpy(v, set.data(), sizeof v);
  // The order is xmin, ymin, xmax, ymax, cell size. 95 is not a multiple of the cell size 10 and
  // is still sent as typed.
  EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{0, 0, 95, 50, 10}));
  EXPECT_EQ(std::vector<int32_t>(set.begin() + 10, set.end()), text_words("m1", 128));
  std::vector<int32_t> cleared = block_body(captured("salvin.zem2.arg"), "GRD1");
  ASSERT_EQ(cleared.size(), 42u);
  std::memcpy(v, cleared.data(), sizeof v);
  // "#" takes a setting back: the window and the cell size go out as zeros again, and the block
  // itself is still sent.
  EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<int32_t>(cleared.begin() + 10, cleared.end()), text_words("", 128));
  // BRENIK gets no grid settings.
  EXPECT_TRUE(block_body(captured("brenik.zem3.arg"), "GRD1").empty());
}

// In a macro, a gridding command without its cell size gets the interpreter's state: run mode
// 1, the state after the mode word, only the names as arguments, no grid settings. (The
// macro ignores errors: a command that ends FATAL raises the error condition.)
TEST_F(ZemexecProgram, MacroHandsTheStateToACommandThatAsks) {
  const std::string macro = root_ + "/work/m.qex";
  std::ofstream(macro) << "&SEVERITY &ERROR &IGNORE\nTOVRAN c # # # # g\nNEXT\nTOVRAN c # # # # g2 10\n";
  // The stand-in dies before it reads the state: only the closing blocks come back.
  Outcome r = run({macro}, {{"FAKE_WORD", "FATAL"}, {"FAKE_RETURN", root_ + "/ret_plain.arg"}});
  EXPECT_EQ(r.exit_value, 2);
  // After the macro the typed input (none) ends with the end-of-input line, not shown here.
  EXPECT_EQ(r.out, "tovran ran\nFATAL\ntovran ran\nFATAL\n") << r.err;
  EXPECT_NE(r.err.find("lacks the block REL1"), std::string::npos) << r.err;
  // The shell's macro goes on after the command line, where it was.
  EXPECT_NE(r.err.find("Unknown command: NEXT"), std::string::npos) << r.err;
  // NEXT starts no program, so the second TOVRAN is zem2.
  std::vector<int32_t> asks = captured("tovran.zem1.arg"), plain = captured("tovran.zem2.arg");
  // Stops the test before the words are indexed if the capture is missing or very short.
  ASSERT_GT(asks.size(), 20u);
  EXPECT_EQ(asks[0], 1) << "run mode 1";
  EXPECT_EQ(asks[1], 0) << "the interpreter state follows: no inter-application link";
  EXPECT_TRUE(block_body(asks, "GRD1").empty()) << "no grid settings in mode 1";
  EXPECT_EQ(plain[0], 3) << "with the cell size given nothing is asked";
  EXPECT_EQ(plain[1], tag("REL1"));
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

}  // namespace
