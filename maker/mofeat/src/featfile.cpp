// Coverage feature files: checking, records read and written on disk, and the open units.
#include "featfile.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "internal.h"
#include "mobase/exit.h"
#include "mobase/mes.h"
#include "trust.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"

namespace mofeat_impl {

namespace {

// Reads and writes binary feature files: a header followed by records whose length is fixed by
// kind or follows from a count inside the record. open_file checks a whole file first, and record
// then finds a record by number through sparse offset marks and a cursor. Changes go to a hidden
// copy, and records whose length changes go to a side file listed in moved. close_feature merges
// the two, completes the header's count and renames the result into place. The unit table owns the
// files opened through open_feature.
const int32_t kMagicArc = magic_word("MFAR");
const int32_t kMagicLab = magic_word("MFLB");
const int32_t kMagicPal = magic_word("MFPL");
const int32_t kMagicTic = magic_word("MFTC");
const int32_t kMagicBnd = magic_word("MFBN");
const int32_t kMagicTol = magic_word("MFTL");
const int32_t kMagicRxp = magic_word("MFRX");

int32_t magic_of(FKind k) {
  switch (k) {
    case FKind::Arc:
      return kMagicArc;
    case FKind::Lab:
      return kMagicLab;
    case FKind::Pal:
      return kMagicPal;
    case FKind::Tic:
      return kMagicTic;
    case FKind::Bnd:
      return kMagicBnd;
    case FKind::Tol:
      return kMagicTol;
    case FKind::Rxp:
      return kMagicRxp;
  }
  return 0;
}

// Unit block: the feature files open on units.
struct UnitBlock {
  std::map<int32_t, std::unique_ptr<FeatFile>> open;
};
// The block is never deleted, so the table is still there for a unit closed while static objects
// are being destroyed.
UnitBlock& units() {
  static UnitBlock* block = new UnitBlock;
  return *block;
}

int32_t corrupt(const char* what, const std::string& path) {
  report(what, path);
  return kCorrupt;
}

// A file being written could not be completed: the command stops with one message, the cause
// (the file and the system's reason) when it is known. While the command ends, only reported.
void write_failed(const std::string& path) {
  // The cause is copied first, because it is cleared below before the final message is issued.
  std::string cause = mescauseGet();
  if (process_ending() || BASE_ExitBegun()) {
    report("Cannot write file", path);
    return;
  }
  mescauseC("");
  const std::string text = cause.empty() ? "Cannot write file: " + path : cause;
  meschrC(text.c_str(), 0);
  fatalC("%1%", -1);
}

// word counts 4-byte words from 0. memcpy is used because reading the bytes through an int32_t
// pointer would break the aliasing rules.
int32_t word_at(const char* p, int32_t word) {
  int32_t v;
  std::memcpy(&v, p + 4 * word, 4);
  return v;
}

// Length of the records of a fixed-length kind; 0 for the kinds whose records vary.
uint64_t fixed_size(FKind kind, size_t cs) {
  // cs is the size of one coordinate, 4 or 8 bytes, so a TIC record takes 12 bytes in single
  // precision and 20 in double. BND and TOL records hold doubles whatever the precision.
  switch (kind) {
    case FKind::Lab:
      return 8 + 4 * cs;
    case FKind::Tic:
      return 4 + 2 * cs;
    case FKind::Bnd:
      return 32;
    case FKind::Tol:
      return 16;
    default:
      return 0;
  }
}

// Bytes before the count that decides a varying record's length, with the count's word.
void count_word(FKind kind, size_t cs, uint64_t& head, int32_t& word) {
  // head must reach past the count's word, as callers view only head bytes before reading it. In a
  // PAL record the count is word 1, behind another word.
  switch (kind) {
    case FKind::Arc:
      head = 4 * mofeat::kArcHead, word = mofeat::kArcCount;
      return;
    case FKind::Pal:
      head = 8 + 4 * cs, word = 1;
      return;
    default:
      head = 4, word = 0;
      return;
  }
}

// Length of a varying record from its count; -1 for a negative count.
int64_t varying_size(FKind kind, size_t cs, int32_t n) {
  if (n < 0) return -1;
  // The count is widened before it is multiplied, so even the largest one cannot overflow. A
  // single precision PAL record with 3 entries takes 8 + 16 + 36 = 60 bytes.
  uint64_t k = static_cast<uint64_t>(n);
  switch (kind) {
    case FKind::Arc:
      return static_cast<int64_t>(4 * mofeat::kArcHead + k * 2 * cs);
    case FKind::Pal:
      return static_cast<int64_t>(8 + 4 * cs + 12 * k);
    default:
      return static_cast<int64_t>(4 + 4 * k);
  }
}

// Length of the record at `off` of a store; 0 when it cannot be read.
uint64_t size_at(const FeatFile& f, FileStore& s, uint64_t off) {
  // For a fixed kind the length is returned without touching the store, so a result other than 0
  // does not prove that a record lies at off. Zero can mean failure because the shortest record
  // has 4 bytes.
  if (uint64_t fs = fixed_size(f.kind, f.cs())) return fs;
  uint64_t head = 0;
  int32_t word = 0;
  count_word(f.kind, f.cs(), head, word);
  const char* p = s.view(off, head);
  if (!p) return 0;
  int64_t n = varying_size(f.kind, f.cs(), word_at(p, word));
  return n < 0 ? 0 : static_cast<uint64_t>(n);
}

// The offset index of a file whose records are known to be sound.
bool build_index(FeatFile& f) {
  // marks holds the offsets of records 1, 1 + kStride, 1 + 2 * kStride and so on, which limits the
  // walk main_offset has to make.
  f.marks.clear();
  uint64_t off = kHeadBytes;
  for (int32_t r = 1; r <= f.nrec; ++r) {
    if ((r - 1) % FeatFile::kStride == 0) f.marks.push_back(off);
    uint64_t n = size_at(f, f.store, off);
    if (n == 0) return false;
    off += n;
  }
  f.indexed = true;
  return true;
}

// Offset of record r in the file itself (a rewritten record's old place).
bool main_offset(FeatFile& f, int32_t r, uint64_t& off) {
  if (r < 1 || r > f.nrec) return false;
  if (uint64_t fs = fixed_size(f.kind, f.cs())) {
    off = kHeadBytes + static_cast<uint64_t>(r - 1) * fs;
    return true;
  }
  int32_t at;
  // The cursor serves reading in order: from the last record found, the next is one step away. It
  // is used only when r is at most kStride - 1 records ahead.
  if (f.cur_rec > 0 && r >= f.cur_rec && r - f.cur_rec < FeatFile::kStride) {
    at = f.cur_rec;
    off = f.cur_off;
  } else {
    if (!f.indexed && !build_index(f)) return false;
    size_t k = static_cast<size_t>(r - 1) / FeatFile::kStride;
    at = static_cast<int32_t>(k) * FeatFile::kStride + 1;
    off = f.marks[k];
    // The cursor may lie between the mark and r, and then shortens the walk.
    if (f.cur_rec > at && f.cur_rec <= r) {
      at = f.cur_rec;
      off = f.cur_off;
    }
  }
  // The walk reads lengths from the main file even for moved records. Their old bytes must
  // therefore stay intact there, or every later offset up to the next mark would be wrong.
  for (; at < r; ++at) {
    uint64_t n = size_at(f, f.store, off);
    if (n == 0) return false;
    off += n;
  }
  f.cur_rec = r;
  f.cur_off = off;
  return true;
}

// Makes the file writable: an update continues on a hidden copy, its count marked incomplete.
bool begin_write(FeatFile& f) {
  // Can be called before every change: once the store is a temporary copy it only reports whether
  // that copy has failed. Byte 12 holds the header's record count, and -1 stays there until
  // put_in_place writes the real one.
  if (!f.writable) return false;
  if (f.store.is_temp()) return !f.store.failed();
  const int32_t incomplete = -1;
  return f.store.make_writable(dir_of(f.path), base_of(f.path)) && f.store.write_at(12, &incomplete, 4);
}

void note_count(FeatFile& f, const char* rec, int32_t old) {
  if (f.kind != FKind::Arc) return;
  int32_t n = word_at(rec, mofeat::kArcCount);
  if (n > f.maxpts) f.maxpts = n;
  // When a record that had the greatest count shrinks, another may still have as many, so the
  // value is only marked as stale. With a maximum of 500, a change from 500 to 20 makes arc_maxpts
  // search again.
  if (old >= 0 && old == f.maxpts && n < old) f.max_stale = true;
}

// Writes the records of a file with rewritten records in their order into a new hidden file.
bool compact(FeatFile& f) {
  FileStore out;
  if (!out.create(dir_of(f.path), base_of(f.path))) return false;
  const char* head = f.store.view(0, kHeadBytes);
  if (!head || !out.append(head, kHeadBytes)) return false;
  // record() takes each record from the side file or the main file as needed, so the new file gets
  // the current bytes in record order.
  for (int32_t r = 1; r <= f.nrec; ++r) {
    size_t n = 0;
    const char* p = record(f, r, n);
    if (!p || !out.append(p, n)) return false;
  }
  // From here on the offsets are new, so the moved list, the marks and the cursor must all be
  // dropped with the old store.
  f.store = std::move(out);
  f.side.close();
  f.moved.clear();
  f.indexed = false;
  f.marks.clear();
  f.cur_rec = 0;
  return true;
}

// Completes a file written on a unit and renames it into place.
bool put_in_place(FeatFile& f) {
  // The order matters: the records are merged first, then the true count replaces the -1, and only
  // a finished file is renamed over the old one. A failure before the rename leaves the file at
  // f.path as it was.
  if (!f.moved.empty() && !compact(f)) return false;
  std::string temp;
  if (!f.store.write_at(12, &f.nrec, 4) || !f.store.finish(temp)) return false;
  return commit_file(temp, f.path);
}

}  // namespace

// Tells whether a coordinate fits the file's precision: 1e39 fits double but not single. put_coord
// relies on such a test, since casting a double beyond the range of float is undefined.
bool FeatFile::holds(double v) const {
  if (!std::isfinite(v)) return false;
  return precision == 2 || std::fabs(v) <= static_cast<double>(FLT_MAX);
}

double FeatFile::coord(const char* p) const {
  if (precision == 2) {
    double v;
    std::memcpy(&v, p, 8);
    return v;
  }
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

void FeatFile::put_coord(char* p, double v) const {
  if (precision == 2) {
    std::memcpy(p, &v, 8);
  } else {
    // Single precision rounds, so a coordinate need not read back as given: 0.1 returns as about
    // 0.1000000015.
    float s = static_cast<float>(v);
    std::memcpy(p, &s, 4);
  }
}

// A missing file gives kMissing without a message, so callers can treat it as normal; an
// unreadable or unsound file is reported.
int32_t open_file(const std::string& path, FKind kind, FeatFile& f) {
  f.kind = kind;
  f.path = path;
  int32_t st = f.store.open_read(path);
  if (st == kMissing) return kMissing;
  if (st != kOk) return corrupt(unreadable_text().c_str(), path);
  const uint64_t size = f.store.size();
  if (size < kHeadBytes) return corrupt("Truncated file", path);
  std::string head(f.store.view(0, kHeadBytes), kHeadBytes);
  Reader r(head);
  int32_t precision = 0, count = 0;
  if ((st = get_head(r, magic_of(kind), path, precision, count)) != kOk) return st;
  f.precision = precision;
  const char* past = "Record count past the end of file";
  if ((kind == FKind::Bnd && count != 1) || (kind == FKind::Tol && count > 10))
    return corrupt("Bad record count in file", path);
  // Every record is checked against what the file holds before any is used.
  if (uint64_t fs = fixed_size(kind, f.cs())) {
    // The size must match exactly: three single precision LAB records of 24 bytes need kHeadBytes
    // + 72, and one byte more or less is refused.
    uint64_t need = kHeadBytes + static_cast<uint64_t>(count) * fs;
    if (need > size) return corrupt(past, path);
    if (need < size) return corrupt("Bytes after the last record of file", path);
    if (kind == FKind::Tol) {
      for (int32_t i = 0; i < count; ++i) {
        int32_t k = word_at(f.store.view(kHeadBytes + 16 * static_cast<uint64_t>(i), 16), 0);
        if (k < 1 || k > 10) return corrupt("Bad tolerance kind in file", path);
      }
    }
  } else {
    uint64_t head_bytes = 0;
    int32_t word = 0;
    count_word(kind, f.cs(), head_bytes, word);
    uint64_t off = kHeadBytes;
    f.marks.clear();
    for (int32_t i = 0; i < count; ++i) {
      if (i % FeatFile::kStride == 0) f.marks.push_back(off);
      // off never passes size, because each length is checked against what remains before it is
      // added; the unsigned subtraction therefore cannot wrap.
      const char* p = size - off >= head_bytes ? f.store.view(off, head_bytes) : nullptr;
      if (!p) return corrupt(past, path);
      int32_t n = word_at(p, word);
      int64_t len = varying_size(kind, f.cs(), n);
      if (len < 0) return corrupt("Negative length in file", path);
      if (static_cast<uint64_t>(len) > size - off) return corrupt(past, path);
      if (kind == FKind::Arc && n > f.maxpts) f.maxpts = n;
      off += static_cast<uint64_t>(len);
    }
    if (off != size) return corrupt("Bytes after the last record of file", path);
    f.indexed = true;
  }
  // Set only after all checks have passed, so record() can rely on every number up to nrec.
  f.nrec = count;
  return kOk;
}

int32_t open_member(const CoverRef& ref, FKind kind, int32_t member, FeatFile& f) {
  if (!ref.exists) return kMissing;
  // An ARC file marked as deleted counts as missing even if it is still on disk.
  if (member == mofeat::kMemArc && arc_marked_deleted(ref.final)) return kMissing;
  return open_file(ref.path(member), kind, f);
}

const char* record(FeatFile& f, int32_t r, size_t& size) {
  size = 0;
  if (r < 1 || r > f.nrec) return nullptr;
  FileStore* s = &f.store;
  uint64_t off = 0;
  // The moved list comes first, because the main file still holds the old bytes of a rewritten
  // record.
  auto it = f.moved.empty() ? f.moved.end() : f.moved.find(r);
  if (it != f.moved.end()) {
    s = &f.side;
    off = it->second;
  } else if (!main_offset(f, r, off)) {
    return nullptr;
  }
  uint64_t n = size_at(f, *s, off);
  if (n == 0) return nullptr;
  size = static_cast<size_t>(n);
  return s->view(off, size);
}

int32_t append_record(FeatFile& f, const char* bytes, size_t n) {
  if (!begin_write(f)) return kWriteFailed;
  uint64_t off = f.store.size();
  if (!f.store.append(bytes, n)) return kWriteFailed;
  ++f.nrec;
  // Keeps an existing index complete. Without one nothing is added, and build_index makes all the
  // marks when they are first needed.
  if (f.indexed && (f.nrec - 1) % FeatFile::kStride == 0) f.marks.push_back(off);
  f.cur_rec = f.nrec;
  f.cur_off = off;
  note_count(f, bytes, -1);
  f.dirty = true;
  return kOk;
}

// A record of the same length is overwritten where it lies; one of another length goes to the end
// of the side file. Bytes from an earlier move then stay there unused until compact leaves them
// behind.
int32_t rewrite_record(FeatFile& f, int32_t r, const char* bytes, size_t n) {
  if (r < 1 || r > f.nrec || !begin_write(f)) return kWriteFailed;
  size_t old_n = 0;
  const char* old = record(f, r, old_n);
  if (!old) return kWriteFailed;
  // Read before anything is written, since an overwrite in place would replace the old count that
  // note_count needs.
  const int32_t old_count = f.kind == FKind::Arc ? word_at(old, mofeat::kArcCount) : -1;
  auto it = f.moved.find(r);
  bool ok;
  if (old_n == n) {
    // In its place: in the side file when it was moved there, else in the file itself.
    uint64_t off = 0;
    if (it != f.moved.end())
      ok = f.side.write_at(it->second, bytes, n);
    else
      ok = main_offset(f, r, off) && f.store.write_at(off, bytes, n);
  } else {
    if (!f.side.is_open() && !f.side.create(dir_of(f.path), base_of(f.path))) return kWriteFailed;
    uint64_t off = f.side.size();
    ok = f.side.append(bytes, n);
    if (ok) f.moved[r] = off;
  }
  if (!ok) return kWriteFailed;
  note_count(f, bytes, old_count);
  f.dirty = true;
  return kOk;
}

// Grows the last record in place: count is its new total, stored at word, and bytes holds only the
// addition. The two must agree, or later lengths come out wrong. To take an RXP record from 2
// entries to 5, count is 5 and n is 12.
int32_t extend_last(FeatFile& f, int32_t word, int32_t count, const char* bytes, size_t n) {
  uint64_t off = 0;
  if (f.nrec < 1 || f.moved.count(f.nrec) || !main_offset(f, f.nrec, off) || !begin_write(f))
    return kWriteFailed;
  // Appended bytes join the record only if it ends exactly where the store ends.
  if (off + size_at(f, f.store, off) != f.store.size()) return kWriteFailed;
  if (!f.store.write_at(off + 4 * static_cast<uint64_t>(word), &count, 4) || !f.store.append(bytes, n))
    return kWriteFailed;
  f.dirty = true;
  return kOk;
}

int32_t arc_maxpts(FeatFile& f) {
  if (f.max_stale) {
    int32_t most = 0;
    for (int32_t r = 1; r <= f.nrec; ++r) {
      size_t n = 0;
      const char* p = record(f, r, n);
      if (p && word_at(p, mofeat::kArcCount) > most) most = word_at(p, mofeat::kArcCount);
    }
    f.maxpts = most;
    f.max_stale = false;
  }
  return f.maxpts;
}

// access 1 reads and 2 updates; with create it is not looked at. Creating a member of a coverage
// that does not exist first starts that coverage as pending. unit stays 0 unless the call
// succeeds.
int32_t open_feature(FKind kind, int32_t member, Fstr cover, const std::string& sub, int32_t access,
                     bool create, int32_t& unit) {
  unit = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref)) return kMissing;
  if (!create && access != 1 && access != 2) return kRefused;
  if (create) {
    if (!ref.exists) {
      int32_t st = start_pending(ref, new_precision(), false);
      if (st != kOk) return st;
    } else if (!ref.pending && ref.precision == 0) {
      return kRefused;  // a directory that is no coverage
    }
  } else if (!ref.exists) {
    return kMissing;
  }
  std::string file = member_file(ref.conv, ref.precision ? ref.precision : 1, member, sub);
  if (file.empty()) return kRefused;
  auto f = std::make_unique<FeatFile>();
  if (create) {
    f->kind = kind;
    f->precision = ref.precision ? ref.precision : 1;
    f->path = join(ref.dir, file);
    f->created = true;
    Writer w;
    put_head(w, magic_of(kind), f->precision, -1);  // completed when the unit is closed
    if (!f->store.create(ref.dir, file) || !f->store.append(w.b.data(), w.b.size())) {
      report("Cannot write file", user_path(f->path));
      return kWriteFailed;
    }
  } else {
    if (member == mofeat::kMemArc && arc_marked_deleted(ref.final)) return kMissing;
    int32_t st = open_file(join(ref.dir, file), kind, *f);
    if (st != kOk) return st;
  }
  f->member = member;
  f->writable = create || access == 2;
  f->cover_final = ref.final;
  f->pending = ref.pending;
  f->temp_arc = member == mofeat::kMemArcTmp && !ref.pending;
  // The unit is taken after everything that can fail, so no earlier return has one to give back.
  // The count of open files raised next is matched by pending_file_closed in close_feature.
  int32_t u = take_unit();
  if (u <= 0) return kMissing;
  if (ref.pending) ++ref.pending->open_files;
  units().open[u] = std::move(f);
  unit = u;
  return kOk;
}

