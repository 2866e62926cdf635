// qex: the option parsers of the choice functions ([GETCOVER], [GETIMAGE], [GETGRID],
// [GETSTACK], [GETTIN], [GETFILE], [GETLIBRARY], [GETDATABASE], [GETDEFLAYERS], [GETSYMBOL])
// and the flag splitter they share. They read an array of blank-padded argument fields of one
// width with their lengths and report through the status only: 0 accepted, k > 0 argument k
// invalid (its place among all the arguments, flag words counted; [GETSYMBOL] counts only its
// positional arguments), -2 a wrong number of positional arguments.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qex {

// Flags word: -NONE offers an entry for nothing, -OTHER an entry for typing a value, -SORT
// sorts the list before it is shown.
constexpr int32_t kChoiceNone = 1, kChoiceOther = 2, kChoiceSort = 4;

// What a parser gives the presenter and the list builder.
struct ChoiceOptions {
  std::string directory;  // the directory of a data-set list, or the name of a library list
  std::string wild;       // the wild card of the entries, or the second name
  std::string cls;        // the class name of a feature-class list
  int32_t kind = 0, subkind = 0;
  std::array<int32_t, 4> placement{};  // where the popup goes: always zeros (its default)
  int32_t flags = 0;
  std::string prompt;  // as the macro gave it, quotes and all (the presenter takes them off)
  bool no_extension = false;  // [GETFILE ... -NOEXTENSION]
  int32_t number = 2;         // [GETSYMBOL]: 1 -NUMBER, 2 -NONUMBER
};

// An argument array as the parsers read it.
struct ChoiceArgs {
  const char* fields;
  int32_t width;
  const int32_t* lengths;
  int32_t count;
  std::string text(int32_t i) const;  // argument i (1-based), as given
};

// The flag splitter: clears the placement, starts sorting on when `flags` holds 4 on entry,
// takes -NONE, -OTHER (on for good), -SORT and -NOSORT (the later wins) out of the arguments
// and returns the places (1-based) of the others. `flags` out: the flags word.
void FUNPOS(const ChoiceArgs& args, std::vector<int32_t>& positions, std::array<int32_t, 4>& placement,
            int32_t& flags, int32_t& status);

// Data-set lists: [GETCOVER] path class prompt, [GETIMAGE] path format prompt, [GETGRID],
// [GETSTACK], [GETTIN] path prompt. Directory and wild card come from the expanded path.
void FUNACV(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
void FUNAIM(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
void FUNAGR(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
void FUNASK(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
void FUNATN(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
// [GETFILE] pattern kind -NOEXTENSION prompt: the pattern into `directory`.
void FUNAFL(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
// [GETLIBRARY] and [GETDATABASE]: the name into `directory`, the second name into `wild`.
void FUNALB(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
void FUNADB(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
// [GETDEFLAYERS] class source: the class word into `cls` (blank for -ALL and "#"), the
// source word into `wild`.
void FUNALAYERS(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
// [GETSYMBOL] class -NUMBER/-NONUMBER -RANGE list prompt: the symbol class into `kind`, the
// range list into `wild` ("1-1035" without one), the number switch into `number`.
void FUNASY(const ChoiceArgs& args, ChoiceOptions& out, int32_t& status);
// A symbol range list: entries separated by ",", each a number from 0 to 1035 or two joined
// by "-" or "->". True when every entry reads.
bool FUNASC(const std::string& list);
// [GETSYMBOL]'s number word (1 -NUMBER, 2 -NONUMBER, 0 neither) and its -RANGE word.
int32_t FUNASN(const std::string& word);
bool FUNASR(const std::string& word);

// The splitter of a data-set specifier: a leading "." dropped, then split at the first "."
// that stands after the first character and before the last non-blank one.
void FUNSPL(const std::string& spec, std::string& first, std::string& second);
// Whether a class text is allowed for a kind: 0 when blank, or for the feature classes that
// have subclasses (kind 2 subkinds 6, 7, 8, 11; kind 3 subkind 6; kinds 21-24 and 25-28 as
// 1-4); else -1.
int32_t FUNKND(int32_t subkind, int32_t kind, const std::string& cls);

}  // namespace qex
