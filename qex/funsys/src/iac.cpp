// The inter-application link queries.
#include "qex/iac.h"

namespace qex {
int32_t QIACOPEN() { return 0; }
int32_t MOSRVR_DISCONNECT() { return 0; }
}  // namespace qex
