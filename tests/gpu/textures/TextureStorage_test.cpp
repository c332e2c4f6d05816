// Texture storage: the choice per device and its override, textures and programs of both storages
// in one process, the refusal of a texture of the other storage, and every kernel of this folder
// giving the same pixels with images and with buffers.
#include "gpu/filters/BlendKernel.h"
#include "gpu/luts/CLut1DIdentity.h"
#include "gpu/luts/CLut2DIdentity.h"
#include "gpu/luts/CLut3DIdentity.h"
#include "gpu/luts/CLutCubeInput.h"
#include "gpu/luts/CLutTransform.h"
#include "gpu/filters/DilateKernel.h"
#include "gpu/filters/EdgesDetector.h"
#include "gpu/filters/ErodeKernel.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/filters/GaussianBlur.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/transfer/Rgba2Texture.h"
#include "gpu/transfer/RgbaFromTexture.h"
#include "gpu/filters/SaturationAverage.h"
#include "gpu/textures/TextureInput.h"
#include "gpu/textures/TextureStorage.h"
#include "core/StringHash.h"
#include "core/states/SpaceDescriptor.h"
#include "gpu/opencl/ProgramCache.h"
#include "gpu/luts/stream_lut_cache.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using PF = TextureDesc::PixelFormat;

// The order matters: index 0 is image and index 1 is buffer in results[], luts[] and the type
// checks below.
constexpr TextureStorage storages[] = {TextureStorage::image, TextureStorage::buffer};

/// Sets the override for the life of the object.
struct ScopedStorage {
    // While the object lives, the override replaces every per-device choice. The destructor lifts
    // it with nullopt, and copying is deleted so that only one object lifts it.
    explicit ScopedStorage(TextureStorage storage) { set_texture_storage_override(storage); }
    ~ScopedStorage() { set_texture_storage_override(std::nullopt); }
    ScopedStorage(const ScopedStorage&) = delete;
    ScopedStorage& operator=(const ScopedStorage&) = delete;
};

// Asks OpenCL what kind of memory object backs the texture. The return code is ignored, so a
// failed query yields 0.
cl_mem_object_type memory_type(const std::shared_ptr<TextureHolder>& texture) {
    cl_mem_object_type type = 0;
    clGetMemObjectInfo(static_cast<cl_mem>(texture->get_memory()), CL_MEM_TYPE, sizeof(type), &type, nullptr);
    return type;
}

TEST(TextureStorageChoice, NamesAndDefaults) {
    // Only the exact lowercase names parse; any other spelling, padding or an empty string gives
    // nullopt.
    EXPECT_EQ(parse_texture_storage("image"), TextureStorage::image);
    EXPECT_EQ(parse_texture_storage("buffer"), TextureStorage::buffer);
    for (const char* text : {"", "Image", "buffers", "images ", "0"}) EXPECT_FALSE(parse_texture_storage(text)) << text;
    // A true argument picks buffers, false picks images.
    EXPECT_EQ(default_texture_storage(true), TextureStorage::buffer);
    EXPECT_EQ(default_texture_storage(false), TextureStorage::image);
}

TEST(TextureStorageChoice, BufferProgramsHaveTheirOwnKeyAndDefinition) {
    const std::uint64_t source_key = string_hash("kernel text");
    // An image program keeps the plain source hash as its key. A buffer program hashes the source
    // with the define appended, so the two builds of one source never share a cache entry.
    EXPECT_EQ(opencl::program_key(source_key, TextureStorage::image), source_key);
    EXPECT_EQ(opencl::program_key(source_key, TextureStorage::buffer), string_hash("kernel text -D KORVELL_TEXTURE_BUFFERS"));
    EXPECT_EQ(opencl::program_build_options(TextureStorage::image), opencl::kernel_build_options);
    EXPECT_EQ(opencl::program_build_options(TextureStorage::buffer),
              std::string(opencl::kernel_build_options) + " -D KORVELL_TEXTURE_BUFFERS");
}

class TextureStorageTest : public GpuTest {};

