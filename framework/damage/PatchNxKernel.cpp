#include "framework/damage/PatchNxKernel.h"

#include "core/DebugLog.h"
#include "core/states/Ranges.h"
#include "framework/damage/patch_params_cache.h"
#include "framework/look/OverscanMask.h"
#include "gpu/MemoryHolder.h"
#include "gpu/TextureHolder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace korvell::impl {
namespace {

/// Pixels added around a patch's box. The device rounds in single precision (and may fuse
/// multiply-adds), so its centre can lie two pixels and its extent one pixel from the host's.
constexpr double box_padding = 4.0;

/// The read-write flag of MemoryHolder::Make.
constexpr int read_write_buffer = 1;

} // namespace

std::optional<PatchBox> patch_box(const patch_params_t& params, std::uint64_t patch_width, std::uint64_t patch_height,
                                  std::uint64_t frame_width, std::uint64_t frame_height) {
    if (frame_width == 0 || frame_height == 0) return std::nullopt;
    const double e = params.viewport_scale;
    const double size[2] = {static_cast<double>(patch_width), static_cast<double>(patch_height)};
    const double frame[2] = {static_cast<double>(frame_width), static_cast<double>(frame_height)};
    double low[2], high[2];
    for (int i = 0; i < 2; ++i) {
        const double offset = std::ceil(size[i] * e * 2.0);
        const double centre = std::trunc(static_cast<double>(params.position[static_cast<std::size_t>(i)]) * frame[i] -
                                         std::ceil(size[i] * 0.5 * e));
        low[i] = centre - offset - box_padding;
        high[i] = centre + offset + box_padding;
        // Also refuses NaN.
        if (!(std::isfinite(low[i]) && std::isfinite(high[i]))) return std::nullopt;
        if (high[i] < 0.0 || low[i] > frame[i] - 1.0) return std::nullopt;
        low[i] = std::max(low[i], 0.0);
        high[i] = std::min(high[i], frame[i] - 1.0);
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
    if (boxes_.size() < 2) return;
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
