// The four menu stores and the operations every kind has: store, load, save, copy, find for
// reuse, in-use flags, release and the display title, by the kind's identifier base.
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "qex/core.h"
#include "qex/envfile.h"
#include "qex/mnstore.h"
#include "qex/qexmsg.h"

namespace qex {

namespace {

KindStore& K(int32_t store) { return menu_stores().kind[static_cast<size_t>(store)]; }

// The identifier is not checked here: 3000005 in the matrix store gives record 5, while one at or
// below the base gives a number under 1, which MNLOAD stops on.
int32_t record_of(int32_t store, int32_t menu_id) { return menu_id - kMenuIdBase[store]; }

// The title takes the last 32 words of the area. Before the store is made the area is empty and
// this would point before its start, so callers test the size first.
int32_t* title_words(KindStore& k) { return k.store.area.data() + (k.store.area.size() - kTitleWords); }

void pack_title(KindStore& k) {
  if (k.store.area.size() >= kTitleWords) pack_text(k.title, kTitleWidth, title_words(k));
}

void unpack_title(KindStore& k) {
  if (k.store.area.size() >= kTitleWords) unpack_text(title_words(k), kTitleWidth, k.title);
}

void run(void (*hook)()) {
  if (hook) hook();
}

// The release routines the lookup for reuse calls, one a store.
void free_pulldown(const int32_t& n) { kind_free(kStorePulldown, n); }
void free_matrix(const int32_t& n) { kind_free(kStoreMatrix, n); }
void free_key(const int32_t& n) { kind_free(kStoreKey, n); }
void free_form(const int32_t& n) { kind_free(kStoreForm, n); }
// Indexed by StoreIndex, as is kFreeFailure below, so the entries must stay in the order pulldown,
// matrix, key, form.
constexpr MenuRelease kRelease[kStores] = {free_pulldown, free_matrix, free_key, free_form};
constexpr const char* kFreeFailure[kStores] = {"~ read record(PDFREE)", "~ read record(MXFREE)",
                                               "~ read record(KYFREE)", "~ read record(FMFREE)"};

void make(int32_t store) {
  KindStore& k = K(store);
  // MNINI overwrites the whole MenuStore, so an existing channel and its two sets are deleted
  // first or they would be lost while still open.
  if (k.store.channel != 0) MNQIT(k.store);
  MNINI(kStoreLengths[store], k.store);
  kind_clear(store);
}

// The hooks lie outside the MenuStore and stay installed, so the store can be made again without
// registering its kind anew.
void release(int32_t store) {
  KindStore& k = K(store);
  MNQIT(k.store);
  k.title.f().clear();
}

}  // namespace

MenuStores& menu_stores() {
  static MenuStores block;
  return block;
}

// Tablet and digitizer menus (5 and 6) have no store and give -1, which callers must test before
// indexing.
int32_t store_of_kind(int32_t kind) {
  switch (kind) {
    case 1:
    case 2:
    case 8:
    case 9: return kStorePulldown;
    case 3: return kStoreMatrix;
    case 4: return kStoreKey;
    case 7: return kStoreForm;
    default: return -1;
  }
}

// Both ends are exclusive: 3000001 to 3999999 belong to the matrix store, while 3000000 itself
// (record 0) and 2500000 give -1.
int32_t store_of_id(int32_t menu_id) {
  for (int32_t s = 0; s < kStores; ++s)
    if (menu_id > kMenuIdBase[s] && menu_id < kMenuIdBase[s] + 1000000) return s;
  return -1;
}

int32_t record_length(int32_t store) { return kStoreLengths[store]; }

void kind_clear(int32_t store) {
  KindStore& k = K(store);
  k.store.area.assign(static_cast<size_t>(record_length(store)), 0);
  k.title.f().clear();
  pack_title(k);
}

void note_loaded(int32_t store, int32_t menu_id) {
  ScreenBlock& s = core().scr;
  if (store == kStorePulldown) s.loaded_pulldown = menu_id;
  if (store == kStoreForm) s.loaded_form = menu_id;
}

// The hook's data must be in the area before MNSTOR writes it. With records 1 and 3 occupied in
// the form store, MNSTOR takes 2 and the identifier is 7000002.
void kind_store(int32_t store, Fstr file, Fstr name, int32_t& menu_id) {
  KindStore& k = K(store);
  run(k.hooks.pack);
  int32_t n = 0;
  MNSTOR(file, name, n, k.store);
  menu_id = kMenuIdBase[store] + n;
  note_loaded(store, menu_id);
}

void kind_load(int32_t store, int32_t menu_id) {
  KindStore& k = K(store);
  MNLOAD(record_of(store, menu_id), k.store);
  run(k.hooks.unpack);
  unpack_title(k);
  note_loaded(store, menu_id);
}

// The reverse of kind_load: hook data and title go back into the words before the write, or
// changes made to them since the load would be lost.
void kind_save(int32_t store, int32_t menu_id) {
  KindStore& k = K(store);
  run(k.hooks.pack);
  pack_title(k);
  MNSAVE(record_of(store, menu_id), k.store);
}

void kind_copy(int32_t store, Fstr file, Fstr name, int32_t& menu_id) {
  KindStore& k = K(store);
  int32_t n = record_of(store, menu_id);
  // MNCOPY first reads the original over the working area, so changes not yet saved do not reach
  // the copy. The own hook runs between that read and the store; afterwards the area holds the
  // copy.
  MNCOPY(file, name, n, k.store, k.hooks.own);
  run(k.hooks.unpack);
  unpack_title(k);
  menu_id = kMenuIdBase[store] + n;
  note_loaded(store, menu_id);
}

void kind_find(int32_t store, Fstr file, int32_t& menu_id) {
  KindStore& k = K(store);
  int32_t n = 0;
  // The search reads records into the working area, and kind_free does so again for outdated ones,
  // so the area's former contents are gone even when nothing is found.
  MNQLOA(file, n, k.store, kRelease[store], k.hooks.fits);
  if (n == 0) {
    menu_id = 0;
    // The area holds the last record looked at, not a menu found.
    note_loaded(store, 0);
    return;
  }
  run(k.hooks.unpack);
  unpack_title(k);
  menu_id = kMenuIdBase[store] + n;
  note_loaded(store, menu_id);
}

void kind_used(int32_t store, int32_t code, int32_t menu_id, int32_t& result) {
  MNUSED(code, record_of(store, menu_id), result, K(store).store);
}

// Clearing the occupied bit lets MNSTOR hand the number out again. The in-use bit is not looked at
// here; MNQLOA tests it before calling.
void kind_free(int32_t store, int32_t n) {
  KindStore& k = K(store);
  const int32_t off = 0;
  BITSET(k.store.occupied, n, off);
  int32_t st = 0;
  // The release hook takes no record argument, so the record is read into the working area for it,
  // replacing what was there.
  MEMGET(k.store.channel, n, k.store.area.data(), st);
  if (st != 0) FATAL(Fstr(kFreeFailure[store]), -1);
  run(k.hooks.release);
  if (store == kStoreMatrix) k.store.current = 0;
}

void kind_name(int32_t store, Fstr title) {
  title.clear();
  title.set(K(store).title.trim());
}

void PDQTYP(const int32_t& menu_id, int32_t& type) {
  KindStore& k = K(kStorePulldown);
  // With no record current the sum is the bare base, which equals no stored menu's identifier, so
  // the menu is loaded. Right after a successful kind_find the record is already current and no
  // read is needed.
  if (k.store.current + kMenuIdBase[kStorePulldown] != menu_id) kind_load(kStorePulldown, menu_id);
  type = k.store.area[kPulldownTypeWord - 1];
}

namespace {

// The store of the current source's screen menu, -1 when no screen menu is the source.
int32_t source_store() {
  const SourceBlock& s = core().src;
  if (!s.qalpha || s.menuid == 0) return -1;
  // A filtyp of 23 gives kind 3 and so the matrix store; 25 gives kind 5, which has no store, and
  // the result is -1.
  return store_of_kind(s.filtyp - 20);
}

}  // namespace

void MNSAVC() {
  const int32_t store = source_store();
  if (store >= 0) kind_save(store, core().src.menuid);
}

void MNLODC() {
  const int32_t store = source_store();
  if (store >= 0) kind_load(store, core().src.menuid);
}

void PDINI() { make(kStorePulldown); }
void MXINI() { make(kStoreMatrix); }
void KYINI() { make(kStoreKey); }
void FMINI() { make(kStoreForm); }
void PDQIT() { release(kStorePulldown); }
void MXQIT() { release(kStoreMatrix); }
void KYQIT() { release(kStoreKey); }
void FMQIT() { release(kStoreForm); }

}  // namespace qex
