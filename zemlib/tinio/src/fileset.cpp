// The TIN file set: opening a TIN with its options, its generation, the header record, the
// close, and the existence tests.
#include <sys/stat.h>

#include <new>
#include <string>
#include <vector>

#include "internal.h"
#include "mobase/dirs.h"
#include "mobase/lun.h"
#include "mobase/mem.h"
#include "mobase/mes.h"
#include "mobase/names.h"
#include "mobase/vfile.h"
#include "mobase/wsnames.h"
#include "tinio/cursor.h"
#include "tinio/fileset.h"
#include "tinio/records.h"
#include "wrksys/wrksys.h"

using namespace tinio_impl;

namespace tinio_impl {

// Opens and closes a TIN, a directory of component files read through MEM channels held in one
// TinContext. An open applies the options, resolves the path, settles the generation, reads the
// header, opens the mask and components, and checks and upgrades the records before it makes the
// cursors. The generation has to come early because it selects the code from which each
// component's file name is built. Header values pass through the shared block tinhdr in both
// directions. A close gathers what has to be saved, hands it to write_set as one set, and then
// frees the context.
void say(const char* routine, int level, const char* text) {
  MESRTN(Fstr(routine));
  switch (level) {
    case 0: informC(text, -1); break;
    case 1: warnC(text, -1); break;
    case 2: nonftlC(text, -1); break;
    default: fatalC(text, -1);
  }
}

}  // namespace tinio_impl

namespace {

constexpr const char* kOpen = "TIN_OpenTin";
// Bounds a path both in the character buffer of TIN_PartPath and in the fixed-length text of
// TIFEXI.
constexpr int32_t kPathCapacity = 4096;

// The component channels of a context, in the order they are saved and closed.
std::vector<int32_t*> channels_of(TinContext* tin) {
  // These are pointers to the context's own fields, so they are valid only while the context
  // lives. The mask, selection and node pair channels are not among them; release closes those
  // separately.
  return {&tin->tri_edges, &tin->tri_nodes, &tin->z, &tin->xy, &tin->header, &tin->hull};
}

// The channel is closed before the record file it was opened on. The fields are cleared
// afterwards, so a second call finds nothing to close.
void release_mask(TinContext* tin) {
  if (tin->mask) MEMDEL(tin->mask);
  tin->mask = 0;
  if (tin->mask_unit > 0) VcloseC(tin->mask_unit);
  tin->mask_unit = 0;
  tin->mask_attached = false;
}

// Frees a context and all it holds; channels are closed with the close mode.
void release(TinContext* tin, int32_t close_mode) {
  // A field of 0 means the channel was never opened, so a context from a half-finished open can be
  // released too. Failed opens and failed saves pass mode 2; a close that lost nothing passes 3.
  for (int32_t* ch : channels_of(tin))
    if (*ch > 0) MEM_CloseChannel(*ch, close_mode);
  if (tin->selection) MEM_CloseChannel(tin->selection, close_mode);
  if (tin->node_pairs) MEM_CloseChannel(tin->node_pairs, close_mode);
  release_mask(tin);
  TIN_FreeBattery(tin->battery);
  TIN_FreeCursor(tin->cursor_a);
  TIN_FreeCursor(tin->cursor_b);
  delete tin;
}

// A failed open: the message, with the TIN's path when the text takes it, and nothing left open.
TinContext* refuse(TinContext* tin, const char* text, bool with_path) {
  // The path must be handed over before say, because it fills the %1% of the text, and before
  // release, which deletes the context that owns it.
  if (with_path) meschrC(tin->path.c_str(), -1);
  say(kOpen, 2, text);
  release(tin, 2);
  return nullptr;
}

int32_t open_part(TinContext* tin, TinPart part, int32_t bytes) {
  // The file name depends on tin->generation, so TIN_CheckVersion must have run first.
  const std::string file = TIN_PartPath(tin->path, TIN_PartCode(part, tin->generation));
  if (file.empty()) return -1;
  const int32_t ch = MEM_OpenChannel(file.c_str(), tin->mode, bytes);
  // Zero and negative results both become -1, since 0 in a context field stands for no channel.
  return ch > 0 ? ch : -1;
}

// The mask of an opened TIN: a new one in memory in mode 0, the mask file's otherwise (none
// when there is no file). False when a mask file is there but cannot be read.
bool open_mask(TinContext* tin) {
  const std::string file = TIN_PartPath(tin->path, TIN_PartCode(TinPart::kMask, tin->generation));
  if (tin->mode == kTinModeNew) {
    tin->mask = MEM_OpenChannel(file.empty() ? "msk" : file.c_str(), kTinModeNew, 4);
    return tin->mask > 0;
  }
  // A missing mask file is a success: tin->mask stays 0, and TIN_IsVisible then reports each
  // triangle as visible.
  if (file.empty() || !is_file(file)) return true;
  // A TIN created where one was starts without the old one's mask; its file goes at the close.
  if (tin->mode == kTinModeCreate) {
    // Marked attached without a channel, so that if no bit is set by the close, mask_prepare is
    // skipped, n is 0 and the old file lands in the drop list.
    tin->mask_attached = true;
    return true;
  }
  // Open mode 2 is tried first and mode 1 is the fallback. The access passed to MEM_OpenVrecord
  // falls from 3 to 2 along with it, so the two values must be changed together.
  int32_t access = 3;
  int32_t unit = VopenC(file.c_str(), kMaskMagic, 2);
  if (unit < 0) {
    access = 2;
    unit = VopenC(file.c_str(), kMaskMagic, 1);
  }
  if (unit < 0) return false;
  // Stored before the record is opened, so that a failure below still lets release_mask close the
  // unit. Record 2 is where write_mask_file puts the mask words.
  tin->mask_unit = unit;
  tin->mask_attached = true;
  tin->mask = MEM_OpenVrecord(unit, 2, 4, access);
  if (tin->mask <= 0) {
    tin->mask = 0;
    const std::string why = file + ": no mask record in the file";
    mescauseC(why.c_str());
    return false;
  }
  return true;
}

}  // namespace

