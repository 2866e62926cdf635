// mozemres: the resource library's link call and its resources (menus, the accelerator table,
// dialog templates, icons and cursors) as data tables of the window layer.
#pragma once
#include "mobase/export.h"
#include "win32/resource.h"

// Links the resource library to the process. Loading the library holds nothing else.
MO_EXPORT void MO_DLL_LINK();
// The tables: menus 102 and 115, accelerator table 103, dialogs 118, 1000 and 1100, icons 101
// to 103, cursors 106 to 114 and 200. The start-up registers them with the window layer under
// the module name "mozemres" and as the program's own resources.
MO_EXPORT const W32ResourceTable* mozemres_tables();
