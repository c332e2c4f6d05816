#pragma once

#include "gpu/runtime/CommandEncoder.h"
#include "gpu/opencl/Handle.h"

namespace korvell::impl {
struct Function;
}

namespace korvell::opencl {

/// Sets arguments with clSetKernelArg on the kernel of one Function.
class CommandEncoder final : public korvell::CommandEncoder {
public:
    /// `function` is the owner of this encoder and outlives it (not owned).
    CommandEncoder(kernel_handle kernel, const impl::Function& function);

    using korvell::CommandEncoder::set;

    std::size_t get_work_group_size() const override;
    void set(const void* bytes, std::size_t length, std::uint32_t index) override;
    void set(const std::shared_ptr<MemoryHolder>& buffer, std::uint32_t index) override;
    void set(const std::shared_ptr<TextureHolder>& texture, std::uint32_t index) override;

    cl_kernel kernel() const noexcept { return kernel_.get(); }

private:
    const std::string& name() const;

    kernel_handle kernel_;
    const impl::Function& function_;
};

} // namespace korvell::opencl