int32_t TIN_PartCode(TinPart part, int32_t generation) {
  // Both tables are indexed by the numeric value of TinPart, so their order must follow the enum.
  // Any generation except kTinVersion60 takes k61, which means a new kTinVersion70 TIN uses the
  // same codes as kTinVersion61.
  static const int32_t k61[] = {75, 74, 51, 52, 53, 54, 55};
  static const int32_t k60[] = {88, 87, 81, 82, 83, 84, 85};
  const int i = static_cast<int>(part);
  return generation == kTinVersion60 ? k60[i] : k61[i];
}

std::string TIN_PartPath(const std::string& tin, int32_t code) {
  // The buffer starts out as zeros, so if anameC writes nothing the result is an empty string,
  // which callers treat as no path.
  std::vector<char> out(kPathCapacity);
  anameC(tin.c_str(), out.data(), kPathCapacity, code);
  return out.data();
}

// Trailing slashes go, except that a lone "/" stays: "a//" ends as "a". TIN_SaveTin compares this
// result with tin->path to recognise a save in place, so both must come from this routine.
std::string TIN_DirPath(const char* name) {
  std::string p = TIN_PartPath(name ? name : "", 0);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p.empty() ? p : wsn_lower_dataset(p);
}

TinContext* TIN_OpenTin(const char* name, const TinOption* options, int32_t count) {
  TinContext* tin = new (std::nothrow) TinContext();
  if (!tin) {
    say(kOpen, 2, "Can not initialize Tin Environment");
    return nullptr;
  }
  try {
    // The default accessors go in before the options, because the z factor and transform options
    // replace them. Installed later, they would undo those options.
    TIN_UsePlainHeights(tin);
    install_coordinates(tin);
    tin->locate = TIN_LocateByCursor;
    TIN_SetOptions(tin, options, count);
    tin->path = TIN_DirPath(name);
  } catch (const std::bad_alloc&) {
    return refuse(tin, "Can not initialize Tin Environment", false);
  }
  if (tin->path.empty()) {
    // The name as given is kept only so that the message can show it.
    tin->path = name ? name : "";
    return refuse(tin, "Cannot open Tin %1%", true);
  }
  if (TIN_CheckVersion(tin) <= 0) return refuse(tin, "Cannot open Tin %1%", true);

  tin->header = open_part(tin, TinPart::kHeader, kTinHeaderBytes);
  if (tin->header < 0) {
    tin->header = 0;
    return refuse(tin, "Can not initialize Tin Environment", false);
  }
  unsigned char record[kTinHeaderBytes];
  MEM_Get(tin->header, 1, record);
  // tinhdr is shared by all TINs, so the counts are copied into the context, where the other
  // routines read them.
  TinHeader& h = tinhdr.header;
  TIN_UnpackHeader(record, h);
  tin->nodes = h.nodes;
  tin->triangles = h.triangles;
  tin->boundary_nodes = h.boundary_nodes;
  tin->build_triangles = h.build_triangles;
  tin->build_nodes = h.build_nodes;
  tin->hull_nodes = h.hull_nodes;
  // A TIN without nodes keeps the box, range and version of its options.
  if (tin->nodes != 0) {
    tin->zmin = h.zmin;
    tin->zmax = h.zmax;
    for (int i = 0; i < 4; ++i) tin->box[i] = h.box[i];
    // The header stores one tolerance, and both fields take it. For a TIN with nodes this replaces
    // what the tolerance and snap options had set.
    tin->tolerance[0] = tin->tolerance[1] = static_cast<float>(h.tolerance);
    tin->value_b = static_cast<float>(h.value_b);
    tin->version = TIN_WordVersion(h.version_word);
  }

  if (!open_mask(tin)) return refuse(tin, "Cannot open Tin MSK file", false);

  struct Part {
    int32_t* channel;
    TinPart part;
    int32_t bytes;
  };
  // The sizes are bytes per record: two doubles for a node's position, one float for its height,
  // three 4-byte words per triangle and one word per hull entry.
  const Part parts[] = {{&tin->xy, TinPart::kXY, 16},
                        {&tin->z, TinPart::kZ, 4},
                        {&tin->tri_nodes, TinPart::kTriNodes, 12},
                        {&tin->tri_edges, TinPart::kTriEdges, 12},
                        {&tin->hull, TinPart::kHull, 4}};
  for (const Part& p : parts) {
    *p.channel = open_part(tin, p.part, p.bytes);
    if (*p.channel < 0) {
      *p.channel = 0;
      return refuse(tin, "Can not initialize Tin Environment", false);
    }
  }

  // Counts are compared with the component files before the records are used. The record check
  // follows the upgrade, so it judges the upgraded records.
  if (check_counts(tin) != 0) return refuse(tin, "Cannot open Tin %1%", true);
  upgrade(tin);
  if (check_records(tin) != 0) return refuse(tin, "Cannot open Tin %1%", true);

  tin->cursor_a = TIN_CreateCursor(tin);
  tin->cursor_b = TIN_CreateCursor(tin);
  if (!tin->cursor_a || !tin->cursor_b) return refuse(tin, "Can not initialize Tin Environment", false);
  if (tin->battery_size >= 2) TIN_CreateBattery(tin);
  return tin;
}

