/*
 * Exercises gates_cache, which turns a gate definition and overscan settings into a fitted gate
 * split (left, right, top and bottom pieces) and perforation strips for a target frame. Tests
 * build SyntheticGate definitions whose pixel values identify the variant that was drawn. They
 * then check how variants are chosen for static and moving gates, how results are keyed by frame
 * size, command queue and texture storage, and which settings or gate changes clear the cache.
 * Failure cases count debug log messages before and after a call, and a budget test checks that
 * eviction drops whole frames.
 */
#include "framework/gate/gates_cache.h"

#include "core/DebugLog.h"
#include "core/StringHash.h"
#include "framework/gate/GateGeometry.h"
#include "framework/gate/GateImageLists.h"
#include "framework/gate/GateRepository.h"
#include "gpu/filters/FastBlur.h"
#include "gpu/filters/ResampleKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureInput.h"
#include "gpu/textures/TextureStorage.h"
#include "gpu/runtime/gpu_device_cache.h"
#include "tests/framework/gate/SyntheticGate.h"
#include "tests/gpu/GpuTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace korvell {
namespace {

using test::desc_2d;
using test::download;
using test::GpuTest;
using test::SyntheticGate;
using test::synthetic_gate_options;

// Reads the whole debug log, so tests can count a message before and after a call and compare the
// counts.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

/// The largest difference between two textures of one size.
float largest_difference(const std::shared_ptr<TextureHolder>& a, const std::shared_ptr<TextureHolder>& b) {
    const auto pa = download(a), pb = download(b);
    // A size mismatch is recorded as a failure, and the loop still stops at the shorter vector so
    // it never reads past either one.
    EXPECT_EQ(pa.size(), pb.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) worst = std::max(worst, std::fabs(pa[i] - pb[i]));
    return worst;
}

class GatesCacheTest : public GpuTest {
protected:
    /// A 40 x 24 frame: the 80 x 44 synthetic gate fits to 40 x 22 at the smallest scale.
    const TextureDesc frame = desc_2d(40, 24);

    // By default the gate is static and the perforation mode is 0, the negative list (see the mode
    // cases below).
    static states::Overscan settings(bool static_gate = true, std::int32_t perforation_mode = 0) {
        states::Overscan overscan;
        overscan.static_gate = static_gate;
        overscan.perforation_mode = perforation_mode;
        return overscan;
    }

    /// The variant the left piece of a split was cut from.
    static int gate_variant(const std::shared_ptr<OverscanSplit>& split) {
        // Passes the first value of the left piece to SyntheticGate::shape_variant, which recovers
        // the variant index.
        const auto pixels = download(split->left);
        return SyntheticGate::shape_variant(pixels[0]);
    }

    static int perforation_variant(const std::shared_ptr<PerfSplit>& split) {
        // The perforation strip's variant comes from the second value, not the first one the gate
        // pieces use.
        const auto pixels = download(split->texture);
        return SyntheticGate::perforation_variant(pixels[1]);
    }

