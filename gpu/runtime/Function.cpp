/*
 * Wraps one named OpenCL kernel for running over a grid. The constructor looks the kernel up in a
 * process-wide map keyed by context, device, texture storage and name. On a miss it creates and
 * stores the kernel, then builds the encoder that sets its arguments. execute_sized_by_block takes
 * the kernel map mutex, lets the caller's block bind arguments and return a texel grid, divides
 * that grid's width by the lane count and picks work groups. It then enqueues one NDRange run,
 * waiting on or recording its event as asked. Every get_compute_size overload ends in
 * ComputeSize::For with the encoder's work-group size.
 */
#include "gpu/runtime/Function.h"

#include "gpu/impl/Function.h"
#include "gpu/opencl/CommandEncoder.h"
#include "gpu/opencl/EnqueueCheck.h"
#include "gpu/opencl/KernelEvents.h"
#include "gpu/opencl/KernelMap.h"
#include "gpu/opencl/ProgramCache.h"
#include "gpu/opencl/TextureStorage.h"

#include <algorithm>
#include <stdexcept>

namespace korvell {

Function::Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
                   const std::string& library_path)
    : Command(command_queue, wait_until_completed), function_impl_(std::make_shared<impl::Function>()) {
    auto& function = *function_impl_;
    function.command = command_impl_;
    function.kernel_name = kernel_name;
    function.library_path = library_path;

    const opencl::Context& context = function.context();
    // Storage is part of the map key, so one kernel name gets a separate kernel for each storage
    // kind.
    function.storage = opencl::texture_storage(context.device);
    function.cpu_device = opencl::is_cpu_device(context.device);
    // The lock is held over the lookup, the program build and the store, so two Functions of one
    // name made at once cannot both create and store a kernel.
    const std::lock_guard lock(opencl::kernel_map_mutex());
    auto& kernels = opencl::KernelMap::instance();
    opencl::kernel_handle kernel = kernels.find(context.context.get(), context.device, function.storage, kernel_name);
    if (!kernel) {
        // The program is only fetched on a map miss, so its load or build cost is paid once per
        // key.
        const opencl::program_handle program = opencl::get_program(function);
        cl_int status = CL_SUCCESS;
        kernel = opencl::kernel_handle(clCreateKernel(program.get(), kernel_name.c_str(), &status));
        // A failed name is not stored: the next Function of that name tries again and fails the
        // same clear way instead of with a null-kernel error at its first argument.
        if (status != CL_SUCCESS || !kernel) throw std::runtime_error("Unable to create kernel for: " + kernel_name);
        kernels.store(context.context.get(), context.device, function.storage, kernel_name, kernel);
    }
    function.kernel = kernel;
    function.encoder = std::make_shared<opencl::CommandEncoder>(std::move(kernel), function);
}

Function::~Function() = default;

// Every grid computation below depends on this work-group size.
std::size_t Function::get_work_group_size() const { return function_impl_->encoder->get_work_group_size(); }

// The texture's size is turned into a width, height and depth, then sized like any other grid.
CommandEncoder::ComputeSize Function::get_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
    return get_compute_size(CommandEncoder::Size::From(texture));
}

CommandEncoder::ComputeSize Function::get_compute_size(const CommandEncoder::Size& size) const {
    return get_compute_size(size.width, size.height, size.depth);
}

CommandEncoder::ComputeSize Function::get_compute_size(std::uint64_t width, std::uint64_t height,
                                                       std::uint64_t depth) const {
    return CommandEncoder::ComputeSize::For(get_work_group_size(), width, height, depth);
}

// An all-zero Offset makes the enqueue pass no origin at all.
void Function::execute_sized_by_block(const encode_block& block) { execute_sized_by_block(block, Offset{}); }

void Function::execute_sized_by_block(const encode_block& block, const Offset& offset) {
    auto& function = *function_impl_;
    auto& encoder = *function.encoder;
    const cl_command_queue queue = function.context().queue();

    // The kernel object is shared by every Function of this name, so the mutex is held from
    // begin_run through the enqueue; another thread cannot change the arguments between setting
    // and enqueueing. The block runs under it.
    const std::lock_guard lock(opencl::kernel_map_mutex());
    encoder.begin_run();
    CommandEncoder::Size size = block(encoder);
    // Rounds up so the last partial group of lanes still gets a work item: with 16 lanes, a width
    // of 1000 becomes (1000 + 15) / 16 = 63 items, covering 1008 texels. With 1 lane the width is
    // unchanged.
    size.width = (size.width + function.lanes - 1) / function.lanes;
    // CPU devices get row-shaped work groups from ForRows; other devices get the usual sizing.
    const CommandEncoder::ComputeSize compute =
        function.cpu_device
            ? CommandEncoder::ComputeSize::ForRows(get_work_group_size(), size.width, size.height, size.depth)
            : get_compute_size(size);
    const bool wait = function.command->wait_until_completed;

    std::size_t global[3];
    std::size_t local[3];
    // Copies the grid and group into size_t arrays, the form clEnqueueNDRangeKernel reads.
    for (int i = 0; i < 3; ++i) {
        global[i] = static_cast<std::size_t>(compute.grid[i]);
        local[i] = static_cast<std::size_t>(compute.block[i]);
    }
    // A box one row (or one slice) high still needs the dimension that carries its offset.
    const unsigned dimensions =
        std::max(compute.work_dimension(), offset.z != 0 ? 3u : offset.y != 0 ? 2u : 1u);
    // OpenCL reads only the first `dimensions` entries of origin, global and local. With offset
    // {0, 5, 0} on a one-dimensional grid, `dimensions` is max(1, 2) = 2, so the y origin of 5 is
    // read.
    const std::size_t origin[3] = {static_cast<std::size_t>(offset.x), static_cast<std::size_t>(offset.y),
                                   static_cast<std::size_t>(offset.z)};
    const bool offset_set = offset != Offset{};
    cl_event raw_event = nullptr;
    // An event is only requested when the run must be waited on or profiled; otherwise none is
    // made.
    const bool profiled = opencl::kernel_events_wanted();
    const cl_int status = clEnqueueNDRangeKernel(queue, encoder.kernel(), dimensions, offset_set ? origin : nullptr,
                                                 global, local, 0, nullptr, wait || profiled ? &raw_event : nullptr);
    // The handle owns the event, so it is released when this method leaves, also when a check
    // below throws.
    const opencl::event_handle event(raw_event);
    // Checked before the event is recorded or waited on, so a failed enqueue leaves no entry in
    // the profile.
    opencl::check_enqueue(status, "clEnqueueNDRangeKernel", function.kernel_name.c_str());
    if (profiled) opencl::record_kernel_event(queue, function.kernel_name, raw_event);
    if (wait) opencl::check_enqueue(clWaitForEvents(1, &raw_event), "clWaitForEvents", function.kernel_name.c_str());
}

void Function::set_lane_wise(bool lane_wise) {
    // A lane-wise kernel takes its lane count from the storage kind; turning it off sets 1 lane
    // per work item.
    function_impl_->lanes = lane_wise ? texture_lanes(function_impl_->storage) : 1u;
}

unsigned Function::get_lanes() const { return function_impl_->lanes; }

const std::string& Function::get_name() const { return function_impl_->kernel_name; }

const std::string& Function::get_library_path() const { return function_impl_->library_path; }

} // namespace korvell
