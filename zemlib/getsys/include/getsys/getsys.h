// GET channels: numeric or text values of one QIRO item, record by record, for the commands.
#pragma once
#include <cstdint>
#include <vector>

#include "base/fstr.h"

constexpr int32_t kGetChannels = 20;  // channels 1 .. 20; 0 stands for no channel
constexpr int32_t kGetSlots = 5;      // opened tables shared by the channels
constexpr int32_t kGetStacked = 20;   // items of one stacked item text
constexpr int32_t kGetItemText = 320;
constexpr int32_t kGetDesc = 5;       // words of an item description
constexpr int32_t kGetConstant = -1000;  // table handle of a constant channel
constexpr int32_t kGetHandles = 101;  // read-ahead marks, by the feature library's handles

struct GetChannel {
  int32_t table = 0;    // 0 free, kGetConstant, or the handle of the slot's table
  int32_t lookup = 0;   // handle of the lookup table, 0 none
  int32_t nrec = 0, reclen = 0;
  int32_t lnrec = 0, lreclen = 0;
  double constant = 0;
  char item[kGetItemText];  // the item text as given (constant and stacked channels)
  int32_t slot = 0;         // table slot 1 .. 5 the channel uses, 0 none
  int32_t nstack = 0;       // stacked items; 1 for an ordinary item
  int32_t desc[kGetStacked][kGetDesc] = {};  // desc[0] describes the item itself
  int32_t keydesc[kGetDesc] = {};            // lookup key item
  int32_t valdesc[kGetDesc] = {};            // lookup value item
  char sep[kGetStacked] = {};                // sep[i]: the mark before stacked item i (i >= 1)
};

struct GetSlot {
  char table[32];
  char dir[128];
  char word[8];
  int32_t handle = 0, nrec = 0, reclen = 0;
  int32_t users = 0;
};

struct GetBlock {
  GetChannel chan[kGetChannels + 1];  // index 0 unused
  GetSlot slot[kGetSlots + 1];        // index 0 unused
  // One record cache for all channels, and one for lookup records.
  std::vector<int32_t> rec;
  int32_t rec_no = 0, rec_table = 0;
  std::vector<int32_t> lrec;
  bool readahead[kGetHandles] = {};
};
extern GetBlock getsys;

// Empties all channels and slots, and sets the context block's preset value to 99.
void GETINT();
// Opens a channel on an item of the attribute table of a coverage's feature class (1 to 99),
// or of the QIRO table `cover` itself (class 0), optionally through a lookup table; an item
// text that is a number gives a constant channel. Status 0, -1 no free channel or table slot
// (or a class of 100 or more), -2 a table or item could not be found or opened.
void GETOPN(int32_t& channel, Fstr cover, const int32_t& fclass, Fstr item, Fstr lookup,
            Fstr lookup_item, int32_t& status);
void GETOPE(int32_t& channel, Fstr cover, const int32_t& fclass, Fstr subclass, Fstr item,
            Fstr lookup, Fstr lookup_item, int32_t& status);
// The value of record `record` as a double. Status 0; -1 channel not open; -2 not numeric or
// not decodable; -3 the record could not be read; -10 no such record.
void GETVAL(const int32_t& channel, const int32_t& record, double& value, int32_t& status);
// The value as text (cut at the field's length) and its length; statuses as GETVAL.
void GETSTR(const int32_t& channel, const int32_t& record, Fstr text, int32_t& length,
            int32_t& status);
// Facts about a channel by code (record counts, lengths, types, handle).
int32_t GETINF(const int32_t& channel, const int32_t& code);
// Requests read-ahead for the channel's table.
void GETOPT(const int32_t& channel);
void GETCLS(const int32_t& channel);
