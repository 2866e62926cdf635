// qex: menu files: opening (plain or encoded), logical lines, the header line with its kind,
// the words of a menu line, closing, and the lookup of a file's menu in the menu stores.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/fstr.h"

namespace qex {

// Menu kinds: the number in a menu file's header line. Kind 9 (a block-layout menu shown as a
// sidebar) travels between callers only; no header names it.
enum MenuKind : int32_t {
  kMenuPulldown = 1,
  kMenuSidebar = 2,
  kMenuMatrix = 3,
  kMenuKey = 4,
  kMenuTablet = 5,
  kMenuDigitizer = 6,
  kMenuForm = 7,
  kMenuPulldownBlock = 8,
  kMenuSidebarBlock = 9,
};
// The name of a header kind 1..8 in messages ("pulldown", ..., "new pulldown"); blank for
// any other code.
std::string menu_kind_name(int32_t kind);

// Logical-line buffer widths of the readers.
constexpr int32_t kMenuHeaderWidth = 128, kMenuKeyWidth = 256, kMenuWideWidth = 512, kMenuFormWidth = 1024;

// Menu file handle: a plain file is its unit; an encoded file -(1000 x encoding code + unit).
// Opens the file and tells whether it is encoded. Status 0; non-zero after "Cannot open menu
// file %1%" or "Cannot read encoded menu file %1%" (the file is then closed).
void MNOPEN(Fstr file, int32_t& handle, int32_t& status);
// The unit and the encoding code (0 plain, 1..3) of a handle.
void MNUNIT(const int32_t& handle, int32_t& unit, int32_t& code);
void MNCLOS(const int32_t& handle);
// Reads the header line and matches its kind. Wanted kind 0: the status is the header's kind
// (1..8). Otherwise 0 when the file holds the kind or one that stands in for it (pulldown and
// sidebar, tablet and digitizer), -3 another kind, -10 no usable header; on -3 and -10 the
// file is closed after the message.
void MNVLID(const int32_t& handle, Fstr file, const int32_t& kind, int32_t& status);
// The next logical line into the buffer (blank-padded, text beyond its length lost): lines
// beginning with "/*" and lines that hold only a comment are passed over, a "/*" outside
// quotes cuts the rest of the line, a last "~" continues the line with the next one. The
// counter counts every physical line read. At the end of the file the end flag is set (a line
// continued into the end is still returned first); a read error sets the error flag.
void MNREAD(const int32_t& handle, int32_t& counter, int32_t& error, int32_t& end, Fstr buffer);
// The menu stored for the file when its file date is unchanged, else 0. Kind 0 tries every
// stored kind and comes back as the kind found; 8 and 9 look among the pulldown menus; 5 and 6
// (tablet and digitizer menus, never stored) find nothing.
void MNQ(Fstr file, int32_t& kind, int32_t& menu_id);

// The words of a menu line: blanks and commas separate words, a closed quoted string stays
// inside its word with its quotes (an unclosed quote is an ordinary character), and the last
// word asked for takes the rest of the line as written. Status 0, or -1 when the line held
// more words than asked for.
int32_t menu_words(Fstr line, int32_t max_words, std::vector<std::string>& words);

}  // namespace qex
