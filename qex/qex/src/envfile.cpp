// The environment file: the order of its parts, the interpreter core's own parts, and the
// closing and reopening of input around the hand-over.
#include "qex/envfile.h"
#include "qex/envpart.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "afile/afile.h"
#include "mobase/mes.h"
#include "mobase/stream.h"
#include "mobase/watch.h"
#include "qex/core.h"
#include "qex/entry.h"
#include "qex/envio.h"
#include "qex/iac.h"
#include "qex/kfile.h"
#include "qex/qexmsg.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/traceback.h"
#include "qex/userfile.h"

namespace qex {

namespace {

// Words of one saved source level on the source stack, in the order they are pushed.
constexpr int32_t kLevelWords = 9;
enum LevelWord { kType = 0, kUnit = 1, kLine = 2, kCont = 3, kName = 4, kEnc = 5, kCached = 6 };

bool file_level(int32_t type) { return type == kSrcFile || type == kSrcWatch; }

// A fixed block of words, filled from the interpreter's fields or emptied into them by one
// list of fields, so that the writer and the reader cannot disagree on the order. Words the
// list leaves over are zero.
class Block {
 public:
  Block(int32_t* words, int32_t n, bool reading) : w_(words), n_(n), reading_(reading) {}
  void word(int32_t& v) {
    int32_t* p = at(1);
    if (reading_) {
      v = *p;
    } else {
      *p = v;
    }
  }
  void flag(bool& v) {
    int32_t w = v ? 1 : 0;
    word(w);
    v = w != 0;
  }
  void raw(void* v, int32_t words) {
    int32_t* p = at(words);
    if (reading_) {
      std::memcpy(v, p, static_cast<size_t>(words) * 4);
    } else {
      std::memcpy(p, v, static_cast<size_t>(words) * 4);
    }
  }
  void dbl(double& v) { raw(&v, 2); }
  void real(float& v) { raw(&v, 1); }
  // n characters (a multiple of 4) as raw bytes, four to a word.
  void text(char* c, int32_t n) { raw(c, n / 4); }
  template <int32_t N>
  void text(Ftext<N>& t) {
    static_assert(N % 4 == 0);
    text(t.c, N);
  }

