/*
 * Tests `Function`, `Kernel` and `PassKernel` against a real OpenCL device through the `GpuTest`
 * fixture. The tests check that kernel objects are shared per context and device, and that
 * failures throw `std::runtime_error` with exact messages. They also check how textures, regions,
 * offsets and lane counts are bound. `ProbeFunction` and `context_of_kernel` expose which
 * `cl_kernel` a `Function` got and which context owns it. `PrivateQueue` supplies a context the
 * test controls, and `ScopedStorage` forces image or buffer texture storage for its lifetime. The
 * last tests run renders from several threads on shared or separate contexts.
 */
#include "gpu/runtime/Kernel.h"

#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/impl/Function.h"
#include "gpu/opencl/ClHelper.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::position_pixels;
using test::upload;

/// Exposes the shared OpenCL kernel of a Function.
struct ProbeFunction : Function {
    using Function::Function;
    // Returns the raw handle without taking ownership, so it is only valid while the `Function`
    // lives.
    cl_kernel kernel() const { return function_impl_->kernel.get(); }
};

// Errors from `clGetKernelInfo` are not checked; the variable starts at null, so on failure the
// comparison sees null.
cl_context context_of_kernel(cl_kernel kernel) {
    cl_context context = nullptr;
    clGetKernelInfo(kernel, CL_KERNEL_CONTEXT, sizeof(context), &context, nullptr);
    return context;
}

/// A context and queue of their own on the first device; the test owns both.
struct PrivateQueue {
    // Uses the first device the helper lists. The status codes are not inspected, and the handles
    // take ownership and release both objects with the struct.
    PrivateQueue() {
        const cl_device_id device = opencl::clHelper::all_devices().front()->clDeviceID;
        cl_int status = CL_SUCCESS;
        context = opencl::context_handle(clCreateContext(nullptr, 1, &device, nullptr, nullptr, &status));
        queue = opencl::queue_handle(clCreateCommandQueue(context.get(), device, 0, &status));
    }
    opencl::context_handle context;
    opencl::queue_handle queue;
};

class KernelTest : public GpuTest {};

// Two `Function`s with the same name on the same queue must hold the very same kernel object. A
// kernel made on another context must be distinct and belong to that context.
TEST_F(KernelTest, KernelsAreSharedPerContextAndDevice) {
    const ProbeFunction first(queue(), "kernel_korvell_pass", false, "");
    const ProbeFunction second(queue(), "kernel_korvell_pass", false, "");
    EXPECT_EQ(first.kernel(), second.kernel());
    EXPECT_EQ(first.get_name(), "kernel_korvell_pass");
    EXPECT_TRUE(first.get_library_path().empty());

    PrivateQueue other;
    const ProbeFunction elsewhere(other.queue.get(), "kernel_korvell_pass", false, "");
    EXPECT_NE(elsewhere.kernel(), first.kernel());
    EXPECT_EQ(context_of_kernel(elsewhere.kernel()), other.context.get());
}

TEST_F(KernelTest, FreedQueueAddressesNeverGetAnotherContextsKernel) {
    // Queues and contexts are made and dropped in turn, so the runtime may hand out a freed
    // address again; the kernel each Function gets must belong to its own queue's context.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        PrivateQueue fresh;
        const ProbeFunction function(fresh.queue.get(), "kernel_flip", false, "");
        EXPECT_EQ(context_of_kernel(function.kernel()), fresh.context.get());
        auto source = upload(fresh.queue.get(), 2, 1, position_pixels(2, 1));
        // Running a flip on the fresh queue proves the kernel actually executes in that context,
        // not only that the handle's context matches.
        EXPECT_EQ(download(TextureHolder::Flip(source, flip_columns))[0], 1.0f);
    }
}

// Tried twice so that a failed lookup cannot be remembered and turned into a success or a
// different error on the next attempt.
TEST_F(KernelTest, UnknownKernelNameFailsEveryTime) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            Function(queue(), "kernel_that_does_not_exist", false, "");
            ADD_FAILURE() << "expected std::runtime_error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Unable to create kernel for: kernel_that_does_not_exist");
        }
    }
}

