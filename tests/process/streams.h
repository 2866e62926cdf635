// Test helper: writes argument streams as the shell does, record by record, with the
// libraries' own senders for the state blocks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "argsys/argsys.h"
#include "mobase/qexports.h"
#include "mobase/stream.h"
#include "qex/aenter.h"
#include "qex/blocks.h"
#include "qex/names.h"
#include "mofeat/feat.h"
#include "mogridio/grdset.h"

namespace teststream {

// Words of a text, padded with zeros to whole words.
inline std::vector<int32_t> text_words(const std::string& text, size_t nchars) {
  std::string t = text;
  t.resize(nchars, ' ');
  std::vector<int32_t> w((nchars + 3) / 4, 0);
  std::memcpy(w.data(), t.data(), nchars);
  return w;
}

class Writer {
 public:
  explicit Writer(const std::string& path) {
    SSETFIL(Fstr(path));
    SCREAT();
  }
  ~Writer() { SCLOSE(); }
  Writer& integer(int32_t v) {
    ARGSIN(v);
    return *this;
  }
  Writer& dbl(double v) {
    int32_t w[2];
    std::memcpy(w, &v, sizeof v);
    SWRITE(2, w);
    return *this;
  }
  Writer& str(const std::string& text) {
    ARGSCH(Fstr(text));
    return *this;
  }
  Writer& words(const std::vector<int32_t>& w) {
    if (!w.empty()) SWRITE(static_cast<int32_t>(w.size()), w.data());
    return *this;
  }
  Writer& rel() {
    RELSND();
    return *this;
  }
  Writer& grid() {
    GRDSND();
    return *this;
  }
  // What a command in run mode 1 or 2 receives before its REL state: the whole state of a
  // freshly started interpreter, as the shell sends it, then the projection parameters.
  Writer& pager() {
    static bool started = false;
    if (!started) {
      started = true;
      int32_t status = 0;
      QEXCAL(status);
      DIRBD();
      FUNBD();
      KFILBD();
      QEXINI();
    }
    int32_t force = 1;
    QEXSND(force);
    return projection();
  }
  Writer& projection() {
    P23SND();
    return *this;
  }
  // The closing state blocks. With a session of our own, the workspace and the log carry
  // values that differ from the initial ones, so that a receiver that drops them shows.
  Writer& closing(bool own_session = true) {
    MESSND();
    if (own_session) {
      auto ws = text_words("/data/work/roads", 128);
      STGSND("WRK1", ws.data(), static_cast<int32_t>(ws.size()));
    } else {
      WRKSND();
    }
    CSND();
    PRJSND();
    ISPSND();
    if (own_session) {
      std::vector<int32_t> log{1};
      auto name = text_words("session.log", 128);
      log.insert(log.end(), name.begin(), name.end());
      STGSND("LOG1", log.data(), static_cast<int32_t>(log.size()));
    } else {
      LOGSND(1);
    }
    CPGSND();
    return *this;
  }
};

}  // namespace teststream
