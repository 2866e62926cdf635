// qex: the interpreter's process-wide core: one instance of each of its blocks.
#pragma once
#include "qex/cache.h"
#include "qex/qexmsg.h"
#include "qex/stkpool.h"
#include "qex/strlist.h"
#include "qex/strpool.h"
#include "qex/symtab.h"

namespace qex {

struct Core {
  TraceBlock trc;
  StringPool pool;
  SymbolTables sym;
  StackPool stk;
  CommandCache cache;
  StringList lst;
};

Core& core();

}  // namespace qex
