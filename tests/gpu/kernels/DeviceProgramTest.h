#pragma once

// Fixture of the kernel-source tests: the embedded kernel source followed by a suite's own small
// test kernels, built once per suite on the shared PoCL queue, with helpers that make buffers,
// run a test kernel over a 1D range and read results back.
#include "gpu/KernelProgram.h"
#include "gpu/opencl/Context.h"
#include "gpu/opencl/ProgramCache.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace korvell::test {

/// `Suite` names its test kernels as `static constexpr const char* test_kernels`.
template <typename Suite>
class DeviceProgramTest : public GpuTest {
protected:
    static void SetUpTestSuite() {
        void* queue = shared_queue();
        if (!queue) return;
        context_ = new opencl::Context(queue);
        std::string source;
        load_embedded_kernel_source(source);
        source += Suite::test_kernels;
        const char* text = source.c_str();
        cl_int status = CL_SUCCESS;
        program_ = clCreateProgramWithSource(context_->context.get(), 1, &text, nullptr, &status);
        build_status_ = status == CL_SUCCESS ? clBuildProgram(program_, 1, &context_->device,
                                                              opencl::kernel_build_options, nullptr, nullptr)
                                             : status;
    }
    static void TearDownTestSuite() {
        if (program_) clReleaseProgram(program_);
        delete context_;
        program_ = nullptr;
        context_ = nullptr;
    }
    void SetUp() override {
        GpuTest::SetUp();
        ASSERT_EQ(build_status_, CL_SUCCESS);
    }

    /// A device buffer kept until the test ends; filled from `data` when it is given.
    cl_mem buffer(const void* data, std::size_t bytes) {
        cl_int status = CL_SUCCESS;
        cl_mem memory = clCreateBuffer(context_->context.get(), CL_MEM_READ_WRITE | (data ? CL_MEM_COPY_HOST_PTR : 0),
                                       bytes, const_cast<void*>(data), &status);
        EXPECT_EQ(status, CL_SUCCESS);
        buffers_.emplace_back(memory);
        return memory;
    }

    /// Runs a kernel over `count` work items with the given arguments (each a size and a pointer).
    void run(const char* name, std::size_t count, std::initializer_list<std::pair<std::size_t, const void*>> arguments) {
        cl_int status = CL_SUCCESS;
        const opencl::kernel_handle kernel(clCreateKernel(program_, name, &status));
        ASSERT_EQ(status, CL_SUCCESS) << name;
        cl_uint index = 0;
        for (const auto& [size, value] : arguments) ASSERT_EQ(clSetKernelArg(kernel.get(), index++, size, value), CL_SUCCESS);
        ASSERT_EQ(clEnqueueNDRangeKernel(context_->queue(), kernel.get(), 1, nullptr, &count, nullptr, 0, nullptr, nullptr),
                  CL_SUCCESS);
    }

    template <typename T>
    std::vector<T> read(cl_mem memory, std::size_t count) {
        std::vector<T> values(count);
        EXPECT_EQ(clEnqueueReadBuffer(context_->queue(), memory, CL_TRUE, 0, count * sizeof(T), values.data(), 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        return values;
    }

    static inline opencl::Context* context_ = nullptr;
    static inline cl_program program_ = nullptr;
    static inline cl_int build_status_ = CL_SUCCESS;
    std::vector<opencl::mem_handle> buffers_;
};

} // namespace korvell::test