    // gtest builds a new fixture for every test, so each test starts with an empty cache.
    gates_cache cache_;
};

TEST_F(GatesCacheTest, WithoutAGateThereIsNothingToShow) {
    // With no gate set, the overloads that use the cache's own gate return null, and so does the
    // explicit overload given a null definition.
    EXPECT_EQ(cache_.get_gate_split(queue(), frame, false), nullptr);
    EXPECT_EQ(cache_.get_perforation_split(queue(), frame, true), nullptr);
    EXPECT_EQ(cache_.get_gate_split(queue(), nullptr, settings(), frame, false), nullptr);
}

// Pointer equality on every later call shows the cache hands back the stored pieces; it does not
// redraw the same variant.
TEST_F(GatesCacheTest, AStaticGateKeepsTheVariantItDrewFirst) {
    const SyntheticGate gate({.shape_variants = 10});
    const auto first = cache_.get_gate_split(queue(), gate.definition(), settings(true), frame, false);
    ASSERT_NE(first, nullptr);
    const int variant = gate_variant(first);
    ASSERT_GE(variant, 0);
    ASSERT_LT(variant, 10);
    for (int call = 0; call < 20; ++call) {
        const auto split = cache_.get_gate_split(queue(), gate.definition(), settings(true), frame, false);
        ASSERT_EQ(split, first) << "call " << call << ": the stored pieces of the same variant";
    }
}

// Over 100 calls no variant repeats back to back, and more than 5 of the 10 appear.
TEST_F(GatesCacheTest, AMovingGateNeverShowsOneVariantTwiceInARow) {
    const SyntheticGate gate({.shape_variants = 10});
    std::set<int> seen;
    int last = -1;
    for (int call = 0; call < 100; ++call) {
        const auto split = cache_.get_gate_split(queue(), gate.definition(), settings(false), frame, false);
        ASSERT_NE(split, nullptr);
        const int variant = gate_variant(split);
        ASSERT_NE(variant, last) << "call " << call;
        last = variant;
        seen.insert(variant);
    }
    EXPECT_GT(seen.size(), 5u);
    EXPECT_TRUE(std::ranges::all_of(seen, [](int v) { return v >= 0 && v < 10; }));
    // Each variant was decoded once for the frame.
    EXPECT_EQ(cache_.split_count(), seen.size());
}

TEST_F(GatesCacheTest, PerforationsChangeOnEveryCallAlsoBesideAStaticGate) {
    const SyntheticGate gate({.shape_variants = 3, .perforation_variants = 10});
    ASSERT_NE(cache_.get_gate_split(queue(), gate.definition(), settings(true), frame, false), nullptr);
    // 10 x 22 is the left quarter of the 40 x 22 fitted gate, the size a strip beside the gate is
    // asked for.
    const TextureDesc strip = desc_2d(10, 22);
    int last = -1;
    for (int call = 0; call < 50; ++call) {
        const auto split = cache_.get_perforation_split(queue(), gate.definition(), settings(true), strip, true);
        ASSERT_NE(split, nullptr);
        const int variant = perforation_variant(split);
        ASSERT_GE(variant, 0);
        ASSERT_LT(variant, 10);
        ASSERT_NE(variant, last) << "call " << call;
        last = variant;
    }
}

TEST_F(GatesCacheTest, EachPerforationModeDrawsItsListAndOffStillFramesThePicture) {
    struct mode_case {
        const char* name;
        std::int32_t mode;
        float blue;
    };
    // "OFF" draws the positive strips (the assembler shows them at opacity 0); on a fresh cache
    // it must still give both the gate and the strips, or the picture would lose its gate.
    const mode_case cases[] = {{"negative", 0, 0.0f}, {"positive", 1, 100.0f / 256.0f}, {"off", 2, 100.0f / 256.0f}};
    // A fresh cache per mode makes sure the OFF case gets its gate and strips without earlier
    // state. The strip is requested at the left piece's size, and its height must match that
    // piece.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gates_cache fresh;
        const SyntheticGate gate;
        const auto overscan = settings(true, c.mode);
        const auto split = fresh.get_gate_split(queue(), gate.definition(), overscan, frame, false);
        ASSERT_NE(split, nullptr);
        ASSERT_NE(split->left, nullptr);
        const auto strip = fresh.get_perforation_split(queue(), gate.definition(), overscan, split->left->get_desc(), true);
        ASSERT_NE(strip, nullptr);
        ASSERT_NE(strip->texture, nullptr);
        EXPECT_EQ(strip->texture->get_height(), split->left->get_height());
        // Index 2 is the blue value of the strip's first pixel: 0 for the negative list, 100 / 256
        // for the positive list used by modes 1 and 2.
        EXPECT_NEAR(download(strip->texture)[2], c.blue, 1e-5f);
    }
}

TEST_F(GatesCacheTest, TheOffShapeOfABuiltInGateUsesItsOnlyPicture) {
    states::Overscan overscan = settings(false);
    overscan.gate_shape_id = "film_gate_empty";
    // The built-in gate comes from the process-wide repository, not from a SyntheticGate.
    const auto definition = gate_repo_instance().get(string_hash(overscan.id));
    ASSERT_NE(definition, nullptr);
    const auto first = cache_.get_gate_split(queue(), definition, overscan, desc_2d(192, 108), false);
    ASSERT_NE(first, nullptr);
    // A moving gate of one picture has no other variant: (0 + 1) modulo 1 is 0 again.
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(cache_.get_gate_split(queue(), definition, overscan, desc_2d(192, 108), false), first);
    const auto pixels = download(first->top);
    // Every fourth value from index 3 is an alpha channel, and all of them must be zero.
    for (std::size_t i = 3; i < pixels.size(); i += 4) ASSERT_EQ(pixels[i], 0.0f) << "the OFF shape is transparent";
}

