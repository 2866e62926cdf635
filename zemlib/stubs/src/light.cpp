// Placeholders of the light edition's command capture and feature trees.
#include "mobase/mes.h"
#include "stubs/light.h"
#include "stubs/recorder.h"

namespace {

// Gives the light edition's entries one common body: note the call, send a fixed message through
// informC and return its result. A macro writes most of them, so the function, its record and its
// message carry the same name. CreateSingleFeatureTree and getmape_ are written out because their
// signatures differ, and dumzroC does neither step.
int32_t announce(const char* text) { return informC(text, -1); }

}  // namespace

// The name is turned into a string and joined to its neighbours, so place must be a string
// literal: gidel_ gives "inside dummy routine gidel_ in quillan/qlnx_dum". The arguments cannot be
// read without a named parameter, hence the empty list.
#define MORVANE_LIGHT(name, place) \
  int32_t name(...) {                                                   \
    stub_note(#name, {});                                               \
    return announce("inside dummy routine " #name " in " place);        \
  }

// The second argument changes only the wording of the message.
MORVANE_LIGHT(FreeCmdList, "quillan/qlnx_dum")
MORVANE_LIGHT(FreeCoverList, "quillan/qlnx_dum")
MORVANE_LIGHT(FreeCoverMemory, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_clist_init_, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_clist_undo_, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_cov_start_, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_cov_end_, "quillan/qlnx_dum")
MORVANE_LIGHT(setcf_, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_feat_start_, "quillan/qlnx_dum")
MORVANE_LIGHT(cap_feat_end_, "quillan/qlnx_dum")
MORVANE_LIGHT(CaptureAddCommand, "quillan/qlnx_dum")
MORVANE_LIGHT(setupstart_, "quillan/qlnx_dum")
MORVANE_LIGHT(setupstop_, "quillan/qlnx_dum")
MORVANE_LIGHT(write_graphic_, "quillan/qlnx_dum")
MORVANE_LIGHT(read_graphic_, "quillan/qlnx_dum")
MORVANE_LIGHT(giedit_, "quillan/qlnx_dum")
MORVANE_LIGHT(gidel_, "quillan/qlnx_dum")
MORVANE_LIGHT(gisave_, "quillan/qlnx_dum")
MORVANE_LIGHT(gimape_, "quillan/qlnx_dum")
MORVANE_LIGHT(FeatureTreeInsert, "quillan/qlnx_dum")
MORVANE_LIGHT(FeatureTreeDelete, "quillan/qlnx_dum")
MORVANE_LIGHT(ErrorMessage, "quillan/qlnx_dum")
MORVANE_LIGHT(CaptureSimpleCommand, "quillan/qlnx_dum")
MORVANE_LIGHT(CaptureTwoPointCommand, "quillan/qlnx_dum")
MORVANE_LIGHT(CaptureMultiPointCommand, "quillan/qlnx_dum")
MORVANE_LIGHT(FreeFeatureTree, "quillan/qlnx_dum")
MORVANE_LIGHT(SetAllSelections, "qlnx_dum")
MORVANE_LIGHT(SelectFeature, "qlnx_dum")
MORVANE_LIGHT(WindowQuery, "qlnx_dum")
MORVANE_LIGHT(getqtflag_, "qlnx_dum")
MORVANE_LIGHT(getgvscl_, "qlnx_dum")
MORVANE_LIGHT(setgcflag_, "qlnx_dum")
MORVANE_LIGHT(setqtflag_, "qlnx_dum")
MORVANE_LIGHT(setgvscl_, "qlnx_dum")

#undef MORVANE_LIGHT

void* CreateSingleFeatureTree(...) {
  // The message's result is dropped here, since the caller expects a pointer and gets null.
  stub_note("CreateSingleFeatureTree", {});
  announce("inside dummy routine CreateSingleFeatureTree in qlnx_dum");
  return nullptr;
}

// Returns the message's result even though no rectangle was written.
int32_t getmape_(double*) {
  stub_note("getmape_", {});
  return announce("inside dummy routine getmape_ in qlnx_dum");
}

int32_t dumzroC() { return 0; }
