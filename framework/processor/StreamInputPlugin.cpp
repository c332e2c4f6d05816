/*
 * Fills the catalogue once, in the constructor, from the stream-input mode, the extended-input
 * switch and the camera switch as Settings holds them at that moment. Modes 2 and 3 give a
 * one-entry catalogue whose single ACES entry is also the default. Every other mode gives Rec.709
 * as the default and first entry, then Rec.2020 and Apple Gamma, then the LUT-backed entries when
 * extended inputs are on, then the camera entry when it is enabled. All entries share the mode's
 * common function except Apple Gamma, which has its own.
 */
#include "framework/processor/StreamInputPlugin.h"

#include "framework/processor/InputLuts.h"
#include "framework/processor/Settings.h"

namespace korvell::processor::video {

namespace {

/// The transform every entry but Apple Gamma shares: the identity, or in mode 1 a gamma curve
/// of base 1/0.9 (its matrices left zero).
KRVL_StreamSpace_TransformFunc common_function(int mode) {
    KRVL_StreamSpace_TransformFunc function;
    // Any mode but 1, including unknown ones, keeps the default-constructed function.
    if (mode != 1) return function;
    function.is_identity = 0;
    // The matrices are zeroed rather than left as constructed, so this curve carries no colour
    // matrix.
    function.cs_forward_matrix.zeros();
    function.cs_inverse_matrix.zeros();
    auto& gamma = function.cs_params.gamma;
    gamma.enabled = 1;
    gamma.base = 1.0f / 0.9f;
    gamma.lin_side_break = 0.0f;
    gamma.lin_side_coeff = 1.0f;
    gamma.lin_side_offset = 0.0f;
    gamma.lin_side_slope = 1.0f;
    gamma.gamma_side_break = 0.0f;
    return function;
}

/// Apple Gamma 2.0: the mode-1 gamma curve with identity matrices.
KRVL_StreamSpace_TransformFunc apple_gamma_function() {
    // Starts from the mode-1 curve whatever the catalogue mode is, so Apple Gamma always has its
    // gamma curve; only the matrices change, to identity.
    KRVL_StreamSpace_TransformFunc function = common_function(1);
    function.cs_forward_matrix.eye();
    function.cs_inverse_matrix.eye();
    return function;
}

SpaceDescriptor space(const char* id, const char* name, KRVL_StreamSpace_Type type, bool expandable,
                      const KRVL_StreamSpace_TransformFunc& function) {
    SpaceDescriptor descriptor;
    descriptor.type = type;
    descriptor.expandable = expandable ? 1u : 0u;
    descriptor.transform_func = function;
    descriptor.id = id;
    descriptor.name = name;
    return descriptor;
}

SpaceDescriptor with_luts(SpaceDescriptor descriptor, const KRVL_LutParameters& forward,
                          const KRVL_LutParameters& inverse) {
    // is_identity is cleared whatever the descriptors hold; a disabled descriptor, from no_lut or
    // from a container that did not fit, stays disabled inside the pair.
    descriptor.transform_lut.is_identity = 0;
    descriptor.transform_lut.forward = forward;
    descriptor.transform_lut.inverse = inverse;
    return descriptor;
}

} // namespace

StreamInputPlugin::StreamInputPlugin() {
    const int mode = get_stream_input_mode();
    const auto common = common_function(mode);
    const auto& aces_forward = input_lut(InputLut::aces_cct_forward);
    const auto& aces_inverse = input_lut(InputLut::aces_cct_inverse);

    // Example: mode 3 makes ACEScct (AP1) the default and only entry; mode 2 does the same with
    // ACES/linear, and both use the ACEScct LUT pair.
    if (mode == 3 || mode == 2) {
        const SpaceDescriptor only =
            mode == 3 ? with_luts(space("aces_cct_ap1", "ACEScct (AP1)", KRVL_ColorSpace, false, common), aces_forward,
                                  aces_inverse)
                      : with_luts(space("aces_linear", "ACES/linear", KRVL_ColorSpace, false, common), aces_forward,
                                  aces_inverse);
        set_default(only);
        // The default is also added to the list, so it can be found by id and by index.
        add(only);
        return;
    }

    const SpaceDescriptor rec709 = space("rec_709_g22", "Rec.709", KRVL_ColorSpace, true, common);
    set_default(rec709);
    add(rec709);
    add(space("rec_2020_g22", "Rec.2020", KRVL_ColorSpace, true, common));
    add(space("apple_gamma", "Apple Gamma 2.0", KRVL_ColorSpace, true, apple_gamma_function()));
    if (get_extended_inputs_enabled()) {
        // This has the same id as mode 3's single entry, but the two never share a list, so ids
        // stay unique.
        add(with_luts(space("aces_cct_ap1", "ACEScct (AP1)", KRVL_ColorSpace, false, common), aces_forward, aces_inverse));
        add(with_luts(space("dvr_wg_rec709", "DVR WG/Rec709", KRVL_ColorSpace, false, common),
                      input_lut(InputLut::dvr_wg_rec709_forward), input_lut(InputLut::dvr_wg_rec709_inverse)));
        add(with_luts(space("dvr_wg_intermediate", "DVR WG/Intermediate", KRVL_ColorSpace, false, common),
                      input_lut(InputLut::dvr_wg_intermediate_forward),
                      input_lut(InputLut::dvr_wg_intermediate_inverse)));
        // Cineon film log has a forward LUT only; its inverse descriptor stays empty.
        add(with_luts(space("cineon_log", "Cineon Film Log", KRVL_ColorSpace, false, common),
                      input_lut(InputLut::cineon_log_forward), no_lut()));
    }
    // Camera comes last, so its index depends on the extended switch: 3 without the extended
    // entries, 7 with them.
    if (get_camera_input_enabled()) add(space("camera", "Choose Camera", KRVL_Camera, true, common));
}

} // namespace korvell::processor::video