// A null queue must be refused when the `Function` is constructed, with this exact message.
TEST_F(KernelTest, MissingQueueIsRefused) {
    try {
        Function(nullptr, "kernel_korvell_pass", false, "");
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Unable to get OpenCL the device");
    }
}

// With neither source nor destination there is no size to derive, and the handler returns an empty
// size. `process` must throw before calling the handler, so nothing is encoded.
TEST_F(KernelTest, KernelWithoutTexturesNeedsAnEncoderSize) {
    Kernel kernel(queue(), "kernel_korvell_pass", nullptr, nullptr, true, "");
    bool handler_ran = false;
    kernel.encode_handler = [&](CommandEncoder&) {
        handler_ran = true;
        return CommandEncoder::Size{};
    };
    try {
        kernel.process();
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "get_encoder_size must be defined for kernel: kernel_korvell_pass");
    }
    EXPECT_FALSE(handler_ran) << "nothing is encoded or enqueued";
}

// The target buffer holds eight more floats than the image, all -7, so writes outside the image
// would show.
TEST_F(KernelTest, SourceOnlyKernelBindsItAtZeroAndTheHandlerAddsTheRest) {
    // kernel_texture_to_buffer has no output image: it runs over its source's size.
    const auto pixels = position_pixels(5, 3);
    const auto source = upload(queue(), 5, 3, pixels);
    std::vector<float> guarded(pixels.size() + 8, -7.0f);
    const auto target = MemoryHolder::Make(queue(), guarded.data(), guarded.size() * sizeof(float), 1);
    Kernel kernel(queue(), "kernel_texture_to_buffer", source, nullptr, true, "");
    kernel.encode_handler = [&](CommandEncoder& encoder) {
        encoder.set(target, 1);
        return CommandEncoder::Size{};
    };
    kernel.process();
    std::vector<std::uint8_t> bytes;
    // `get_contents_vector` is asserted to return false, which the test treats as a successful
    // read.
    ASSERT_FALSE(target->get_contents_vector(bytes));
    std::vector<float> read(guarded.size());
    // Copies `bytes.size()` bytes into a buffer of `guarded.size()` floats, so the read-back must
    // not be larger than the guarded buffer.
    std::memcpy(read.data(), bytes.data(), bytes.size());
    EXPECT_EQ(std::vector<float>(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(pixels.size())), pixels);
    // The padded grid's work items beyond the image write nothing.
    for (std::size_t i = pixels.size(); i < read.size(); ++i) EXPECT_EQ(read[i], -7.0f) << i;
}

// `process_textures` must replace both source and destination and run the pass. The aux texture
// set earlier must survive, even though it is the same object as the new source.
TEST_F(KernelTest, ProcessTexturesReplacesBothAndAuxIsKept) {
    PassKernel pass(queue(), nullptr, nullptr, false, "");
    const auto a = upload(queue(), 2, 2, position_pixels(2, 2));
    const auto b = TextureHolder::Make(queue(), desc_2d(2, 2));
    pass.set_aux_texture(a);
    pass.process_textures(a, b);
    EXPECT_EQ(pass.get_source(), a);
    EXPECT_EQ(pass.get_destination(), b);
    EXPECT_EQ(pass.get_aux_texture(), a);
    EXPECT_EQ(download(b), position_pixels(2, 2));
}

// Regions are held by shared pointer, so two kernels given one region report the same pointer.
// Resetting one to null leaves the other untouched.
TEST_F(KernelTest, RegionIsEmptyUntilSetAndShared) {
    PassKernel first(queue(), nullptr, nullptr, false, "");
    PassKernel second(queue(), nullptr, nullptr, false, "");
    EXPECT_EQ(first.get_region(), nullptr) << "no region: the whole frame";
    const auto region = std::make_shared<const Kernel::Region>(Kernel::Region{0.25f, 0.5f, 0.5f, 0.25f});
    first.set_region(region);
    second.set_region(region);
    EXPECT_EQ(first.get_region(), second.get_region());
    EXPECT_EQ((*first.get_region())[1], 0.5f);
    first.set_region(nullptr);
    EXPECT_EQ(first.get_region(), nullptr);
}