TEST_F(GatesCacheTest, TheDefaultGateSplitsAtNineteenTwentyByTenFiftySixAndDefocusesBySixPointEightSevenFive) {
    // The built-in default gate's first picture (4096 x 2254, reference width 3840) as a one-picture
    // list, so the variant is known.
    const auto builtin = gate_repo_instance().get(string_hash("film_gates_academy_super_35mm_137"));
    ASSERT_NE(builtin, nullptr);
    // A one-picture list with the cache's shape pointed at it fixes the variant, so the result can
    // be compared with a reference built from that same picture.
    const ImageList pictures{gate_image_list(4, gate_list::neat_normal)[0]};
    auto definition = std::make_shared<OverscanBundleDefinition>(*builtin);
    definition->id = "test_gate_default_first_picture";
    definition->shapes[0].images = &pictures;
    ASSERT_EQ(definition->shapes[0].state.extent, 3840u);

    TextureInput input(queue(), TextureDesc::PixelFormat::float32);
    // The test requires load to return false before it uses the texture.
    ASSERT_FALSE(input.load(pictures[0]));
    ASSERT_EQ(input.get_texture()->get_width(), 4096u);
    // Reference fit: 2254 * 1920 / 4096 = 1056.56, and the cache is expected to produce 1920 x
    // 1056 for a 1920 x 1080 frame, so the picture is resampled to that size.
    const auto fitted = TextureHolder::Make(queue(), desc_2d(1920, 1056));
    ResampleKernel(queue(), input.get_texture(), fitted, 0, false, "").process();
    const auto left_of = [](const std::shared_ptr<TextureHolder>& texture) {
        // Cropping away the right 0.75 keeps the left quarter, 480 of 1920 columns, the same
        // region as the split's left piece.
        return TextureHolder::Crop(texture, 0.0f, 0.75f, 0.0f, 0.0f);
    };
    // Each reference blur starts from the sharp fitted picture, so the radii do not compound.
    const auto blurred = [&](float radius) {
        const auto copy = TextureHolder::Make(queue(), desc_2d(1920, 1056));
        FastBlur(queue(), fitted, copy, radius, FastBlur::spline_weights, false, "").process();
        return left_of(copy);
    };

    states::Overscan overscan = settings();
    const auto split = cache_.get_gate_split(queue(), definition, overscan, desc_2d(1920, 1080), false);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->desc.width, 1920u);
    EXPECT_EQ(split->desc.height, 1056u);
    struct piece {
        const char* name;
        std::shared_ptr<TextureHolder> texture;
        std::uint64_t width, height;
    };
    // Left and right pieces are a quarter of the width at full height. Top and bottom are half the
    // width and a quarter of the height: 960 x 264 of 1920 x 1056.
    for (const auto& p : {piece{"left", split->left, 480, 1056}, piece{"right", split->right, 480, 1056},
                          piece{"top", split->top, 960, 264}, piece{"bottom", split->bottom, 960, 264}}) {
        SCOPED_TRACE(p.name);
        ASSERT_NE(p.texture, nullptr);
        EXPECT_EQ(p.texture->get_width(), p.width);
        EXPECT_EQ(p.texture->get_height(), p.height);
    }
    EXPECT_EQ(largest_difference(split->left, left_of(fitted)), 0.0f) << "defocus 0 leaves the gate sharp";

    // Defocus 100 maps to 25 at the reference width 3840: 25 * 1056 / 3840 = 6.875 on this
    // picture. The blur's tables change in steps of a radius of sqrt 2 (at 5.657 and 7.071), so the
    // defocus values on either side of a step pin the radius down to 0.06875 per unit of defocus:
    // 82 gives 5.6375, 83 gives 5.706.
    struct defocus_case {
        // same_as is a radius in the same blur-table step as the expected one, and differs_from is
        // a radius in a neighbouring step.
        float defocus, same_as, differs_from;
    };
    // 100 gives 6.875, below the 7.071 step, so 7.5 must differ. 82 gives 5.6375, below 5.657, so
    // it matches 5.5 and not 6.0. 83 gives 5.706, just above that step, so it matches 6.0.
    for (const auto& c : {defocus_case{100.0f, 6.875f, 7.5f}, defocus_case{82.0f, 5.5f, 6.0f},
                          defocus_case{83.0f, 6.0f, 5.5f}}) {
        SCOPED_TRACE(c.defocus);
        // Only the defocus changes between calls; the frame, gate and other settings stay the
        // same.
        overscan.gate_defocus.value = c.defocus;
        const auto defocused = cache_.get_gate_split(queue(), definition, overscan, desc_2d(1920, 1080), false);
        ASSERT_NE(defocused, nullptr);
        EXPECT_LE(largest_difference(defocused->left, blurred(c.same_as)), 1e-6f);
        EXPECT_GT(largest_difference(defocused->left, blurred(c.differs_from)), 1e-3f);
    }
}

