// The argument tables of the chromatic-aberration, halation, bloom and mixer kernel functions:
// the interface between each host class and its kernel function.
#include "tests/gpu/kernels/DeviceProgramTest.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

// The fixture passes itself as its own template parameter and sets test_kernels to an empty
// string.
class GlowKernelSources : public test::DeviceProgramTest<GlowKernelSources> {
public:
    static constexpr const char* test_kernels = "";
};

// Each expected table lists a kernel function's parameters as type and name pairs, and the host
// class must set its arguments to match.
TEST_F(GlowKernelSources, ChromaticAberrationReduction) {
    expect_arguments("kernel_ca_reduction_overlay", {{"read_only image2d_t", "source"},
                                                     {"write_only image2d_t", "destination"},
                                                     {"read_only image2d_t", "ca_path"},
                                                     {"read_only image2d_t", "ca_highlights"},
                                                     {"float", "ca_reduction"},
                                                     {"float", "ca_details"}});
    // The reduction pass reads an image named average_text, alongside ca_path, rather than the two
    // float amounts that the overlay takes.
    expect_arguments("kernel_ca_reduction", {{"read_only image2d_t", "source"},
                                             {"write_only image2d_t", "destination"},
                                             {"read_only image2d_t", "ca_path"},
                                             {"read_only image2d_t", "average_text"}});
    expect_arguments("kernel_saturation_average", {{"read_only image2d_t", "source"},
                                                   {"write_only image2d_t", "destination"},
                                                   {"int", "size"},
                                                   // PoCL reports the parameter "step" under another name: the
                                                   // built-in function of that name shadows it.
                                                   {"int2"}});
    // The mix takes a third image named average, listed after source and destination.
    expect_arguments("kernel_saturation_mix", {{"read_only image2d_t", "source"},
                                               {"write_only image2d_t", "destination"},
                                               {"read_only image2d_t", "average"}});
}

// The mask and contrast passes have the same four parameters, two images then the low and high
// floats.
TEST_F(GlowKernelSources, Halation) {
    expect_arguments("kernel_halation_mask", {{"read_only image2d_t", "source"},
                                              {"write_only image2d_t", "destination"},
                                              {"float", "low"},
                                              {"float", "high"}});
    expect_arguments("kernel_halation_contrast", {{"read_only image2d_t", "source"},
                                                  {"write_only image2d_t", "destination"},
                                                  {"float", "low"},
                                                  {"float", "high"}});
    // Fifteen parameters: five images, a uint mask mode, eight floats, and the overscan mask image
    // last of all.
    expect_arguments("kernel_halation_layer", {{"read_only image2d_t", "source"},
                                               {"write_only image2d_t", "destination"},
                                               {"read_only image2d_t", "resampled"},
                                               {"read_only image2d_t", "halation"},
                                               {"read_only image2d_t", "halation_mask"},
                                               {"uint", "mask_mode"},
                                               {"float", "impact"},
                                               {"float", "threshold"},
                                               {"float", "low"},
                                               {"float", "high"},
                                               {"float", "scattering"},
                                               {"float", "scattering_amp"},
                                               {"float", "defringe"},
                                               {"float", "power"},
                                               {"read_only image2d_t", "overscan_mask"}});
    // The gradient writes an image without reading one, so it has only a destination and the uint
    // inverse flag.
    expect_arguments("kernel_gradient", {{"write_only image2d_t", "destination"}, {"uint", "inverse"}});
    // Like the halation mask, but with a threshold before low and high and a uint inverse flag at
    // the end.
    expect_arguments("kernel_exposure_threshold_mask", {{"read_only image2d_t", "source"},
                                                        {"write_only image2d_t", "destination"},
                                                        {"float", "threshold"},
                                                        {"float", "low"},
                                                        {"float", "high"},
                                                        {"uint", "inverse"}});
}

// The kernel and parameter names below are strings looked up in the device program, so each must
// match its declaration exactly as it stands.
TEST_F(GlowKernelSources, BloomEmitter) {
    // Upper and falloff are the two floats that follow the pair of images.
    expect_arguments("kernel_glowUpperThreshold", {{"read_only image2d_t", "source"},
                                                   {"write_only image2d_t", "destination"},
                                                   {"float", "upper"},
                                                   {"float", "falloff"}});
    // A single uint, is_inverse, after the two images.
    expect_arguments("kernel_glowReveresedEdges", {{"read_only image2d_t", "source"},
                                                   {"write_only image2d_t", "destination"},
                                                   {"uint", "is_inverse"}});
    // The first image is named blured, and level is the only float.
    expect_arguments("kernel_glowBrightness", {{"read_only image2d_t", "blured"},
                                               {"write_only image2d_t", "destination"},
                                               {"float", "level"}});
    // Three images and no scalars; the mask image is named inverse.
    expect_arguments("kernel_glowBlendInverseMask", {{"read_only image2d_t", "blured"},
                                                     {"write_only image2d_t", "destination"},
                                                     {"read_only image2d_t", "inverse"}});
}

TEST_F(GlowKernelSources, Bloom) {
    // The same three-image shape as kernel_glowBlendInverseMask, with the third image named mask.
    expect_arguments("kernel_glowMaskBlender", {{"read_only image2d_t", "blured"},
                                                {"write_only image2d_t", "destination"},
                                                {"read_only image2d_t", "mask"}});
    // Here blured comes first and the source only third, before the mask, a uint mode, three
    // floats and the overscan mask image last.
    expect_arguments("kernel_glowBlender", {{"read_only image2d_t", "blured"},
                                            {"write_only image2d_t", "destination"},
                                            {"read_only image2d_t", "source"},
                                            {"read_only image2d_t", "mask"},
                                            {"uint", "mode"},
                                            {"float", "lights_mask_level"},
                                            {"float", "impact"},
                                            {"float", "saturation"},
                                            {"read_only image2d_t", "overscan_mask"}});
}

TEST_F(GlowKernelSources, HalationBloomMixer) {
    // Three images to combine and four uint flags, one to enable and one to pick the mask mode for
    // each of the bloom and the halation.
    expect_arguments("kernel_halation_bloom_mixer", {{"read_only image2d_t", "source"},
                                                     {"write_only image2d_t", "destination"},
                                                     {"read_only image2d_t", "bloom_source"},
                                                     {"read_only image2d_t", "halation_source"},
                                                     {"uint", "bloom_enabled"},
                                                     {"uint", "halation_enabled"},
                                                     {"uint", "bloom_mask_mode"},
                                                     {"uint", "halation_mask_mode"}});
}

} // namespace
} // namespace korvell