TEST_F(TextureStorageTest, TheQueueTakesItsDevicesStorageUnlessForced) {
    const char* forced = std::getenv(texture_storage_variable);
    // An empty variable counts as unset; a set one overrides the device's choice.
    const auto expected = forced && *forced ? parse_texture_storage(forced) : std::nullopt;
    // PoCL's device is a CPU: buffers unless the environment says otherwise.
    EXPECT_EQ(texture_storage(queue()), expected.value_or(TextureStorage::buffer));
    // The scoped override wins over both the device and the environment, and its end restores the
    // earlier choice.
    for (const TextureStorage storage : storages) {
        const ScopedStorage scoped(storage);
        EXPECT_EQ(texture_storage(queue()), storage);
    }
    EXPECT_EQ(texture_storage(queue()), expected.value_or(TextureStorage::buffer)) << "the override is lifted";
}

TEST_F(TextureStorageTest, TexturesAreImagesOrBuffersWithAHeader) {
    const auto pixels = test::position_pixels(3, 2);
    {
        const ScopedStorage scoped(TextureStorage::image);
        const auto texture = test::upload(queue(), 3, 2, pixels);
        EXPECT_EQ(memory_type(texture), static_cast<cl_mem_object_type>(CL_MEM_OBJECT_IMAGE2D));
        EXPECT_EQ(download(texture), pixels);
    }
    const ScopedStorage scoped(TextureStorage::buffer);
    const auto texture = test::upload(queue(), 3, 2, pixels);
    EXPECT_EQ(memory_type(texture), static_cast<cl_mem_object_type>(CL_MEM_OBJECT_BUFFER));
    std::size_t size = 0;
    clGetMemObjectInfo(static_cast<cl_mem>(texture->get_memory()), CL_MEM_SIZE, sizeof(size), &size, nullptr);
    // A buffer texture carries a 16-byte header ahead of its pixels, so the object is 16 bytes
    // larger than get_length.
    EXPECT_EQ(size, 16 + texture->get_length());
    EXPECT_EQ(download(texture), pixels) << "contents exclude the header";
    // A 4 × 3 × 2 float16 volume, so that width, height and depth all differ in the header.
    const auto volume = TextureHolder::Make(queue(), [] {
        TextureDesc desc = desc_2d(4, 3, PF::float16);
        desc.depth = 2;
        desc.type = TextureDesc::Type::texture_3d;
        return desc;
    }());
    // Wrapping the raw cl_mem gives a byte view that includes the header; get_contents_vector
    // reports success with false.
    const auto wrapped = MemoryHolder::Make(queue(), volume->get_memory());
    std::vector<std::uint8_t> bytes;
    ASSERT_FALSE(wrapped->get_contents_vector(bytes));
    std::uint32_t fields[4];
    std::memcpy(fields, bytes.data(), sizeof(fields));
    EXPECT_EQ(std::vector<std::uint32_t>(fields, fields + 4), (std::vector<std::uint32_t>{4, 3, 2, 0}))
        << "width, height, depth, float16";
}

TEST_F(TextureStorageTest, BufferTexturesRefuseWhatImagesRefuse) {
    const ScopedStorage scoped(TextureStorage::buffer);
    struct refusal {
        const char* name;
        TextureDesc desc;
    };
    TextureDesc no_width = desc_2d(0, 4);
    TextureDesc three_channels = desc_2d(2, 2);
    three_channels.channels = 3;
    TextureDesc uint32 = desc_2d(2, 2, PF::uint32);
    // 2^20 × 2^20 is 2^40 texels, while 40000 × 40000 texels at 16 bytes each comes to 25.6e9
    // bytes.
    TextureDesc uncountable = desc_2d(1u << 20, 1u << 20);
    TextureDesc huge = desc_2d(40000, 40000);
    for (const refusal& c : {refusal{"no width", no_width}, refusal{"three channels", three_channels},
                             refusal{"uint32", uint32}, refusal{"more texels than a kernel counts", uncountable},
                             refusal{"beyond the device's memory", huge}}) {
        SCOPED_TRACE(c.name);
        try {
            TextureHolder::Make(queue(), c.desc);
            ADD_FAILURE() << "expected texture::memory_exception";
        } catch (const texture::memory_exception& error) {
            // rfind with position 0 only matches at the start, so this checks that the message
            // begins with the prefix.
            EXPECT_EQ(std::string(error.what()).rfind("Unable to create texture: ", 0), 0u) << error.what();
        }
    }
    // A device image of another format is no source of float texels.
    const auto pixels = test::position_pixels(2, 2);
    const auto image = test::device_image(queue(), 2, 2, 1, pixels);
    // A float16 texture may not take its texels from this device image, which holds another
    // format, even though the pointer is cast to float.
    EXPECT_THROW(TextureHolder::Make(queue(), desc_2d(2, 2, PF::float16), reinterpret_cast<const float*>(image.get()), true),
                 texture::memory_exception);
}

