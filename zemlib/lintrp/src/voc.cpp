// Keyword vocabularies and the lookup of a word.
#include <cstring>

#include "lintrp/voc.h"
#include "base/text.h"
#include "lintrp/voc2.h"

constinit Vocabulary vocmn1;
VocabularySelection voccmn;

void NVW() {
  std::memset(voccmn.views, 0, sizeof voccmn.views);
  voccmn.view_count = 0;
}

void LNTVOC(const int32_t& n) {
  if (n >= 0) {
    voccmn.active = n;
  } else if (n <= -2) {
    voccmn.saved = voccmn.active;
    voccmn.active = -n;
  } else if (voccmn.saved > 0) {
    voccmn.active = voccmn.saved;
    voccmn.saved = 0;
  } else {
    voccmn.active = 1;
  }
}

int32_t LNTCUR() { return voccmn.active; }

namespace {

Vocabulary* active_vocabulary() {
  if (voccmn.active == 1) return &vocmn1;
  if (voccmn.active == 2) return &vocmn2;
  return nullptr;
}

using base::upper;

// Compares the word with the first L characters of an upper-cased entry name, in character
// code order: < 0, 0 or > 0.
int compare(const char* word, const char* entry, int32_t L) {
  for (int32_t k = 0; k < L; ++k) {
    unsigned char a = static_cast<unsigned char>(word[k]);
    unsigned char b = static_cast<unsigned char>(upper(entry[k]));
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

int32_t entry_length(const char* entry) { return Fstr(const_cast<char*>(entry), 16).lenchr(); }

// Codes that a restricted lookup may use.
bool usable(int32_t code, bool restricted) { return !restricted || code < 1000 || (code >= 8000 && code <= 8999); }

// Lower bound of the word among n sorted entries (0-based index; n when n is 0).
int32_t lower_bound(const char (*entries)[16], int32_t n, const char* word, int32_t L) {
  int32_t lo = 1, hi = n;
  while (lo != hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (compare(word, entries[mid - 1], L) <= 0) hi = mid;
    else lo = mid + 1;
  }
  return lo - 1;
}

}  // namespace

int32_t LNTTAB() {
  Vocabulary* v = active_vocabulary();
  return v ? v->names : 0;
}

void FNDVOC(Fstr word, const int32_t& length, const int32_t& option, int32_t& code, int32_t& status) {
  code = 0;
  status = -1;
  Vocabulary* v = active_vocabulary();
  if (!v) return;
  int32_t n = length < word.len() ? length : word.len();
  int32_t L = n > 0 ? Fstr(word.data(), n).lenchr() : 0;
  if (L > 16) L = 16;
  if (L == 0) return;
  const char* w = word.data();
  const bool restricted = option == 0;
  const int32_t names = v->names < kVocabularySize ? v->names : kVocabularySize;
  const int32_t abbrevs = v->abbreviations < kVocabularySize ? v->abbreviations : kVocabularySize;

  // Names: an exact usable entry, or a unique usable abbreviation target.
  enum { kNothing, kUnique, kAmbiguous } result = kNothing;
  int32_t target_code = 0;
  if (names > 0) {
    int32_t i = lower_bound(v->name, names, w, L);
    bool target = false;
    for (; i < names && compare(w, v->name[i], L) == 0; ++i) {
      if (!usable(v->code[i], restricted)) continue;
      if (!target) {
        if (entry_length(v->name[i]) == L) {
          code = v->code[i];
          status = 0;
          return;
        }
        target = true;
        target_code = v->code[i];
        result = kUnique;
      } else {
        result = kAmbiguous;
        break;
      }
    }
  }

  // Abbreviations: one written out in full wins over whatever the names gave.
  if (abbrevs > 0) {
    int32_t i = lower_bound(v->abbreviation, abbrevs, w, L);
    for (; i < abbrevs && compare(w, v->abbreviation[i], L) == 0; ++i) {
      if (!usable(v->abbreviation_code[i], restricted)) continue;
      if (entry_length(v->abbreviation[i]) == L) {
        code = v->abbreviation_code[i];
        status = 0;
        return;
      }
      break;
    }
  }

  if (result == kAmbiguous) {
    status = -2;
  } else if (result == kUnique) {
    code = target_code;
    status = 0;
  }
}
