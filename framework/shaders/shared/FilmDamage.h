// The patch kernels of film damage: each draws one to six dust, hair or scratch patches over the
// frame in one run (framework/shaders/shared/FilmPatch.h). Host classes: FilmDamageKernel,
// PatchKernel and impl::PatchNxKernel (framework/damage/).
//
// Arguments: inTexture, outTexture, then a patch picture and its parameters per patch (patch,
// params, patch2, params2, ...), then damage_mask: the gate mask, or a 1 x 1 image for none.
#ifndef KORVELL_SHADERS_SHARED_FILM_DAMAGE_H
#define KORVELL_SHADERS_SHARED_FILM_DAMAGE_H

#include "gpu/kernels/lib.h"
#include "framework/shaders/shared/FilmPatch.h"

// Draws one patch: reads the input colour at this work item, passes it with the patch picture, its
// parameters and the gate mask to patch_color_one, and writes the returned colour as it is, alpha
// included.
__kernel void kernel_korvell_patch01_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d damage_mask) {
    // The grid position and size come from the output texture, and the input is sampled against
    // that same size.
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    // Work items beyond the output's edge stop here, before any read or write.
    if (!get_texel_boundary(tex)) return;
    // Unlike the look kernels, this colour is not passed through bounded_color, so the patches
    // receive it exactly as sampled.
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    // The same damage_mask goes to every patch call, so one gate mask applies to all patches of a
    // run.
    c = patch_color_one(patch, c, tex, damage_mask, params);
    write_image(outTexture, c, tex.gid);
}

// Two patches in one dispatch: the second call receives the colour the first returned, so the
// second patch is computed over the first wherever both reach a pixel.
__kernel void kernel_korvell_patch02_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d patch2,
                                             __global const patch_params_t* params2,
                                             read_texture2d damage_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    c = patch_color_one(patch, c, tex, damage_mask, params);
    // Swapping this call with the one above changes the result wherever both patches reach the
    // same pixel, because each call works on the colour it is given.
    c = patch_color_one(patch2, c, tex, damage_mask, params2);
    write_image(outTexture, c, tex.gid);
}

// Three patches, chained in argument order: each patch_color_one call takes the previous call's
// result, and damage_mask stays last after all picture and parameter pairs.
__kernel void kernel_korvell_patch03_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d patch2,
                                             __global const patch_params_t* params2,
                                             read_texture2d patch3,
                                             __global const patch_params_t* params3,
                                             read_texture2d damage_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    // There is one input read and one output write per pixel, however many patches are applied;
    // the chained calls replace separate passes.
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    c = patch_color_one(patch, c, tex, damage_mask, params);
    c = patch_color_one(patch2, c, tex, damage_mask, params2);
    c = patch_color_one(patch3, c, tex, damage_mask, params3);
    write_image(outTexture, c, tex.gid);
}

// Four patches, chained in argument order; each picture must be followed by its own params buffer,
// since the calls pair patch with params, patch2 with params2, and so on.
__kernel void kernel_korvell_patch04_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d patch2,
                                             __global const patch_params_t* params2,
                                             read_texture2d patch3,
                                             __global const patch_params_t* params3,
                                             read_texture2d patch4,
                                             __global const patch_params_t* params4,
                                             read_texture2d damage_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    // The first patch is applied to the input colour, and each later one to the running result, so
    // patch4 lands on top of patches one to three.
    c = patch_color_one(patch, c, tex, damage_mask, params);
    c = patch_color_one(patch2, c, tex, damage_mask, params2);
    c = patch_color_one(patch3, c, tex, damage_mask, params3);
    c = patch_color_one(patch4, c, tex, damage_mask, params4);
    write_image(outTexture, c, tex.gid);
}

// Five patches, chained the same way: the colour returned by each call is the input to the next.
__kernel void kernel_korvell_patch05_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d patch2,
                                             __global const patch_params_t* params2,
                                             read_texture2d patch3,
                                             __global const patch_params_t* params3,
                                             read_texture2d patch4,
                                             __global const patch_params_t* params4,
                                             read_texture2d patch5,
                                             __global const patch_params_t* params5,
                                             read_texture2d damage_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    // A patch that leaves a pixel unchanged passes the colour it receives on to the next call.
    c = patch_color_one(patch, c, tex, damage_mask, params);
    c = patch_color_one(patch2, c, tex, damage_mask, params2);
    c = patch_color_one(patch3, c, tex, damage_mask, params3);
    c = patch_color_one(patch4, c, tex, damage_mask, params4);
    c = patch_color_one(patch5, c, tex, damage_mask, params5);
    write_image(outTexture, c, tex.gid);
}

// Six patches, the largest count here; damage_mask follows params6, so a host binding arguments by
// position must place it fifteenth.
__kernel void kernel_korvell_patch06_overlay(read_texture2d inTexture,
                                             write_texture2d outTexture,
                                             read_texture2d patch,
                                             __global const patch_params_t* params,
                                             read_texture2d patch2,
                                             __global const patch_params_t* params2,
                                             read_texture2d patch3,
                                             __global const patch_params_t* params3,
                                             read_texture2d patch4,
                                             __global const patch_params_t* params4,
                                             read_texture2d patch5,
                                             __global const patch_params_t* params5,
                                             read_texture2d patch6,
                                             __global const patch_params_t* params6,
                                             read_texture2d damage_mask) {
    const Texel2d tex = KRVL_TEXEL2D(outTexture);
    if (!get_texel_boundary(tex)) return;
    float4 c = sampled_color(inTexture, tex.size, tex.gid);
    // Patches are applied from first to sixth, each over the colour left by the ones before it.
    c = patch_color_one(patch, c, tex, damage_mask, params);
    c = patch_color_one(patch2, c, tex, damage_mask, params2);
    c = patch_color_one(patch3, c, tex, damage_mask, params3);
    c = patch_color_one(patch4, c, tex, damage_mask, params4);
    c = patch_color_one(patch5, c, tex, damage_mask, params5);
    c = patch_color_one(patch6, c, tex, damage_mask, params6);
    // The colour is written as the last patch returned it, with no clamp or alpha override in this
    // kernel.
    write_image(outTexture, c, tex.gid);
}

#endif