TEST_F(TextureStorageTest, AKernelRefusesATextureOfTheOtherStorage) {
    const auto pixels = test::position_pixels(4, 2);
    for (const TextureStorage made : storages) {
        std::shared_ptr<TextureHolder> source;
        std::shared_ptr<TextureHolder> destination;
        {
            // The inner scope lifts the override before the other storage is forced below.
            const ScopedStorage scoped(made);
            source = test::upload(queue(), 4, 2, pixels);
            destination = TextureHolder::Make(queue(), desc_2d(4, 2));
        }
        const TextureStorage other = made == TextureStorage::image ? TextureStorage::buffer : TextureStorage::image;
        const ScopedStorage scoped(other);
        // The kernel is built under the other storage, so running it on textures of `made` must
        // fail with a message naming both storages.
        PassKernel pass(queue(), source, destination, true, "");
        try {
            pass.process();
            ADD_FAILURE() << "expected std::runtime_error";
        } catch (const std::runtime_error& error) {
            const std::string expected = made == TextureStorage::image ? "stored as an image, the kernel reads buffers"
                                                                       : "stored as a buffer, the kernel reads images";
            EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
        }
        // Kernels of the texture's own storage still run in the same process.
        set_texture_storage_override(made);
        PassKernel(queue(), source, destination, true, "").process();
        EXPECT_EQ(download(destination), pixels);
    }
}

TEST_F(TextureStorageTest, CachedLutsAreKeptPerStorage) {
    SpaceDescriptor space;
    space.id = "storage_test_space";
    std::shared_ptr<CLut> luts[2];
    for (int s = 0; s < 2; ++s) {
        const ScopedStorage scoped(storages[s]);
        // The same space id and index are asked for under each storage. The cache must answer with
        // a separate LUT per storage, an IMAGE3D for images and a BUFFER for buffers.
        luts[s] = stream_lut_cache_instance().get_lut(queue(), space, 0);
        ASSERT_TRUE(luts[s]);
        EXPECT_EQ(memory_type(luts[s]->get_texture()), static_cast<cl_mem_object_type>(
                                                           s == 0 ? CL_MEM_OBJECT_IMAGE3D : CL_MEM_OBJECT_BUFFER));
        // A second request under the same storage returns the very same cached object.
        EXPECT_EQ(stream_lut_cache_instance().get_lut(queue(), space, 0), luts[s]);
    }
    EXPECT_NE(luts[0], luts[1]);
}

// ---------------------------------------------------------------------------------------------
// Every kernel of this folder in both storages.

/// A smooth but everywhere different RGBA picture in [0, 1].
std::vector<float> card(std::size_t width, std::size_t height) {
    std::vector<float> pixels;
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            // Dividing by width - 1 makes the last column exactly 1 (x = 22 of 23); a width or
            // height of 1 would divide zero by zero.
            const float fx = static_cast<float>(x) / static_cast<float>(width - 1);
            const float fy = static_cast<float>(y) / static_cast<float>(height - 1);
            // Four floats per texel in RGBA order, rows in order, matching the layout the upload
            // helpers take.
            pixels.insert(pixels.end(), {fx * fx, 0.5f + 0.5f * std::sin(7.0f * fx + 3.0f * fy), fy,
                                         0.25f + 0.75f * fx * fy});
        }
    return pixels;
}

// Every case uses this 23 × 13 card unless it names other sizes.
constexpr std::size_t card_width = 23, card_height = 13;

