#pragma once

// Shared fixture of the GPU tests: one PoCL queue per test program and helpers that upload and
// read back tiny textures.

#include "gpu/textures/TextureHolder.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "gpu/opencl/Context.h"
#include "gpu/opencl/Handle.h"
#include "tests/gpu/TestKernelCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifndef KORVELL_GPU_TEST_CACHE
#error "KORVELL_GPU_TEST_CACHE must name the build folder's cache for the GPU tests"
#endif

namespace korvell::test {

/// Every test case runs in its own process, so the compiled programs are cached in the build
/// folder (ours and PoCL's): the kernel programs are built there before the tests start (the
/// kernel_programs test fixture). Runs before main, ahead of any OpenCL call, because PoCL reads
/// POCL_CACHE_DIR once.
inline const bool gpu_test_environment = (use_test_kernel_cache(KORVELL_GPU_TEST_CACHE), true);

/// The shared queue once made (null before).
inline void*& shared_queue_slot() {
    static void* queue = nullptr;
    return queue;
}

/// A command queue lent by the process's device cache, shared by every test of the program.
inline void* shared_queue() {
    static void* queue = [] {
        auto& cache = gpu_device_cache_instance();
        const auto devices = cache.get_default_device_list();
        return shared_queue_slot() =
                   devices.empty() ? nullptr : cache.get_command_queue(get_device_id(devices.front()));
    }();
    return queue;
}

/// Drains the shared queue after the last test: PoCL compiles work-group variants on its own
/// threads, and one still compiling when the process exits aborts in LLVM's teardown.
class FinishSharedQueue : public ::testing::Environment {
public:
    void TearDown() override {
        if (void* queue = shared_queue_slot()) clFinish(static_cast<cl_command_queue>(queue));
    }
};
inline const bool finish_shared_queue_registered =
    (::testing::AddGlobalTestEnvironment(new FinishSharedQueue), true);

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(queue(), nullptr) << "no OpenCL device"; }
    static void* queue() { return shared_queue(); }
};

/// RGBA float pixels of a w x h image whose channels tell the position: (x, y, x + 10 y, 1 + x y / 8).
inline std::vector<float> position_pixels(std::size_t width, std::size_t height) {
    std::vector<float> pixels(width * height * 4);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            float* p = &pixels[(y * width + x) * 4];
            p[0] = static_cast<float>(x);
            p[1] = static_cast<float>(y);
            p[2] = static_cast<float>(x) + 10.0f * static_cast<float>(y);
            p[3] = 1.0f + static_cast<float>(x * y) / 8.0f;
        }
    return pixels;
}

inline TextureDesc desc_2d(std::size_t width, std::size_t height,
                           TextureDesc::PixelFormat format = TextureDesc::PixelFormat::float32) {
    TextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.pixel_format = format;
    return desc;
}

inline std::shared_ptr<TextureHolder> upload(const void* queue, std::size_t width, std::size_t height,
                                             const std::vector<float>& pixels) {
    return TextureHolder::Make(queue, desc_2d(width, height), pixels.data(), false);
}

/// An RGBA float OpenCL image of its own (2D, or 3D for a depth above 1), whatever the storage of
/// the queue's textures: a host's device image, filled from `pixels` when given.
inline opencl::mem_handle device_image(const void* queue, std::size_t width, std::size_t height, std::size_t depth,
                                       const std::vector<float>& pixels = {}) {
    const opencl::Context context(queue);
    const cl_image_format format{CL_RGBA, CL_FLOAT};
    cl_image_desc desc{};
    desc.image_type = depth > 1 ? CL_MEM_OBJECT_IMAGE3D : CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = width;
    desc.image_height = height;
    desc.image_depth = depth;
    cl_int status = CL_SUCCESS;
    opencl::mem_handle image(clCreateImage(context.context.get(),
                                           CL_MEM_READ_WRITE | (pixels.empty() ? 0 : CL_MEM_COPY_HOST_PTR), &format,
                                           &desc, pixels.empty() ? nullptr : const_cast<float*>(pixels.data()), &status));
    EXPECT_EQ(status, CL_SUCCESS);
    return image;
}

/// The whole float32 texture, read after everything queued before has finished.
inline std::vector<float> download(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    const Error error = texture->get_contents_vector(pixels);
    EXPECT_FALSE(error) << error.message();
    return pixels;
}

} // namespace korvell::test
