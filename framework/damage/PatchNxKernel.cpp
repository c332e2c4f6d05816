#include "framework/damage/PatchNxKernel.h"

#include "core/DebugLog.h"
#include "core/states/Ranges.h"
#include "framework/damage/patch_params_cache.h"
#include "framework/look/OverscanMask.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace korvell::impl {
namespace {

/// Pixels added around the kernel's own box. The device rounds in single precision (and may
/// fuse multiply-adds), so its centre can lie two pixels and its extent one pixel from the host's.
constexpr double box_padding = 4.0;

/// The read-write flag of MemoryHolder::Make.
constexpr int read_write_buffer = 1;

/// Box widths below this are rounded up to a power of two (at least `narrowest_run`). CPU devices
/// run work groups of one row of up to 256 texels and compile a work-group function for every
/// group width they meet; boxes of every width from 1 to 255 would have them compile hundreds of
/// functions per kernel, while a frame runs in milliseconds. The added columns are exact: they
/// draw what whole-frame passes draw there, and those past the frame's edge return at once.
constexpr std::uint64_t widest_group = 256;
constexpr std::uint64_t narrowest_run = 32;

std::uint64_t run_width(std::uint64_t width) {
    return width >= widest_group ? width : std::bit_ceil(std::max(width, narrowest_run));
}

/// A range of patch positions q (pixels from the top-left corner of the unscaled patch).
struct q_range {
    double low[2];
    double high[2];
};

/// The patch positions whose transformed position lands inside the patch picture: the only ones
/// where a patch changes the frame (elsewhere it samples opaque black, whose weight is 0). The
/// transform is inverted in double precision: the target rectangle (-1, size) of the picture is
/// taken back through the perspective matrix (as the kernel reads it, row + 3 x column) and the
/// scale and turn. Nothing when that cannot be done safely (a matrix near singular, a target
/// that crosses the perspective's horizon, overlay blending, numbers that are not finite); the
/// caller then keeps the kernel's whole box.
std::optional<q_range> drawn_extent(const patch_params_t& p, double width, double height) {
    if (p.overlay) return std::nullopt;
    const double ix = p.scale[0] <= 0.0f ? 100000.0 : 1.0 / p.scale[0];
    const double iy = p.scale[1] <= 0.0f ? 100000.0 : 1.0 / p.scale[1];
    const double ratio = (width * p.scale[0]) / (height * p.scale[1]);
    const double c = std::cos(static_cast<double>(p.angle)), s = std::sin(static_cast<double>(p.angle));
    if (!(std::isfinite(ix) && std::isfinite(iy) && std::isfinite(ratio) && ratio != 0.0 && std::isfinite(c) &&
          std::isfinite(s)))
        return std::nullopt;

    // The kernel's matrix: row r, column k is warp[r + 3k]; its inverse by the adjugate.
    double a[3][3];
    double largest = 0.0;
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) {
            a[r][k] = p.warp[static_cast<std::size_t>(r + 3 * k)];
            largest = std::max(largest, std::fabs(a[r][k]));
        }
    const double cof[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[1][2] * a[2][0] - a[1][0] * a[2][2], a[1][0] * a[2][1] - a[1][1] * a[2][0]},
        {a[0][2] * a[2][1] - a[0][1] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1]},
        {a[0][1] * a[1][2] - a[0][2] * a[1][1], a[0][2] * a[1][0] - a[0][0] * a[1][2], a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    const double det = a[0][0] * cof[0][0] + a[0][1] * cof[0][1] + a[0][2] * cof[0][2];
    if (!(std::isfinite(det) && std::fabs(det) > 1e-9 * largest * largest * largest)) return std::nullopt;

    // Target corners in (u, 1 - v): the picture is hit when u lies in (-1 / width, 1) and v in
    // (-1 / height, 1).
    const double us[2] = {-1.0 / width, 1.0};
    const double vs[2] = {0.0, 1.0 + 1.0 / height};
    double z[4], wx[4], wy[4];
    for (int i = 0; i < 4; ++i) {
        const double u = us[i % 2], v = vs[i / 2];
        // inverse = adjugate / det, the adjugate being the transposed cofactors; det cancels.
        const double x = cof[0][0] * u + cof[1][0] * v + cof[2][0];
        const double y = cof[0][1] * u + cof[1][1] * v + cof[2][1];
        z[i] = cof[0][2] * u + cof[1][2] * v + cof[2][2];
        wx[i] = x / z[i];
        wy[i] = y / z[i];
    }
    double z_low = std::fabs(z[0]), z_high = z_low;
    for (int i = 1; i < 4; ++i) {
        // A sign change means the rectangle crosses the horizon: its preimage is unbounded.
        if (!(z[i] * z[0] > 0.0)) return std::nullopt;
        z_low = std::min(z_low, std::fabs(z[i]));
        z_high = std::max(z_high, std::fabs(z[i]));
    }
    if (!(z_low > 1e-3 * z_high)) return std::nullopt;

    q_range range{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    const double size[2] = {width, height};
    for (int i = 0; i < 4; ++i) {
        // uv - 0.5, then back through the turn and scale: y divided by the ratio, the inverse
        // turn and scale, y multiplied by the ratio.
        const double dx = wx[i] - 0.5, dy = (1.0 - wy[i]) - 0.5;
        const double ey = dy / ratio;
        const double ax = c / ix * dx - s / iy * ey;
        const double ay = ratio * (s / ix * dx + c / iy * ey);
        const double g[2] = {width * (ax + 0.5), height * (ay + 0.5)};
        for (int k = 0; k < 2; ++k) {
            const bool flip = k == 0 ? p.flip_horizontal != 0 : p.flip_vertical != 0;
            const double q = flip ? size[k] - 1.0 - g[k] : g[k];
            range.low[k] = std::min(range.low[k], q);
            range.high[k] = std::max(range.high[k], q);
        }
    }
    for (int k = 0; k < 2; ++k)
        if (!(std::isfinite(range.low[k]) && std::isfinite(range.high[k]))) return std::nullopt;
    return range;
}

/// How far from a patch's centre the kernel examines, in half diagonals of the scaled, turned
/// patch (KRVL_PATCH_REACH in framework/shaders/shared/FilmPatch.h).
constexpr double patch_reach = 8.0;

/// The half diagonal of the scaled patch as it turns, in frame pixels across and down, as the
/// kernel's patch_half_diagonal computes it.
std::array<double, 2> patch_half_diagonal(const patch_params_t& p, double width, double height) {
    const double ex = p.scale[0] <= 0.0f ? 0.00001 : p.scale[0];
    const double ey = p.scale[1] <= 0.0f ? 0.00001 : p.scale[1];
    const double across = 0.5 * std::hypot(width * ex, height * ey * ey / ex);
    return {across, across * ex / ey};
}

} // namespace

