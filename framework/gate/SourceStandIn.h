#pragma once

#include "gpu/runtime/Kernel.h"

#include <memory>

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

} // namespace korvell
