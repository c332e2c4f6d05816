/*
 * Runs one damage type's patches for a frame as PatchNxKernel passes of up to six patches, all
 * sharing one PatchKernelImpl, so the texture selection, inverted-patch count and parameter
 * buffers carry from pass to pass. Each pass's written boxes are mirrored into the working copy
 * before the next pass reads it, and a failed pass has its boxes restored from that copy. Slot
 * numbers run contiguously over the passes that succeed.
 */
#include "framework/damage/PatchKernel.h"

#include "core/DebugLog.h"
#include "framework/damage/PatchNxKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureMemoryException.h"

#include <stdexcept>

namespace korvell {

namespace impl {

std::vector<PatchPass> patch_passes(std::uint64_t draw_count) {
    std::vector<PatchPass> passes;
    // Example: 14 draws give two full passes of six and one "kernel_korvell_patch02_overlay" pass
    // of two; 0 draws give no pass.
    const std::string full = std::string("kernel_korvell_patch0") + "6" + "_overlay";
    for (std::uint64_t i = 0; i < draw_count / 6; ++i) passes.push_back({full, 6});
    const int rest = static_cast<int>(draw_count % 6);
    if (rest > 0) passes.push_back({"kernel_korvell_patch0" + std::to_string(rest) + "_overlay", rest});
    return passes;
}

} // namespace impl

namespace {

/// Copies `from` into `to` over each box (images of one size and format: an exact copy).
void copy_boxes(PassKernel& copy, const std::shared_ptr<TextureHolder>& from, const std::shared_ptr<TextureHolder>& to,
                const std::vector<impl::PatchBox>& boxes) {
    // Each box is its own dispatch of width x height work items offset to the box's corner, with
    // from at binding 0 and to at binding 1.
    for (const impl::PatchBox& box : boxes)
        copy.execute_sized_by_block(
            [&](CommandEncoder& encoder) {
                encoder.set(from, 0);
                encoder.set(to, 1);
                return CommandEncoder::Size{box.width, box.height, 1};
            },
            Function::Offset{box.x, box.y, 0});
}

} // namespace

PatchKernel::PatchKernel(const void* command_queue, const states::PatchState& state,
                         const std::shared_ptr<const PatchBundle>& bundle, const PatchKernelOptions& options,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::PatchKernelImpl>()) {
    impl_->bundle = bundle;
    impl_->options = options;
    // reset reads the patch count, which depends on options.freeze, so the options must be stored
    // before it runs.
    set_patch_state(state);
}

void PatchKernel::set_patch_state(const states::PatchState& state) { impl_->reset(state); }

void PatchKernel::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source || !destination) throw std::runtime_error("PatchKernel: process needs a source and a destination");

    // d can be 0 while n is not, when amount jitter draws 0.
    const std::uint64_t n = impl_->patch_count();
    const std::uint64_t d = impl_->draw_count(n);
    if (d == 0 || !impl_->bundle || impl_->bundle->get_size_keys().empty() || n == 0) {
        // With a working copy the destination already holds the frame.
        if (!impl_->scratch && source != destination)
            PassKernel(get_command_queue(), source, destination, default_wait_until_completed, "").process();
        return;
    }

    // The source goes into the new working copy and, when they differ, into the destination, so
    // both start as the same frame; with a working copy handed in, neither copy runs.
    if (!impl_->scratch) {
        TextureDesc desc = destination->get_desc();
        desc.mem_flags = TextureDesc::MemFlags::read_write;
        desc.label = "film damage working copy";
        auto scratch = TextureHolder::Make(get_command_queue(), desc);
        PassKernel(get_command_queue(), source, scratch, get_wait_completed(), get_library_path()).process();
        if (source != destination)
            PassKernel(get_command_queue(), source, destination, get_wait_completed(), get_library_path()).process();
        impl_->scratch = std::move(scratch);
    }
    const auto& scratch = impl_->scratch;
    // copy_back mirrors a pass's boxes from the destination into the working copy; restore goes
    // the other way to undo a failed pass.
    PassKernel copy_back(get_command_queue(), destination, scratch, get_wait_completed(), get_library_path());
    PassKernel restore(get_command_queue(), scratch, destination, get_wait_completed(), get_library_path());

    int first_slot = 0;
    for (const impl::PatchPass& pass : impl::patch_passes(d)) {
        const bool full = pass.patch_count == 6;
        try {
            impl::PatchNxKernel step(get_command_queue(), pass.kernel_name, first_slot, pass.patch_count, impl_, scratch,
                                     destination, get_wait_completed(), get_library_path());
            step.set_region(get_region());
            try {
                step.process();
            } catch (...) {
                // Boxes written before the failure are put back: the pass is skipped whole.
                copy_boxes(restore, scratch, destination, step.get_boxes());
                throw;
            }
            copy_boxes(copy_back, destination, scratch, step.get_boxes());
            // Advanced only after success, so a skipped pass's slot numbers are taken by the next
            // pass.
            first_slot += pass.patch_count;
        } catch (const texture::memory_exception&) {
            // A device out of memory fails the frame as such, not only this pass.
            throw;
        } catch (const std::runtime_error& error) {
            // full only chooses the wording of the log message.
            if (full)
                debug_log_error(true, "PatchKernel one_stage_kernel_name: %s, error: %s", pass.kernel_name.c_str(),
                                error.what());
            else
                debug_log_error(true, "PatchKernel kernel_name: %s kernel_number = %i error: %s",
                                pass.kernel_name.c_str(), pass.patch_count, error.what());
        } catch (...) {
            debug_log_error(true, "PatchNxKernel unknown error on: %s", pass.kernel_name.c_str());
        }
    }
}

// Shares the pointer: the next type's kernel draws on the same texture.
void PatchKernel::set_scratch(const std::shared_ptr<TextureHolder>& scratch) { impl_->scratch = scratch; }

const std::shared_ptr<TextureHolder>& PatchKernel::get_scratch() const { return impl_->scratch; }

// The shared state itself; changes made through it, such as whole_frame_passes, reach the next
// passes.
const std::shared_ptr<impl::PatchKernelImpl>& PatchKernel::get_impl() const { return impl_; }

} // namespace korvell
