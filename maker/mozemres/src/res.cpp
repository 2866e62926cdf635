// The resource library's link call. Resources are loaded by name later; linking holds no state.
#include "mozemres/res.h"

void MO_DLL_LINK() {}