TEST_F(GatesCacheTest, TheScaleAppliesAlsoToAPictureOfTheFrameHeight) {
    const SyntheticGate gate;
    // The gate fits 80 / 56 = 1.4286 times: scale 90 maps to 1.386, 100 to 1.4286.
    struct scale_case {
        const char* name;
        std::uint64_t frame_width;
        float scale;
        std::uint64_t width, height;
    };
    const scale_case cases[] = {
        {"the scan size at the smallest scale: the picture itself", 80, 0.0f, 80, 44},
        {"the scan size at scale 90", 80, 90.0f, 110, 60},
        {"the scan size at scale 100", 80, 100.0f, 114, 62},
        {"a wider frame of the scan height takes the frame's width", 300, 0.0f, 300, 165},
    };
    // The synthetic gate's first picture is loaded directly, to give fit_gate_texture_desc its
    // source size and to compare pieces bit for bit.
    TextureInput input(queue(), TextureDesc::PixelFormat::float32);
    ASSERT_FALSE(input.load((*gate.definition()->shapes[0].images)[0]));
    const auto picture = input.get_texture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        states::Overscan overscan = settings();
        overscan.scale.value = c.scale;
        const TextureDesc target = desc_2d(c.frame_width, SyntheticGate::scan_height);
        // The free fitting function and the cache must agree on the size, and both must match the
        // table.
        const TextureDesc expected = fit_gate_texture_desc(*gate.definition(), overscan,
                                                           {target.width, target.height}, picture->get_desc(), false);
        EXPECT_EQ(expected.width, c.width);
        EXPECT_EQ(expected.height, c.height);
        const auto split = cache_.get_gate_split(queue(), gate.definition(), overscan, target, false);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->desc.width, c.width);
        EXPECT_EQ(split->desc.height, c.height);
        // Only the case whose fitted size equals the picture's own 80 x 44 leaves the pixels
        // untouched. There the left piece must equal the picture's left quarter exactly.
        if (c.width == picture->get_width() && c.height == picture->get_height()) {
            EXPECT_EQ(largest_difference(split->left, TextureHolder::Crop(picture, 0.0f, 0.75f, 0.0f, 0.0f)), 0.0f);
        }
    }
}

TEST_F(GatesCacheTest, FramesWhoseSizesWouldSumToOneKeyKeepTheirOwnPieces) {
    // 10,000,000 x 1920 + 100,000 x 1080 equals 10,000,000 x 1919 + 100,000 x 1180.
    const SyntheticGate gate;
    // Both frames are valid sizes with distinct keys. The third call shows the first frame's
    // pieces survived the second frame.
    const auto a = cache_.get_gate_split(queue(), gate.definition(), settings(), desc_2d(1920, 1080), false);
    const auto b = cache_.get_gate_split(queue(), gate.definition(), settings(), desc_2d(1919, 1180), false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->desc.width, 1920u);
    EXPECT_EQ(b->desc.width, 1919u);
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(), desc_2d(1920, 1080), false), a);
}

