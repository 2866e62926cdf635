// qex: the checks of a value typed in place of a pick of a choice list.
#pragma once
#include <cstdint>
#include <string>

namespace qex {

// The entry of the value list (count entries, display width `width`) that a typed text names:
// first by exact case (the text begins the entry after its leading blanks), then case-folded
// (the entry's first characters equal the text's). An entry equal to the text is taken at once,
// else the one match. 0 none, -1 ambiguous.
int32_t FUNVCS(const std::string& text, int32_t count, int32_t width);
// [GETCHOICE] and choice fields: any text when the flags are -OTHER without sorting (2 or 3),
// else the text must name one entry, and becomes that entry. Status 0 accepted, -1 refused.
void FUNVCH(std::string& text, int32_t count, int32_t width, int32_t flags, int32_t& status);

// [GETSYMBOL]: the typed number must lie in an entry of the range list ("1-20,40", "3->9"),
// every bound of which is at most 1035; it becomes the number left-justified in the width of
// the widest bound. Status 0 accepted, -1 refused, or the status of the number's decoding.
void FUNVSY(std::string& text, const std::string& ranges, int32_t& status);

}  // namespace qex
