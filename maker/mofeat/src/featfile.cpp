// Coverage feature files: reading and checking, writing, and the table of open units.
#include "featfile.h"

#include <string>

#include "internal.h"
#include "mofeat/arc.h"
#include "mofeat/cover.h"

namespace mofeat_impl {

namespace {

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
UnitBlock& units() {
  static UnitBlock* block = new UnitBlock;
  return *block;
}

double coord(Reader& r, int32_t precision) { return precision == 2 ? r.f64() : static_cast<double>(r.f32()); }
void put_coord(Writer& w, int32_t precision, double v) {
  if (precision == 2)
    w.f64(v);
  else
    w.f32(static_cast<float>(v));
}

int32_t corrupt(const char* what, const std::string& path) {
  report(what, path);
  return kCorrupt;
}

}  // namespace

size_t FeatFile::count() const {
  switch (kind) {
    case FKind::Arc:
      return arcs.size();
    case FKind::Lab:
      return labs.size();
    case FKind::Pal:
      return pals.size();
    case FKind::Tic:
      return tics.size();
    case FKind::Bnd:
      return bnd.empty() ? 0 : 1;
    case FKind::Tol:
      return tols.size();
    case FKind::Rxp:
      return rxps.size();
  }
  return 0;
}

int32_t load_feature(const std::string& path, FKind kind, FeatFile& f) {
  std::string bytes;
  int32_t st = read_file(path, bytes);
  if (st == kMissing) return kMissing;
  if (st != kOk) return corrupt("Cannot read file", path);
  Reader r(bytes);
  int32_t precision = 0, count = 0;
  if ((st = get_head(r, magic_of(kind), path, precision, count)) != kOk) return st;
  f.kind = kind;
  f.precision = precision;
  f.path = path;
  const size_t cs = precision == 2 ? 8 : 4;
  const char* past = "Record count past the end of file";
  const char* negative = "Negative length in file";
  // Every record is checked against what is left of the file before anything is kept.
  for (int32_t i = 0; i < count; ++i) {
    switch (kind) {
      case FKind::Arc: {
        ArcRec a;
        if (!r.take(a.head, sizeof a.head)) return corrupt(past, path);
        int32_t n = a.head[mofeat::kArcCount];
        if (n < 0) return corrupt(negative, path);
        if (static_cast<uint64_t>(n) * 2 * cs > r.left()) return corrupt(past, path);
        a.xy.resize(static_cast<size_t>(n) * 2);
        for (auto& v : a.xy) v = coord(r, precision);
        f.arcs.push_back(std::move(a));
        break;
      }
      case FKind::Lab: {
        LabRec l;
        if (r.left() < 8 + 4 * cs) return corrupt(past, path);
        l.i[0] = r.i32();
        l.i[1] = r.i32();
        for (auto& v : l.r) v = coord(r, precision);
        f.labs.push_back(l);
        break;
      }
      case FKind::Pal: {
        PalRec p;
        if (r.left() < 8 + 4 * cs) return corrupt(past, path);
        p.number = r.i32();
        int32_t n = r.i32();
        if (n < 0) return corrupt(negative, path);
        for (auto& v : p.box) v = coord(r, precision);
        if (static_cast<uint64_t>(n) * 12 > r.left()) return corrupt(past, path);
        p.ent.resize(static_cast<size_t>(n) * 3);
        r.take(p.ent.data(), p.ent.size() * 4);
        f.pals.push_back(std::move(p));
        break;
      }
      case FKind::Tic: {
        TicRec t;
        if (r.left() < 4 + 2 * cs) return corrupt(past, path);
        t.id = r.i32();
        t.x = coord(r, precision);
        t.y = coord(r, precision);
        f.tics.push_back(t);
        break;
      }
      case FKind::Bnd: {
        if (count != 1) return corrupt("Bad record count in file", path);
        if (r.left() < 32) return corrupt(past, path);
        f.bnd.resize(4);
        for (auto& v : f.bnd) v = r.f64();
        break;
      }
      case FKind::Tol: {
        if (count > 10) return corrupt("Bad record count in file", path);
        if (r.left() < 16) return corrupt(past, path);
        TolRec t;
        t.kind = r.i32();
        t.set = r.i32();
        t.value = r.f64();
        if (t.kind < 1 || t.kind > 10) return corrupt("Bad tolerance kind in file", path);
        f.tols.push_back(t);
        break;
      }
      case FKind::Rxp: {
        if (r.left() < 4) return corrupt(past, path);
        int32_t n = r.i32();
        if (n < 0) return corrupt(negative, path);
        if (static_cast<uint64_t>(n) * 4 > r.left()) return corrupt(past, path);
        std::vector<int32_t> w(static_cast<size_t>(n));
        r.take(w.data(), w.size() * 4);
        f.rxps.push_back(std::move(w));
        break;
      }
    }
  }
  if (r.left() != 0) return corrupt("Bytes after the last record of file", path);
  return kOk;
}

std::string dump_feature(const FeatFile& f) {
  Writer w;
  put_head(w, magic_of(f.kind), f.precision, static_cast<int32_t>(f.count()));
  const int32_t p = f.precision;
  switch (f.kind) {
    case FKind::Arc:
      for (auto& a : f.arcs) {
        w.bytes(a.head, sizeof a.head);
        for (double v : a.xy) put_coord(w, p, v);
      }
      break;
    case FKind::Lab:
      for (auto& l : f.labs) {
        w.i32(l.i[0]);
        w.i32(l.i[1]);
        for (double v : l.r) put_coord(w, p, v);
      }
      break;
    case FKind::Pal:
      for (auto& r : f.pals) {
        w.i32(r.number);
        w.i32(static_cast<int32_t>(r.ent.size() / 3));
        for (double v : r.box) put_coord(w, p, v);
        w.bytes(r.ent.data(), r.ent.size() * 4);
      }
      break;
    case FKind::Tic:
      for (auto& t : f.tics) {
        w.i32(t.id);
        put_coord(w, p, t.x);
        put_coord(w, p, t.y);
      }
      break;
    case FKind::Bnd:
      for (double v : f.bnd) w.f64(v);
      break;
    case FKind::Tol:
      for (auto& t : f.tols) {
        w.i32(t.kind);
        w.i32(t.set);
        w.f64(t.value);
      }
      break;
    case FKind::Rxp:
      for (auto& r : f.rxps) {
        w.i32(static_cast<int32_t>(r.size()));
        w.bytes(r.data(), r.size() * 4);
      }
      break;
  }
  return std::move(w.b);
}

int32_t load_member(const CoverRef& ref, FKind kind, int32_t member, FeatFile& f) {
  if (!ref.exists) return kMissing;
  if (member == mofeat::kMemArc && arc_marked_deleted(ref.final)) return kMissing;
  return load_feature(ref.path(member), kind, f);
}

int32_t open_feature(FKind kind, int32_t member, Fstr cover, const std::string& sub, int32_t access,
                     bool create, int32_t& unit) {
  unit = 0;
  CoverRef ref;
  if (!cover_ref(cover, ref)) return kMissing;
  if (!create && access != 1 && access != 2) return kRefused;
  if (create) {
    if (!ref.exists) {
      int32_t st = start_pending(ref, session().new_precision, false);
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
  } else {
    if (member == mofeat::kMemArc && arc_marked_deleted(ref.final)) return kMissing;
    int32_t st = load_feature(join(ref.dir, file), kind, *f);
    if (st != kOk) return st;
  }
  f->member = member;
  f->writable = create || access == 2;
  f->cover_final = ref.final;
  f->pending = ref.pending;
  f->temp_arc = member == mofeat::kMemArcTmp && !ref.pending;
  int32_t u = take_unit();
  if (u <= 0) return kMissing;
  if (ref.pending) ++ref.pending->open_files;
  units().open[u] = std::move(f);
  unit = u;
  return kOk;
}

FeatFile* unit_file(int32_t unit, FKind kind) {
  auto it = units().open.find(unit);
  if (it == units().open.end() || it->second->kind != kind) return nullptr;
  return it->second.get();
}

bool close_feature(int32_t unit, FKind kind) {
  auto it = units().open.find(unit);
  if (it == units().open.end() || it->second->kind != kind) return false;
  std::unique_ptr<FeatFile> f = std::move(it->second);
  units().open.erase(it);
  give_unit(unit);
  bool ok = true;
  bool gone = f->pending && f->pending->done;  // its coverage was discarded meanwhile
  if (f->writable && (f->created || f->dirty) && !gone) {
    ok = write_atomic(f->path, dump_feature(*f));
    if (!ok) {
      report("Cannot write file", f->path);
      if (f->pending) f->pending->spoiled = true;
    } else if (f->temp_arc) {
      transient_add(f->path);  // removed at the end unless renamed over the ARC file
    }
    if (ok && f->member == mofeat::kMemArc) arc_mark_deleted(f->cover_final, false);
  }
  pending_file_closed(f->pending);
  return ok;
}

}  // namespace mofeat_impl