TEST_F(GatesCacheTest, EachCommandQueueGetsItsOwnPieces) {
    auto& devices = gpu_device_cache_instance();
    // Gets a second queue on the default device; it must differ from the fixture's queue and is
    // released at the end.
    void* other = devices.get_command_queue(get_device_id(devices.get_default_device_list().front()));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, queue());
    const SyntheticGate gate;
    const auto a = cache_.get_gate_split(queue(), gate.definition(), settings(), frame, false);
    const auto b = cache_.get_gate_split(other, gate.definition(), settings(), frame, false);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Pieces made for the other queue belong to that queue, so the cache cannot hand one queue's
    // textures to the other.
    EXPECT_EQ(b->left->get_command_queue(), other);
    devices.release_command_queue(other);
}

TEST_F(GatesCacheTest, EachTextureStorageGetsItsOwnPieces) {
    const SyntheticGate gate;
    std::shared_ptr<OverscanSplit> splits[2];
    for (const auto storage : {TextureStorage::image, TextureStorage::buffer}) {
        // The override changes the storage of the textures the cache creates. Each result is
        // stored at the storage value's index in splits.
        set_texture_storage_override(storage);
        splits[static_cast<std::size_t>(storage)] =
            cache_.get_gate_split(queue(), gate.definition(), settings(), frame, false);
    }
    set_texture_storage_override(TextureStorage::image);
    // Switching back to image storage returns the stored image-storage pieces, so neither storage
    // replaced the other.
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(), frame, false), splits[0]);
    // The override is cleared before the assertions so a failure cannot leave it set for later
    // tests.
    set_texture_storage_override(std::nullopt);
    ASSERT_NE(splits[0], nullptr);
    ASSERT_NE(splits[1], nullptr);
    EXPECT_NE(splits[0], splits[1]);
    EXPECT_EQ(cache_.split_count(), 2u);
}

TEST_F(GatesCacheTest, APictureThatDoesNotDecodeIsLoggedKeptNowhereAndTriedAgain) {
    const SyntheticGate gate({.broken_shape = true});
    const std::string message = "ERROR :  **** Gate patch cache error: image buffer is not VALID. message = ";
    // The count is taken before the calls, because the log may already hold this message from
    // earlier tests.
    const std::size_t logged = count_of(read_file(debug_log_path()), message);
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(), frame, false), nullptr);
    EXPECT_EQ(cache_.split_count(), 0u);
    EXPECT_EQ(cache_.memory_size(), 0u);
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(), frame, false), nullptr);
    // A decode failure is logged on each call and never stored, so the second call fails and logs
    // again.
    EXPECT_EQ(count_of(read_file(debug_log_path()), message), logged + 2) << "the next call decodes again";
}

TEST_F(GatesCacheTest, AFrameTooSmallForThePicturesIsRememberedAndDecodesNothingTheNextTime) {
    const SyntheticGate gate;
    struct row {
        const char* name;
        TextureDesc target;
        bool perforation;
        bool fit_to_height;
    };
    // Each row is a target that yields no pieces: fitted to nothing, too narrow to cut, or a
    // perforation strip fitted to nothing.
    const row rows[] = {
        {"gate fitted to nothing, 1 x 1", desc_2d(1, 1), false, false},
        {"gate fitted to nothing, 1 x 24", desc_2d(1, 24), false, false},
        {"gate too narrow to cut, 1 x 1 by height", desc_2d(1, 1), false, true},
        {"perforation fitted to nothing, 1 x 1", desc_2d(1, 1), true, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a fresh cache so decoded_pictures counts only its own calls.
        gates_cache cache;
        const auto get = [&]() -> bool {
            return r.perforation ? cache.get_perforation_split(queue(), gate.definition(), settings(), r.target,
                                                               r.fit_to_height) != nullptr
                                 : cache.get_gate_split(queue(), gate.definition(), settings(), r.target,
                                                        r.fit_to_height) != nullptr;
        };
        // The first call decodes exactly one picture before finding that the target is too small.
        EXPECT_FALSE(get());
        const std::uint64_t decoded = cache.decoded_pictures();
        EXPECT_EQ(decoded, 1u);
        // The failure is remembered for that frame size, so the repeat decodes nothing and uses no
        // memory.
        EXPECT_FALSE(get());
        EXPECT_EQ(cache.decoded_pictures(), decoded) << "the second frame of that size decodes nothing";
        EXPECT_EQ(cache.memory_size(), 0u);
    }
}

TEST_F(GatesCacheTest, FramesTooSmallForThePicturesAreBoundedInNumber) {
    const SyntheticGate gate;
    // Every height is a distinct, too-small frame, so each one adds a remembered empty entry.
    for (std::size_t height = 1; height <= gates_cache::max_frames + 20; ++height)
        EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(), desc_2d(1, height), false), nullptr);
    // Remembered empty frames count toward split_count, and the count stops at max_frames.
    EXPECT_EQ(cache_.split_count(), gates_cache::max_frames);
    // The latest frame is among those kept.
    const std::uint64_t decoded = cache_.decoded_pictures();
    // Requesting the tallest height again decodes nothing, so the newest entry was kept when older
    // ones were dropped.
    cache_.get_gate_split(queue(), gate.definition(), settings(), desc_2d(1, gates_cache::max_frames + 20), false);
    EXPECT_EQ(cache_.decoded_pictures(), decoded);
}

