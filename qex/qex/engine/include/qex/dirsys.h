// qex: directive dispatch, the trace switches, the location guard of directives and the
// field scanner of their handlers.
#pragma once
#include <cstdint>

#include "base/fstr.h"
#include "qex/hooks.h"

namespace qex {

// Dispatches the current line, whose first token is a directive word. Status 0, or -1 when
// the directive is unknown or its handler failed. Returns with the fault flag raised when a
// handler suspended.
void QEXDIR(int32_t& status);
// Trace switches 1..9 (gen str src sym stk fun thr men iac): 0 toggles gen; n on, -n off;
// 100 all on, -100 all off; 101 reports all nine; 1000 + n dumps the area.
void QEXDBG(const int32_t& code);

// Where the current directive may run: kOkdFilesOnly in QEX files only, kOkdFilesOrPieces
// also between line separators. True (status 0) when it may, else false (status -1) after
// the error message.
constexpr int32_t kOkdFilesOrPieces = 0, kOkdFilesOnly = 1;
bool QEXOKD(const int32_t& files_only, int32_t& status);

// One field of the first `end` characters of a line from the 1-based position up to the
// delimiter (its first character); quoted strings inside are part of the field. Class 1 past
// the end ("<end-of-line>"), 2 a field, 4 an empty field, 5 a field longer than the token
// field. The position moves past the delimiter.
void SCNCHR(Fstr delimiter, Fstr line, const int32_t& end, int32_t& position, Fstr token, int32_t& length,
            int32_t& cls);

// Installs the handler of a directive code (1..67); a null handler removes it.
void set_directive_handler(int32_t code, DirectiveHandler handler);

}  // namespace qex