// Null for an unknown unit or one open on another kind. The table keeps ownership, so the pointer
// holds only until close_feature.
FeatFile* unit_file(int32_t unit, FKind kind) {
  auto it = units().open.find(unit);
  if (it == units().open.end() || it->second->kind != kind) return nullptr;
  return it->second.get();
}

bool close_feature(int32_t unit, FKind kind) {
  auto it = units().open.find(unit);
  if (it == units().open.end() || it->second->kind != kind) return false;
  std::unique_ptr<FeatFile> f = std::move(it->second);
  // The entry goes before anything is written, so a second close of this unit, even during a
  // failure below, finds nothing and returns false.
  units().open.erase(it);
  give_unit(unit);
  bool ok = true;
  bool gone = f->pending && f->pending->done;  // its coverage was discarded meanwhile
  if (f->writable && (f->created || f->dirty) && !gone) {
    ok = put_in_place(*f);
    if (!ok) {
      // Marked before write_failed is called, since that may end the command.
      if (f->pending) f->pending->spoiled = true;
      write_failed(user_path(f->path));
    } else if (f->temp_arc) {
      transient_add(f->path);  // removed at the end unless renamed over the ARC file
    }
    // Once a new ARC file is in place, the mark that made the old one count as missing must go, or
    // open_member would hide the new file.
    if (ok && f->member == mofeat::kMemArc) arc_mark_deleted(f->cover_final, false);
  }
  f->store.close();
  f->side.close();
  pending_file_closed(f->pending);
  return ok;
}

