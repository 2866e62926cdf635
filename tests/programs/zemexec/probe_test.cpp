// zemexec with the probe program under each command's name: the probe reads each command's
// argument records through the command library and prints them, and ends as a command ends.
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
#include "mofeat/feat.h"

extern char** environ;

namespace {

const std::string kBin = MORVANE_BIN_DIR;

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Outcome {
  // -1 stands for an end by a signal; 126 and 127 come from the child in run() when the directory
  // change or the exec fails.
  int exit_value = -1;
  std::string out, err;
};

// Each test gets a private tree: bin with the six command names, tmp for the files zemexec
// exchanges with a command, and work as the current directory.
class ZemexecProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/zemexec_probe.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"/bin", "/tmp", "/work"}) ASSERT_EQ(mkdir((root_ + d).c_str(), 0700), 0);
    // The links have lower-case names, while the command lines in the tests use both cases.
    for (const char* c : {"tovran", "meskil", "pundra", "korvel", "salvin", "brenik"})
      ASSERT_EQ(symlink((kBin + "/argprobe").c_str(), (root_ + "/bin/" + c).c_str()), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    std::vector<std::string> envs;
    // The caller's environment is passed on without the variables that would change a result.
    // ZEMBIN and TMPDIR are set afresh below, so dropping the inherited ones also avoids duplicate
    // entries.
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      std::string k = kv.substr(0, kv.find('='));
      if (k == "ZEMEXEC_KEEP" || k == "ARGPROBE_EXIT" || k == "ZEMBIN" || k == "TMPDIR") continue;
      envs.push_back(kv);
    }
    envs.push_back("ZEMBIN=" + root_ + "/bin");
    envs.push_back("TMPDIR=" + root_ + "/tmp");
    for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
    const std::string out_file = root_ + "/stdout", err_file = root_ + "/stderr";
    const std::string zemexec = kBin + "/zemexec";
    pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv{const_cast<char*>(zemexec.c_str())};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> ev;
      // The pointers are taken only when envs is complete, because a growing vector may move its
      // strings.
      for (auto& e : envs) ev.push_back(e.data());
      ev.push_back(nullptr);
      // Output goes to files rather than pipes, so the parent can simply wait and read afterwards,
      // however much is printed.
      int i = open("/dev/null", O_RDONLY), o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          r = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(i, 0);
      dup2(o, 1);
      dup2(r, 2);
      if (chdir((root_ + "/work").c_str()) != 0) _exit(126);
      execve(argv[0], argv.data(), ev.data());
      _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    Outcome res;
    res.exit_value = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    res.out = slurp(out_file);
    res.err = slurp(err_file);
    return res;
  }

  // Names come in the directory's own order, and a directory that cannot be opened looks like an
  // empty one.
  std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

  std::string root_;
};

