// qex: key menus: the key working area, the key menu file reader and the key store.
#pragma once
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// The key working area is the key store's working area (qex/mnstore.h), 677 words of menu
// data: the record header (words 1-37), the help text's length (38), the string-pool handle
// of the response of key codes 1..127 (39-165, 0 for none) and the help text packed four
// characters a word (166-677), then the display title.
constexpr int32_t kKeyCodes = 127, kHelpWidth = 2048;
constexpr int32_t kKeyHelpLengthWord = 38, kKeyHandleWord = 39, kKeyHelpWord = 166;

// The help text while its menu is in the working area; the lines of the help are joined by
// the message line break "/&".
struct KeyCommon {
  Ftext<kHelpWidth> help;
};
KeyCommon& kycmn();

int32_t key_help_length();
// The response handle of a key code, 0 for none and for codes outside 1..127.
int32_t key_handle(int32_t code);

// Reads the rest of an opened key menu file (its header taken) into the working area and
// closes it. Status 0; -2 after a read error or a bad help-count line; -3 after any other
// error of the file (the message names it).
void KYREAD(const int32_t& handle, int32_t& status);
// The same without closing the file (the screen-menu driver closes it).
void ky_read(const int32_t& kind, const int32_t& handle, int32_t& status);

// The key store's operations; identifiers are 4000000 plus the record number.
void KYSTOR(Fstr file, Fstr name, int32_t& menu_id);
void KYLOAD(const int32_t& menu_id);
void KYSAVE(const int32_t& menu_id);
void KYCOPY(Fstr file, Fstr name, int32_t& menu_id);
void KYQLOA(Fstr file, int32_t& menu_id);
void KYUSED(const int32_t& code, const int32_t& menu_id, int32_t& result);
void KYFREE(const int32_t& n);

// Installs the key kind's reader and its packing of the help text in the key store.
void ky_register();

}  // namespace qex