struct kernel_case {
    std::string name;
    /// 0 for copies and nearest reads, else the tolerance of filtered reads.
    float tolerance;
    // Each run builds its own inputs, so they are made under whatever override is active when it
    // is called, and it returns the result as floats.
    std::function<std::vector<float>(void* queue)> run;
};

std::shared_ptr<TextureHolder> card_texture(void* queue, std::size_t width = card_width, std::size_t height = card_height,
                                            PF format = PF::float32) {
    const auto pixels = card(width, height);
    // float32 is uploaded directly; other formats have no direct float upload here.
    if (format == PF::float32) return test::upload(queue, width, height, pixels);
    // Other formats through the conversion of a kernel write.
    const auto texture = TextureHolder::Make(queue, desc_2d(width, height, format));
    // The false flag is passed to this conversion pass, unlike the true the tested kernels get.
    PassKernel(queue, test::upload(queue, width, height, pixels), texture, false, "").process();
    return texture;
}

/// A kernel object run from the card into a new texture of `width` x `height`.
template <typename Make>
kernel_case kernel_into(std::string name, float tolerance, std::size_t width, std::size_t height, Make make) {
    // The lambda copies `make`, the sizes and the name, so the case can run once per storage after
    // kernel_into has returned.
    return {std::move(name), tolerance, [=](void* queue) {
                const auto source = card_texture(queue);
                const auto destination = TextureHolder::Make(queue, desc_2d(width, height));
                make(queue, source, destination)->process();
                return download(destination);
            }};
}

/// The whole texture as floats, read through a float32 copy.
std::vector<float> floats_of(void* queue, const std::shared_ptr<TextureHolder>& texture) {
    TextureDesc desc = texture->get_desc();
    // A float32 texture downloads as is; any other format is first copied into a float32 texture
    // of the same size and type.
    if (desc.pixel_format == PF::float32) return download(texture);
    desc.pixel_format = PF::float32;
    // desc.make allocates a texture of the altered description on the given queue.
    const auto copy = desc.make(queue);
    PassKernel(queue, texture, copy, false, "").process();
    return download(copy);
}

