// User files: the unit table of [OPEN], [READ], [WRITE] and [CLOSE], its stream channels, and
// the lazy reopening that lets a unit continue in the next process after a hand-over.
#include "qex/userfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "afile/afile.h"
#include "mobase/chr.h"
#include "mobase/lun.h"
#include "mobase/mes.h"
#include "qex/engblock.h"
#include "qex/qexmsg.h"

namespace qex {

// One process-wide table serves all unit routines. A unit row and its stream are separate: a row
// with an access mode but channel 0 is still open to the user, and its stream is brought back by
// QEXURO on the next read or write.
UserFiles user_files;

namespace {

UserFiles& U() { return user_files; }
// Unit numbers start at 1 and the arrays at 0. Unit 0 would wrap to a huge index, so the range is
// checked before this is called.
size_t ix(int32_t unit) { return static_cast<size_t>(unit - 1); }

// The unit table changed: it travels back in the USER-FILE part.
void changed() { engine_block.settings_changed = 1; }

// There is no range check here; channel_open tests the number before it looks at the slot.
std::FILE*& stream_of(int32_t channel) { return U().stream[static_cast<size_t>(channel - 1)]; }
bool channel_open(int32_t channel) { return channel >= 1 && channel <= kUserChannels && stream_of(channel); }

// Opens the file on the lowest free channel. `who` names the routine in the warning.
void open_channel(int32_t& channel, const char* name, const char* mode, const char* who, int32_t& status) {
  // The outputs are set to failure first, so that every early return below leaves channel 0 and
  // status -1.
  channel = 0;
  status = -1;
  int32_t free = 0;
  for (int32_t c = 1; c <= kUserChannels && free == 0; ++c)
    if (!stream_of(c)) free = c;
  if (free == 0) {
    std::string text = std::string(who) + ": no more units";
    warnC(text.c_str(), -1);
    return;
  }
  std::FILE* f = std::fopen(name, mode);
  // A failed open is silent and shows only in the status; the warning above is kept for running
  // out of channels.
  if (!f) return;
  // A pipe delivers and takes each record at once.
  struct stat st {};
  // setvbuf has to come before the first read or write on the stream, so the test is made right
  // after the open.
  if (::fstat(::fileno(f), &st) == 0 && S_ISFIFO(st.st_mode)) std::setvbuf(f, nullptr, _IONBF, 0);
  stream_of(free) = f;
  channel = free;
  status = 0;
}

// The unit number of a unit text, or 0 when it is not an integer of 1..20 (-1: not an integer).
int32_t unit_of(Fstr text) {
  int32_t value = 0, st = 0;
  DECINT(text, text.len(), value, st);
  // The two failures stay apart because QEXUCL answers them differently: text that is no integer
  // gives -1, while a number such as 21 gives 0.
  if (st != 0) return -1;
  return value >= 1 && value <= kUserUnits ? value : 0;
}

// A result text into the room of the result field: status 0, -1 when it does not fit (the
// field then holds what fits).
void give(Fstr result, int32_t& result_length, std::string_view text, int32_t& status) {
  // result_length is the room on entry and the length used on return. With room 1 and the text
  // "12" the field gets "1", the length becomes 1 and the status -1.
  int32_t room = std::clamp(result_length, 0, result.len());
  int32_t n = std::min(room, static_cast<int32_t>(text.size()));
  result.sub(0, room).set(text.substr(0, static_cast<size_t>(n)));
  result_length = n;
  status = n < static_cast<int32_t>(text.size()) ? -1 : 0;
}

void close_unit(int32_t unit) {
  UserFiles& u = U();
  size_t i = ix(unit);
  // A unit waiting to be reopened has channel 0 and no stream. It must skip qexccl, which treats
  // an unopened channel as fatal.
  if (u.channel[i] > 0) qexccl(u.channel[i]);
  u.access[i] = kUserClosed;
  u.channel[i] = 0;
  u.records[i] = 0;
  u.name[i].f().clear();
  changed();
}

}  // namespace

// ---- channels ----------------------------------------------------------------------------------

void qexcex(const char* name, int32_t& status) {
  struct stat st {};
  // Anything stat can find counts as existing, a directory too; a null name counts as missing.
  status = name && ::stat(name, &st) == 0 ? 0 : -1;
}

void qexcop(int32_t& channel, const char* name, int32_t& status) {
  // The e in the mode sets close-on-exec, so a program started by exec does not inherit the
  // stream.
  open_channel(channel, name, "re", "qexcop", status);
}

void qexccr(int32_t& channel, const char* name, int32_t& status) {
  struct stat st {};
  // An existing file must be writable, and a missing one passes only when the error is ENOENT.
  // This is settled before the open, because mode w empties the file at once.
  bool writable = ::stat(name, &st) == 0 ? ::access(name, W_OK) == 0 : errno == ENOENT;
  if (!writable) {
    channel = 0;
    status = -1;
    return;
  }
  open_channel(channel, name, "we", "qexccr", status);
}

void qexcap(int32_t& channel, const char* name, int32_t& status) {
  open_channel(channel, name, "ae", "qexcap", status);
}

void qexccl(const int32_t& channel) {
  if (!channel_open(channel)) fatalC("qexccl: tried to close an unopened unit", -1);
  std::fclose(stream_of(channel));
  // The null pointer marks the channel as free for open_channel and keeps channel_open from
  // accepting a closed stream.
  stream_of(channel) = nullptr;
}

// Status 0 means a line was read, -1 a read error and -2 the end of the file. line_length reports
// the whole line even when the field takes less, which is how QEXURD notices a cut.
void qexcrd(const int32_t& channel, char* field, int32_t field_length, int32_t& line_length, int32_t& status) {
  if (!channel_open(channel)) fatalC("qexcrd: tried to read from an unopened unit", -1);
  std::FILE* f = stream_of(channel);
  // The whole physical line is consumed, so that one record is always one line: the record
  // count stays a line count for the repositioning after a hand-over.
  std::string line;
  int c = 0;
  // This tells an empty line from the end of the file: a lone newline sets it and gives a record
  // of length 0. A last line without a newline counts as a record too.
  bool any = false;
  while ((c = std::getc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  // The error test comes first, so a part of a line read before the error is not passed on as a
  // record.
  if (std::ferror(f)) {
    line_length = 0;
    status = -1;
    return;
  }
  if (!any) {
    line_length = 0;
    status = -2;
    return;
  }
  // For lines ending in CR LF the CR is dropped before the length is taken.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  int32_t room = std::clamp(field_length, 0, kUserRecord);
  Fstr(field, room).set(line);
  line_length = static_cast<int32_t>(std::min(line.size(), static_cast<size_t>(INT32_MAX)));
  status = 0;
}

void qexcwr(const int32_t& channel, const char* text, int32_t text_length, int32_t length, int32_t& status) {
  if (!channel_open(channel)) fatalC("qexcwr: tried to write to an unopened unit", -1);
  std::FILE* f = stream_of(channel);
  // The whole record is written, whatever its length.
  size_t n = static_cast<size_t>(std::clamp(length, 0, std::max(text_length, 0)));
  // The flush makes a write failure show up on the record that caused it and not on a later one or
  // at the close.
  bool ok = std::fwrite(text, 1, n, f) == n && std::fputc('\n', f) != EOF && std::fflush(f) == 0;
  // The status is counted down, not set, and success leaves it alone, so the caller must pass in
  // 0.
  if (!ok) --status;
}

// ---- units -------------------------------------------------------------------------------------

void QEXUOP(Fstr name, const int32_t& mode, Fstr result, int32_t& result_length, int32_t& status) {
  if (mode < 0 || mode > 3) {
    status = -2;
    return;
  }
  UserFiles& u = U();
  // A failed open returns the text "0" with the reason in status; if not even "0" fits, -1
  // replaces the reason.
  auto fail = [&](int32_t code) {
    int32_t st = 0;
    give(result, result_length, "0", st);
    status = st != 0 ? -1 : code;
  };
  Ftext<128> full;
  ANAME(name, full, -17);
  int32_t unit = 0;
  for (int32_t k = 1; k <= kUserUnits && unit == 0; ++k)
    if (u.access[ix(k)] == kUserClosed) unit = k;
  if (unit == 0) return fail(100);
  for (int32_t k = 1; k <= kUserUnits; ++k) {
    // The full names are compared, and a file may be on several units only if all of them read it.
    // Opening a file for writing while it is being read gives 103; opening it for reading while it
    // is being written gives 102.
    if (u.access[ix(k)] == kUserClosed || !(u.name[ix(k)].f() == full.f())) continue;
    if (mode != kUserRead) return fail(103);
    if (u.access[ix(k)] != kUserRead) return fail(102);
  }
  std::string file(full.trim());
  int32_t channel = 0, st = -1;
  if (mode == kUserRead) {
    // Existence is tested apart from the open, so that a missing file gives 101 and one that
    // cannot be opened gives 102.
    qexcex(file.c_str(), st);
    if (st != 0 || file.empty()) return fail(101);
    qexcop(channel, file.c_str(), st);
    if (st != 0) return fail(102);
  } else if (mode == kUserWrite) {
    // st is still -1 here, so an empty name skips qexccr and ends in 103.
    if (!file.empty()) qexccr(channel, file.c_str(), st);
    if (st != 0) return fail(103);
  } else if (mode == kUserAppend) {
    // Appending to a missing file creates it through qexccr, with its check for write access; an
    // existing file keeps its contents through qexcap.
    int32_t exists = -1;
    qexcex(file.c_str(), exists);
    if (exists != 0) {
      if (!file.empty()) qexccr(channel, file.c_str(), st);
      if (st != 0) return fail(103);
    } else {
      qexcap(channel, file.c_str(), st);
      if (st != 0) return fail(102);
    }
  }
  // The row is filled only after the stream is open, so a failed open leaves the unit closed.
  size_t i = ix(unit);
  u.records[i] = 0;
  u.access[i] = mode;
  u.channel[i] = channel;
  u.name[i] = full;
  changed();
  give(result, result_length, std::to_string(unit), status);
}

void QEXURD(Fstr unit_text, Fstr result, int32_t& result_length, int32_t& status) {
  UserFiles& u = U();
  // The room must be taken before the next line sets result_length to 0.
  int32_t room = std::clamp(result_length, 0, result.len());
  result_length = 0;
  int32_t unit = unit_of(unit_text);
  if (unit <= 0) {
    status = 1;
    return;
  }
  size_t i = ix(unit);
  if (u.access[i] != kUserRead) {
    status = 100;
    return;
  }
  // The row is open but has no stream, so the stream is reopened and moved past the records
  // already read.
  if (u.channel[i] == 0) {
    int32_t st = 0;
    QEXURO(unit, st);
    if (st != 0) {
      status = 103;
      return;
    }
  }
  int32_t line_length = 0, st = 0;
  result.sub(0, room).clear();
  qexcrd(u.channel[i], result.data(), room, line_length, st);
  if (st == -1) {
    status = 101;
    return;
  }
  if (st == -2) {
    status = 102;
    return;
  }
  // Only successful reads are counted, because QEXURO skips exactly this many lines.
  ++u.records[i];
  changed();
  result_length = std::min({room, line_length, kUserRecord});
  // The line must be shorter than the room: with room 80, a line of 79 gives 0 and a line of 80
  // gives 104.
  status = line_length < room ? 0 : 104;
}

// Unlike QEXURD, this puts its code into the result as text: "0" for success, "100" to "102" for a
// failure. The status says only that the unit text was bad (1) or that the code did not fit (-1).
void QEXUWR(Fstr unit_text, Fstr record, Fstr result, int32_t& result_length, int32_t& status) {
  UserFiles& u = U();
  int32_t unit = unit_of(unit_text);
  if (unit <= 0) {
    result_length = 0;
    status = 1;
    return;
  }
  size_t i = ix(unit);
  if (u.access[i] != kUserWrite && u.access[i] != kUserAppend) return give(result, result_length, "100", status);
  if (u.channel[i] == 0) {
    int32_t st = 0;
    QEXURO(unit, st);
    if (st != 0) return give(result, result_length, "102", status);
  }
  int32_t st = 0;
  qexcwr(u.channel[i], record.data(), record.len(), record.len(), st);
  if (st != 0) return give(result, result_length, "101", status);
  // For a written unit the count is only shown by QEXULS; reopening goes to the end of the file
  // without it.
  ++u.records[i];
  changed();
  give(result, result_length, "0", status);
}

void QEXUCL(Fstr unit_text, Fstr result, int32_t& result_length, int32_t& status) {
  UserFiles& u = U();
  // Five characters are taken although the longest keyword has four, so that -ALLX is not accepted
  // as -ALL.
  Ftext<5> head(unit_text.all().substr(0, 5));
  CHRFCS(head);
  std::string_view h = head.trim();
  if (h == "-A" || h == "-AL" || h == "-ALL") {
    for (int32_t k = 1; k <= kUserUnits; ++k)
      if (u.access[ix(k)] != kUserClosed) close_unit(k);
    return give(result, result_length, "0", status);
  }
  int32_t unit = unit_of(unit_text);
  if (unit < 0) {
    result_length = 0;
    status = 1;
    return;
  }
  if (unit == 0) return give(result, result_length, "101", status);
  if (u.access[ix(unit)] == kUserClosed) return give(result, result_length, "102", status);
  close_unit(unit);
  give(result, result_length, "0", status);
}

// The channel enters the table only when the file is open and in position; on every failure the
// row keeps channel 0 and the status is -1.
void QEXURO(const int32_t& unit, int32_t& status) {
  status = -1;
  if (unit < 1 || unit > kUserUnits) return;
  UserFiles& u = U();
  size_t i = ix(unit);
  int32_t access = u.access[i];
  if (access < kUserRead || access > kUserAppend) return;
  std::string file(u.name[i].trim());
  int32_t channel = 0, st = 0;
  // A unit opened with kUserWrite also goes through append mode, since mode w would erase the
  // records already written.
  if (access != kUserRead) {
    // A unit opened for writing continues at the end of its file.
    qexcap(channel, file.c_str(), st);
    if (st != 0) return;
    u.channel[i] = channel;
    status = 0;
    return;
  }
  qexcop(channel, file.c_str(), st);
  if (st != 0) return;
  char skip[kUserRecord];
  // With 3 records counted, three lines are read and dropped, and the next read delivers the
  // fourth.
  for (int32_t r = 0; r < u.records[i]; ++r) {
    int32_t n = 0;
    qexcrd(channel, skip, kUserRecord, n, st);
    if (st != 0) {
      // The file is shorter than the records read before: the unit stays without a channel.
      qexccl(channel);
      return;
    }
  }
  u.channel[i] = channel;
  status = 0;
}

// Only the streams are closed. Access, name and record count stay in the rows, so QEXURO can
// continue each unit later.
void QEXUCA() {
  trace(Trace::gen, "Closing user-files");
  UserFiles& u = U();
  for (int32_t k = 1; k <= kUserUnits; ++k) {
    size_t i = ix(k);
    if (u.access[i] == kUserClosed || u.channel[i] <= 0) continue;
    qexccl(u.channel[i]);
    u.channel[i] = 0;
  }
}

void QEXULS() {
  const UserFiles& u = U();
  bool any = false;
  for (int32_t k = 1; k <= kUserUnits; ++k) {
    size_t i = ix(k);
    int32_t access = u.access[i];
    if (access == kUserClosed) continue;
    any = true;
    // The five values are queued in the order of %1 to %5 in the message below, so both must be
    // changed together.
    MESINT(k);
    MESINT(u.records[i]);
    queue_value(std::string_view(access == kUserRead ? "R" : access == kUserWrite ? "W" : "A"));
    queue_value(std::string_view(access == kUserAppend ? "+" : " "));
    queue_value(u.name[i].trim());
    INFORM(Fstr("Unit %1,5% Record %4%%2,5% Access %3,5% File %5%"), -1);
  }
  if (!any) INFORM(Fstr("No user-files open"), -1);
}

// ---- bindings ----------------------------------------------------------------------------------

namespace {

// Runs a unit routine on a result field of length - 1 characters and terminates the result.
template <typename F>
int32_t with_buffer(char* buffer, int32_t length, F routine) {
  char none = ' ';
  int32_t room = std::max(length - 1, 0);
  // Without a usable buffer the routine gets a field of length 0 at a valid address, and the unit
  // routines limit their output to the field's own length.
  Fstr field = buffer && room > 0 ? Fstr(buffer, room) : Fstr(&none, 0);
  int32_t result_length = room, status = 0;
  routine(field, result_length, status);
  // A buffer of 81 gives a room of 80, so the terminator lands at index 80 at the latest.
  if (buffer && length > 0) buffer[std::clamp(result_length, 0, room)] = '\0';
  return status;
}

Fstr text_of(const char* s) { return Fstr(s ? s : ""); }

}  // namespace

int32_t qexurdC(const char* unit, char* buffer, int32_t length) {
  return with_buffer(buffer, length, [&](Fstr f, int32_t& n, int32_t& st) { QEXURD(text_of(unit), f, n, st); });
}

// A return of 0 does not mean that the record was written; the caller must look for "0" in the
// buffer.
int32_t qexuwrC(const char* unit, const char* record, char* buffer, int32_t length) {
  return with_buffer(buffer, length,
                     [&](Fstr f, int32_t& n, int32_t& st) { QEXUWR(text_of(unit), text_of(record), f, n, st); });
}

int32_t qexuclC(const char* unit, char* buffer, int32_t length) {
  return with_buffer(buffer, length, [&](Fstr f, int32_t& n, int32_t& st) { QEXUCL(text_of(unit), f, n, st); });
}


}  // namespace qex
