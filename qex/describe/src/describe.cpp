// &DESCRIBE: the kinds of dataset in the order they are tried, their describers and the
// projection description; and the hooks through which the reserved variables read the
// description blocks and the environment file carries them.
#include "qex/describe.h"

#include <cstring>
#include <string>

#include "qex/dirline.h"
#include "qex/dirsys.h"
#include "imginf/imginf.h"
#include "qex/lineparts.h"
#include "mobase/qexports.h"
#include "mofeat/wrk.h"
#include "mogridio/grid.h"
#include "mogridio/stack.h"
#include "qex/hooks.h"
#include "qex/entry.h"
#include "qex/envfile.h"
#include "qex/envio.h"
#include "qex/prjrpt.h"
#include "qex/qexmsg.h"
#include "rptcov/rptcov.h"
#include "stkmng/rpt.h"
#include "wrksys/wrksys.h"

namespace qex {

namespace {

using namespace dir;

constexpr int32_t kDescribe = 40;
constexpr int32_t kName = 128;

// The description kinds of the hooks.
constexpr int32_t kCover = 1, kGrid = 2, kImage = 3, kStack = 4, kTin = 5, kCoverLists = 6;

int32_t cover_exists(Fstr name) { return cexistC(name.str().c_str()); }
int32_t grid_exists(Fstr name) {
  int32_t e = 0;
  GRDEXI(name, e);
  return e;
}
int32_t stack_exists(Fstr name) {
  int32_t e = 0;
  STKEXI(name, e);
  return e;
}
int32_t tin_exists(Fstr name) {
  int32_t e = 0;
  TINEXI(name, e);
  return e;
}
// An image test answers -1 for names it refuses: only a positive answer is an image.
int32_t image_exists(Fstr name) {
  Ftext<8> kind;
  int32_t e = 0;
  IMGEXI(name, kind, e);
  return e > 0 ? 1 : 0;
}

// A grid fills the image block too.
void describe_grid(Fstr name, const int32_t& print, int32_t& status) {
  RPTGRD(name, print, status);
  if (status == 0) RPTIMG(name, print, status);
}

struct Kind {
  int32_t (*exists)(Fstr name);
  void (*describe)(Fstr name, const int32_t& print, int32_t& status);
  int32_t projection;
  const char* word;
};
const Kind kKinds[] = {
    {cover_exists, RPTCOV, 1, "coverage"},
    {grid_exists, describe_grid, 3, "grid"},
    {stack_exists, RPTSTK, 7, "grid stack"},
    {tin_exists, RPTTIN, 2, "TIN"},
    {image_exists, RPTIMG, 6, "image"},
};

// ---- The hooks --------------------------------------------------------------------------

int32_t described(const int32_t& kind) {
  switch (kind) {
    case kCover: return RPTVLD();
    case kGrid: return RPGVLD();
    case kImage: return RPIVLD();
    case kStack: return RPKVLD();
    case kTin: return RTIVLD();
    default: return 0;
  }
}

void described_text(const int32_t& kind, const int32_t& code, Fstr value) {
  switch (kind) {
    case kCover: RPTCHR(code, value); return;
    case kGrid: RPGCHR(code, value); return;
    case kImage: RPICHR(code, value); return;
    case kStack: RPKCHR(code, value); return;
    case kTin: RTICHR(code, value); return;
    case kCoverLists: RPTCH2(code, value); return;
    default: value.clear();
  }
}

void described_double(const int32_t& kind, const int32_t& code, double& value) {
  switch (kind) {
    case kCover: RPTDBL(code, value); return;
    case kGrid: RPGDBL(code, value); return;
    case kImage: RPIDBL(code, value); return;
    case kStack: RPKDBL(code, value); return;
    case kTin: RTIDBL(code, value); return;
    default: value = 0;
  }
}

void described_int(const int32_t& kind, const int32_t& code, int32_t& value) {
  switch (kind) {
    case kCover: RPTINT(code, value); return;
    case kGrid: RPGINT(code, value); return;
    case kImage: RPIINT(code, value); return;
    case kStack: RPKINT(code, value); return;
    case kTin: RTIINT(code, value); return;
    default: value = 0;
  }
}

void described_real(const int32_t& kind, const int32_t& code, float& value) {
  if (kind == kTin)
    RTIRL(code, value);
  else
    value = 0;
}

// ---- The RPT part of the environment file -------------------------------------------------

void put_double(double v) {
  int32_t w[2];
  std::memcpy(w, &v, sizeof v);
  env_write(w, 2);
}
void put_float(float v) {
  int32_t w;
  std::memcpy(&w, &v, sizeof v);
  env_write(w);
}
void put_text(Fstr text) {
  char b[kName];
  Fstr(b, kName).set(text.trim());
  int32_t w[kName / 4];
  std::memcpy(w, b, sizeof b);
  env_write(w, kName / 4);
}
double get_double(EnvReader& in) {
  int32_t w[2];
  in.words(w, 2);
  double v;
  std::memcpy(&v, w, sizeof v);
  return v;
}
float get_float(EnvReader& in) {
  const int32_t w = in.word();
  float v;
  std::memcpy(&v, &w, sizeof v);
  return v;
}
void get_text(EnvReader& in, Ftext<kRptText>& text) {
  int32_t w[kName / 4];
  in.words(w, kName / 4);
  std::memcpy(text.c, w, sizeof w);
}

// Coverage: six doubles, integers 1 to 25, the two texts. Grid: ten doubles, five integers,
// two texts. TIN: four doubles, two single reals, two integers, the made-flag, two texts. The
// coverage and grid made-flags stay behind.
void rpt_send() {
  RptcovPart cover;
  RPTCSV(cover);
  for (double v : cover.dbl) put_double(v);
  env_write(cover.ints, 25);
  for (const auto& t : cover.text) put_text(Fstr(const_cast<char*>(t), kName));
  const RptGridBlock& g = rpt_grid();
  for (double v : g.dbls) put_double(v);
  env_write(g.ints, 5);
  for (const auto& t : g.texts) put_text(Fstr(const_cast<char*>(t.c), kRptText));
  const RptTinBlock& t = rpt_tin();
  for (double v : t.dbls) put_double(v);
  for (float v : t.reals) put_float(v);
  env_write(t.ints, 2);
  env_write(t.made);
  for (const auto& x : t.texts) put_text(Fstr(const_cast<char*>(x.c), kRptText));
}

// The coverage and grid values are stored under the made-flags this program has; the TIN
// block is taken whole.
void rpt_receive() {
  {
    EnvReader in("End-of-file while re-establishing RPTCOV environment");
    RptcovPart cover;
    for (double& v : cover.dbl) v = get_double(in);
    in.words(cover.ints, 25);
    for (auto& t : cover.text) {
      int32_t w[kName / 4];
      in.words(w, kName / 4);
      std::memcpy(t, w, sizeof w);
    }
    RPTCLD(cover);
  }
  {
    EnvReader in("End-of-file while re-establishing RPTGRD environment");
    RptGridBlock& g = rpt_grid();
    for (double& v : g.dbls) v = get_double(in);
    in.words(g.ints, 5);
    for (auto& x : g.texts) get_text(in, x);
  }
  {
    EnvReader in("End-of-file while re-establishing RPTTIN environment");
    RptTinBlock& t = rpt_tin();
    for (double& v : t.dbls) v = get_double(in);
    for (float& v : t.reals) v = get_float(in);
    in.words(t.ints, 2);
    t.made = in.word(0, 1);
    for (auto& x : t.texts) get_text(in, x);
  }
}


}  // namespace

void describe_clear() {
  rpt_image().made = 0;
  rpt_grid().made = 0;
  rpt_stack().made = 0;
  rpt_tin().made = 0;
  RPTCLR();
}

void ADDESC(const int32_t&, int32_t& status) {
  status = 0;
  if (!restore_line()) return usage(kDescribe, status);
  Token name = next_token();
  if (name.cls != kWord || static_cast<int32_t>(name.text.size()) > kName) return usage(kDescribe, status);
  const std::string dataset = restored(name.text);
  if (!ends_here()) return usage(kDescribe, status);
  // The prompt is the program's own: describers may not change it.
  EntryBlock& e = entry_block;
  const auto prompt = e.prompt;
  const int32_t prompt_length = e.prompt_length;
  auto restore_prompt = [&] {
    e.prompt = prompt;
    e.prompt_length = prompt_length;
  };
  const Fstr n(dataset);
  for (const Kind& k : kKinds) {
    if (k.exists(n) == 0) continue;
    int32_t st = 0;
    k.describe(n, 0, st);
    int32_t prj = 0;
    RPTPRJ(n, k.projection, prj);
    restore_prompt();
    if (st != 0) {
      queue_value(std::string_view(k.word));
      queue_value(std::string_view(dataset));
      return fail("Unable to describe %1% %2%", status);
    }
    changed();
    return;
  }
  // No dataset of that name: nothing is described, and the values of an earlier description
  // are not shown as this name's.
  describe_clear();
  restore_prompt();
  changed();
}

void describe_register() {
  Hooks& h = hooks;
  h.described = described;
  h.described_text = described_text;
  h.described_double = described_double;
  h.described_int = described_int;
  h.described_real = described_real;
  h.rpt_send = rpt_send;
  h.rpt_receive = rpt_receive;
  report_hooks = ReportHooks{RPTPVL, RPTPRV, RPPSND, RPPRCV};
  set_directive_handler(40, ADDESC);
}

}  // namespace qex