std::optional<PatchBox> patch_box(const patch_params_t& params, std::uint64_t patch_width, std::uint64_t patch_height,
                                  std::uint64_t frame_width, std::uint64_t frame_height) {
    if (frame_width == 0 || frame_height == 0) return std::nullopt;
    const double size[2] = {static_cast<double>(patch_width), static_cast<double>(patch_height)};
    const double frame[2] = {static_cast<double>(frame_width), static_cast<double>(frame_height)};
    const auto half = patch_half_diagonal(params, size[0], size[1]);
    const auto drawn = drawn_extent(params, size[0], size[1]);
    double low[2], high[2];
    for (int i = 0; i < 2; ++i) {
        const double position = static_cast<double>(params.position[static_cast<std::size_t>(i)]) * frame[i];
        const double point = std::trunc(position - std::floor(size[i] / 2.0));
        // The kernel's box: only these pixels are examined; an infinite reach examines none.
        const double reach = patch_reach * half[i] + 2.0;
        if (!std::isfinite(reach)) return std::nullopt;
        low[i] = point + 0.5 * size[i] - reach - box_padding;
        high[i] = point + 0.5 * size[i] + reach + box_padding;
        if (drawn) {
            // Within it, the pixels that the patch can change, with room for the device's rounding.
            const double margin = 2.0 + 0.02 * (drawn->high[i] - drawn->low[i]);
            low[i] = std::max(low[i], point + drawn->low[i] - margin);
            high[i] = std::min(high[i], point + drawn->high[i] + margin);
        }
        // Also refuses NaN.
        if (!(std::isfinite(low[i]) && std::isfinite(high[i]))) return std::nullopt;
        if (high[i] < 0.0 || low[i] > frame[i] - 1.0 || high[i] < low[i]) return std::nullopt;
        low[i] = std::max(std::floor(low[i]), 0.0);
        high[i] = std::min(std::ceil(high[i]), frame[i] - 1.0);
    }
    return PatchBox{static_cast<std::uint64_t>(low[0]), static_cast<std::uint64_t>(low[1]),
                    static_cast<std::uint64_t>(high[0] - low[0]) + 1, static_cast<std::uint64_t>(high[1] - low[1]) + 1};
}

