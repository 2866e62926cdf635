// nodes: node numbering and node records, node attribute tables, and cover_flagged_id words.
#pragma once
#include <cstdint>

#include "base/fstr.h"

// cover_flagged_id: one signed word for a feature id and its coverage. Coverage 1 keeps the
// id (ids <= 0 become 2^30 - id); coverage 2 is the negative of that.
constexpr int32_t kCoverFlag = 1 << 30;
int32_t covid_encode(int32_t id, int32_t coverage);
int32_t covid_decode(int32_t word);
int32_t covid_cover(int32_t word);

// KIND 1 (KORVEL) and 5: only the output name is kept; 2 to 4: node attribute tables of
// coverage 1 (and 2) are carried into the output. Any other KIND is fatal.
void NODINI(Fstr cover1, Fstr cover2, Fstr output, const int32_t& kind);
// Finishes the node tables and hands back the 20 node statistics, column by column.
void NODEND(float* stats);
void NODMRK(const int32_t& node, const int32_t& v);
void NODVAL(const int32_t& node, int32_t& v);
void NODSVL(const int32_t& node, const int32_t& v);
void NODORD(const int32_t& arc_unit);
void NORDER(const int32_t& node, int32_t& newnode);
void NODNAT();
void NODREN();
void NODSAV();
void NATRD(Fstr cover, const int32_t& unused, int32_t& channel);
void NATEND(const int32_t& channel);

// The output coverage's node record file: loads its records into the channel (last = the
// highest record, 0 when there is no file).
void nrf_load(Fstr output, const int32_t& channel, int32_t& last);
// True when the coverage has a node attribute table.
bool nat_exists(Fstr cover);

// The node value among the flagged slots of the current point from the node attribute
// channel; status -1 after a conflict (reported).
void nat_node_value(const int32_t& natchn, const double* point, int32_t& value, int32_t& status);
