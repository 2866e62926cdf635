// qex: the interpreter's process-wide core: one instance of each of its blocks.
#pragma once
#include "qex/blocksys.h"
#include "qex/cache.h"
#include "qex/engine.h"
#include "qex/entry.h"
#include "qex/envfile.h"
#include "qex/hooks.h"
#include "qex/kfile.h"
#include "qex/line.h"
#include "qex/prjrpt.h"
#include "qex/qexmsg.h"
#include "qex/quote.h"
#include "qex/screen.h"
#include "qex/srcsys.h"
#include "qex/stkpool.h"
#include "qex/strlist.h"
#include "qex/strpool.h"
#include "qex/symtab.h"
#include "qex/thrsys.h"
#include "qex/userfile.h"

namespace qex {

struct Core {
  TraceBlock trc;
  StringPool pool;
  LineSymbols quoted;  // the reserved symbols the lines in process made
  SymbolTables sym;
  StackPool stk;
  CommandCache cache;
  StringList lst;
  LineBlock line;
  SpecialChars chars;
  SourceBlock src;
  ThreadTable thr;
  KFile kf;
  EngineBlock eng;
  BlockRecord blk;
  EntryBlock ent;
  ProjectionReport rpp;
  ScreenBlock scr;
  HandOver env;
  UserFiles uf;
  Hooks hooks = default_hooks();
};

// The one instance, made at its first use (so that no start-up order matters); later uses
// read it through a pointer, without a call.
Core& make_core();
extern Core* core_instance;
inline Core& core() { return core_instance != nullptr ? *core_instance : make_core(); }

}  // namespace qex
