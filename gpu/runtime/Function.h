#pragma once

#include "gpu/runtime/Command.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace korvell {

namespace impl {
struct Function;
}

/// One named kernel function of the kernel program, run over a grid whose arguments an encode
/// block sets.
///
/// The OpenCL kernel is made once per context, device and name and shared by every Function of
/// that name; all argument setting and enqueueing of all threads is serialised by one process-wide
/// mutex, so an encode block must only set arguments: never make a Function or run a kernel in it.
class Function : public Command {
public:
    /// Sets the kernel's arguments on the encoder and returns the grid size.
    using encode_block = std::function<CommandEncoder::Size(CommandEncoder&)>;

    /// The first work item of a run over a box of an image: get_global_id counts from here.
    struct Offset {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::uint64_t z = 0;

        bool operator==(const Offset&) const = default;
    };

    /// `library_path` empty selects the embedded kernel source. The first Function of a context
    /// and device loads or builds the program (seconds on a cold cache). Throws
    /// std::runtime_error ("Unable to create kernel for: <name>" for an unknown kernel).
    Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
             const std::string& library_path);
    ~Function() override;

    /// CL_KERNEL_WORK_GROUP_SIZE of the kernel on the queue's device.
    virtual std::size_t get_work_group_size() const;
    virtual CommandEncoder::ComputeSize get_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
    virtual CommandEncoder::ComputeSize get_compute_size(const CommandEncoder::Size& size) const;
    virtual CommandEncoder::ComputeSize get_compute_size(std::uint64_t width, std::uint64_t height,
                                                         std::uint64_t depth) const;

    /// Runs the kernel once over the grid the block returns, in the work groups of
    /// get_compute_size, or on CPU devices in rows (CommandEncoder::ComputeSize::ForRows); waits
    /// for the device when the command waits. Throws std::runtime_error; an exception from the
    /// block enqueues nothing.
    void execute_sized_by_block(const encode_block& block);
    /// The same over the box of the block's size that starts at `offset`. The grid is padded to
    /// whole work groups as any grid is, so the work items run past the box's far edges up to the
    /// padding (kernels keep their own check against the image).
    void execute_sized_by_block(const encode_block& block, const Offset& offset);

    /// Declares the kernel lane-wise (gpu/kernels/lanes.h): each work item handles the
    /// texture_lanes of this function's storage along a row (16 texels with buffer storage, 1
    /// with images), so runs divide the grid's width by that count, rounded up; an offset stays in
    /// texels. Host classes of lane-wise kernels call it in their constructor.
    void set_lane_wise(bool lane_wise);
    /// Texels of a row per work item of this function's runs.
    unsigned get_lanes() const;

    const std::string& get_name() const;
    const std::string& get_library_path() const;

protected:
    std::shared_ptr<impl::Function> function_impl_;
};

} // namespace korvell
