// Raw table data files: written record by record, then attached to a defined table.
#include "mofeat/qraw.h"

#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qtab.h"

namespace mofeat_impl {

namespace {

const int32_t kMagicRaw = magic_word("MFQR");
constexpr int32_t kRawVersion = 1;
// The limit is 16777216 bytes. It is applied both when a file is created and when its header is
// read back.
constexpr int32_t kMaxRecord = 1 << 24;

// A raw data file being written: a hidden file beside its place, its header counting -1
// records until it is complete.
struct RawFile {
  std::string path;
  int32_t reclen = 0;
  // The highest record number written so far, which is also the number of records in the file,
  // since gaps are filled with zeros.
  int32_t nrec = 0;
  FileStore store;
};
// Four 32-bit words: magic, version, record length and record count. The count is the last, at
// byte 12, where ICLOSE overwrites it.
constexpr uint64_t kRawHead = 16;

// Raw block: the raw data files open on units.
struct RawBlock {
  // The map owns each file from ICREAT until ICLOSE takes it out.
  std::map<int32_t, std::unique_ptr<RawFile>> open;
};
RawBlock& raws() {
  // The block is never destroyed, so files still open when the program ends are not completed by
  // it.
  static RawBlock* block = new RawBlock;
  return *block;
}

RawFile* raw_of(int32_t unit) {
  auto it = raws().open.find(unit);
  return it == raws().open.end() ? nullptr : it->second.get();
}

}  // namespace

}  // namespace mofeat_impl

using namespace mofeat_impl;

void ICREAT(int32_t& unit, Fstr name, const int32_t& reclen, int32_t& status) {
  unit = 0;
  std::string n = name.str();
  if (n.empty() || reclen < 1 || reclen > kMaxRecord) {
    status = kRefused;
    return;
  }
  std::string path = resolve_path(n);
  // The directory must exist already. This is tested before a unit is taken, so the early returns
  // have nothing to give back.
  if (!is_dir(dir_of(absolute(path)))) {
    status = kMissing;
    return;
  }
  int32_t u = take_unit();
  if (u <= 0) {
    status = kMissing;
    return;
  }
  auto f = std::make_unique<RawFile>();
  f->path = path;
  f->reclen = reclen;
  const std::string apath = absolute(path);
  Writer w;
  w.i32(kMagicRaw);
  w.i32(kRawVersion);
  w.i32(reclen);
  // The count of -1 marks the file as incomplete, and INFXTN refuses such a file.
  w.i32(-1);
  // From here on a failure has to return the unit. The file is entered in the map only once its
  // header is written.
  if (!f->store.create(dir_of(apath), base_of(apath)) || !f->store.append(w.b.data(), w.b.size())) {
    give_unit(u);
    status = kWriteFailed;
    return;
  }
  raws().open[u] = std::move(f);
  unit = u;
  status = kOk;
}

void IWRITE(const int32_t& unit, const int32_t& recno, const int32_t* rec, const int32_t& length,
            int32_t& status) {
  RawFile* f = raw_of(unit);
  if (!f) {
    status = kMissing;
    return;
  }
  if (length != f->reclen || recno < 1) {
    status = kRefused;
    return;
  }
  const size_t len = static_cast<size_t>(f->reclen);
  bool ok;
  // A record already written is replaced in place: with a length of 100, record 3 starts at byte
  // 16 + 2 * 100 = 216.
  if (recno <= f->nrec) {
    ok = f->store.write_at(kRawHead + static_cast<uint64_t>(recno - 1) * len, rec, len);
  } else {
    // Records may be written with gaps. If 3 exist and record 6 is written with length 100, 200
    // zero bytes stand in for records 4 and 5. The count moves on only when the writes succeed.
    ok = f->store.append_zeros(static_cast<uint64_t>(recno - 1 - f->nrec) * len) && f->store.append(rec, len);
    if (ok) f->nrec = recno;
  }
  status = ok ? kOk : kWriteFailed;
}

void ICLOSE(const int32_t& unit, int32_t& status) {
  auto it = raws().open.find(unit);
  if (it == raws().open.end()) {
    status = kMissing;
    return;
  }
  // The file leaves the map and the unit is given back before anything is written, so the unit is
  // free even if closing fails.
  std::unique_ptr<RawFile> f = std::move(it->second);
  raws().open.erase(it);
  give_unit(unit);
  std::string temp;
  // The order matters: the real count replaces -1 first, then the file is finished, and only then
  // is it put at its path. A failure in one step skips the rest.
  bool ok = f->store.write_at(12, &f->nrec, 4) && f->store.finish(temp) && commit_file(temp, f->path);
  status = ok ? kOk : kWriteFailed;
  if (!ok) report("Cannot write file", f->path);
}

void INFXTN(const int32_t& handle, Fstr name, int32_t& status) {
  QHandle* h = qhandle(handle);
  if (!h) {
    status = kMissing;
    return;
  }
  if (!h->writable()) {
    status = kRefused;
    return;
  }
  std::string path = resolve_path(name.str());
  FileStore raw;
  if (raw.open_read(path) != kOk) {
    status = kMissing;
    return;
  }
  const uint64_t size = raw.size();
  int32_t magic = 0, version = 0, reclen = 0, nrec = 0;
  // If the header cannot be read the four values stay 0, and the tests below then find a problem.
  if (const char* p = raw.view(0, kRawHead)) {
    std::string head(p, kRawHead);
    Reader r(head);
    magic = r.i32(), version = r.i32(), reclen = r.i32(), nrec = r.i32();
  }
  const uint64_t data = size >= kRawHead ? size - kRawHead : 0;
  // The tests build on each other. The count of -1 is looked for before negative counts so that it
  // gets its own message, and the products come last, when both factors are known not to be
  // negative and fit in 64 bits.
  const char* problem = nullptr;
  if (size < kRawHead)
    problem = "Truncated file";
  else if (magic != kMagicRaw)
    problem = "Bad magic word in file";
  else if (version != kRawVersion)
    problem = "Unknown format version of file";
  else if (nrec == -1)
    problem = "Incomplete file";
  else if (reclen < 1 || reclen > kMaxRecord || nrec < 0)
    problem = "Negative length in file";
  else if (static_cast<uint64_t>(nrec) * static_cast<uint64_t>(reclen) > data)
    problem = "Record count past the end of file";
  else if (static_cast<uint64_t>(nrec) * static_cast<uint64_t>(reclen) < data)
    problem = "Bytes after the last record of file";
  if (problem) {
    report(problem, path);
    status = kCorrupt;
    return;
  }
  // A sound file with another record length is refused, not reported as corrupt, and it stays on
  // disk.
  if (reclen != h->t.reclen) {
    status = kRefused;
    return;
  }
  // The raw records become the table's: copied behind the table's header in a new file.
  FileStore out;
  // The table keeps its old store until the new file holds all the records, so a failed copy
  // leaves both the table and the raw file in place.
  if (!new_table_file(h->t, h->dir_abs, out) || !out.append_file(raw, kRawHead, data)) {
    status = kWriteFailed;
    return;
  }
  h->t.store = std::move(out);
  h->t.data_at = table_head(h->t, 0).size();
  h->t.nrec = nrec;
  h->dirty = true;
  // The raw file is used up by the call: it is closed and deleted once the table has its own copy,
  // so it can be attached only once.
  raw.close();
  ::unlink(path.c_str());
  status = kOk;
}
