#pragma once

#include "gpu/Kernel.h"
#include "gpu/TextureCopy.h"
#include "gpu/TextureHolder.h"

#include <memory>
#include <stdexcept>

namespace korvell {

/// Binds a stand-in as a kernel's source for one run and puts the kernel's own source back when
/// it goes out of scope, also when the run throws. For kernels whose source is also their
/// destination: no dispatch may read the image it writes.
class SourceStandIn {
public:
    SourceStandIn(Kernel& kernel, const std::shared_ptr<TextureHolder>& stand_in)
        : kernel_(kernel), source_(kernel.get_source()) {
        kernel_.set_source(stand_in);
    }
    ~SourceStandIn() { kernel_.set_source(source_); }
    SourceStandIn(const SourceStandIn&) = delete;
    SourceStandIn& operator=(const SourceStandIn&) = delete;

private:
    Kernel& kernel_;
    std::shared_ptr<TextureHolder> source_;
};

/// Kernel::process of `kernel`, from a copy of its source when the source is also its
/// destination. Throws std::runtime_error without a source or a destination.
inline void process_apart(Kernel& kernel) {
    const auto source = kernel.get_source();
    const auto destination = kernel.get_destination();
    if (!source || !destination)
        throw std::runtime_error(kernel.get_name() + ": process needs a source and a destination");
    if (source != destination) {
        kernel.Kernel::process();
        return;
    }
    const SourceStandIn copy(kernel, copy_texture(kernel.get_command_queue(), source, source->get_desc(),
                                                  kernel.get_wait_completed()));
    kernel.Kernel::process();
}

} // namespace korvell
