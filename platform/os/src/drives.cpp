// Logical drives: this system names no drive letters (its one root is "/").
#include "os/drives.h"

unsigned long GetLogicalDrives() { return 0; }
