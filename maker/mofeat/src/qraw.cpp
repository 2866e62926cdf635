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
constexpr int32_t kMaxRecord = 1 << 24;

struct RawFile {
  std::string path;
  int32_t reclen = 0;
  int32_t nrec = 0;
  std::vector<char> recs;
};

// Raw block: the raw data files open on units.
struct RawBlock {
  std::map<int32_t, std::unique_ptr<RawFile>> open;
};
RawBlock& raws() {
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
  size_t len = static_cast<size_t>(f->reclen);
  if (recno > f->nrec) {
    f->recs.resize(static_cast<size_t>(recno) * len, '\0');
    f->nrec = recno;
  }
  std::memcpy(f->recs.data() + static_cast<size_t>(recno - 1) * len, rec, len);
  status = kOk;
}

void ICLOSE(const int32_t& unit, int32_t& status) {
  auto it = raws().open.find(unit);
  if (it == raws().open.end()) {
    status = kMissing;
    return;
  }
  std::unique_ptr<RawFile> f = std::move(it->second);
  raws().open.erase(it);
  give_unit(unit);
  Writer w;
  w.i32(kMagicRaw);
  w.i32(kRawVersion);
  w.i32(f->reclen);
  w.i32(f->nrec);
  w.bytes(f->recs.data(), f->recs.size());
  status = write_atomic(f->path, w.b) ? kOk : kWriteFailed;
  if (status != kOk) report("Cannot write file", f->path);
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
  std::string bytes;
  if (read_file(path, bytes) != kOk) {
    status = kMissing;
    return;
  }
  Reader r(bytes);
  int32_t magic = r.i32(), version = r.i32(), reclen = r.i32(), nrec = r.i32();
  const char* problem = nullptr;
  if (r.bad)
    problem = "Truncated file";
  else if (magic != kMagicRaw)
    problem = "Bad magic word in file";
  else if (version != kRawVersion)
    problem = "Unknown format version of file";
  else if (reclen < 1 || reclen > kMaxRecord || nrec < 0)
    problem = "Negative length in file";
  else if (static_cast<uint64_t>(nrec) * static_cast<uint64_t>(reclen) > r.left())
    problem = "Record count past the end of file";
  else if (static_cast<uint64_t>(nrec) * static_cast<uint64_t>(reclen) < r.left())
    problem = "Bytes after the last record of file";
  if (problem) {
    report(problem, path);
    status = kCorrupt;
    return;
  }
  if (reclen != h->t.reclen) {
    status = kRefused;
    return;
  }
  h->t.recs.assign(bytes.begin() + 16, bytes.end());
  h->t.nrec = nrec;
  h->dirty = true;
  ::unlink(path.c_str());
  status = kOk;
}
