// The matrix store's operations, the packing of the item texts into the matrix record, and the
// responses a released or copied record gives back or takes anew.
#include <algorithm>
#include <string>

#include "qex/hooks.h"
#include "qex/mnstore.h"
#include "qex/mxmenu.h"
#include "qex/strpool.h"

namespace qex {

namespace {

// Ties matrix menus to the general store routines: the MX operations forward to them with the
// matrix store's index, and mx_register installs the hooks for reading, packing, release, copying
// and checking. A matrix menu lives in two places, the words of the working area and the text
// block of mxcmn, and the pack and unpack hooks carry the texts between them.
constexpr int32_t kTextChars = kMatrixEntries * kItemWidth;

KindStore& matrix_store() { return menu_stores().kind[kStoreMatrix]; }
int32_t* words() { return matrix_store().store.area.data(); }
int32_t* text_words() { return words() + kMxTextWord - 1; }

// Changes made through mx_item or mx_title reach only the text block; the record's words show them
// after this packing.
void pack_texts() { pack_text(mxcmn().texts, kTextChars, text_words()); }
void unpack_texts() { unpack_text(text_words(), kTextChars, mxcmn().texts); }

// Clamping keeps the loops below inside the handle words even if the count word is out of range:
// -3 gives 0.
int32_t items() { return std::clamp(words()[kMxCountWord - 1], 0, kMatrixItems); }

// The handles stay in the words, so they must be replaced or cleared before another release.
void release_responses() {
  for (int32_t i = 0; i < items(); ++i) {
    const int32_t h = words()[kMxHandleWord - 1 + i];
    if (h > 0) strrel(h);
  }
}

// Replaces each handle by a new string of the same text. The old strings are not released.
void own_responses() {
  for (int32_t i = 0; i < items(); ++i) {
    int32_t& h = words()[kMxHandleWord - 1 + i];
    if (h <= 0) continue;
    // The text is copied out first, since making a string may move the pool's entries.
    const std::string text(strview(h));
    h = strmak(Fstr(text), static_cast<int32_t>(text.size()));
  }
}

bool within(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool valid_record(const int32_t* r) {
  const int32_t count = r[kMxCountWord - 1];
  // The count is checked before it bounds the handle loop.
  if (!within(count, 0, kMatrixItems) || !within(r[kMxSideWord - 1], -1, 1) ||
      !within(r[kMxWidestWord - 1], 0, kItemWidth) || !within(r[kMxLayoutWord - 1], 0, 1) ||
      !within(r[kMxTitleLengthWord - 1], 0, kMatrixTitleLengthMax))
    return false;
  const StringPool& pool = string_pool;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t h = r[kMxHandleWord - 1 + i];
    // Handle 0 means no response; any other value must be in use in the pool.
    if (h != 0 && !pool.in_use(h)) return false;
  }
  return true;
}

void read_matrix_menu(const int32_t& kind, const int32_t& handle, int32_t& status) { mx_read(kind, handle, status); }

}  // namespace

MatrixCommon& mxcmn() {
  static MatrixCommon block;
  return block;
}

int32_t mx_word(int32_t word) { return words()[word - 1]; }
// Items count from 1: item 1 starts at offset 0, item 3 after two item widths. The result is a
// view, so setting it changes the block.
Fstr mx_item(int32_t i) { return mxcmn().texts.f().sub((i - 1) * kItemWidth, kItemWidth); }
// The title lies directly behind the last item slot.
Fstr mx_title() { return mxcmn().texts.f().sub(kMatrixItems * kItemWidth, kMatrixTitleWidth); }

void MXSTOR(Fstr file, Fstr name, int32_t& menu_id) { kind_store(kStoreMatrix, file, name, menu_id); }
void MXLOAD(const int32_t& menu_id) { kind_load(kStoreMatrix, menu_id); }
void MXSAVE(const int32_t& menu_id) { kind_save(kStoreMatrix, menu_id); }
void MXCOPY(Fstr file, Fstr name, int32_t& menu_id) { kind_copy(kStoreMatrix, file, name, menu_id); }
void MXQLOA(Fstr file, int32_t& menu_id) { kind_find(kStoreMatrix, file, menu_id); }
void MXUSED(const int32_t& code, const int32_t& menu_id, int32_t& result) {
  kind_used(kStoreMatrix, code, menu_id, result);
}
void MXFREE(const int32_t& n) { kind_free(kStoreMatrix, n); }
void MXNAME(Fstr title) { kind_name(kStoreMatrix, title); }

void mx_register() {
  KindHooks& h = matrix_store().hooks;
  h.read = read_matrix_menu;
  h.pack = pack_texts;
  h.unpack = unpack_texts;
  h.release = release_responses;
  h.own = own_responses;
  h.valid = valid_record;
}

}  // namespace qex