// box needs room for four doubles, which a BND record holds in either precision. open_file has
// already made sure that there is exactly one record.
int32_t read_bnd(const CoverRef& ref, double* box) {
  FeatFile f;
  int32_t st = open_member(ref, FKind::Bnd, mofeat::kMemBnd, f);
  if (st != kOk) return st;
  size_t n = 0;
  const char* p = record(f, 1, n);
  if (!p) return corrupt("Cannot read file", f.path);
  std::memcpy(box, p, 32);
  return kOk;
}

// tols is emptied first, so a missing file leaves it empty. open_file has limited the records to
// 10 and their kinds to 1 to 10.
int32_t read_tols(const CoverRef& ref, std::vector<TolRec>& tols) {
  tols.clear();
  FeatFile f;
  int32_t st = open_member(ref, FKind::Tol, mofeat::kMemTol, f);
  if (st != kOk) return st;
  for (int32_t r = 1; r <= f.nrec; ++r) {
    size_t n = 0;
    const char* p = record(f, r, n);
    if (!p) return corrupt("Cannot read file", f.path);
    TolRec t;
    t.kind = word_at(p, 0);
    t.set = word_at(p, 1);
    std::memcpy(&t.value, p + 8, 8);
    tols.push_back(t);
  }
  return kOk;
}

