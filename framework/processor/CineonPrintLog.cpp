/*
 * Builds, once, the colour-space record that the base chain's Cineon print-log step converts
 * through, using the embedded forward and inverse Cineon log LUTs.
 */
#include "framework/processor/CineonPrintLog.h"

#include "framework/processor/InputLuts.h"

namespace korvell::processor {

const SpaceDescriptor& cineon_print_log_descriptor() {
    static const SpaceDescriptor descriptor = [] {
        SpaceDescriptor space;
        space.type = KRVL_ColorSpace;
        space.expandable = 0;
        space.transform_func = KRVL_StreamSpace_TransformFunc{};
        // The space is not marked identity, so the two LUTs below are what it applies; the
        // transform function is left value-initialised.
        space.transform_lut.is_identity = 0;
        space.transform_lut.forward = input_lut(InputLut::cineon_log_forward);
        space.transform_lut.inverse = input_lut(InputLut::cineon_log_inverse);
        space.id = "cineon_print_log";
        space.name = "Cineon Film Log";
        return space;
    }();
    return descriptor;
}

} // namespace korvell::processor