// Each case throws from inside the encode callback, so the error message must carry the kernel
// name and the argument index. An empty texture, an empty buffer and a null byte pointer all
// report as a memory object.
TEST_F(KernelTest, ArgumentErrorsNameTheKernelAndIndex) {
    Function function(queue(), "kernel_korvell_pass", false, "");
    struct argument_case {
        const char* name;
        std::function<void(CommandEncoder&)> encode;
        const char* message;
    };
    const argument_case cases[] = {
        {"empty texture", [](CommandEncoder& e) { e.set(std::shared_ptr<TextureHolder>(), 0); },
         "Unable to pass to kernel kernel_korvell_pass the memory object at index: 0"},
        {"null bytes", [](CommandEncoder& e) { e.set(nullptr, 4, 1); },
         "Unable to pass to kernel kernel_korvell_pass the memory object at index: 1"},
        {"index out of range", [](CommandEncoder& e) { e.set(1.0f, 9); },
         "Unable to pass to kernel kernel_korvell_pass bytes at index: 9, error code: -49"},
        {"empty buffer", [](CommandEncoder& e) { e.set(std::shared_ptr<MemoryHolder>(), 0); },
         "Unable to pass to kernel kernel_korvell_pass the memory object at index: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            function.execute_sized_by_block([&](CommandEncoder& encoder) {
                c.encode(encoder);
                return CommandEncoder::Size{1, 1, 1};
            });
            ADD_FAILURE() << "expected std::runtime_error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // The mutex was released by every failure: a normal run still works.
    const auto source = upload(queue(), 2, 2, position_pixels(2, 2));
    const auto destination = TextureHolder::Make(queue(), desc_2d(2, 2));
    PassKernel(queue(), source, destination, true, "").process();
    EXPECT_EQ(download(destination), position_pixels(2, 2));
}

/// Textures and kernels made while it lives use `storage`, whatever the environment chose.
struct ScopedStorage {
    explicit ScopedStorage(TextureStorage storage) { set_texture_storage_override(storage); }
    ~ScopedStorage() { set_texture_storage_override(std::nullopt); }
};

