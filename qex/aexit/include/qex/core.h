// qex: the view of every block of the interpreter, for the programs that host it and for tests.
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

// Every block of the interpreter by one name, for the programs that host it and for tests:
// each member is the block's one instance, declared in its module's header.
struct Core {
  TraceBlock& trc = trace_block;
  StringPool& pool = string_pool;
  LineSymbols& quoted = line_symbols;  // the reserved symbols the lines in process made
  SymbolTables& sym = symbol_tables;
  StackPool& stk = stack_pool;
  CommandCache& cache = command_cache;
  StringList& lst = string_list;
  LineBlock& line = line_block;
  SpecialChars& chars = special_chars;
  SourceBlock& src = source_block;
  ThreadTable& thr = thread_table;
  KFile& kf = kfile_block;
  EngineBlock& eng = engine_block;
  BlockRecord& blk = block_record;
  EntryBlock& ent = entry_block;
  ProjectionReport& rpp = projection_report;
  ScreenBlock& scr = screen_block;
  HandOver& env = hand_over;
  UserFiles& uf = user_files;
  Hooks& hooks = qex::hooks;
};

Core& core();

}  // namespace qex
