// setsys: numbered sets of ordered integer pairs, of up to five types, held in memory channels.
#pragma once
#include <cstdint>

constexpr int32_t kSetTypes = 5;
constexpr int32_t kSetCursors = 100;

// A member is the pair (first, second). Members of a set stand in ascending order of first
// value, then of the absolute second value; two members are the same when their first values
// are equal and their second values have equal absolute values.
struct SetBlock {
  int32_t ntypes = 0;
  int32_t index[kSetTypes] = {};  // index channels: record k = first element of set k (0 empty)
  int32_t high[kSetTypes] = {};   // largest key whose index record exists
  int32_t elements = 0;           // element channel: (first, second, next) records
  int32_t count = 0;              // elements ever handed out
  int32_t free_head = 0;
  // Cursors: the single-set iterator, the scan over a type, and one per set number 1 .. 100.
  int32_t mbr_type = 0, mbr_key = 0, mbr_elem = -1;
  int32_t scn_type = 0, scn_key = 0, scn_elem = -1;
  int32_t mst_elem[kSetCursors] = {};
};
extern SetBlock setblk;

void SETINI(const int32_t& ntypes);
void SETEND();
void SETCLR();
void SETRET(const int32_t& type);
void ADDMBR(const int32_t& type, const int32_t& key, const int32_t* member);
void DELMBR(const int32_t& type, const int32_t& key, const int32_t* member);
void FSTELM(const int32_t& type, const int32_t& key, int32_t& first, int32_t& empty);
void NEWSET(const int32_t& type, const int32_t& key, int32_t& element);
void NEWELM(int32_t& element);
void LNKELM(const int32_t& element, const int32_t& next);
void DELSET(const int32_t& type, const int32_t& key);
void SETNIL(const int32_t& type, const int32_t& key);
void POPMBR(const int32_t& type, const int32_t& key, int32_t* member, int32_t& empty);
void GETNOW(int32_t* member, int32_t& element);
// element -1 starts from the set's first element; end 1 when there is no member there.
void SEENXT(const int32_t& type, const int32_t& key, int32_t* member, int32_t& end, int32_t& element);
// last -1 starts a new set; last then names the element appended.
void SETAPP(const int32_t& type, const int32_t& key, const int32_t* member, int32_t& last);
void CPYSET(const int32_t& type, const int32_t& key, const int32_t& ttype, const int32_t& tkey);
void SETUNI(const int32_t& sign, const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb,
            const int32_t& tt, const int32_t& kt);
void SETINT(const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb, const int32_t& tt,
            const int32_t& kt);
void SETSAM(const int32_t& ta, const int32_t& ka, const int32_t& tb, const int32_t& kb, int32_t& same);
void MBRNXT(const int32_t& type, const int32_t& key, int32_t* member, int32_t& end);
// key receives the key of the set the member belongs to.
void SETSCN(const int32_t& type, int32_t& key, int32_t* member, int32_t& end);
void MSTSCN(const int32_t& type, const int32_t& slot, int32_t* member, int32_t& end);