TEST_F(ZemexecProbe, EachCommandsRecordsArriveInOrder) {
  struct Case {
    const char* line;
    const char* records;
  };
  // A "#" arrives as an empty string. KORVEL's parameter file is third on the line but its record
  // comes near the end, and its omitted arguments arrive as defaults: INT 0, 1, 0, 0, an empty
  // string, then DOUBLE -1, 0, 0.
  const Case cases[] = {
      {"TOVRAN roads CODE # # # roadgrid 10",
       "INT 3\nREL\nSTRING 'roads'\nSTRING 'CODE'\nSTRING ''\nSTRING ''\nSTRING ''\nSTRING 'roadgrid'\n"
       "DOUBLE 10\nINT 1\nGRID\nEND\n"},
      {"meskil parcels LANDUSE # # # lugrid 25",
       "INT 3\nREL\nSTRING 'parcels'\nSTRING 'LANDUSE'\nSTRING ''\nSTRING ''\nSTRING ''\nSTRING 'lugrid'\n"
       "DOUBLE 25\nGRID\nEND\n"},
      {"PUNDRA wells DEPTH lut VAL wt wellgrid 2.5 zero",
       "INT 3\nREL\nSTRING 'wells'\nSTRING 'DEPTH'\nSTRING 'lut'\nSTRING 'VAL'\nSTRING 'wt'\nSTRING 'wellgrid'\n"
       "DOUBLE 2.5\nINT 0\nGRID\nEND\n"},
      {"KORVEL roadgrid roadlines params.txt ALL NOTHIN FILTER 1 GRIDCODE 30 0 0.5",
       "STRING 'roadgrid'\nSTRING 'roadlines'\nINT 1\nINT 0\nINT 1\nINT 1\nSTRING 'GRIDCODE'\n"
       "DOUBLE 30\nDOUBLE 0\nDOUBLE 0.5\nSTRING 'params.txt'\nGRID\nEND\n"},
      {"KORVEL g c p",
       "STRING 'g'\nSTRING 'c'\nINT 0\nINT 1\nINT 0\nINT 0\nSTRING ''\nDOUBLE -1\nDOUBLE 0\nDOUBLE 0\n"
       "STRING 'p'\nGRID\nEND\n"},
      {"SALVIN elev elevpts VALUE", "STRING 'elev'\nSTRING 'elevpts'\nSTRING 'VALUE'\nGRID\nEND\n"},
      {"BRENIK 'etak file.dat' streets #", "STRING 'etak file.dat'\nSTRING 'streets'\nSTRING ''\nEND\n"},
  };
  for (const auto& c : cases) {
    Outcome r = run({"-c", c.line});
    EXPECT_EQ(r.exit_value, 0) << c.line << "\n" << r.err;
    EXPECT_EQ(r.out, std::string(c.records) + "AOK\n") << c.line;
    EXPECT_EQ(r.err, "") << c.line;
  }
  // Nothing may be left in the temporary directory once the commands have ended.
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

TEST_F(ZemexecProbe, ErrorAndFatalEnds) {
  for (const auto& [how, word] : {std::pair<const char*, const char*>{"error", "ERROR"}, {"fatal", "FATAL"}}) {
    Outcome r = run({"-c", "SALVIN elev pts"}, {{"ARGPROBE_EXIT", how}});
    EXPECT_EQ(r.exit_value, std::string(word) == "ERROR" ? 1 : 2) << how;
    EXPECT_NE(r.out.find("Probe failure (ARGPROBE)"), std::string::npos) << r.out;
    // The leading newline makes sure the word stands alone on the last line and does not merely
    // end a longer one.
    const std::string last = std::string("\n") + word + "\n";
    // Without this check the subtraction below would wrap around for a short output and substr
    // would throw.
    ASSERT_GE(r.out.size(), last.size());
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
  }
  EXPECT_TRUE(entries(root_ + "/tmp").empty());
}

TEST_F(ZemexecProbe, ASessionOfAllSixCommands) {
  const std::string script = root_ + "/session.zem";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before zemexec reads it. TOVRAN and MESKIL name no cell size here, while PUNDRA gives its own.
  std::ofstream(script) << "SETWINDOW 0 0 95 50\nSETCELL 10\n"
                        << "TOVRAN roads CODE # # # roadgrid\nMESKIL parcels # # # # lugrid\n"
                        << "PUNDRA wells # # # # wellgrid 5 NODATA\nKORVEL roadgrid lines p.txt\n"
                        << "SALVIN elev pts\nBRENIK etak.dat streets\n";
  Outcome r = run({script});
  EXPECT_EQ(r.exit_value, 0) << r.err;
  size_t aok = 0;
  for (size_t p = r.out.find("AOK\n"); p != std::string::npos; p = r.out.find("AOK\n", p + 1)) ++aok;
  EXPECT_EQ(aok, 6u) << r.out;
}

// The probe reads a whole TOVRAN mode-3 stream through the command library and ends "AOK";
// its status file and the state it sends back are what the exit protocol prescribes: the
// completion word in 16 characters, then the REL state and the closing blocks, here exactly
// the state the shell sent.
TEST_F(ZemexecProbe, FullTovranStreamStatusAndReturnStreamByteForByte) {
  Outcome r = run({"-c", "TOVRAN roads CODE # # # roadgrid 10"}, {{"ZEMEXEC_KEEP", "1"}});
  ASSERT_EQ(r.exit_value, 0) << r.err;
  const std::vector<std::string> dirs = entries(root_ + "/tmp");
  // The exchange directory's name is not known beforehand, so it is taken from the listing, which
  // must hold exactly one entry.
  ASSERT_EQ(dirs.size(), 1u);
  const std::string base = root_ + "/tmp/" + dirs[0] + "/zem1";
  EXPECT_NE(r.out.find("\nAOK\nKept: " + base + ".arg\nKept: " + base + ".sts\n"), std::string::npos) << r.out;
  EXPECT_EQ(slurp(base + ".sts"), "AOK             \n");

  const std::string expected_file = root_ + "/expected.arg";
  // The expected stream is written in this process with the same library, from freshly initialised
  // state. The order of the calls is the order of the blocks in the file, and SCLOSE must come
  // before the file is read back.
  MIXINT();
  SSETFIL(Fstr(expected_file));
  SCREAT();
  RELSND();
  MESSND();
  WRKSND();
  CSND();
  PRJSND();
  ISPSND();
  int32_t one = 1;
  LOGSND(one);
  CPGSND();
  SCLOSE();
  const std::string expected = slurp(expected_file);
  // slurp gives an empty string for a missing file, so without this check two missing files would
  // compare as equal.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(slurp(base + ".arg"), expected);
  // The argument stream and the status file are all that remains, so the state came back under the
  // name of the stream that was sent.
  EXPECT_EQ(entries(root_ + "/tmp/" + dirs[0]).size(), 2u);
}

}  // namespace
