// The interpreter's blocks that every room reads: the line engine's state, the source block,
// the thread table and the line engine's block.
#include "qex/engblock.h"
#include "qex/line.h"
#include "qex/srcblock.h"
#include "qex/thrblock.h"

namespace qex {

LineBlock line_block;
SourceBlock source_block;
ThreadTable thread_table;
EngineBlock engine_block;

}  // namespace qex
