// The resource library's link call.
#include "mozemres/res.h"

void MO_DLL_LINK() {}