 private:
  int32_t* at(int32_t k) {
    // The field lists are fixed: a list longer than its block is a fault of this code.
    if (pos_ + k > n_) fatalC("Environment block too small (QEXSND)", -1);
    int32_t* p = w_ + pos_;
    pos_ += k;
    return p;
  }
  int32_t* w_;
  int32_t n_;
  bool reading_;
  int32_t pos_ = 0;
};

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// ---- QEX part ----------------------------------------------------------------------------------

// The settings block (integers and logicals).
void settings(Block& b) {
  Core& c = core();
  EngineBlock& e = c.eng;
  LineBlock& l = c.line;
  EntryBlock& n = c.ent;
  SpecialChars& ch = c.chars;
  BlockRecord& k = c.blk;
  for (int32_t* w : {&e.echo, &e.test, &e.hold, &e.post_skip, &e.err_line, &e.err_kind, &e.echo_thread, &e.echo_uid})
    b.word(*w);
  for (int32_t* w : {&l.suppress, &l.abbreviations, &l.watching, &l.watch_commands, &l.watch_coordinates,
                     &l.messages_off, &n.messages_all, &l.menu_function, &c.env.menu_function_id})
    b.word(*w);
  for (int32_t* w : {&l.args_length, &l.args_parsed, &l.args_allowed, &l.eof_length})
    b.word(*w);
  for (int32_t* w : {&n.prompt_length, &n.saved_length, &n.saved_flag, &n.tty_request, &n.tty_depth, &n.stamps,
                     &n.stamp_once, &n.terminal_set, &n.fullscreen})
    b.word(*w);
  b.word(c.kf.caching_off);
  for (SpecialSetting* s : {&ch.functions, &ch.expansion, &ch.repetition}) {
    b.word(s->length[0]);
    b.word(s->length[1]);
  }
  for (SpecialSetting* s : {&ch.suppression, &ch.continuation, &ch.separator, &ch.substitution}) b.word(s->length[0]);
  b.flag(ch.brackets);
  for (int32_t* w : {&e.rep_length, &e.rep_insert, &e.rep_scan, &e.aside_length}) b.word(*w);
  b.word(e.stops);
  for (int32_t* w : {&k.dirtyp, &k.rtnpos, &k.dotype, &k.idxlen}) b.word(*w);
  for (double* d : {&k.beg, &k.end, &k.inc}) b.dbl(*d);
  for (int32_t* w : {&k.qwhile, &k.quntil, &k.exp1ln, &k.exp2ln, &k.lstpos, &k.qifnew, &k.qelnew, &k.qifskp, &k.qthend,
                     &k.qslnew, &k.selval, &k.qwhnew, &k.qstmt, &k.qmatch, &k.qinrtn})
    b.word(*w);
}

// The text block: prompts, names, special characters, the macro arguments, the pending texts
// of the line engine and of the current block, and the search paths (their directories as
// string-pool handles: the texts travel in the strings part).
void texts(Block& b) {
  Core& c = core();
  EngineBlock& e = c.eng;
  LineBlock& l = c.line;
  EntryBlock& n = c.ent;
  BlockRecord& k = c.blk;
  b.text(n.prompt);
  b.text(n.saved);
  b.text(n.text);
  b.text(l.eof_line);
  b.text(n.watch_file);
  b.text(n.station);
  b.text(e.err_file);
  b.text(e.echo_base);
  b.text(e.err_thread);
  b.text(k.idxvar);
  SpecialChars& ch = c.chars;
  for (SpecialSetting* s : {&ch.functions, &ch.expansion, &ch.repetition, &ch.suppression, &ch.continuation,
                            &ch.separator, &ch.substitution}) {
    b.text(s->text[0], 16);
    b.text(s->text[1], 16);
  }
  b.text(l.args);
  b.text(e.aside);
  b.text(e.rep);
  b.text(k.exp1);
  b.text(k.exp2);
  for (SearchPath& p : c.src.paths) {
    b.word(p.count);
    for (int32_t& d : p.dir) b.word(d);
  }
}

void last_point(Block& b) {
  LastPoint& p = core().ent.point;
  b.dbl(p.x);
  b.dbl(p.y);
  b.word(p.set);
  b.word(p.key);
}

// The point record and status word of the exchange area; its text does not travel.
void fault_area(Block& b) {
  FaultBlock& f = core().eng.fault;
  b.dbl(f.x);
  b.dbl(f.y);
  for (int32_t* w : {&f.key, &f.mode, &f.flags, &f.status}) b.word(*w);
}

// Every length and position that indexes a field lies inside it.
bool settings_valid() {
  const Core& c = core();
  const EngineBlock& e = c.eng;
  const LineBlock& l = c.line;
  const EntryBlock& n = c.ent;
  const BlockRecord& k = c.blk;
  bool ok = within(e.echo, kEchoOff, kEchoBrief) && within(l.args_length, 0, kLineMax) &&
            within(l.eof_length, 0, kPromptMax) && within(n.prompt_length, 0, kPromptMax) &&
            within(n.saved_length, 0, kPromptMax) && within(e.rep_length, 0, kLineMax) &&
            within(e.rep_insert, 0, kLineMax) && within(e.rep_scan, 0, kLineMax + 1) &&
            within(e.aside_length, 0, kLineMax) && within(k.idxlen, 0, 32) && within(k.exp1ln, 0, kLineMax) &&
            within(k.exp2ln, 0, kLineMax) && within(k.lstpos, 0, kLineMax + 1) && e.stops >= 0;
  const SpecialChars& ch = c.chars;
  for (const SpecialSetting* s : {&ch.functions, &ch.expansion, &ch.repetition, &ch.suppression, &ch.continuation,
                                  &ch.separator, &ch.substitution})
    ok = ok && within(s->length[0], 0, 16) && within(s->length[1], 0, 16);
  for (const SearchPath& p : c.src.paths) {
    ok = ok && within(p.count, 0, kPathMax);
    for (int32_t d : p.dir) ok = ok && within(d, 0, kPoolMax);
  }
  return ok;
}

// ---- SOURCE part -------------------------------------------------------------------------------

void source_block(Block& b) {
  Core& c = core();
  SourceBlock& s = c.src;
  for (int32_t* w : {&s.depth, &s.filnam_len, &s.xxname_len, &s.filstr, &s.filcnu, &s.fillin, &s.fillun, &s.filtyp,
                     &s.qkache, &s.enc, &s.menstk, &s.menuid, &s.menu_start, &s.menu_shown, &s.wrnact, &s.erract,
                     &s.qhndlr, &s.qmenu, &s.qalpha})
    b.word(*w);
  for (float& v : s.dmenxy) b.real(v);
  b.word(s.mentyp);
  for (int32_t& v : s.posary) b.word(v);
  for (int32_t& v : s.sizary) b.word(v);
  for (int32_t* w : {&s.numlin, &s.elstk, &s.blstk, &s.qbrkup, &s.leninp, &c.env.carry_line, &c.env.carry_cancel,
                     &s.lclstk, &s.dirstk, &s.qatool, &s.srcstk, &s.sevstk, &s.splstk, &s.dstkstk, &s.reread,
                     &c.line.encoded})
    b.word(*w);
  for (int32_t& h : c.cache.ring) b.word(h);
  b.word(c.cache.low);
  b.word(c.cache.high);
}

void source_texts(Block& b) {
  SourceBlock& s = core().src;
  for (Ftext<128>* t : {&s.filnam, &s.xxname, &s.brkfil, &s.menu_file, &s.mnothr, &s.stripe}) b.text(*t);
}


bool source_valid() {
  const Core& c = core();
  const SourceBlock& s = c.src;
  bool ok = s.depth >= 1 && within(s.filnam_len, 0, 128) && within(s.xxname_len, 0, 128) &&
            within(s.filstr, 0, kPoolMax) && s.fillin >= 0 && s.filcnu >= 0 && within(s.leninp, 0, kLineMax) &&
            s.numlin >= 0 && within(c.cache.low, 0, kCacheLines) && within(c.cache.high, 0, kCacheLines) &&
            within(s.enc, 0, 3);
  // A unit never travels: every file level comes closed.
  ok = ok && (!file_level(s.filtyp) || s.fillun == -1);
  for (int32_t h : c.cache.ring) ok = ok && within(h, 0, kPoolMax);
  const StringPool& p = c.pool;
  for (int32_t h : {c.env.carry_line, c.env.carry_cancel}) ok = ok && (h == 0 || p.in_use(h));
  return ok;
}

}  // namespace

void drop_held_stacks() {
  Core& c = core();
  SourceBlock& s = c.src;
  for (int32_t* w : {&s.menstk, &s.elstk, &s.blstk, &s.lclstk, &s.dirstk, &s.srcstk, &s.sevstk, &s.splstk,
                     &s.dstkstk, &c.thr.resume, &c.eng.fault.stack})
    STKCLR(*w);
  for (size_t i = 0; i < kThreads; ++i) {
    STKCLR(c.thr.saved[i]);
    c.thr.thrmod[i] = -1;
  }
}

std::vector<int32_t> held_stacks() {
  const Core& c = core();
  const SourceBlock& s = c.src;
  std::vector<int32_t> stacks = {s.menstk, s.elstk, s.blstk, s.lclstk, s.dirstk,
                                 s.srcstk, s.sevstk, s.splstk, s.dstkstk, c.thr.resume, c.eng.fault.stack};
  for (size_t i = 0; i < kThreads; ++i) {
    if (c.thr.in_use[i] == 0) continue;
    stacks.push_back(c.thr.saved[i]);
    if (c.thr.thrmod[i] >= 0) stacks.push_back(c.thr.thrmod[i]);
  }
  return stacks;
}

// The pieces of the current level's split line still to come, as plain text: the pieces
// already read are blanked and the quoted strings put back (the symbols stay the sender's).
// Hidden again, every quoted string takes the eight characters of its symbol once more, so
// the positions of the pieces hold on both sides.
std::string pending_text() {
  const SourceBlock& s = core().src;
  if (!s.qbrkup || s.leninp <= 0 || STKSIZ(s.blstk) == 0) return std::string();
  int32_t start = 1;
  STKTOP(s.blstk, start);
  std::string text(s.inplin.c, static_cast<size_t>(std::min(s.leninp, kLineMax)));
  for (int32_t i = 0; i < start - 1 && i < static_cast<int32_t>(text.size()); ++i) text[static_cast<size_t>(i)] = ' ';
  return restored_text(text, 0);
}

// The texts of the current level that do not fit the source block travel as strings.
void carry_texts() {
  Core& c = core();
  SourceBlock& s = c.src;
  std::string pending = pending_text();
  if (!pending.empty()) c.env.carry_line = strmak(Fstr(pending), static_cast<int32_t>(pending.size()));
  if (s.qalpha && !s.pinact.f().blank()) {
    std::string_view t = s.pinact.trim();
    c.env.carry_cancel = strmak(Fstr(t), static_cast<int32_t>(t.size()));
  }
}

void release_carried() {
  HandOver& h = core().env;
  for (int32_t* c : {&h.carry_line, &h.carry_cancel}) {
    if (*c != 0) strrel(*c);
    *c = 0;
  }
}

namespace {

void take_carried() {
  Core& c = core();
  SourceBlock& s = c.src;
  // The symbols of the line this program held are gone with it (a pending repetition keeps
  // its own).
  std::vector<std::string_view> keep;
  if (c.eng.rep_insert != 0) {
    keep.emplace_back(c.eng.work.c, static_cast<size_t>(std::clamp(c.eng.work_length, 0, kLineMax)));
    keep.emplace_back(c.eng.rep.c, static_cast<size_t>(std::clamp(c.eng.rep_length, 0, kLineMax)));
  }
  sweep_symbols(keep);
  if (c.env.carry_line != 0) {
    // Hidden again, the line is as long as the sender's.
    int32_t length = 0;
    if (!hide_into(strview(c.env.carry_line), s.inplin, length) || length != s.leninp)
      EnvReader("End of SFILE (SRCRCV)").fail();
  } else {
    s.inplin.f().clear();
  }
  if (c.env.carry_cancel != 0) {
    s.pinact.f().set(strview(c.env.carry_cancel));
  } else {
    s.pinact.f().clear();
  }
  release_carried();
}

// ---- the saved levels of the current thread ----------------------------------------------------

// Pops every saved level of the current thread, lets `visit` see (and change) each one from
// the top down, and pushes them back as they were.
template <typename F>
void each_saved_level(F visit) {
  SourceBlock& s = core().src;
  std::vector<int32_t> words;
  while (s.srcstk != 0) {
    int32_t v = 0;
    STKPOP(s.srcstk, v);
    words.push_back(v);
  }
  // Popped top first: a level's words come in reverse push order.
  for (size_t at = 0; at + kLevelWords <= words.size(); at += kLevelWords) {
    int32_t level[kLevelWords];
    for (int32_t i = 0; i < kLevelWords; ++i) level[i] = words[at + static_cast<size_t>(kLevelWords - 1 - i)];
    visit(level);
    for (int32_t i = 0; i < kLevelWords; ++i) words[at + static_cast<size_t>(kLevelWords - 1 - i)] = level[i];
  }
  for (size_t i = words.size(); i-- > 0;) STKPSH(s.srcstk, words[i]);
}

void close_thread_files() {
  SRCCA();
  each_saved_level([](int32_t* level) {
    if (!file_level(level[kType]) || level[kUnit] == -1) return;
    if (level[kCached]) {
      KCLOSE(level[kUnit]);
    } else {
      ACLOSE(level[kUnit]);
    }
    level[kUnit] = -1;
    trace(Trace::gen, "Closing file %1%", strview(level[kName]));
  });
}

void timer_block(Block& b, double& cpu_amount, double& io_amount) {
  Core& c = core();
  EntryBlock& n = c.ent;
  b.dbl(n.stamp_cpu);
  b.dbl(n.stamp_io);
  b.dbl(cpu_amount);
  b.dbl(io_amount);
  b.word(c.env.timer_off);
  for (int32_t& w : n.started) b.word(w);
  b.word(n.stamp_cs);
  b.word(n.seed);
}

// Skips n words of a part whose contents this program does not keep.
void skip_words(EnvReader& in, int64_t n) {
  int32_t buffer[1024];
  while (n > 0) {
    int32_t k = static_cast<int32_t>(std::min<int64_t>(n, 1024));
    in.words(buffer, k);
    n -= k;
  }
}

}  // namespace

// ---- parts with a modified word ------------------------------------------------------------------

namespace {

// The blocks of the QEX part, in their order.
std::vector<int32_t> qex_words() {
  std::vector<int32_t> all(kSettingsWords + kTextWords + kPointWords + kFaultWords, 0);
  int32_t* at = all.data();
  Block s(at, kSettingsWords, false);
  settings(s);
  Block tb(at += kSettingsWords, kTextWords, false);
  texts(tb);
  Block pb(at += kTextWords, kPointWords, false);
  last_point(pb);
  Block fb(at += kPointWords, kFaultWords, false);
  fault_area(fb);
  return all;
}

// The blocks of the USER-FILE part, in their order.
std::vector<int32_t> user_words() {
  UserFiles& u = core().uf;
  std::vector<int32_t> all;
  for (const auto* a : {&u.access, &u.channel, &u.records}) all.insert(all.end(), a->begin(), a->end());
  std::vector<int32_t> names(kUserNameWords, 0);
  for (size_t i = 0; i < kUserUnits; ++i) std::memcpy(names.data() + i * 32, u.name[i].c, 128);
  all.insert(all.end(), names.begin(), names.end());
  return all;
}

// The source block and its texts.
void source_words(std::vector<int32_t>& w, std::vector<int32_t>& t) {
  w.assign(kSourceWords, 0);
  Block b(w.data(), kSourceWords, false);
  source_block(b);
  t.assign(kSourceTextWords, 0);
  std::memset(t.data(), ' ', static_cast<size_t>(kSourceTextWords) * 4);
  Block tb(t.data(), kSourceTextWords, false);
  source_texts(tb);
}

// The SOURCE part as a receiver keeps it: the blocks, the THREAD part, and the carried texts
// in place of the handles that carry them (handles differ from one send to the next).
std::vector<int32_t> source_image(std::string_view line, std::string_view cancel) {
  HandOver& h = core().env;
  const int32_t carried[2] = {h.carry_line, h.carry_cancel};
  h.carry_line = h.carry_cancel = 0;
  std::vector<int32_t> w, t;
  source_words(w, t);
  h.carry_line = carried[0];
  h.carry_cancel = carried[1];
  std::vector<int32_t> image = w;
  image.insert(image.end(), t.begin(), t.end());
  std::vector<int32_t> thread = thread_words();
  image.insert(image.end(), thread.begin(), thread.end());
  for (std::string_view text : {line, cancel}) {
    image.push_back(static_cast<int32_t>(text.size()));
    std::vector<int32_t> bytes(text.size() / 4 + 1, 0);
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  return image;
}

std::vector<int32_t> source_image_now() {
  const HandOver& h = core().env;
  return source_image(h.carry_line ? strview(h.carry_line) : std::string_view(),
                      h.carry_cancel ? strview(h.carry_cancel) : std::string_view());
}

// The modified word of a part: 1 when it is forced, marked changed, or differs from what was
// received (an interpreter that received nothing goes by its marks alone).
int32_t modified_word(const int32_t& force, int32_t flag, const std::vector<int32_t>& now,
                      const std::vector<int32_t>& seen) {
  return force || flag || (!seen.empty() && now != seen) ? 1 : 0;
}

}  // namespace

void QEXSN1(const int32_t& force) {
  std::vector<int32_t> words = qex_words();
  int32_t modified = modified_word(force, core().eng.settings_changed, words, core().env.seen_qex);
  env_write(modified);
  trace(Trace::gen, modified ? "Writing QEX environment" : "NOT writing QEX environment");
  if (!modified) return;
  env_write(words.data(), static_cast<int32_t>(words.size()));
}

void QEXRC1() {
  EnvReader in("End of SFILE (QEXRC1)");
  int32_t modified = in.word(0, 1);
  trace(Trace::gen, modified ? "Reading QEX environment" : "Unmodified QEX environment received");
  if (!modified) return;
  int32_t w[kSettingsWords], p[kPointWords], f[kFaultWords];
  std::vector<int32_t> t(kTextWords);
  in.words(w, kSettingsWords);
  in.words(t.data(), kTextWords);
  in.words(p, kPointWords);
  in.words(f, kFaultWords);
  Block s(w, kSettingsWords, true);
  settings(s);
  Block tb(t.data(), kTextWords, true);
  texts(tb);
  Block pb(p, kPointWords, true);
  last_point(pb);
  Block fb(f, kFaultWords, true);
  fault_area(fb);
  if (!settings_valid()) in.fail();
  // The base library's message switch follows the interpreter's.
  if (core().line.messages_off) MESOFF(0);
  // A watch file of the other side goes on here, appended to; one it closed is closed here.
  int32_t st = 0;
  if (core().line.watching && !MESWON()) MESWAT(3, core().ent.watch_file, st);
  if (!core().line.watching && MESWON()) MESWAT(1, Fstr(""), st);
  core().env.seen_qex = qex_words();
}

void QEXSN2(const int32_t& force) {
  std::vector<int32_t> words = user_words();
  int32_t modified = modified_word(force, core().eng.settings_changed, words, core().env.seen_user);
  env_write(modified);
  trace(Trace::gen, modified ? "Writing USER-FILE environment" : "NOT writing USER-FILE environment");
  if (!modified) return;
  env_write(words.data(), static_cast<int32_t>(words.size()));
}

void QEXRC2() {
  EnvReader in("End of SFILE (QEXRC2)");
  int32_t modified = in.word(0, 1);
  trace(Trace::gen, modified ? "Reading USER-FILE environment" : "Unmodified USER-FILE environment received");
  if (!modified) return;
  int32_t table[kUserTableWords];
  std::vector<int32_t> names(kUserNameWords);
  in.words(table, kUserTableWords);
  in.words(names.data(), kUserNameWords);
  UserFiles& u = core().uf;
  for (size_t i = 0; i < kUserUnits; ++i) {
    int32_t access = table[i], channel = table[kUserUnits + i], records = table[2 * kUserUnits + i];
    // Channels are closed before the state leaves a process: a unit arrives without one.
    if (!within(access, kUserClosed, kUserAppend) || channel != 0 || records < 0) in.fail();
    u.access[i] = access;
    u.channel[i] = 0;
    u.records[i] = records;
    std::memcpy(u.name[i].c, names.data() + i * 32, 128);
  }
  core().env.seen_user = user_words();
}

void SRCSND(const int32_t& force) {
  int32_t modified = modified_word(force, core().src.changed, source_image_now(), core().env.seen_source);
  env_write(modified);
  trace(Trace::gen, modified ? "Writing SOURCE environment" : "NOT writing SOURCE environment");
  if (!modified) return;
  std::vector<int32_t> w, t;
  source_words(w, t);
  env_write(w.data(), kSourceWords);
  env_write(t.data(), kSourceTextWords);
  THRSND();
}

void SRCRCV() {
  EnvReader in("End of SFILE (SRCRCV)");
  int32_t modified = in.word(0, 1);
  trace(Trace::gen, modified ? "Reading SOURCE environment" : "Unmodified SOURCE environment received");
  core().env.source_received = 0;
  if (!modified) return;
  int32_t w[kSourceWords];
  std::vector<int32_t> t(kSourceTextWords);
  in.words(w, kSourceWords);
  in.words(t.data(), kSourceTextWords);
  Block b(w, kSourceWords, true);
  source_block(b);
  Block tb(t.data(), kSourceTextWords, true);
  source_texts(tb);
  if (!source_valid()) in.fail();
  HandOver& h = core().env;
  const std::string line(h.carry_line ? strview(h.carry_line) : std::string_view());
  const std::string cancel(h.carry_cancel ? strview(h.carry_cancel) : std::string_view());
  take_carried();
  THRRCV();
  ThreadTable& thr = core().thr;
  if (thr.curthr > 0) THRCTX(thr.curthr);
  core().src.changed = 0;
  h.source_received = 1;
  h.seen_source = source_image(line, cancel);
}

// ---- parts without one ---------------------------------------------------------------------------

void QEXSN3() {
  trace(Trace::gen, "Writing TIMER environment");
  Core& c = core();
  double cpu_amount = 0, io_amount = 0;
  if (!c.env.timer_off) {
    QEXPTF(1);
    cpu_amount = c.ent.elapsed_cpu;
    io_amount = c.ent.elapsed_io;
  }
  int32_t w[kTimerWords] = {};
  Block b(w, kTimerWords, false);
  timer_block(b, cpu_amount, io_amount);
  env_write(w, kTimerWords);
}

void QEXRC3() {
  trace(Trace::gen, "Reading TIMER environment");
  EnvReader in("End of SFILE (QEXRC3)");
  int32_t w[kTimerWords];
  in.words(w, kTimerWords);
  Core& c = core();
  double cpu_amount = 0, io_amount = 0;
  Block b(w, kTimerWords, true);
  timer_block(b, cpu_amount, io_amount);
  if (!within(c.env.timer_off, 0, 1)) in.fail();
  // The timing of the macro continues against this process's clocks.
  c.ent.elapsed_cpu = cpu_amount;
  c.ent.elapsed_io = io_amount;
  QEXPTF(2);
}

void SMGSND() {
  ScreenBlock& s = core().scr;
  if (s.dclass != 1 && s.dclass != 2) {
    MESRTN(Fstr("SMGSND"));
    MESINT(s.dclass);
    FATAL(Fstr("Invalid DCLASS %1%"), -1);
  }
  env_write(s.dclass);
  int32_t name[32];
  std::memcpy(name, s.terminal.c, 128);
  env_write(name, 32);
  core().hooks.menu_stores_send(s.dclass);
}

void SMGRCV() {
  EnvReader in("End-of-file while re-establishing SMGSYS environment");
  ScreenBlock& s = core().scr;
  int32_t dclass = in.word();
  if (dclass != 1 && dclass != 2) {
    MESRTN(Fstr("SMGRCV"));
    MESINT(dclass);
    FATAL(Fstr("Invalid DCLASS %1%"), -1);
  }
  int32_t name[32];
  in.words(name, 32);
  s.dclass = dclass;
  std::memcpy(s.terminal.c, name, 128);
  core().hooks.menu_stores_receive(s.dclass);
}

void rpt_send_empty() {
  std::vector<int32_t> zero(kRptCoverWords, 0);
  for (int32_t n : {kRptCoverWords, kRptGridWords, kRptTinWords}) env_write(zero.data(), n);
}

void rpt_receive_empty() {
  const struct {
    int32_t words;
    const char* fatal;
  } blocks[] = {{kRptCoverWords, "End-of-file while re-establishing RPTCOV environment"},
                {kRptGridWords, "End-of-file while re-establishing RPTGRD environment"},
                {kRptTinWords, "End-of-file while re-establishing RPTTIN environment"}};
  for (const auto& b : blocks) {
    EnvReader in(b.fatal);
    skip_words(in, b.words);
  }
}

void menu_stores_send_empty(const int32_t&) {
  // Each store: no records, its record length, an empty occupied set, an empty in-use set.
  for (int32_t length : kStoreLengths) {
    env_write(0);
    env_write(length);
    env_write(-1);
    env_write(-1);
  }
}

void menu_stores_receive_empty(const int32_t&) {
  for (int32_t length : kStoreLengths) {
    EnvReader mem("End of SFILE (MEMRCV)");
    int32_t count = mem.word();
    if (mem.word() != length) fatalC("Inconsistent record length (MEMRCV)", -1);
    if (count < 0) mem.fail();
    skip_words(mem, static_cast<int64_t>(count) * length);
    for (int set = 0; set < 2; ++set) {
      EnvReader bits("End of SFILE (BITRCV)");
      int32_t last = 0;
      for (int32_t bit = bits.word(); bit != -1; bit = bits.word()) {
        if (bit <= last || bit > kBitMax) bits.fail();
        last = bit;
      }
    }
  }
}

// ---- around the hand-over ------------------------------------------------------------------------

void QEXNFD() { core().hooks.set_delimiters(core().chars.functions); }

void SRCCAL() {
  ThreadTable& t = core().thr;
  const int32_t current = t.curthr;
  for (int32_t slot = 1; slot <= kThreads; ++slot) {
    if (slot == current || t.in_use[static_cast<size_t>(slot - 1)] == 0) continue;
    THRCTX(slot);
    close_thread_files();
  }
  // The thread that was current is made current last, so its files are closed after it has
  // become current again.
  if (current > 0 && t.curthr != current) THRCTX(current);
  close_thread_files();
}

void FMRSET() { core().env.form_received = 1; }
void FMRCLR() { core().env.form_received = 0; }
int32_t FMRQRY() { return core().env.form_received; }

}  // namespace qex
