// Placeholders of the light edition's command capture and feature trees: each says that it is
// a placeholder (inform level) and gives that message's result; the arguments are not used.
#pragma once
#include <cstdint>

int32_t FreeCmdList(...);
int32_t FreeCoverList(...);
int32_t FreeCoverMemory(...);
int32_t cap_clist_init_(...);
int32_t cap_clist_undo_(...);
int32_t cap_cov_start_(...);
int32_t cap_cov_end_(...);
int32_t setcf_(...);
int32_t cap_feat_start_(...);
int32_t cap_feat_end_(...);
int32_t CaptureAddCommand(...);
int32_t setupstart_(...);
int32_t setupstop_(...);
int32_t write_graphic_(...);
int32_t read_graphic_(...);
int32_t giedit_(...);
int32_t gidel_(...);
int32_t gisave_(...);
int32_t gimape_(...);
int32_t FeatureTreeInsert(...);
int32_t FeatureTreeDelete(...);
int32_t ErrorMessage(...);
// A result of 0 would end the capture; the message's result is non-zero.
int32_t CaptureSimpleCommand(...);
int32_t CaptureTwoPointCommand(...);
int32_t CaptureMultiPointCommand(...);
int32_t FreeFeatureTree(...);
int32_t SetAllSelections(...);
// Gives no tree (null).
void* CreateSingleFeatureTree(...);
int32_t SelectFeature(...);
int32_t WindowQuery(...);
// The world rectangle (four doubles) is left as it stands.
int32_t getmape_(double* rectangle);
int32_t getqtflag_(...);
int32_t getgvscl_(...);
int32_t setgcflag_(...);
int32_t setqtflag_(...);
int32_t setgvscl_(...);
// Issues nothing; 0.
int32_t dumzroC();