// Returns the generation and stores it in the context, or -1 on failure. In the creating modes it
// also makes the directory: given a null context, TIN_SaveTin does no more than ensure that the
// directory exists.
int32_t TIN_CheckVersion(TinContext* tin) {
  int32_t generation = -1;
  const TinOption create_build[] = {{kTinOptOpenMode, 3}};
  const TinOption create_open[] = {{kTinOptOpenMode, 1}};
  auto header_exists = [&](int32_t code) {
    int32_t exists = 0;
    TIFEXI(Fstr(tin->path.data(), static_cast<int32_t>(tin->path.size())), code, exists);
    return exists == 1;
  };
  switch (tin->mode) {
    case kTinModeNew:
      generation = kTinVersion70;
      break;
    case kTinModeCreate:
      generation = TIN_SaveTin(nullptr, tin->path.c_str(), create_build, 1) < 0 ? -1 : kTinVersion70;
      break;
    case kTinModeOpenOrCreate:
      // Only a missing directory is created. One that exists is treated as a plain open, so it is
      // refused when neither header is found in it.
      if (!is_dir(tin->path)) {
        generation = TIN_SaveTin(nullptr, tin->path.c_str(), create_open, 1) < 0 ? -1 : kTinVersion70;
        break;
      }
      [[fallthrough]];
    default:
      // Code 75 is tried before 88, so a directory holding both headers opens as kTinVersion61.
      if (is_dir(tin->path) && header_exists(75)) {
        generation = kTinVersion61;
      } else if (header_exists(88)) {
        generation = kTinVersion60;
      } else {
        meschrC(tin->path.c_str(), -1);
        say("TIN_CheckVersion", 2, "Tin %1% doesn't exist.");
      }
  }
  tin->generation = generation;
  return generation;
}

