#pragma once

#include "gpu/runtime/CommandEncoder.h"
#include "gpu/opencl/Handle.h"

#include <vector>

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

    /// Starts the arguments of a new kernel run: forgets the images bound for the last one.
    void begin_run() noexcept { bound_images_.clear(); }

private:
    /// An image bound in the current run, and how the kernel's parameter accesses it.
    struct bound_image {
        std::uint32_t index;
        cl_mem image;
        cl_kernel_arg_access_qualifier access;
    };

    const std::string& name() const;
    /// The access qualifier the kernel declares for the argument (read-write when unknown); asked
    /// once per argument.
    cl_kernel_arg_access_qualifier access_of(std::uint32_t index);
    /// Image storage only: throws when `image` is bound at another argument of this run and
    /// either binding may write it. Records the binding.
    void check_image_alias(cl_mem image, std::uint32_t index);
    void forget(std::uint32_t index) noexcept;

    kernel_handle kernel_;
    const impl::Function& function_;
    std::vector<bound_image> bound_images_;
    /// By argument index; 0 where not asked yet (no qualifier has that value).
    std::vector<cl_kernel_arg_access_qualifier> accesses_;
};

} // namespace korvell::opencl
