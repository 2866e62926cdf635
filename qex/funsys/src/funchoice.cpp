// The choice functions as the function helper runs them: each code's option parser ahead of
// the terminal check, then its presenter.
#include "qex/funchoice.h"

#include "qex/evlhlp.h"
#include "qex/funopt.h"
#include "qex/qexmsg.h"

namespace qex {
namespace {

using Parser = void (*)(const ChoiceArgs&, ChoiceOptions&, int32_t&);

Parser parser_of(int32_t code) {
  switch (code) {
    case 32: return FUNACV;      // [GETCOVER]
    case 75: return FUNAIM;      // [GETIMAGE]
    case 72: return FUNAGR;      // [GETGRID]
    case 74: return FUNASK;      // [GETSTACK]
    case 67: return FUNATN;      // [GETTIN]
    case 59: return FUNAFL;      // [GETFILE]
    case 58: return FUNALB;      // [GETLIBRARY]
    case 84: return FUNADB;      // [GETDATABASE]
    case 98: return FUNALAYERS;  // [GETDEFLAYERS]
    case 71: return FUNASY;      // [GETSYMBOL]
    default: return nullptr;
  }
}

void parse(const int32_t& code, const char* arguments, const int32_t& width, const int32_t* lengths,
           const int32_t& count, int32_t& status) {
  ChoiceOptions options;
  status = 0;
  if (Parser p = parser_of(code)) p(ChoiceArgs{arguments, width, lengths, count}, options, status);
}

// The list and its popup come with the presenters; until then a function that passed its
// options and the terminal check fails with a clear message rather than an empty pick.
void present(const int32_t& code, const char*, const int32_t&, const int32_t*, const int32_t&, Fstr,
             int32_t& length, int32_t& status) {
  queue_value(code);
  QEXMSG(2, "The choice list of function code %1% is not available");
  length = 0;
  status = 99;
}

}  // namespace

void evl_register_choice() {
  for (int32_t code : {32, 75, 72, 74, 67, 59, 58, 84, 98, 71, 97, 99})
    set_choice_function(code, ChoiceFunction{parse, present});
}

}  // namespace qex
