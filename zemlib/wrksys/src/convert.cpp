// Workspace conversion: the entry, its checks, and the helpers its parts share.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "cvt.h"
#include "mobase/dirs.h"
#include "mobase/mes.h"
#include "mobase/wsnames.h"
#include "wrksys/convert.h"

// Decides whether a workspace may change its file-name convention, and runs the change with
// interrupts held back. convert_workspace resolves the path, has cvt_check_workspace search the
// tree without renaming anything, then hands the CvtDirs filled there to cvt_workspace_walk, so
// the checks must run first. The wrksys_cvt helpers for messages, renames and directory files also
// serve the renaming code, and cvtcmn carries the break flag and rename count between them.
ConvertBlock cvtcmn;

namespace wrksys_cvt {

void say(const char* tmpl, std::initializer_list<std::string> values) {
  for (const auto& v : values) MESCHR(Fstr(v), static_cast<int32_t>(v.size()), 0);
  INFORM(Fstr(tmpl), -1);
}

void print_line(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Runs after each rename and once after the walk, so the message comes from ordinary code and not
// from the signal handler. `announced` is not reset here, which limits it to one message per
// process.
void note_break() {
  if (cvtcmn.brk && !cvtcmn.announced) {
    cvtcmn.announced = true;
    say("BREAK: Command will terminate upon complete conversion of current workspace.");
  }
}

// AT_EACCESS tests the effective user, where plain access() would test the real one. A directory
// needs search permission as well as write, since renaming an entry takes both.
bool writable(const std::string& path, bool directory) {
  return ::faccessat(AT_FDCWD, path.c_str(), directory ? W_OK | X_OK : W_OK, AT_EACCESS) == 0;
}

bool rename_file(const std::string& from, const std::string& to, bool report) {
  const bool ok = drenamC(from.c_str(), to.c_str()) == 0;
  if (ok) ++cvtcmn.renames;
  note_break();
  if (!ok && report) say("ERROR: rename %1% to %2% failed.", {from, to});
  return ok;
}

// Holding a descriptor instead of a path lets the destructor return even if the directory was
// renamed meanwhile. If the open fails, fd stays -1 and the current directory is left as it is.
CwdKeeper::CwdKeeper() { fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

CwdKeeper::~CwdKeeper() {
  if (fd >= 0) {
    [[maybe_unused]] int rc = ::fchdir(fd);
    ::close(fd);
  }
}

namespace {
constexpr char kMagic[4] = {'M', 'F', 'Q', 'D'};
}  // namespace

// On -2 `records` can still hold those read before the failure, so use it only after a 0.
int32_t read_dir_file(const std::string& path, std::vector<DirRecord>& records) {
  records.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return -1;
  char head[16];
  int32_t words[4] = {};
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
  if (ok) {
    std::memcpy(words, head, sizeof words);
    // words[0] overlays the magic, so the version, record size and count are words 1 to 3, in the
    // machine's byte order. With a count of 2 the file must be exactly 16 + 2 * 380 = 776 bytes.
    ok = std::memcmp(head, kMagic, 4) == 0 && words[1] == 1 && words[2] == 380 && words[3] >= 0;
  }
  for (int32_t i = 0; ok && i < words[3]; ++i) {
    DirRecord r;
    ok = std::fread(r.data(), 1, r.size(), f) == r.size();
    if (ok) records.push_back(r);
  }
  ok = ok && std::fgetc(f) == EOF;  // nothing after the last record
  std::fclose(f);
  return ok ? 0 : -2;
}

// Produces exactly what read_dir_file accepts; an empty list gives the bare 16-byte header.
std::string dir_file_bytes(const std::vector<DirRecord>& records) {
  std::string b(kMagic, 4);
  const int32_t words[3] = {1, 380, static_cast<int32_t>(records.size())};
  b.append(reinterpret_cast<const char*>(words), sizeof words);
  for (const auto& r : records) b.append(r.data(), r.size());
  return b;
}

}  // namespace wrksys_cvt

using namespace wrksys_cvt;

namespace {

// Does nothing but store a sig_atomic_t, because messages and renames may not be run from a signal
// handler.
void cvt_break_handler(int) { cvtcmn.brk = 1; }

const char* const kQiroNames[] = {"qiro", "access", "monitor"};

bool qiro_name(const std::string& n) {
  for (const char* q : kQiroNames)
    if (n == q) return true;
  return false;
}

struct Check {
  Check(bool t, const std::string& ws, CvtDirs& d) : to_new(t), workspace(ws), dirs(d) {}
  bool to_new;
  std::string workspace;
  CvtDirs& dirs;
  bool seen = false;  // a TIN or a map composition
  // Device and inode of each directory entered, so one reached a second time is not searched
  // again.
  std::set<std::pair<dev_t, ino_t>> visited;

  bool dataset_writable(const std::string& dir, const char* tmpl) {
    if (writable(dir, true) && cvt_dir_writable(dir.c_str())) return true;
    say(tmpl, {dir});
    return false;
  }

  // False ends the whole check, not just this branch. A directory that is already visited or
  // cannot be examined counts as passed, but one that cannot be listed fails.
  bool tree(const std::string& dir, bool top) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return true;
    std::vector<DirEntry> entries;
    if (dentriesC(dir.c_str(), entries) != 0) return false;
    for (const auto& e : entries) {
      if (e.kind != kEntryDir || e.name[0] == '.') continue;
      const std::string path = join(dir, e.name);
      switch (wsn_kind(path, nullptr)) {
        // A coverage leaves `seen` alone: a workspace holding only coverages qualifies through the
        // directory file of its own "qiro".
        case kDsCover:
          if (!dataset_writable(path, "ERROR: You lack write access to the coverage directory \"%1%\"")) return false;
          continue;
        case kDsTin:
          if (!dataset_writable(path, "ERROR: You lack write access to the tin directory \"%1%\"")) return false;
          seen = true;
          continue;
        // Only a warning: this TIN neither stops the check nor makes the workspace eligible.
        case kDsTinPre60:
          say("WARN :\"%1%\" is a pre-6.0 tin. Use TIN60, then CONVERWORKSPACE to convert.", {path});
          continue;
        case kDsMapComp:
          if (!dataset_writable(path, "ERROR: You lack write access to the map composition directory \"%1%\"")) return false;
          seen = true;
          continue;
        default:
          break;
      }
      if (qiro_name(e.name)) {
        bool flag = false;
        if (!cvt_check_qiro_dir(to_new, path.c_str(), workspace.c_str(), flag)) return false;
        if (flag) {
          dirs.qiro.push_back(path);
          // Nested QIRO directories, and "access" or "monitor", are listed for conversion but do
          // not make the workspace eligible by themselves.
          if (top && e.name == "qiro") dirs.top = true;
        }
        continue;
      }
      // Datasets in directories below the workspace are converted as well.
      if (!tree(path, false)) return false;
    }
    return true;
  }
};

}  // namespace

int cvt_chdir(const char* path) { return path && ::chdir(path) == 0 ? 0 : -1; }

void cvt_trim_blanks(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

bool cvt_dir_writable(const char* dir) {
  std::vector<DirEntry> entries;
  if (!dir || dentriesC(dir, entries) != 0) return false;
  for (const auto& e : entries) {
    const std::string path = join(dir, e.name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      say("ERROR: You lack read access to the file \"%1%\"", {path});
      return false;
    }
    // A sub-directory passes, and so does a link (renaming it needs only the directory).
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || writable(path, false)) continue;
    say("ERROR: You lack write access to the file \"%1%\"", {path});
    return false;
  }
  return true;
}

bool cvt_count_qiro_files(const char* qiro) {
  const std::string file = join(qiro ? qiro : "", wsn_qiro_file(kNamesNew));
  std::vector<DirRecord> records;
  if (read_dir_file(file, records) != 0) {
    say("ERROR: Cannot open \"%1%\"", {file});
    return false;
  }
  int live = 0;
  // Byte 63 equal to 1 marks a deleted record, which the conversion drops. Thus 1200 records with
  // 300 deleted count as 900 and pass; 999 live tables are renumbered 000 to 998, while 1000 are
  // refused.
  for (const auto& r : records)
    if (r[63] != 1) ++live;
  return live < 1000;
}

bool cvt_check_qiro_dir(bool to_new, const char* qiro, const char* workspace, bool& flag) {
  flag = false;
  const std::string q = qiro ? qiro : "", ws = workspace ? workspace : "";
  const bool nw = is_file(join(q, wsn_qiro_file(kNamesNew))), pre = is_file(join(q, wsn_qiro_file(kNamesPre)));
  if (!nw && !pre) return true;
  // Set before the tests below, so the caller can see `flag` true together with a false result.
  flag = true;
  if (nw && pre) {
    say("ERROR: Workspace \"%1%\" has a mixture of pre-70 and new coverages", {ws});
    say("       You will have to remove the %1% coverages and re-run CONVERTWORKSPACE", {to_new ? "pre-70" : "new"});
    return false;
  }
  // One directory already in the target convention, even a nested one, makes the whole workspace
  // ineligible.
  if (to_new && nw) {
    say("INFO : Workspace \"%1%\" is already a new workspace", {ws});
    return false;
  }
  if (!to_new && pre) {
    say("INFO : Workspace \"%1%\" is already a pre-70 workspace", {ws});
    return false;
  }
  if (!writable(q, true) || !cvt_dir_writable(q.c_str())) {
    say("ERROR: You lack write access to the QIRO directory \"%1%\"", {q});
    return false;
  }
  // Reading the source file now finds a damaged one before anything has been renamed.
  const std::string file = join(q, wsn_qiro_file(to_new ? kNamesPre : kNamesNew));
  std::vector<DirRecord> records;
  if (read_dir_file(file, records) != 0) {
    say("ERROR: Cannot open \"%1%\"", {file});
    return false;
  }
  if (!to_new && !cvt_count_qiro_files(q.c_str())) {
    say("ERROR: There are too many qiro files in \"%1%\"", {q});
    return false;
  }
  return true;
}

bool cvt_check_workspace(bool to_new, const char* path, CvtDirs& dirs) {
  dirs = CvtDirs{};
  CwdKeeper back;
  const std::string ws = path ? path : "";
  if (!writable(ws, true)) {
    say("ERROR: You lack write access to workspace \"%1%\"", {ws});
    return false;
  }
  std::vector<DirEntry> entries;
  if (dentriesC(ws.c_str(), entries) != 0) return false;
  // `ws` is used again after this change, so a relative path would then be looked up from inside
  // the workspace; callers need to pass an absolute one.
  if (cvt_chdir(ws.c_str()) != 0) {
    say("ERROR: Cannot change directory to: \"%1%\"", {ws});
    return false;
  }
  Check c(to_new, ws, dirs);
  if (!c.tree(ws, true)) return false;
  return c.seen || dirs.top;
}

int convert_workspace(const int32_t* direction, const char* path) {
  const std::string given = path ? path : "";
  if (given.empty() || !is_dir(given)) {
    say("ERROR: Directory \"%1%\" does not exist.", {given});
    return -1;
  }
  // A null direction, or a value other than 2, converts to PRE-7.0.
  const bool to_new = direction && *direction == 2;
  const char* from = to_new ? "PRE-7.0" : "NEW";
  const char* to = to_new ? "NEW" : "PRE-7.0";
  char full[4096];
  anameC(given.c_str(), full, static_cast<int32_t>(sizeof full), -17);
  say("Processing \"%1%\"", {given});
  CvtDirs dirs;
  if (!cvt_check_workspace(to_new, full, dirs)) {
    say("ERROR: \"%1%\" not eligible for conversion.", {given});
    return 0;
  }
  say("Converting \"%1%\" from %2% file format to %3% file format.", {given, from, to});
  // The handler covers only the walk; during the checks an interrupt acts as the caller had set
  // it. With no SA_RESTART flag, a blocked system call can fail with EINTR, which write loops have
  // to retry.
  struct sigaction handler {}, previous {};
  handler.sa_handler = cvt_break_handler;
  sigemptyset(&handler.sa_mask);
  ::sigaction(SIGINT, &handler, &previous);
  const int walk = cvt_workspace_walk(to_new, full, dirs);
  ::sigaction(SIGINT, &previous, nullptr);
  // Reports an interrupt that arrived after the last rename.
  note_break();
  // An interrupted walk that failed says so too.
  if (walk == -1)
    print_line("ERROR: Process failed - data must be restored from backup");
  else if (walk == 0)
    print_line("ERROR: Process failed - data still intact");
  // The flag outlives the call, so after one interrupt later conversions in the same process also
  // return -1 from here, even when they complete.
  return cvtcmn.brk ? -1 : 0;
}
