// Keyword vocabularies: two sorted tables of names and abbreviations with their codes, the
// active selection, and the lookup that gives a word its code.
#pragma once
#include <cstdint>
#include "base/fstr.h"

constexpr int32_t kVocabularySize = 1200;

// One vocabulary. Names and abbreviations are sorted ascending in character-code order of
// their upper-case form. Vocabulary 2 starts out as the projection vocabulary (lintrp/voc2.h);
// nothing in the commands fills vocabulary 1 (tests do).
struct Vocabulary {
  int32_t names = 0;
  int32_t abbreviations = 0;
  char name[kVocabularySize][16];
  int32_t code[kVocabularySize] = {};
  char abbreviation[kVocabularySize][16];
  int32_t abbreviation_code[kVocabularySize] = {};
  // Blank entries. Constant, so that the program's vocabularies are made by the compiler, not
  // at every start.
  constexpr Vocabulary() {
    for (auto& entry : name)
      for (char& c : entry) c = ' ';
    for (auto& entry : abbreviation)
      for (char& c : entry) c = ' ';
  }
};
extern Vocabulary vocmn1;
extern Vocabulary vocmn2;

// The selection of the active vocabulary, and the table cleared by the start-up initialiser.
struct VocabularySelection {
  int32_t active = 0;  // 0 none, 1 or 2
  int32_t saved = 0;
  int32_t views[5][3] = {};
  int32_t view_count = 0;
};
extern VocabularySelection voccmn;

// Start-up initialiser of the vocabulary store: clears its five-entry table and its count.
void NVW();

// n >= 0: n becomes active; n <= -2: the active number is saved and -n becomes active;
// n = -1: the saved number is restored (and cleared) when above 0, else 1 becomes active.
void LNTVOC(const int32_t& n);
// The active vocabulary's number.
int32_t LNTCUR();
// Number of names of the active vocabulary; 0 when none is active.
int32_t LNTTAB();
// Looks an upper-case word up in the active vocabulary. Option 1: every entry may be used;
// 0: a restricted lookup, which only uses codes below 1000 or from 8000 to 8999. Status 0
// found (code set), -1 not found (also with no vocabulary active), -2 ambiguous.
void FNDVOC(Fstr word, const int32_t& length, const int32_t& option, int32_t& code, int32_t& status);
