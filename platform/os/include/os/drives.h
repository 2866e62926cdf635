// The drive letters of the machine as a bit mask (bit 0 for A:).
#pragma once

unsigned long GetLogicalDrives();