TEST_F(GatesCacheTest, AShapeTheGateLacksIsLoggedAndGivesNothing) {
    const SyntheticGate gate;
    states::Overscan overscan = settings();
    // The synthetic gate has no shape with this id, so the call returns null and logs an exception
    // naming the shape.
    overscan.gate_shape_id = "film_gate_neat_Sharp";
    const std::size_t logged = count_of(read_file(debug_log_path()), "GateCache exception: Korvell error: Gate film_gate_neat_Sharp not found");
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), overscan, frame, false), nullptr);
    EXPECT_GT(count_of(read_file(debug_log_path()), "GateCache exception: Korvell error: Gate film_gate_neat_Sharp not found"),
              logged);
}

TEST_F(GatesCacheTest, ChangedSettingsDropEverythingButTheEnabledSwitchAndTinyExposureSteps) {
    const SyntheticGate gate;
    states::Overscan overscan = settings();
    const auto fill = [&] {
        ASSERT_NE(cache_.get_gate_split(queue(), gate.definition(), overscan, frame, false), nullptr);
        ASSERT_GT(cache_.split_count(), 0u);
    };
    fill();
    // Setting the same gate again keeps the cached split.
    cache_.set_gate(gate.definition());
    // Toggling enabled and a 0.0005 exposure step leave the stored state equal, so the split
    // stays.
    overscan.enabled = !overscan.enabled;
    cache_.set_state(overscan);
    overscan.exposure += 0.0005f;
    cache_.set_state(overscan);
    EXPECT_EQ(cache_.split_count(), 1u) << "the record's equality ignores these";

    // A further 0.001 exposure step counts as a change and clears every split and all memory.
    overscan.exposure += 0.001f;
    cache_.set_state(overscan);
    EXPECT_EQ(cache_.split_count(), 0u);
    EXPECT_EQ(cache_.memory_size(), 0u);

    fill();
    // Setting a gate with a different id clears the cache as well.
    const SyntheticGate other({.id = "another_test_gate"});
    cache_.set_gate(other.definition());
    EXPECT_EQ(cache_.split_count(), 0u) << "another gate";

    fill();
    cache_.reset();
    EXPECT_EQ(cache_.split_count(), 0u);
    EXPECT_EQ(cache_.memory_size(), 0u);
}

TEST_F(GatesCacheTest, TheFrontGettersServeTheGateAndSettingsTheCacheHolds) {
    const SyntheticGate gate({.shape_variants = 4});
    cache_.set_gate(gate.definition());
    // Stores the gate and settings in the cache so the short overloads below can use them.
    cache_.set_state(settings(true, 1));
    const auto split = cache_.get_gate_split(queue(), frame, false);
    ASSERT_NE(split, nullptr);
    // The short overload stored its split under the same key the explicit overload with equal
    // settings looks up, so both return one pointer.
    EXPECT_EQ(cache_.get_gate_split(queue(), gate.definition(), settings(true, 1), frame, false), split);
    const auto strip = cache_.get_perforation_split(queue(), split->left->get_desc(), true);
    ASSERT_NE(strip, nullptr);
    EXPECT_NEAR(download(strip->texture)[2], 100.0f / 256.0f, 1e-5f) << "the positive list of mode 1";
}