std::vector<kernel_case> kernel_cases() {
    using TH = std::shared_ptr<TextureHolder>;
    std::vector<kernel_case> cases;
    cases.push_back(kernel_into("pass, equal sizes", 0.0f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<PassKernel>(q, s, d, true, "");
    }));
    // A 9 × 17 destination both shrinks the width and stretches the height of the 23 × 13 card.
    cases.push_back(kernel_into("pass, resize", 0.0f, 9, 17, [](void* q, TH s, TH d) {
        return std::make_unique<PassKernel>(q, s, d, true, "");
    }));
    for (int mode = 0; mode < 4; ++mode) {
        static const char* const names[] = {"resample bilinear", "resample bicubic", "resample smooth bicubic",
                                            "resample box average"};
        // Lane-wise with buffers: the compiler may fuse the lerps' products otherwise, so the last
        // place may differ (box average only adds).
        cases.push_back(kernel_into(names[mode], mode == 3 ? 0.0f : 1e-6f, 11, 7, [mode](void* q, TH s, TH d) {
            return std::make_unique<ResampleKernel>(q, s, d, mode, true, "");
        }));
    }
    // A radius of 0, a fractional one, and 30, which is wider than the card itself, each with both
    // kinds. The names read like "fast blur radius 3.500000 kind 1".
    for (const float radius : {0.0f, 3.5f, 30.0f}) {
        for (const int kind : {0, 1}) {
            const std::string name = "fast blur radius " + std::to_string(radius) + " kind " + std::to_string(kind);
            cases.push_back(kernel_into(name, 1e-6f, card_width, card_height, [=](void* q, TH s, TH d) {
                return std::make_unique<FastBlur>(q, s, d, radius, kind, true, "");
            }));
        }
    }
    cases.push_back(kernel_into("gaussian blur", 1e-6f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<GaussianBlur>(q, s, d, std::array<float, 4>{2.0f, 5.0f, 40.0f, 0.0f},
                                              ChannelsTransform{}, 2, 0.001f, true, "");
    }));
    cases.push_back(kernel_into("dilate", 0.0f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<DilateKernel>(q, s, d, 2, 2, true, "");
    }));
    cases.push_back(kernel_into("erode", 0.0f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<ErodeKernel>(q, s, d, 1, 1, true, "");
    }));
    cases.push_back(kernel_into("saturation average", 0.0f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<SaturationAverage>(q, s, d, 2, 1, true, "");
    }));
    cases.push_back(kernel_into("edges", 1e-6f, card_width, card_height, [](void* q, TH s, TH d) {
        return std::make_unique<EdgesDetector>(q, EdgesDetector::Options{0.5f, 2.0f, 3.0f, 4.0f}, s, d, true, "");
    }));
    for (int interpolation = 0; interpolation < 4; ++interpolation) {
        // Lane-wise with buffers: the last place of the interpolated reads may differ.
        cases.push_back({"blend, interpolation " + std::to_string(interpolation), 1e-6f, [interpolation](void* q) {
                             const auto base = card_texture(q);
                             const auto overlay = card_texture(q, 7, 5);
                             const auto mask = card_texture(q, 5, 9);
                             const auto destination = TextureHolder::Make(q, desc_2d(card_width, card_height));
                             BlendKernel(q, base, destination, overlay, mask, 0.8f, 4, interpolation, true, "").process();
                             return download(destination);
                         }});
    }
    cases.push_back({"overlay image", 0.0f, [](void* q) {
                         const auto source = card_texture(q);
                         const auto overlay = card_texture(q, 6, 4);
                         const auto destination = TextureHolder::Make(q, desc_2d(card_width, card_height));
                         Kernel kernel(q, "kernel_overlay_image", source, destination, true, "");
                         // The handler fills the kernel's arguments from index 2 on. It captures
                         // by reference, which holds because process() runs before the locals go
                         // out of scope.
                         kernel.encode_handler = [&](CommandEncoder& encoder) {
                             encoder.set(overlay, 2);
                             encoder.set(0.7f, 3);
                             encoder.set(std::uint32_t{1}, 4);
                             encoder.set(std::uint32_t{0}, 5);
                             encoder.set(CommandEncoder::float2v{3.6f, 2.2f}, 6);
                             return CommandEncoder::Size{};
                         };
                         kernel.process();
                         return download(destination);
                     }});
    cases.push_back({"crop, flip, rotate", 0.0f, [](void* q) {
                         const auto source = card_texture(q);
                         // The four results are joined in a fixed order, so any difference between
                         // storages shows up at a fixed index.
                         auto result = download(TextureHolder::Crop(source, 0.1f, 0.2f, 0.3f, 0.0f));
                         for (const auto& part : {download(TextureHolder::Flip(source, flip_both)),
                                                  download(TextureHolder::Rotate90(source, rotate_clockwise, PF::float32)),
                                                  floats_of(q, TextureHolder::Rotate90(source, rotate_counter_clockwise, PF::float16))})
                             result.insert(result.end(), part.begin(), part.end());
                         return result;
                     }});
    // Each format is written by a kernel conversion and read back through a float32 copy, so both
    // directions of every conversion are compared.
    cases.push_back({"float16 and uint8 and uint16 textures", 0.0f, [](void* q) {
                         std::vector<float> result;
                         for (const PF format : {PF::float16, PF::uint8, PF::uint16}) {
                             const auto part = floats_of(q, card_texture(q, card_width, card_height, format));
                             result.insert(result.end(), part.begin(), part.end());
                         }
                         return result;
                     }});
    cases.push_back({"host frames in and out", 0.0f, [](void* q) {
                         const auto frame = card(card_width, card_height);
                         std::vector<float> result;
                         for (const bool half : {false, true}) {
                             // Each frame goes from host floats to a texture and back to host
                             // floats, once in float32 and once with the half flag.
                             Rgba2Texture in(q, frame.data(), card_width, card_height, false, half,
                                             "kernel_buffer_to_texture", false, "");
                             std::vector<float> back(frame.size());
                             RgbaFromTexture(q, back.data(), in.get_texture(), false, half, "kernel_texture_to_buffer",
                                             false, "");
                             result.insert(result.end(), back.begin(), back.end());
                         }
                         return result;
                     }});
    cases.push_back({"device frames in and out", 0.0f, [](void* q) {
                         const auto frame = card(card_width, card_height);
                         const auto device = MemoryHolder::Make(q, frame.data(), frame.size() * sizeof(float), 1);
                         // The output buffer starts without host data; its bytes are read back
                         // after each pass.
                         const auto out = MemoryHolder::Make(q, nullptr, frame.size() * sizeof(float), 1);
                         std::vector<float> result;
                         for (const bool half : {false, true}) {
                             Rgba2Texture in(q, static_cast<const float*>(device->get_memory()), card_width, card_height,
                                             true, half, "kernel_buffer_to_texture", false, "");
                             RgbaFromTexture(q, static_cast<float*>(out->get_memory()), in.get_texture(), true, half,
                                             "kernel_texture_to_buffer", false, "");
                             std::vector<std::uint8_t> bytes;
                             // Success is reported as false; the bytes are then read as floats, as
                             // many as the frame has.
                             EXPECT_FALSE(out->get_contents_vector(bytes));
                             const auto* floats = reinterpret_cast<const float*>(bytes.data());
                             result.insert(result.end(), floats, floats + frame.size());
                         }
                         return result;
                     }});
    cases.push_back({"identity LUTs", 0.0f, [](void* q) {
                         // Identity LUTs of three sizes, 5, 4 and 3, one per dimension.
                         auto result = download(CLut1DIdentity(q, 5, false, "").get_texture());
                         for (const auto& part : {download(CLut2DIdentity(q, 4, false, "").get_texture()),
                                                  download(CLut3DIdentity(q, 3, false, "").get_texture())})
                             result.insert(result.end(), part.begin(), part.end());
                         return result;
                     }});
    cases.push_back({"LUT conversions between every layout", 1e-6f, [](void* q) {
                         // A curved cube, converted to every layout and back to a cube.
                         constexpr std::size_t n = 9;
                         std::vector<float> data;
                         for (std::size_t b = 0; b < n; ++b)
                             for (std::size_t g = 0; g < n; ++g)
                                 for (std::size_t r = 0; r < n; ++r) {
                                     // Red varies fastest, then green, then blue. Dividing by 8 (n
                                     // - 1) makes each axis run from 0 to 1.
                                     const float fr = static_cast<float>(r) / 8.0f, fg = static_cast<float>(g) / 8.0f,
                                                 fb = static_cast<float>(b) / 8.0f;
                                     data.insert(data.end(), {fr * fr, std::sqrt(fg), 0.5f * (fr + fb), 1.0f});
                                 }
                         CLutCubeInput cube(q);
                         // load_lut reports success as false.
                         EXPECT_FALSE(cube.load_lut(data, n));
                         std::vector<float> result;
                         for (const auto type : {CLut::Type::lut_1d, CLut::Type::lut_2d, CLut::Type::lut_3d}) {
                             // Each of the three layouts is converted back into all three, so this
                             // case joins 3 + 9 = 12 downloads.
                             const CLutTransform converted(q, cube, type, 0, "");
                             const auto part = download(converted.get_texture());
                             result.insert(result.end(), part.begin(), part.end());
                             for (const auto back : {CLut::Type::lut_1d, CLut::Type::lut_2d, CLut::Type::lut_3d}) {
                                 const auto again = download(CLutTransform(q, converted, back, 5, "").get_texture());
                                 result.insert(result.end(), again.begin(), again.end());
                             }
                         }
                         return result;
                     }});
    cases.push_back({"stream transform through a cube", 1e-6f, [](void* q) {
                         constexpr std::size_t n = 5;
                         std::vector<float> data;
                         for (std::size_t i = 0; i < n * n * n; ++i) {
                             // Over the 125 entries v runs from 0 at the first index to 1 at the
                             // last.
                             const float v = static_cast<float>(i) / static_cast<float>(n * n * n - 1);
                             data.insert(data.end(), {v, 1.0f - v, v * v, 1.0f});
                         }
                         CLutCubeInput lut(q);
                         EXPECT_FALSE(lut.load_lut(data, n));
                         const auto source = card_texture(q);
                         const auto destination = TextureHolder::Make(q, desc_2d(card_width, card_height));
                         const KRVL_GammaParameters gamma{};
                         const KRVL_LogParameters log{};
                         const std::int32_t direction = 1;
                         const CommandEncoder::float4x4 identity(arma::fill::eye);
                         Kernel kernel(q, "kernel_stream_transform_ext", source, destination, true, "");
                         // The LUT, default gamma and log parameters, two identity matrices, the
                         // direction and the scalars fill arguments 2 to 10.
                         kernel.encode_handler = [&](CommandEncoder& encoder) {
                             encoder.set(lut.get_texture(), 2);
                             encoder.set(&gamma, sizeof(gamma), 3);
                             encoder.set(&log, sizeof(log), 4);
                             encoder.set(identity, 5);
                             encoder.set(identity, 6);
                             encoder.set(&direction, sizeof(direction), 7);
                             encoder.set(true, 8);
                             encoder.set(false, 9);
                             encoder.set(1.0f, 10);
                             return CommandEncoder::Size{};
                         };
                         kernel.process();
                         return download(destination);
                     }});
    cases.push_back({"decoded pictures of 8 and 16 bits", 0.0f, [](void* q) {
                         std::vector<float> result;
                         for (const int depth : {CV_8UC4, CV_16UC3}) {
                             // 5 rows by 7 columns, four 8-bit channels or three 16-bit ones, so
                             // both depths and channel counts reach the decoder.
                             cv::Mat picture(5, 7, depth);
                             // The fixed seed makes the picture the same in both storage runs. The
                             // upper bound is exclusive, so 256 and 65536 cover the full range of
                             // each depth.
                             cv::RNG(7).fill(picture, cv::RNG::UNIFORM, 0, depth == CV_8UC4 ? 256 : 65536);
                             std::vector<std::uint8_t> png;
                             EXPECT_TRUE(cv::imencode(".png", picture, png));
                             for (const PF format : {PF::uint8, PF::uint16, PF::float16}) {
                                 // Each PNG is decoded into three texture formats, and every
                                 // result is read as float32.
                                 TextureInput input(q, format);
                                 EXPECT_FALSE(input.load(png));
                                 const auto part = floats_of(q, input.get_texture());
                                 result.insert(result.end(), part.begin(), part.end());
                             }
                         }
                         return result;
                     }});
    return cases;
}

