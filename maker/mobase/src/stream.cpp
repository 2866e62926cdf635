// The session stream of 4-byte words and the base library's state blocks.
#include "mobase/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/fault.h"
#include "mobase/mes.h"

namespace {

// Session state is saved and restored as tagged blocks of words in one stream file. SSETFIL names
// it; writing then goes SCREAT, SWRITE, SCLOSE, and reading goes SOPEN, SREAD, SCLOSE, all on one
// shared StreamBlock. The state routines at the end come in send and receive pairs built on STGSND
// and STGRCV. Blocks are found by position, so they must be received in the order they were sent.
struct StreamBlock {
  std::string name;
  // Reading: the whole file, consumed word by word.
  std::vector<int32_t> in;
  size_t pos = 0;
  bool reading = false;
  // Writing: a temporary file beside the stream, renamed over it when closed complete.
  int fd = -1;
  std::string tmp;
  std::vector<int32_t> out;
  // Stays set until the next SCREAT, so one lost write makes SCLOSE discard the whole new file.
  bool failed = false;
  int32_t create_status = 0;
  int32_t close_status = 0;
};

StreamBlock& stream() {
  static StreamBlock s;
  return s;
}

// The base library's own session state that travels in the stream.
struct SessionBlock {
  int32_t mes_decimals = -1;
  int32_t mes_off = 0;
  char workspace[128];
  int32_t log_on[2] = {0, 0};
  char log_name[2][128];
  char codepage[2][16];
  int32_t pager_lines = 0;
  int32_t pager_on = 0;
  SessionBlock() {
    std::memset(workspace, ' ', sizeof workspace);
    std::memset(log_name, ' ', sizeof log_name);
    std::memset(codepage, ' ', sizeof codepage);
    std::memcpy(codepage[0], "1252", 4);
    std::memcpy(codepage[1], "1252", 4);
  }
};

SessionBlock& session() {
  static SessionBlock s;
  return s;
}

// Writes may be partial, so the loop goes on from where the last one stopped. The buffer is
// emptied after complete success.
bool flush_out() {
  StreamBlock& s = stream();
  const char* p = reinterpret_cast<const char*>(s.out.data());
  size_t left = s.out.size() * sizeof(int32_t);
  while (left > 0) {
    ssize_t n = fault_write(s.fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  s.out.clear();
  return true;
}

void text_words(const char* text, int32_t nchars, std::vector<int32_t>& w) {
  // Rounds up to whole words, with zero bytes filling the last: 5 characters take 2 words, 128
  // take 32.
  size_t nw = (static_cast<size_t>(nchars) + 3) / 4;
  size_t base = w.size();
  w.resize(base + nw, 0);
  std::memcpy(w.data() + base, text, static_cast<size_t>(nchars));
}

}  // namespace

void GENSFN(Fstr streamname, Fstr status_file, Fstr base) {
  std::string b(base.trim());
  streamname.set(b + ".arg");
  status_file.set(b + ".sts");
}

void SSETFIL(Fstr name) { stream().name = std::string(name.trim()); }

void SOPEN(int32_t& status) {
  StreamBlock& s = stream();
  s.in.clear();
  s.pos = 0;
  s.reading = false;
  // Every early return below leaves this failure status, with reading still false.
  status = -1;
  if (s.name.empty()) return;
  int fd = ::open(s.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  std::vector<char> bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  ::close(fd);
  // A trailing partial word is not a word: it is left unread.
  s.in.resize(bytes.size() / 4);
  if (!s.in.empty()) std::memcpy(s.in.data(), bytes.data(), s.in.size() * 4);
  s.reading = true;
  status = 0;
}

void SCREAT() {
  StreamBlock& s = stream();
  // A stream still open for reading is ended: the file is about to be written anew.
  s.in.clear();
  s.pos = 0;
  s.reading = false;
  s.out.clear();
  s.failed = false;
  s.create_status = -1;
  if (s.fd >= 0) {
    ::close(s.fd);
    s.fd = -1;
  }
  if (s.name.empty()) return;
  // The temporary name extends the stream's own path, which puts it in the same directory, as the
  // closing rename needs to replace the file in one step.
  std::string tmpl = s.name + ".XXXXXX";
  std::vector<char> t(tmpl.begin(), tmpl.end());
  t.push_back('\0');
  int fd = ::mkostemp(t.data(), O_CLOEXEC);
  if (fd < 0) return;
  s.fd = fd;
  s.tmp.assign(t.data());
  s.create_status = 0;
}

int32_t SCRSTS() { return stream().create_status; }

void SREAD(const int32_t& n, int32_t* words, int32_t& status) {
  StreamBlock& s = stream();
  // A read is all or nothing: with 3 words left, asking for 4 fails and leaves pos where it was.
  if (!s.reading || n < 0 || s.pos + static_cast<size_t>(n) > s.in.size()) {
    status = -1;
    return;
  }
  if (n > 0) std::memcpy(words, s.in.data() + s.pos, static_cast<size_t>(n) * 4);
  s.pos += static_cast<size_t>(n);
  status = 0;
}

void SWRITE(const int32_t& n, const int32_t* words) {
  StreamBlock& s = stream();
  if (s.fd < 0 || n <= 0) {
    // There is no status argument, so failures are remembered here and come out through SCLSTS
    // after SCLOSE.
    if (n > 0) s.failed = true;
    return;
  }
  s.out.insert(s.out.end(), words, words + n);
  // 16384 words are 64 KiB; smaller amounts wait for a later write or SCLOSE.
  if (s.out.size() >= 16384 && !flush_out()) s.failed = true;
}

void SCLOSE() {
  StreamBlock& s = stream();
  if (s.reading) {
    s.in.clear();
    s.pos = 0;
    s.reading = false;
    s.close_status = 0;
    return;
  }
  if (s.fd < 0) {
    s.close_status = -1;
    return;
  }
  // The order matters: data is written, synced and closed before the rename, so the stream's name
  // does not come to stand for an incomplete file. After any failure the temporary is unlinked and
  // the earlier stream file remains. The sync and close run even when ok is already false, so the
  // descriptor is released.
  bool ok = !s.failed && flush_out();
  ok = (fault_fsync(s.fd) == 0) && ok;
  ok = (::close(s.fd) == 0) && ok;
  s.fd = -1;
  if (ok) ok = fault_rename(s.tmp.c_str(), s.name.c_str()) == 0;
  if (!ok) ::unlink(s.tmp.c_str());
  s.tmp.clear();
  s.close_status = ok ? 0 : -1;
}

int32_t SCLSTS() { return stream().close_status; }

// A block is the four tag bytes, a word count, then that many words; a count of 0 sends the header
// alone.
void STGSND(const char tag[4], const int32_t* words, int32_t n) {
  int32_t head[2];
  std::memcpy(&head[0], tag, 4);
  head[1] = n;
  int32_t two = 2;
  SWRITE(two, head);
  if (n > 0) SWRITE(n, words);
}

int32_t STGRCV(const char tag[4], int32_t* words, int32_t cap, const char* who) {
  int32_t head[2];
  int32_t two = 2, status = 0;
  SREAD(two, head, status);
  // A block shorter than cap is accepted and fills just the front of words, so receivers preset
  // their arrays with defaults. A longer one, or a different tag, is fatal.
  bool ok = status == 0 && std::memcmp(&head[0], tag, 4) == 0 && head[1] >= 0 && head[1] <= cap;
  if (ok && head[1] > 0) {
    SREAD(head[1], words, status);
    ok = status == 0;
  }
  if (!ok) {
    std::string msg = std::string("End of SFILE (") + who + ")";
    int32_t code = -1;
    FATAL(Fstr(msg), code);
  }
  return head[1];
}

void STRCH(const int32_t* words, const int32_t& n, Fstr out) {
  int32_t k = n < 0 ? 0 : n;
  if (k > out.len()) k = out.len();
  out.set(std::string_view(reinterpret_cast<const char*>(words), static_cast<size_t>(k)));
}

void CHRSTR(Fstr in, const int32_t& n, int32_t* words, int32_t& nbytes) {
  int32_t k = n < 0 ? 0 : (n > in.len() ? in.len() : n);
  // One word beyond the full ones leaves at least one zero byte after the text: 4 characters take
  // 2 words, 5 also take 2. The caller's array must have room for k / 4 + 1 words.
  size_t nw = static_cast<size_t>(k) / 4 + 1;
  std::memset(words, 0, nw * 4);
  std::memcpy(words, in.data(), static_cast<size_t>(k));
  nbytes = k;
}

// State blocks of the base library. Layouts: docs/formats.md.

void MESSND() {
  auto& m = mobase_impl::messages();
  int32_t w[2] = {m.decimals, m.off ? 1 : 0};
  STGSND("MES1", w, 2);
  // The directive settings follow MES1 directly, so MESRCV has to receive them in the same place.
  mobase_impl::directive_settings_send();
}
void MESRCV() {
  int32_t w[2] = {-1, 0};
  STGRCV("MES1", w, 2, "MESRCV");
  mobase_impl::messages().decimals = w[0];
  mobase_impl::messages().off = w[1] != 0;
  mobase_impl::directive_settings_receive();
}

void WRKSND() {
  std::vector<int32_t> w;
  text_words(session().workspace, 128, w);
  STGSND("WRK1", w.data(), static_cast<int32_t>(w.size()));
}
void WRKRCV() {
  int32_t w[32];
  // Blanks every byte, so a short block leaves the rest of the workspace name blank.
  std::memset(w, ' ', sizeof w);
  STGRCV("WRK1", w, 32, "WRKRCV");
  std::memcpy(session().workspace, w, 128);
}

// An empty block still keeps its place in the sequence; PRJRCV checks its tag and accepts no
// words.
void PRJSND() { STGSND("PRJ1", nullptr, 0); }
void PRJRCV() {
  int32_t w[1];
  STGRCV("PRJ1", w, 0, "PRJRCV");
}

void LOGSND(const int32_t& which) {
  int i = which == 2 ? 1 : 0;
  // One word for the flag and 32 for the 128-character name make the 33 that LOGRCV allows. The
  // block does not record which log it is.
  std::vector<int32_t> w{session().log_on[i]};
  text_words(session().log_name[i], 128, w);
  STGSND("LOG1", w.data(), static_cast<int32_t>(w.size()));
}
void LOGRCV(const int32_t& which) {
  int i = which == 2 ? 1 : 0;
  int32_t w[33];
  std::memset(w, ' ', sizeof w);
  w[0] = 0;
  STGRCV("LOG1", w, 33, "LOGRCV");
  session().log_on[i] = w[0];
  std::memcpy(session().log_name[i], &w[1], 128);
}

void CPGSND() {
  std::vector<int32_t> w;
  // Both 16-byte rows lie together, so they travel as one 32-byte text of 8 words.
  text_words(&session().codepage[0][0], 32, w);
  STGSND("CPG1", w.data(), static_cast<int32_t>(w.size()));
}
void CPGRCV() {
  int32_t w[8];
  // Starts from the current code pages, so whatever a short block omits keeps its value.
  std::memcpy(w, &session().codepage[0][0], 32);
  STGRCV("CPG1", w, 8, "CPGRCV");
  std::memcpy(&session().codepage[0][0], w, 32);
}

void P23SND() {
  int32_t w[2] = {session().pager_lines, session().pager_on};
  STGSND("P231", w, 2);
}
void P23RCV() {
  int32_t w[2] = {0, 0};
  STGRCV("P231", w, 2, "P23RCV");
  session().pager_lines = w[0];
  session().pager_on = w[1];
}