TEST_F(GatesCacheTest, AFlipMirrorsTheFittedGate) {
    const SyntheticGate gate;
    states::Overscan overscan = settings();
    const auto plain = cache_.get_gate_split(queue(), gate.definition(), overscan, frame, false);
    overscan.flip = true;
    const auto flipped = cache_.get_gate_split(queue(), gate.definition(), overscan, frame, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(flipped, nullptr);
    // The flipped left piece must be the plain right piece mirrored along each row. Each pixel has
    // 4 values, indexed (y * width + x) * 4 + k.
    const auto right = download(plain->right), left = download(flipped->left);
    const auto width = static_cast<std::size_t>(plain->right->get_width());
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t y = 0; y < plain->right->get_height(); ++y)
        for (std::size_t x = 0; x < width; ++x)
            for (std::size_t k = 0; k < 4; ++k)
                ASSERT_EQ(left[(y * width + x) * 4 + k], right[(y * width + width - 1 - x) * 4 + k])
                    << "(" << x << ", " << y << ")";
    // Green tells the sides apart: 200 / 256 on the scan's right half.
    EXPECT_NEAR(left[1], 200.0f / 256.0f, 1e-5f);
}

TEST_F(GatesCacheTest, OverItsBudgetTheCacheDropsTheFramesUsedLongestAgoWhole) {
    const SyntheticGate gate({.shape_variants = 2, .perforation_variants = 2});
    // Serving a frame means its gate split plus a perforation strip for each side piece. Every
    // call picks a new perforation variant, so repeated serves can add strips.
    const auto serve = [&](gates_cache& cache, const TextureDesc& target) {
        const auto split = cache.get_gate_split(queue(), gate.definition(), settings(), target, false);
        EXPECT_NE(split, nullptr);
        for (const auto& side : {split->left, split->right})
            EXPECT_NE(cache.get_perforation_split(queue(), gate.definition(), settings(), side->get_desc(), true), nullptr);
        return split;
    };
    // One 40 x 24 frame holds its pieces (40 x 22 x 16 x 3 / 4 bytes) and up to two strips.
    gates_cache measuring;
    // Serving twice lets the strips fill in, so one_frame is the full size a frame reaches in
    // steady use.
    serve(measuring, frame);
    serve(measuring, frame);
    const std::uint64_t one_frame = measuring.memory_size();
    ASSERT_GT(one_frame, 0u);

    // A budget of 1.5 frames fits one frame with its strips but not two.
    gates_cache bounded(one_frame + one_frame / 2);
    const auto a = serve(bounded, frame);
    serve(bounded, frame);
    // After two serves the bounded cache holds exactly what the measuring cache held.
    EXPECT_EQ(bounded.memory_size(), one_frame);
    // A 48 x 30 frame: pieces of 48 x 26 and strips of 12 x 26, about 1.4 times as many bytes.
    const auto b = serve(bounded, desc_2d(48, 30));
    EXPECT_LE(bounded.memory_size(), bounded.byte_budget());
    // Frame b is in use and warm; frame a, used longest ago, went whole, strips included.
    EXPECT_EQ(serve(bounded, desc_2d(48, 30)), b);
    EXPECT_EQ(bounded.get_gate_split(queue(), gate.definition(), settings(), desc_2d(48, 30), false), b);
    const std::size_t held = bounded.split_count();
    // Frame a was dropped, so serving that size again builds new pieces. The budget and the entry
    // count still hold.
    EXPECT_NE(serve(bounded, frame), a) << "built again";
    EXPECT_LE(bounded.memory_size(), bounded.byte_budget());
    EXPECT_LE(bounded.split_count(), held);

    // A frame larger than the whole budget is never dropped while in use.
    gates_cache tiny(1);
    // With a 1-byte budget, the frame just built is kept and served again even though memory then
    // exceeds the budget.
    const auto kept = serve(tiny, frame);
    EXPECT_EQ(tiny.get_gate_split(queue(), gate.definition(), settings(), frame, false), kept);
    EXPECT_GT(tiny.memory_size(), tiny.byte_budget());
}

TEST(GatesCacheInstance, IsOneCacheForTheProcess) {
    // Every call returns the same object, and it starts with the default budget.
    EXPECT_EQ(&gates_cache_instance(), &gates_cache_instance());
    EXPECT_EQ(gates_cache_instance().byte_budget(), gates_cache::default_byte_budget);
}

} // namespace
} // namespace korvell