TEST_F(TextureStorageTest, EveryKernelGivesTheSamePixelsInBothStorages) {
    // Both storages are forced here; the program's second run would repeat the same work.
    if (const char* forced = std::getenv(texture_storage_variable); forced && *forced)
        GTEST_SKIP() << "both storages are compared in the run without " << texture_storage_variable;
    for (const auto& c : kernel_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<float> results[2];
        for (int s = 0; s < 2; ++s) {
            const ScopedStorage scoped(storages[s]);
            // Each case runs once per storage, with inputs built under that storage.
            results[s] = c.run(queue());
        }
        ASSERT_EQ(results[0].size(), results[1].size());
        // Equal sizes and a non-empty result guard against a case that produces nothing in both
        // storages and so compares trivially.
        ASSERT_FALSE(results[0].empty());
        std::size_t differences = 0;
        for (std::size_t i = 0; i < results[0].size(); ++i) {
            const float a = results[0][i], b = results[1][i];
            // Zero tolerance compares the bits, so +0 and -0 differ. Otherwise the error is
            // relative above 1 and absolute below it: for a = 3 and 1e-6, up to 3e-6 passes.
            const bool same = c.tolerance == 0.0f ? std::memcmp(&a, &b, sizeof(float)) == 0
                                                  : std::fabs(a - b) <= c.tolerance * std::max(1.0f, std::fabs(a));
            // Only the first three mismatches are reported, but all of them are counted for the
            // check below.
            if (!same && ++differences <= 3) ADD_FAILURE() << "value " << i << ": image " << a << ", buffer " << b;
        }
        EXPECT_EQ(differences, 0u);
    }
}

} // namespace
} // namespace korvell
