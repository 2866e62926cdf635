// qex: the source block: the current source level and the words that outlive it, and the
// source types.
#pragma once
#include <array>
#include <cstdint>

#include "base/fstr.h"

namespace qex {

// Source types.
enum SourceType : int32_t {
  kSrcTerminal = 1,
  kSrcFile = 2,
  kSrcWatch = 3,
  kSrcDigitizer = 11,
  kSrcTablet = 12,
  kSrcPulldown = 21,
  kSrcSidebar = 22,
  kSrcMatrix = 23,
  kSrcKey = 24,
  kSrcForm = 27,
  kSrcPulldownBlock = 28,
  kSrcSidebarBlock = 29,
  kSrcCache = 30,
  kSrcIac = 40,
};

constexpr int32_t kHistory = 50, kHistoryWidth = 256;
constexpr int32_t kPathTypes = 4, kPathUser = 30, kPathMax = 32;

struct SearchPath {
  int32_t count = 0;
  std::array<int32_t, kPathMax> dir{};  // string-pool handles of the directories
};

// The current source level and the words that outlive it.
struct SourceBlock {
  int32_t depth = 0;     // source levels pushed (1 = the thread's head source)
  Ftext<128> filnam;     // file name
  int32_t filnam_len = 0;
  Ftext<128> xxname;     // base name (directory cut)
  int32_t xxname_len = 0;
  int32_t filstr = 0;    // string-pool handle of the file name (0 = none)
  int32_t filcnu = 0;    // continuation lines of the current command
  int32_t fillin = 0;    // lines read so far
  int32_t fillun = -1;   // unit of the open file
  int32_t filtyp = 0;    // source type
  int32_t qkache = 0;    // read through a cached QEX file unit
  int32_t enc = 0;       // encoding type of an encoded file, 0 = plain
  int32_t menstk = 0;    // menu-state stack (saved menu states)
  int32_t menuid = 0;    // current menu id
  int32_t menu_start = 999999;  // source depth at which the current menu was started
  int32_t menu_shown = 0;       // depth at which the current menu was last put on display
  int32_t wrnact = 0, erract = -1, qhndlr = 0;  // &SEVERITY actions and handler flag
  int32_t qmenu = 0;     // tablet or digitizer menu source
  int32_t qalpha = 0;    // screen menu source
  Ftext<128> menu_file;  // the tablet or digitizer menu file currently loaded
  std::array<float, 4> dmenxy{};  // tablet menu area
  int32_t mentyp = 0;
  std::array<int32_t, 7> posary{};
  std::array<int32_t, 3> sizary{};
  Ftext<128> mnothr, stripe;
  Ftext<1024> pinact;    // appended to "&RETURN; " when the menu is cancelled
  // Split line: pieces still to come (start and end positions, first on top).
  int32_t numlin = 0, elstk = 0, blstk = 0, qbrkup = 0;
  Ftext<128> brkfil;     // file name when the line was split
  Ftext<1024> inplin;    // raw line after continuation joining
  int32_t leninp = 0;
  int32_t lclstk = 0;    // scope stack: saved local scope numbers
  int32_t dirstk = 0;    // directive stack of this level
  int32_t qatool = 0;    // the current line came from a QEX tool lookup
  // Stacks of the saved levels.
  int32_t srcstk = 0;    // source state, nine words a level
  int32_t sevstk = 0;    // severity state
  int32_t splstk = 0;    // split-line state
  int32_t dstkstk = 0;   // block frames and directive stacks
  int32_t reread = 0;    // the next SRCGET returns the current line again
  // Terminal history: command k (from 1) lives in slot (k - 1) % 50 while held.
  std::array<Ftext<kHistoryWidth>, kHistory> history;
  int32_t hist_total = 0;  // commands stored so far
  // Inter-application request line.
  Ftext<1024> iac_line;
  int32_t iac_pending = 0;
  int32_t from_request = 0;  // the last line came from a request: no prompt before the next read
  int32_t tty_ends = 0;      // ends of terminal input met in a row
  std::array<SearchPath, kPathTypes> paths;
  int32_t changed = 0;       // the source state has changed since it was last sent
};
// The current source level and its saved levels.
extern SourceBlock source_block;

}  // namespace qex