// precision only goes into the header; the four values are written as doubles, matching the 32
// bytes of fixed_size.
std::string bnd_bytes(int32_t precision, const double* box) {
  Writer w;
  put_head(w, kMagicBnd, precision, 1);
  for (int i = 0; i < 4; ++i) w.f64(box[i]);
  return std::move(w.b);
}

// More than 10 records, or a kind outside 1 to 10, would make a file that open_file refuses, so
// the caller must keep to these limits.
std::string tol_bytes(int32_t precision, const std::vector<TolRec>& tols) {
  Writer w;
  put_head(w, kMagicTol, precision, static_cast<int32_t>(tols.size()));
  for (auto& t : tols) {
    w.i32(t.kind);
    w.i32(t.set);
    w.f64(t.value);
  }
  return std::move(w.b);
}

// The layout must agree with fixed_size: an id and two coordinates, 12 bytes in single precision
// and 20 in double.
std::string tic_bytes(int32_t precision, const std::vector<TicRec>& tics) {
  Writer w;
  put_head(w, kMagicTic, precision, static_cast<int32_t>(tics.size()));
  for (auto& t : tics) {
    w.i32(t.id);
    if (precision == 2) {
      w.f64(t.x);
      w.f64(t.y);
    } else {
      w.f32(static_cast<float>(t.x));
      w.f32(static_cast<float>(t.y));
    }
  }
  return std::move(w.b);
}

}  // namespace mofeat_impl
