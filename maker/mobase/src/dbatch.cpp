// One batch of a directory's datasets for the workspace batch listers.
#include "mobase/dirs.h"

namespace {

// Field i of a caller's array whose first field is `first`.
Fstr field(Fstr first, int32_t i) { return Fstr(first.data() + static_cast<size_t>(i) * first.len(), first.len()); }

}  // namespace

void dbatchC(Fstr dir, int32_t batch, int32_t& position, Fstr names, Fstr seconds, int32_t& count, int32_t& status,
             const std::function<bool(const std::string&, int32_t, std::string&)>& hit) {
  count = 0;
  int32_t reader = 0;
  DOPEN(dir, reader, status);
  if (status != 0) return;
  const std::string path = dir.str();
  Ftext<256> entry;
  int32_t kind = 0, st = 0;
  for (int32_t i = 1; count < batch; ++i) {
    DENTRY(reader, entry, kind, st);
    if (st != 0) break;
    if (i < position) continue;
    ++position;
    std::string second;
    if (!hit(path + "/" + entry.str(), kind, second)) continue;
    field(names, count).set(entry.trim());
    if (seconds.len() > 0) field(seconds, count).set(second);
    ++count;
  }
  DCLOSE(reader);
  status = st == -1 ? 0 : st;
}
