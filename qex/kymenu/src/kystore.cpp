// The key store's operations and the packing of the help text into the key record.
#include "qex/hooks.h"
#include "qex/strpool.h"
#include "qex/kymenu.h"
#include "qex/mnstore.h"

namespace qex {

namespace {

KindStore& key_store() { return menu_stores().kind[kStoreKey]; }
int32_t* help_words() { return key_store().store.area.data() + kKeyHelpWord - 1; }

void pack_help() { pack_text(kycmn().help, kHelpWidth, help_words()); }
void unpack_help() { unpack_text(help_words(), kHelpWidth, kycmn().help); }

void read_key_menu(const int32_t& kind, const int32_t& handle, int32_t& status) { ky_read(kind, handle, status); }

// A received key record: a help length within the help text, responses in the string pool.
bool valid_record(const int32_t* r) {
  const int32_t help = r[kKeyHelpLengthWord - 1];
  if (help < 0 || help > kHelpWidth) return false;
  for (int32_t code = 1; code <= kKeyCodes; ++code) {
    const int32_t h = r[kKeyHandleWord - 1 + code - 1];
    if (h != 0 && !string_pool.in_use(h)) return false;
  }
  return true;
}

}  // namespace

KeyCommon& kycmn() {
  static KeyCommon block;
  return block;
}

int32_t key_help_length() { return key_store().store.area[kKeyHelpLengthWord - 1]; }

int32_t key_handle(int32_t code) {
  if (code < 1 || code > kKeyCodes) return 0;
  return key_store().store.area[static_cast<size_t>(kKeyHandleWord - 1 + code - 1)];
}

void KYSTOR(Fstr file, Fstr name, int32_t& menu_id) { kind_store(kStoreKey, file, name, menu_id); }
void KYLOAD(const int32_t& menu_id) { kind_load(kStoreKey, menu_id); }
void KYSAVE(const int32_t& menu_id) { kind_save(kStoreKey, menu_id); }
void KYCOPY(Fstr file, Fstr name, int32_t& menu_id) { kind_copy(kStoreKey, file, name, menu_id); }
void KYQLOA(Fstr file, int32_t& menu_id) { kind_find(kStoreKey, file, menu_id); }
void KYUSED(const int32_t& code, const int32_t& menu_id, int32_t& result) {
  kind_used(kStoreKey, code, menu_id, result);
}
void KYFREE(const int32_t& n) { kind_free(kStoreKey, n); }

void ky_register() {
  KindHooks& h = key_store().hooks;
  h.read = read_key_menu;
  h.pack = pack_help;
  h.unpack = unpack_help;
  // A released key record gives nothing back: a copy of the record shares its responses.
  h.release = nullptr;
  h.valid = valid_record;
}

}  // namespace qex