// Fills the header channel only; the file changes when that channel is saved. Of the two
// tolerances just tolerance[0] is stored.
int32_t TIN_WriteHeader(TinContext* tin) {
  TinHeader& h = tinhdr.header;
  h.nodes = tin->nodes;
  h.triangles = tin->triangles;
  h.boundary_nodes = tin->boundary_nodes;
  h.build_triangles = tin->build_triangles;
  h.build_nodes = tin->build_nodes;
  h.hull_nodes = tin->hull_nodes;
  h.zmin = tin->zmin;
  h.zmax = tin->zmax;
  for (int i = 0; i < 4; ++i) h.box[i] = tin->box[i];
  h.tolerance = tin->tolerance[0];
  h.value_b = tin->value_b;
  h.version_word = TIN_VersionWord(tin->version);
  unsigned char record[kTinHeaderBytes];
  TIN_PackHeader(h, record);
  return MEM_Put(tin->header, 1, record);
}

// Returns 1 in every case. A failed save shows only in the message, and the context is freed all
// the same, so the pointer must not be used again.
int32_t TIN_CloseTin(TinContext* tin) {
  if (!tin) return 1;
  TIN_WriteHeader(tin);
  bool kept = true;
  // In the other modes nothing is written and changes are dropped with the channels.
  if (tin->mode == kTinModeCreate || tin->mode == kTinModeUpdate || tin->mode == kTinModeOpenOrCreate) {
    // What changed, and every component whose file is not there yet (a new TIN), is written
    // at once; the mask file goes when no bit is left set.
    std::vector<SetFile> files;
    std::vector<std::string> drop;
    std::vector<std::pair<int32_t, std::string>> written;
    for (int32_t* ch : channels_of(tin)) {
      const std::string file = MEM_ChannelPath(*ch);
      if (!MEM_ChannelChanged(*ch) && is_file(file)) continue;
      const int32_t c = *ch;
      files.push_back({efile_of(file), [c](const std::string& f) { return MEM_SaveChannel(c, f.c_str(), 4) == 0; }});
      written.push_back({c, file});
    }
    const std::string mask_file = TIN_PartPath(tin->path, TIN_PartCode(TinPart::kMask, tin->generation));
    const int32_t n = tin->mask ? mask_prepare(tin) : 0;
    // A mask with bits is written if it changed, was never attached or has lost its file. One
    // whose last bit was cleared gives n = 0 and is dropped if a file was attached.
    if (n > 0 && (MEM_ChannelChanged(tin->mask) || !tin->mask_attached || !is_file(mask_file)))
      files.push_back({efile_of(mask_file), [tin, n](const std::string& f) { return write_mask_file(tin, n, f); }});
    else if (n == 0 && tin->mask_attached)
      drop.push_back(efile_of(mask_file));
    if (!files.empty() || !drop.empty()) {
      kept = write_set(tin->path, files, drop) == 0;
      if (kept) {
        // write_set has put a new directory in place of the old one, so the channels are pointed
        // at the new files before they are closed.
        for (const auto& [c, file] : written) MEM_SetChannelFile(c, file.c_str());
      } else {
        meschrC(tin->path.c_str(), -1);
        say("TIN_CloseTin", 2, "Cannot write Tin %1%");
      }
    }
  }
  release(tin, kept ? 3 : 2);
  return 1;
}

void TIFEXI(Fstr name, const int32_t& code, int32_t& exists) {
  // Set first, so that a blank path reports the file as absent.
  exists = 0;
  Ftext<kPathCapacity> file;
  ANAME(name, file, code);
  if (file.f().blank()) return;
  int32_t status = -1;
  MEXIST(file, status);
  exists = status == 0 ? 1 : 0;
}

int32_t TIN_Exists(const char* name) {
  std::string n(name ? name : "");
  int32_t exists = 0;
  TINEXI(Fstr(n.data(), static_cast<int32_t>(n.size())), exists);
  return exists;
}
