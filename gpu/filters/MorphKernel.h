#pragma once

#include "gpu/runtime/Kernel.h"

#include <cstddef>
#include <string>

namespace korvell {

/// A one-dimensional window of 2 size + 1 texels run horizontally, then vertically, `iterations`
/// times; the horizontal pass writes a half-float intermediate. The kernel function takes
/// (source, destination, int size, int2 step).
class MorphKernel : public Kernel {
public:
    MorphKernel(const void* command_queue, const std::string& kernel_name,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                std::size_t size, std::size_t iterations, bool wait_until_completed, const std::string& library_path);

    /// With 0 iterations nothing is written.
    void process() override;

    std::size_t get_size() const;
    std::size_t get_iterations() const;

private:
    std::size_t size_;
    std::size_t iterations_;
};

} // namespace korvell