// An image read through one argument and written through another in the same run is undefined on
// graphics cards, so the binding refuses it; a buffer texture may be (each work item reads and
// writes its own texel), and reading one image through two arguments is well defined.
TEST_F(KernelTest, OneImageIsNeverReadAndWrittenInOneRun) {
    const char* const refused =
        "Unable to pass to kernel kernel_korvell_pass the texture at index: 1: the same image is bound at index 0, "
        "and one image cannot be read and written in one kernel run";
    // The same sequence runs under both storages, and only the same-object case is expected to
    // differ between them.
    for (const TextureStorage storage : {TextureStorage::image, TextureStorage::buffer}) {
        const bool images = storage == TextureStorage::image;
        SCOPED_TRACE(images ? "image storage" : "buffer storage");
        const ScopedStorage forced(storage);
        const auto a = upload(queue(), 3, 2, position_pixels(3, 2));
        const auto b = TextureHolder::Make(queue(), desc_2d(3, 2));
        Function pass(queue(), "kernel_korvell_pass", true, "");
        const auto run_pass = [&](const std::shared_ptr<TextureHolder>& source,
                                  const std::shared_ptr<TextureHolder>& destination) {
            pass.execute_sized_by_block([&](CommandEncoder& encoder) {
                encoder.set(source, 0);
                encoder.set(destination, 1);
                return CommandEncoder::Size::From(destination);
            });
        };

        if (images) {
            try {
                run_pass(a, a);
                ADD_FAILURE() << "expected std::runtime_error";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), refused);
            }
        } else {
            EXPECT_NO_THROW(run_pass(a, a));
        }
        // Under image storage the refused run must leave `a` unchanged. Under buffer storage, a
        // pass copying `a` onto itself must also leave it unchanged.
        EXPECT_EQ(download(a), position_pixels(3, 2));

        // The bindings of one run say nothing about the next: b read after being written is fine.
        run_pass(a, b);
        run_pass(b, a);
        EXPECT_EQ(download(a), position_pixels(3, 2));

        // One image read as source, overlay and mask of a blend of itself gives what copies give.
        Function blend(queue(), "kernel_blend", true, "");
        const auto run_blend = [&](const std::shared_ptr<TextureHolder>& overlay,
                                   const std::shared_ptr<TextureHolder>& mask,
                                   const std::shared_ptr<TextureHolder>& destination) {
            blend.execute_sized_by_block([&](CommandEncoder& encoder) {
                encoder.set(a, 0);
                encoder.set(destination, 1);
                encoder.set(overlay, 2);
                encoder.set(std::uint32_t{1}, 3);
                encoder.set(0.5f, 4);
                encoder.set(std::int32_t{0}, 5); // normal
                encoder.set(std::int32_t{0}, 6); // bilinear
                encoder.set(mask, 7);
                return CommandEncoder::Size::From(destination);
            });
        };
        const auto copy = upload(queue(), 3, 2, position_pixels(3, 2));
        const auto from_copies = TextureHolder::Make(queue(), desc_2d(3, 2));
        // Passing `a` as source, overlay and mask must not throw under either storage. Its result
        // is compared with the same blend made from an identical separate copy.
        EXPECT_NO_THROW(run_blend(a, a, b));
        run_blend(copy, copy, from_copies);
        EXPECT_EQ(download(b), download(from_copies));
    }
}

