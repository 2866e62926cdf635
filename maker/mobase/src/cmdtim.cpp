// The timed message of a pause.
#include "mobase/cmdtim.h"

#include "mobase/base.h"
#include "mobase/mes.h"

namespace {
void nothing() {}
}  // namespace

void CMDTIM(Fstr text, const int32_t& seconds) {
  if (!text.blank()) {
    MESCHR(text, text.lenchr(), 0);
    INFORM(Fstr("%1%"), -1);
  }
  if (seconds <= 0) return;
  PushTimer(nothing, 0, seconds);
  PAUSE();
  PopTimer();
}
