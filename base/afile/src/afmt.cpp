// Formatted lines on logical units: integer fields and a text.
#include <string>

#include "afile/afile.h"
#include "mobase/lun.h"

// Builds the whole line in memory, then passes it to MWRITA in one call, which sets the caller's
// status.
void AWRINT(const int32_t& unit, const int32_t& n, const int32_t* widths, const int32_t* values, Fstr text,
            const int32_t& length, int32_t& status) {
  std::string line;
  for (int32_t i = 0; i < n; ++i) {
    // A negative width acts as 0, and such a field adds nothing.
    const int32_t w = widths[i] < 0 ? 0 : widths[i];
    std::string v = std::to_string(values[i]);
    // The minus sign takes a column: -12 gives "**" in width 2 and " -12" in width 4.
    if (static_cast<int32_t>(v.size()) > w)
      line.append(static_cast<size_t>(w), '*');
    else
      line.append(static_cast<size_t>(w) - v.size(), ' ').append(v);
  }
  // A length beyond the text's own is cut to it, without padding.
  if (length > 0) line.append(text.all().substr(0, static_cast<size_t>(length < text.len() ? length : text.len())));
  const int32_t all = static_cast<int32_t>(line.size());
  MWRITA(unit, Fstr(line), all, status);
}