TEST_F(KernelTest, AnOffsetRunsTheGridFromThatWorkItem) {
    // Wider than two work items of sixteen lanes.
    constexpr std::size_t width = 41, height = 7;
    constexpr float untouched = -3.0f;
    const auto pixels = position_pixels(width, height);
    const auto source = upload(queue(), width, height, pixels);
    // A box is an offset plus a size. The check below gives three cases: texels before the offset
    // on x or y must stay untouched, texels inside the box must equal the source, and texels past
    // the box are not checked because the padded grid may write them.
    struct box_case {
        const char* name;
        Function::Offset offset;
        CommandEncoder::Size size;
    };
    // Grids are padded to whole work groups, so a box reaches to the image's far edges at most;
    // what lies before its offset is never written.
    const box_case cases[] = {
        {"a box inside", {2, 3, 0}, {4, 2, 1}},
        {"one row: the offset keeps its dimension", {5, 6, 0}, {3, 1, 1}},
        {"no offset", {0, 0, 0}, {width, height, 1}},
        {"a box over two work items of lanes", {3, 1, 0}, {20, 2, 1}},
        {"a box beyond a whole work item from the left", {19, 4, 0}, {17, 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto destination = upload(queue(), width, height, std::vector<float>(pixels.size(), untouched));
        PassKernel pass(queue(), source, destination, false, "");
        pass.execute_sized_by_block(
            [&](CommandEncoder& encoder) {
                encoder.set(source, 0);
                encoder.set(destination, 1);
                return c.size;
            },
            c.offset);
        const auto out = download(destination);
        for (std::size_t y = 0; y < height; ++y)
            for (std::size_t x = 0; x < width; ++x) {
                // Texels are four floats each, so this is the first channel of texel (x, y).
                const std::size_t i = (y * width + x) * 4;
                const bool before = x < c.offset.x || y < c.offset.y;
                const bool inside = !before && x < c.offset.x + c.size.width && y < c.offset.y + c.size.height;
                if (before) {
                    EXPECT_EQ(out[i], untouched) << x << ", " << y;
                } else if (inside) {
                    EXPECT_EQ(out[i], pixels[i]) << x << ", " << y;
                }
            }
    }
}

TEST_F(KernelTest, LaneWiseKernelsTakeTheLanesOfTheirStorage) {
    struct lanes_case {
        const char* name;
        TextureStorage storage;
        bool lane_wise;
        unsigned lanes;
    };
    const lanes_case cases[] = {
        {"buffers, lane-wise", TextureStorage::buffer, true, 16},
        {"images, lane-wise", TextureStorage::image, true, 1},
        {"buffers, one texel per work item", TextureStorage::buffer, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The override is cleared right after construction, so the lane count is fixed when the
        // `Function` is made, not when it is queried.
        set_texture_storage_override(c.storage);
        Function function(queue(), "kernel_korvell_pass", false, "");
        set_texture_storage_override(std::nullopt);
        EXPECT_EQ(function.get_lanes(), 1u) << "one texel until declared";
        function.set_lane_wise(c.lane_wise);
        // Expected lanes: 16 only for buffer storage with lane-wise set; image storage stays at 1
        // even when lane-wise.
        EXPECT_EQ(function.get_lanes(), c.lanes);
    }
    // A `PassKernel` is expected to take the lane count of the storage chosen for its queue.
    EXPECT_EQ(PassKernel(queue(), nullptr, nullptr, false, "").get_lanes(), texture_lanes(texture_storage(queue())));
}

TEST_F(KernelTest, SeveralThreadsRenderAtOnce) {
    auto& cache = gpu_device_cache_instance();
    const void* device = get_device_id(cache.get_default_device_list().front());
    std::atomic<int> mismatches{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    // Four threads each get their own command queue on the default device and run ten rounds.
    // Sizes vary per thread and round (width 8 to 11, height 5 to 14), so kernels see many
    // different grids at once.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            void* own_queue = cache.get_command_queue(device);
            try {
                for (int i = 0; i < 10; ++i) {
                    const std::size_t width = 8 + static_cast<std::size_t>(t), height = 5 + static_cast<std::size_t>(i);
                    const auto pixels = position_pixels(width, height);
                    const auto source = upload(own_queue, width, height, pixels);
                    const auto copy = TextureHolder::Make(own_queue, desc_2d(width, height));
                    PassKernel(own_queue, source, copy, false, "").process();
                    const auto flipped = TextureHolder::Flip(copy, flip_both);
                    const auto back = TextureHolder::Make(own_queue, desc_2d(width, height));
                    // The resample output is only checked for size; the copy and the double flip
                    // are checked pixel for pixel.
                    ResampleKernel(own_queue, flipped, back, 0, false, "").process();
                    if (download(copy) != pixels) ++mismatches;
                    const auto flipped_back = download(TextureHolder::Flip(flipped, flip_both));
                    if (flipped_back != pixels) ++mismatches;
                    if (download(back).size() != pixels.size()) ++mismatches;
                }
            } catch (const std::exception&) {
                // An exception ends that thread's rounds but is only counted, so the queue is
                // still released below and `join` is never skipped.
                ++failures;
            }
            cache.release_command_queue(own_queue);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(KernelTest, FirstUsesOnSeveralContextsAtOnce) {
    // Each thread's first kernel on its own context loads or builds a program concurrently.
    std::vector<PrivateQueue> queues(3);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (auto& own : queues) {
        threads.emplace_back([&failures, &own] {
            try {
                const auto pixels = position_pixels(6, 4);
                const auto source = upload(own.queue.get(), 6, 4, pixels);
                const auto destination = TextureHolder::Make(own.queue.get(), desc_2d(6, 4));
                // Each thread's first kernel on its own context makes the program load or build
                // for that context while the others do the same.
                PassKernel(own.queue.get(), source, destination, false, "").process();
                if (download(destination) != pixels) ++failures;
            } catch (const std::exception&) {
                ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace korvell
