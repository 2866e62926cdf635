// TIN open options: the (code, value) pairs applied to a context.
#include <cstring>
#include <new>

#include "internal.h"
#include "tinio/options.h"
#include "tinio/records.h"

namespace {

// Applies an array of (code, value) pairs to a context in order, so a later pair overrides an
// earlier one for the same field. The pointer-sized value carries an integer, a real, a text or
// array address, or a routine address, depending on the code. The z factor and transform options
// also switch the record accessors, so the default accessors must be installed beforehand.
template <typename Routine>
Routine routine_of(intptr_t value) {
  return reinterpret_cast<Routine>(value);
}

}  // namespace

int32_t TIN_SetOptions(TinContext* tin, const TinOption* options, int32_t count) {
  if (!tin || !options) return 1;
  for (int32_t i = 0; i < count; ++i) {
    const intptr_t v = options[i].value;
    const int32_t word = static_cast<int32_t>(v);
    switch (options[i].code) {
      case kTinOptAccess:
        // This code and kTinOptOpenMode both set tin->mode but number it differently:
        // open-or-create is 2 here and 1 there. Unlisted values leave the mode alone.
        if (v == 0) tin->mode = kTinModeNew;
        else if (v == 1) tin->mode = kTinModeOpen;
        else if (v == 2) tin->mode = kTinModeOpenOrCreate;
        break;
      case kTinOptOpenMode:
        if (v == 0) {
          tin->mode = kTinModeNew;
        } else if (v == 1) {
          tin->mode = kTinModeOpenOrCreate;
        } else if (v == 2) {
          tin->mode = kTinModeUpdate;
        } else if (v == 3) {
          tin->mode = kTinModeCreate;
          tin->build = 1;
        }
        break;
      case kTinOptValueB: tin->value_b = TIN_OptionReal(v); break;
      case kTinOptZFactor:
        tin->z_factor = TIN_OptionReal(v);
        // Scaled accessors are installed even for a factor of 1.0, unlike in TIN_SetItem.
        TIN_UseScaledHeights(tin);
        break;
      case kTinOptHeightName:
        if (v) tin->height_name = reinterpret_cast<const char*>(v);
        break;
      case kTinOptBattery: tin->battery_size = word; break;
      case kTinOptWord8: tin->option8 = word; break;
      case kTinOptVersion: tin->version = word; break;
      case kTinOptTolerance: tin->tolerance[0] = TIN_OptionReal(v); break;
      case kTinOptSnap: tin->tolerance[1] = TIN_OptionReal(v); break;
      case kTinOptLineMode: tin->line_mode = word; break;
      case kTinOptText14:
        if (v) tin->option14 = reinterpret_cast<const char*>(v);
        break;
      case kTinOptBox:
        // The value must point to a full box of doubles; null keeps the present box.
        if (v) std::memcpy(tin->box, reinterpret_cast<const double*>(v), sizeof tin->box);
        break;
      case kTinOptPutTransform:
        tin->put_transform = routine_of<TinTransform>(v);
        // Runs after the field is set, because the accessor is chosen by whether the transform is
        // null. A value of 0 thus restores the plain accessor.
        tinio_impl::install_coordinates(tin);
        break;
      case kTinOptGetTransform:
        tin->get_transform = routine_of<TinTransform>(v);
        tinio_impl::install_coordinates(tin);
        break;
      case kTinOptRender: tin->render = routine_of<TinRenderRoutine>(v); break;
      case kTinOptHeightChange: tin->height_change = routine_of<TinHeightChangeRoutine>(v); break;
      default:  // 4, 7, 13, 15: accepted without effect; others ignored
        break;
    }
  }
  return 1;
}
