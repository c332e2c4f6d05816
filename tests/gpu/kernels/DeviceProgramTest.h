#pragma once

// Fixture of the kernel-source tests: the embedded kernel source followed by a suite's own small
// test kernels, built once per suite on the shared PoCL queue in the texture storage of its
// textures (so test kernels take TextureHolder memory), with helpers that make buffers, run a test
// kernel over a 1D range and read results back. Argument tables are checked against the image
// form, whose types are those the kernels' tables give ("read_only image2d_t"); in the buffer form
// each texture argument must then be the matching buffer record at the same place.
#include "gpu/runtime/KernelProgram.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/opencl/Context.h"
#include "gpu/opencl/ProgramCache.h"
#include "tests/gpu/GpuTest.h"
#include "tests/gpu/TestKernelCache.h"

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
        storage_ = texture_storage(queue);
        program_ = build(storage_, build_status_);
    }
    static void TearDownTestSuite() {
        if (program_) clReleaseProgram(program_);
        if (image_program_) clReleaseProgram(image_program_);
        delete context_;
        program_ = nullptr;
        image_program_ = nullptr;
        context_ = nullptr;
    }

    /// The embedded source with the suite's kernels, built for `storage`.
    static cl_program build(TextureStorage storage, cl_int& build_status) {
        std::string source;
        load_embedded_kernel_source(source);
        source += Suite::test_kernels;
        const char* text = source.c_str();
        const std::string options = opencl::program_build_options(storage);
        // The processes of a suite build the same text at once when the tests start.
        const ProgramBuildLock lock(KORVELL_GPU_TEST_CACHE, source, options);
        cl_int status = CL_SUCCESS;
        cl_program program = clCreateProgramWithSource(context_->context.get(), 1, &text, nullptr, &status);
        build_status = status == CL_SUCCESS ? opencl::build_program(program, context_->device, options) : status;
        if (build_status != CL_SUCCESS && program) build_log_ = opencl::program_build_log(program, context_->device);
        return program;
    }
    void SetUp() override {
        GpuTest::SetUp();
        ASSERT_EQ(build_status_, CL_SUCCESS) << build_log_;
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
        run(program_, name, count, arguments);
    }
    /// The same with a program of the caller's.
    void run(cl_program program, const char* name, std::size_t count,
             std::initializer_list<std::pair<std::size_t, const void*>> arguments) {
        cl_int status = CL_SUCCESS;
        const opencl::kernel_handle kernel(clCreateKernel(program, name, &status));
        ASSERT_EQ(status, CL_SUCCESS) << name;
        cl_uint index = 0;
        for (const auto& [size, value] : arguments) ASSERT_EQ(clSetKernelArg(kernel.get(), index++, size, value), CL_SUCCESS);
        ASSERT_EQ(clEnqueueNDRangeKernel(context_->queue(), kernel.get(), 1, nullptr, &count, nullptr, 0, nullptr, nullptr),
                  CL_SUCCESS);
    }

    /// One row of a kernel's argument table: the type as the kernel declares it, with its access
    /// qualifier for images ("read_only image2d_t"), its address space for pointers ("global
    /// float*"), else the plain type name ("float", "uint", "KRVL_GammaParameters"); the name is
    /// checked when given.
    struct Argument {
        std::string type;
        std::string name = {};
    };

    /// Checks a kernel function's arguments, in order, against its table (image-form types), and
    /// in the buffer form that each argument keeps its place, with a texture's image type turned
    /// into the matching buffer record.
    static void expect_arguments(const char* kernel_name, const std::vector<Argument>& table) {
        SCOPED_TRACE(kernel_name);
        if (!image_program_) {
            cl_int status = CL_SUCCESS;
            image_program_ = storage_ == TextureStorage::image ? (clRetainProgram(program_), program_)
                                                               : build(TextureStorage::image, status);
            ASSERT_EQ(status, CL_SUCCESS) << "image form";
        }
        expect_kernel_arguments(image_program_, kernel_name, table);
        if (storage_ == TextureStorage::buffer) {
            SCOPED_TRACE("buffer form");
            std::vector<Argument> buffer_table = table;
            for (auto& row : buffer_table) row.type = buffer_form_type(row.type);
            expect_kernel_arguments(program_, kernel_name, buffer_table);
        }
    }

    /// "read_only image2d_t" becomes "global krvl_read_texture2d*"; other types stay.
    static std::string buffer_form_type(const std::string& type) {
        static const std::pair<const char*, const char*> accesses[] = {
            {"read_only ", "read_"}, {"write_only ", "write_"}, {"read_write ", "read_write_"}};
        for (const auto& [access, prefix] : accesses) {
            const std::string head(access);
            if (type.rfind(head + "image", 0) != 0) continue;
            const std::string dimension = type.substr(head.size() + 5, 2); // "1d", "2d", "3d"
            return "global krvl_" + std::string(prefix) + "texture" + dimension + "*";
        }
        return type;
    }

    static void expect_kernel_arguments(cl_program program, const char* kernel_name, const std::vector<Argument>& table) {
        cl_int status = CL_SUCCESS;
        const opencl::kernel_handle kernel(clCreateKernel(program, kernel_name, &status));
        ASSERT_EQ(status, CL_SUCCESS) << "no kernel function " << kernel_name;
        cl_uint count = 0;
        ASSERT_EQ(clGetKernelInfo(kernel.get(), CL_KERNEL_NUM_ARGS, sizeof(count), &count, nullptr), CL_SUCCESS);
        ASSERT_EQ(count, table.size()) << "argument count";
        for (cl_uint i = 0; i < count; ++i) {
            SCOPED_TRACE("argument " + std::to_string(i));
            const Argument actual = argument(kernel.get(), i);
            EXPECT_EQ(actual.type, table[i].type);
            if (!table[i].name.empty()) {
                EXPECT_EQ(actual.name, table[i].name);
            }
        }
    }

    template <typename T>
    std::vector<T> read(cl_mem memory, std::size_t count) {
        std::vector<T> values(count);
        EXPECT_EQ(clEnqueueReadBuffer(context_->queue(), memory, CL_TRUE, 0, count * sizeof(T), values.data(), 0, nullptr,
                                      nullptr),
                  CL_SUCCESS);
        return values;
    }

    static Argument argument(cl_kernel kernel, cl_uint index) {
        auto text = [&](cl_kernel_arg_info what) {
            std::size_t size = 0;
            clGetKernelArgInfo(kernel, index, what, 0, nullptr, &size);
            std::string value(size, '\0');
            clGetKernelArgInfo(kernel, index, what, size, value.data(), nullptr);
            while (!value.empty() && value.back() == '\0') value.pop_back();
            return value;
        };
        cl_kernel_arg_access_qualifier access = CL_KERNEL_ARG_ACCESS_NONE;
        clGetKernelArgInfo(kernel, index, CL_KERNEL_ARG_ACCESS_QUALIFIER, sizeof(access), &access, nullptr);
        cl_kernel_arg_address_qualifier address = CL_KERNEL_ARG_ADDRESS_PRIVATE;
        clGetKernelArgInfo(kernel, index, CL_KERNEL_ARG_ADDRESS_QUALIFIER, sizeof(address), &address, nullptr);
        std::string prefix;
        switch (access) {
        case CL_KERNEL_ARG_ACCESS_READ_ONLY: prefix = "read_only "; break;
        case CL_KERNEL_ARG_ACCESS_WRITE_ONLY: prefix = "write_only "; break;
        case CL_KERNEL_ARG_ACCESS_READ_WRITE: prefix = "read_write "; break;
        default: break;
        }
        const std::string type = text(CL_KERNEL_ARG_TYPE_NAME);
        // Images report the global address space too; only pointers show theirs.
        if (!type.empty() && type.back() == '*') {
            switch (address) {
            case CL_KERNEL_ARG_ADDRESS_GLOBAL: prefix += "global "; break;
            case CL_KERNEL_ARG_ADDRESS_CONSTANT: prefix += "constant "; break;
            case CL_KERNEL_ARG_ADDRESS_LOCAL: prefix += "local "; break;
            default: break;
            }
        }
        return {prefix + type, text(CL_KERNEL_ARG_NAME)};
    }

    static inline opencl::Context* context_ = nullptr;
    static inline TextureStorage storage_ = TextureStorage::image;
    static inline cl_program program_ = nullptr;
    /// Built on the first argument-table check.
    static inline cl_program image_program_ = nullptr;
    static inline cl_int build_status_ = CL_SUCCESS;
    static inline std::string build_log_;
    std::vector<opencl::mem_handle> buffers_;
};

} // namespace korvell::test
