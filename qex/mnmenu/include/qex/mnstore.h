// qex: the menu stores: one store of menu records per kind of screen menu, each record the
// word image of its kind's working area, and the menu identifiers that name the records.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "base/fstr.h"

namespace qex {

// Record header, in words counted from 1: the menu file's date, the menu name (16
// characters), the file name as it was given (128 characters).
constexpr int32_t kRecordDate = 1, kRecordName = 2, kRecordFile = 6, kRecordHeader = 37;
constexpr int32_t kMenuNameWidth = 16, kMenuFileWidth = 128;
// Every record ends with the menu's display title (128 characters) in words of its own, so
// that saving the title never touches the names the lookup compares.
constexpr int32_t kTitleWidth = 128, kTitleWords = 32;

// Characters of a record, four to a word in text order: the first `chars` characters of the
// text (blank-padded) into exactly the words they fill, and back into a blank-padded field.
void pack_text(Fstr text, int32_t chars, int32_t* words);
void unpack_text(const int32_t* words, int32_t chars, Fstr text);

// One kind's store of records on a mobase memory channel.
struct MenuStore {
  int32_t channel = 0;   // memory channel of fixed-length records, 0 before MNINI
  int32_t occupied = 0;  // bit set: record n holds a menu
  int32_t in_use = 0;    // bit set: record n is on display or held by a running menu
  int32_t high = 0;      // high-water mark: the largest record number handed out
  int32_t current = 0;   // the record whose image is in the working area, 0 none
  std::vector<int32_t> area;  // the working area: one record's words
};

// Generic operations of a store. A failure here is a fatal stop.
// Creates the channel of records of `length` words and the two empty sets.
void MNINI(const int32_t& length, MenuStore& s);
// Stores the working area under the file and menu name as the lowest free record n.
void MNSTOR(Fstr file, Fstr name, int32_t& n, MenuStore& s);
// The record of the file (any case) whose stored date equals the file's date now; 0 when none.
// A record of the file whose date differs, or that `fits` (when given) finds unfit for use
// now, is released through `release` when it is not in use. The working area holds the record
// found (or the last one read).
using MenuRelease = void (*)(const int32_t& n);
using MenuFits = bool (*)(const int32_t* record);
void MNQLOA(Fstr file, int32_t& n, MenuStore& s, MenuRelease release, MenuFits fits = nullptr);
void MNLOAD(const int32_t& n, MenuStore& s);
void MNSAVE(const int32_t& n, MenuStore& s);
// Duplicates record n under a new record number (n comes back as the new one); `own`, when
// given, runs on the loaded image before it is stored again.
void MNCOPY(Fstr file, Fstr name, int32_t& n, MenuStore& s, void (*own)() = nullptr);
// Code 0 asks (result 1 in use, -1 not), 1 marks in use, -1 marks not in use (result 0).
void MNUSED(const int32_t& code, const int32_t& n, int32_t& result, MenuStore& s);
void MNQIT(MenuStore& s);

// The four stores. Record lengths come from the environment file's table (qex/envfile.h).
enum StoreIndex : int32_t { kStorePulldown = 0, kStoreMatrix = 1, kStoreKey = 2, kStoreForm = 3 };
constexpr int32_t kStores = 4;
constexpr int32_t kMenuIdBase[kStores] = {1000000, 3000000, 4000000, 7000000};

// What a kind adds to the generic store: its reader, and the character data of its working
// area that lives outside the word image (packed into fixed words of the record on a store
// or save, unpacked on a load), and the string-pool handles a released record gives back.
struct KindHooks {
  // Reads an opened menu file (header taken) into the working area; the file stays open.
  void (*read)(const int32_t& kind, const int32_t& handle, int32_t& status) = nullptr;
  void (*pack)() = nullptr;
  void (*unpack)() = nullptr;
  void (*release)() = nullptr;
  // Gives the record image in the working area strings of its own (fresh handles holding the
  // same texts), so that a copy and its original never give back each other's strings.
  void (*own)() = nullptr;
  // True when a record received from the environment file holds only what the kind's routines
  // can use: counts and widths within their tables, string handles in use in the pool.
  bool (*valid)(const int32_t* record) = nullptr;
  // True when a stored record of an unchanged file may be used as it stands (a form laid out
  // for the display class now set); the lookup reads the file again otherwise.
  bool (*fits)(const int32_t* record) = nullptr;
};

struct KindStore {
  MenuStore store;
  Ftext<kTitleWidth> title;  // the display title of the menu in the working area
  KindHooks hooks;
};

struct MenuStores {
  std::array<KindStore, kStores> kind;
};
MenuStores& menu_stores();

// The store of a menu kind (1, 2, 8, 9 pulldown; 3 matrix; 4 key; 7 form), -1 for another
// kind; the store of a menu identifier by its kind's base (-1 outside every kind's range).
int32_t store_of_kind(int32_t kind);
int32_t store_of_id(int32_t menu_id);
// A working area of zeros with a blank title, and its record length.
void kind_clear(int32_t store);
// Records in the interpreter which stored menu the store's working area holds now (0 none).
void note_loaded(int32_t store, int32_t menu_id);
int32_t record_length(int32_t store);

// The operations every kind has, by store (XSTOR, XLOAD, XSAVE, XCOPY, XQLOA, XUSED, XFREE,
// XNAME); identifiers are the kind's base plus the record number.
void kind_store(int32_t store, Fstr file, Fstr name, int32_t& menu_id);
void kind_load(int32_t store, int32_t menu_id);
void kind_save(int32_t store, int32_t menu_id);
void kind_copy(int32_t store, Fstr file, Fstr name, int32_t& menu_id);
void kind_find(int32_t store, Fstr file, int32_t& menu_id);
void kind_used(int32_t store, int32_t code, int32_t menu_id, int32_t& result);
void kind_free(int32_t store, int32_t n);
void kind_name(int32_t store, Fstr title);

// The pulldown store's records carry their own type (pulldown, sidebar, block layout of
// either) in their last word of menu data; loaded into the working area when it is not there.
constexpr int32_t kPulldownTypeWord = 2228;
void PDQTYP(const int32_t& menu_id, int32_t& type);

// While a screen menu is the current source, its working area saved into its record and
// reloaded from it, around work that borrows its kind's working area; nothing otherwise.
void MNSAVC();
void MNLODC();

// The stores in the screen-menu part of the environment file. A store travels as its records
// 1 to the high-water mark (whatever their occupied state), its occupied set and its in-use
// set; after either the working area counts as holding no record. The receiver makes the
// store when it has none, and takes a store only whole and sound: at most kStoreRecordMax
// records of the store's length, bits from 1 to the count, and every occupied record passing
// the kind's check; anything else ends the command with "End of SFILE (...)".
constexpr int32_t kStoreRecordMax = 999998;  // the record numbers identifiers can name
void MNSND(const int32_t& length, MenuStore& s);
void MNRCV(const int32_t& length, MenuStore& s, bool (*valid)(const int32_t* record));
void PDSND();
void MXSND();
void KYSND();
void FMSND();
void PDRCV();
void MXRCV();
void KYRCV();
void FMRCV();
// The four stores in the order pulldown, matrix, key, form (the core's SMGSYS hooks).
void send_menu_stores(const int32_t& dclass);
void receive_menu_stores(const int32_t& dclass);

// Creation and release of the stores with the interpreter.
void PDINI();
void MXINI();
void KYINI();
void FMINI();
void PDQIT();
void MXQIT();
void KYQIT();
void FMQIT();

}  // namespace qex
