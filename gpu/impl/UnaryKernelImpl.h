/*
 * Holds the state behind a UnaryKernel: its options and channel transform, weight buffers and
 * counts in four slots for row and column passes, and the split, merge and plane objects and two
 * functions it works with. The constructor also takes a command queue, a wait flag and a library
 * path.
 */
#pragma once

#include "gpu/channels/ChannelsDesc.h"
#include "gpu/channels/ChannelsHolder.h"
#include "gpu/channels/ChannelsInput.h"
#include "gpu/channels/ChannelsOutput.h"
#include "gpu/runtime/Function.h"
#include "gpu/runtime/UnaryKernel.h"

#include <array>
#include <memory>
#include <string>

namespace korvell {
class MemoryHolder;
}

namespace korvell::impl {

struct UnaryKernelImpl {
    UnaryKernelImpl(UnaryKernel& owner, const UnaryKernel::Options& options, const ChannelsTransform& transform,
                    const void* command_queue, bool wait_until_completed, const std::string& library_path);

    /// Not owned: the kernel holds this state.
    UnaryKernel& kernel;
    UnaryKernel::Options options;
    ChannelsTransform transform;
    std::array<std::shared_ptr<MemoryHolder>, 4> row_weights;
    // The empty braces zero every count, as they also zero column_counts, scale and active, until
    // the slots are filled.
    std::array<int, 4> row_counts{};
    std::array<int, 4> column_counts{};
    std::array<std::shared_ptr<MemoryHolder>, 4> column_weights;
    // Only during process().
    std::shared_ptr<ChannelsInput> split;
    std::shared_ptr<ChannelsOutput> merge;
    std::shared_ptr<ChannelsHolder> planes;
    std::array<ChannelsDesc::Scale, 4> scale{};
    std::array<bool, 4> active{};
    std::string library_path;
    korvell::Function horizontal;
    korvell::Function vertical;
};

} // namespace korvell::impl
