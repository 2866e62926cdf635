// The interpreter's message routine: wrapped messages of four levels and indented trace lines.
#include "qex/qexmsg.h"

#include <string>

#include "mobase/i18n.h"
#include "mobase/mes.h"
#include "mobase/mesdir.h"
#include "qex/engblock.h"
#include "qex/srcblock.h"
#include "qex/thrblock.h"

namespace qex {

TraceBlock trace_block;

namespace {

constexpr int32_t kTraceWidth = 512;
constexpr int32_t kCode = -1;

// The text translated through the macro language's catalogue, then filled with the queued
// values.
std::string filled(Fstr text) {
  Ftext<kTraceWidth> own;
  own.f().set(text.trim());
  int32_t n = text.lenchr();
  I18NDOM(2);
  I18NSUB(own, n);
  Ftext<kTraceWidth> out;
  int32_t length = 0;
  MESSUB(own.f().sub(0, n), out, length);
  return std::string(out.c, static_cast<size_t>(length));
}

// Issues a level's wrapper around the filled text; the wrapper is the macro language's too.
void issue_wrapped(void (*level)(Fstr, const int32_t&), const char* wrapper, Fstr text) {
  std::string body = filled(text);
  meschrC(body.c_str(), 0);
  I18NNXT(2);
  level(Fstr(wrapper), kCode);
}

// The position of the last warning or error: line, file, thread and kind.
void record_error(int32_t kind) {
  EngineBlock& e = engine_block;
  e.err_line = source_block.fillin;
  e.err_file = source_block.filnam;
  e.err_thread = thread_table.curthr > 0 ? thread_table.name[static_cast<size_t>(thread_table.curthr - 1)] : Ftext<32>();
  e.err_kind = kind;
}

}  // namespace

bool tracing(Trace t) { return trace_block.w[static_cast<int32_t>(t)] != 0; }
void set_trace(Trace t, bool on) { trace_block.w[static_cast<int32_t>(t)] = on ? 1 : 0; }

void queue_value(int32_t v) { MESINT(v); }
void queue_value(std::string_view s) {
  std::string t(s);
  meschrC(t.c_str(), 0);
}

void QEXMSG(const int32_t& kind, Fstr text) {
  Fstr t = text.sub(0, text.lenchr());
  switch (kind) {
    case 4:
    case -1:
    case -2: {
      int32_t& depth = trace_block.w[8];
      if (depth < 4 || depth > 60) depth = 4;
      std::string line = "***";
      if (kind == -1) {
        depth += 3;
        line.append(static_cast<size_t>(depth - 3), ' ');
        line += "-> ";
      } else if (kind == -2) {
        line.append(static_cast<size_t>(depth - 3), ' ');
        line += "<- ";
        depth -= 3;
      } else {
        line.append(static_cast<size_t>(depth), ' ');
      }
      line.append(t.data(), static_cast<size_t>(t.len()));
      if (line.size() > static_cast<size_t>(kTraceWidth)) line.resize(kTraceWidth);
      // Trace lines never raise the message system's severity.
      int32_t severity = MESSEV();
      I18NNXT(0);
      WARN(Fstr(line), kCode);
      MESSET(severity);
      return;
    }
    case 0:
      issue_wrapped(INFORM, "QEX MESSAGE - %1%", t);
      return;
    case 1:
      record_error(kind);
      issue_wrapped(WARN, "QEX WARNING - %1%", t);
      return;
    case 2: {
      record_error(kind);
      const SourceBlock& s = source_block;
      if (s.filtyp != kSrcFile) {
        issue_wrapped(NONFTL, "QEX ERROR - %1%", t);
        return;
      }
      // The second line names the line and the file being read.
      std::string body = filled(t);
      meschrC(body.c_str(), 0);
      MESINT(s.fillin);
      queue_value(s.filnam.trim());
      I18NNXT(2);
      NONFTL(Fstr("QEX ERROR   - %1%/&              line %2% of file %3%"), kCode);
      return;
    }
    case 3:
      record_error(kind);
      issue_wrapped(NONFTL, "QEX FATAL ERROR - %1%", t);
      I18NNXT(2);
      FATAL(Fstr("QEX fatal error causing program termination"), kCode);
    default:
      return;
  }
}

int32_t qexmsgC(int32_t kind, const char* text) {
  QEXMSG(kind, Fstr(text ? text : ""));
  return 0;
}

}  // namespace qex