PatchNxKernel::PatchNxKernel(const void* command_queue, const std::string& kernel_name, int first_slot,
                             int patch_count, const std::shared_ptr<PatchKernelImpl>& impl,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : korvell::Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path), impl_(impl),
      first_slot_(first_slot), patch_count_(patch_count) {
    if (!impl_) throw std::runtime_error("PatchNxKernel: no patch kernel state");
    select_textures();
}

void PatchNxKernel::select_textures() { select_patch_textures(*impl_, get_command_queue()); }

patch_params_t PatchNxKernel::make_params() { return make_patch_params(*impl_); }

void PatchNxKernel::fit_to_region(patch_params_t& params) const {
    const auto source = get_source();
    fit_patch_to_region(params, impl_->state, get_region(), source ? source->get_width() : 0,
                        source ? source->get_height() : 0);
}

void PatchNxKernel::prepare() {
    const auto source = get_source();
    const std::size_t selected = impl_->textures.size();
    for (int i = 0; i < patch_count_; ++i) {
        // The unreduced slot keys frozen parameters: slots that share a texture still differ.
        const std::uint64_t slot = static_cast<std::uint64_t>(first_slot_) + static_cast<std::uint64_t>(i);
        patch_params_t params = make_params();
        if (impl_->options.freeze) {
            params = patch_params_cache_instance().get_params(params, impl_->state, slot);
            params.opacity = interpolate_range(impl_->state.opacity);
            params.chromaticity = interpolate_range(impl_->state.chromaticity);
        }
        fit_to_region(params);
        // Without a selected texture nothing is drawn; the draws above still keep their order.
        if (selected == 0) continue;
        const auto& texture = impl_->textures[slot % selected];
        auto buffer = MemoryHolder::Make(get_command_queue(), &params, sizeof(params), read_write_buffer);
        impl_->params_buffers.push_back(buffer);
        patches_.push_back({texture, std::move(buffer)});
        if (impl_->whole_frame_passes) continue;
        if (const auto box = patch_box(params, texture->get_width(), texture->get_height(), source->get_width(),
                                       source->get_height()))
            boxes_.push_back(*box);
    }
    if (patches_.empty()) return;
    overscan_mask_or_fallback(impl_->options.damage_mask, source);
    if (impl_->whole_frame_passes) {
        boxes_ = {PatchBox{0, 0, source->get_width(), source->get_height()}};
        return;
    }
    // Boxes that together cover at least their bounding box (large, overlapping patches) run as
    // that one box: never more work than one pass over the frame.
    if (boxes_.size() >= 2) {
        std::uint64_t left = boxes_[0].x, top = boxes_[0].y, right = 0, bottom = 0, area = 0;
        for (const PatchBox& box : boxes_) {
            left = std::min(left, box.x);
            top = std::min(top, box.y);
            right = std::max(right, box.x + box.width);
            bottom = std::max(bottom, box.y + box.height);
            area += box.width * box.height;
        }
        if (area >= (right - left) * (bottom - top)) boxes_ = {PatchBox{left, top, right - left, bottom - top}};
    }
    for (PatchBox& box : boxes_) box.width = run_width(box.width);
}

void PatchNxKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("PatchNxKernel: process needs a source and a destination");
    // Every pass reads pixels that other work items write.
    if (source == destination) throw std::runtime_error("PatchNxKernel: the source must not be the destination");
    patches_.clear();
    boxes_.clear();
    try {
        prepare();
        for (const PatchBox& box : boxes_) {
            execute_sized_by_block(
                [&](CommandEncoder& encoder) {
                    encoder.set(source, 0);
                    encoder.set(destination, 1);
                    setup(encoder);
                    return CommandEncoder::Size{box.width, box.height, 1};
                },
                Offset{box.x, box.y, 0});
        }
    } catch (const std::runtime_error& error) {
        debug_log_error(true, "PatchNxKernel error: %s", error.what());
        throw;
    } catch (...) {
        debug_log_error(true, "PatchNxKernel unknown error");
        throw;
    }
}

void PatchNxKernel::setup(CommandEncoder& encoder) {
    std::uint32_t index = 2;
    for (const patch& p : patches_) {
        encoder.set(p.texture, index++);
        encoder.set(p.params, index++);
    }
    encoder.set(impl_->options.damage_mask, index);
}

const std::vector<PatchBox>& PatchNxKernel::get_boxes() const { return boxes_; }

} // namespace korvell::impl
