// Film damage at UHD, one amount for dust, hairs and scratches alike (4, 32, 128): the film-damage
// kernel, whose passes run over their patches' boxes, against the same passes over the whole
// frame, the floors (memcpy of the frame, the pass kernel) and the same drawing on the CPU (the
// host model over each patch's box, rows in parallel with cv::parallel_for_). Device runs are
// timed in both texture storages, with every picture already a texture. Outputs are checked
// against each other before timing; device runs are timed until the queue has finished.
#include "bench/gpu/GpuBench.h"
#include "core/State.h"
#include "core/StringHash.h"
#include "framework/damage/FilmDamageKernel.h"
#include "framework/damage/PatchKernel.h"
#include "framework/damage/PatchNxKernel.h"
#include "framework/damage/PatchRandom.h"
#include "framework/damage/patch_cache.h"
#include "framework/damage/patch_repo.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"
#include "tests/framework/damage/DamageTestSupport.h"
#include "tests/framework/damage/HostPatch.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstring>
#include <map>

namespace korvell::bench {
namespace {

constexpr std::size_t width = 3840, height = 2160;

State damage_at(float amount) {
    return test::damage_state([amount](states::PatchState& type) { type.amount.value = amount; });
}

TextureDesc frame_desc(std::size_t w, std::size_t h) {
    TextureDesc desc;
    desc.width = w;
    desc.height = h;
    return desc;
}

/// The frame in one texture storage, with the textures that tell when the queue has finished.
struct Frames {
    std::vector<float> frame = colour_frame(width, height);
    std::shared_ptr<TextureHolder> source = TextureHolder::Make(bench_queue(), frame_desc(width, height), frame.data());
    std::shared_ptr<TextureHolder> destination = TextureHolder::Make(bench_queue(), frame_desc(width, height));
    std::shared_ptr<TextureHolder> one_from = TextureHolder::Make(bench_queue(), frame_desc(1, 1));
    std::shared_ptr<TextureHolder> one_to = TextureHolder::Make(bench_queue(), frame_desc(1, 1));
};

/// The frames of the storage in effect (the device's own unless a StorageArgument forces one).
Frames& frames() {
    static std::map<TextureStorage, Frames> instances;
    return instances[texture_storage(bench_queue())];
}

/// Returns once everything queued before has run: a 1 x 1 copy that waits (in-order queue).
void finish() { PassKernel(bench_queue(), frames().one_from, frames().one_to, true, "").process(); }

std::vector<float> contents(const std::shared_ptr<TextureHolder>& texture) {
    std::vector<float> pixels;
    if (texture->get_contents_vector(pixels)) pixels.clear();
    return pixels;
}

/// The film-damage kernel's types one after another, each a patch kernel as the film-damage
/// kernel builds it (the default global settings scale nothing), keeping the kernels.
std::vector<std::shared_ptr<PatchKernel>> draw_types(const State& state, bool whole_frame) {
    auto& f = frames();
    std::vector<std::shared_ptr<PatchKernel>> kernels;
    std::shared_ptr<TextureHolder> input = f.source, scratch;
    for (const states::PatchState& type : state.film_damage.get_damage_types()) {
        const auto bundle = patch_repo_instance().get_bundle(string_hash(type.id));
        auto kernel = std::make_shared<PatchKernel>(bench_queue(), type, bundle, PatchKernelOptions{}, input,
                                                    f.destination, false, "");
        kernel->get_impl()->whole_frame_passes = whole_frame;
        kernel->set_scratch(scratch);
        kernel->process();
        scratch = kernel->get_scratch();
        input = f.destination;
        kernels.push_back(std::move(kernel));
    }
    return kernels;
}

void run_film_damage(const State& state) {
    FilmDamageKernel(bench_queue(), state, frames().source, frames().destination, false, "").process();
}

/// A float copy of a patch texture (half floats on the device).
test::HostImage host_picture(const std::shared_ptr<TextureHolder>& texture) {
    const auto w = static_cast<std::size_t>(texture->get_width()), h = static_cast<std::size_t>(texture->get_height());
    const auto wide = TextureHolder::Make(bench_queue(), frame_desc(w, h));
    PassKernel(bench_queue(), texture, wide, true, "").process();
    return {static_cast<int>(w), static_cast<int>(h), contents(wide)};
}

/// Every patch of a frame in drawing order, with its picture.
struct cpu_patch {
    const test::HostImage* picture;
    patch_params_t params;
};

struct cpu_frame {
    std::map<const TextureHolder*, test::HostImage> pictures;
    std::vector<cpu_patch> patches;
};

cpu_frame patches_of(const std::vector<std::shared_ptr<PatchKernel>>& kernels) {
    cpu_frame frame;
    for (const auto& kernel : kernels) {
        const auto& impl = *kernel->get_impl();
        for (std::size_t slot = 0; slot < impl.params_buffers.size(); ++slot) {
            const auto& texture = impl.textures[slot % impl.textures.size()];
            auto [picture, made] = frame.pictures.try_emplace(texture.get());
            if (made) picture->second = host_picture(texture);
            patch_params_t params;
            impl.params_buffers[slot]->get_contents(&params, sizeof(params));
            frame.patches.push_back({&picture->second, params});
        }
    }
    return frame;
}

/// Draws the patches onto `pixels` (RGBA, width x height) in order, each over its box.
void draw_on_cpu(const cpu_frame& frame, std::vector<float>& pixels) {
    for (const cpu_patch& patch : frame.patches) {
        const auto box = impl::patch_box(patch.params, static_cast<std::uint64_t>(patch.picture->width),
                                         static_cast<std::uint64_t>(patch.picture->height), width, height);
        if (!box) continue;
        cv::parallel_for_(cv::Range(static_cast<int>(box->y), static_cast<int>(box->y + box->height)), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y)
                for (auto x = static_cast<int>(box->x); x < static_cast<int>(box->x + box->width); ++x) {
                    float* p = &pixels[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4];
                    const auto c = test::host_patch(*patch.picture, {p[0], p[1], p[2], p[3]}, x, y, width, height,
                                                    nullptr, patch.params, true);
                    for (int k = 0; k < 4; ++k) p[k] = (*c)[static_cast<std::size_t>(k)];
                }
        });
    }
}

/// Pixels whose colour differs by more than `tolerance`.
std::int64_t differing_pixels(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
    std::int64_t count = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            if (std::fabs(a[i + k] - b[i + k]) > tolerance) {
                ++count;
                break;
            }
    return count;
}

void set_frame_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(width * height * 16 * 2));
}

void BM_damage_memcpy(benchmark::State& state) {
    const auto& frame = frames().frame;
    std::vector<float> out(frame.size());
    for (auto _ : state) {
        std::memcpy(out.data(), frame.data(), frame.size() * sizeof(float));
        benchmark::DoNotOptimize(out.data());
    }
    set_frame_bytes(state);
}

void BM_damage_pass_kernel(benchmark::State& state) {
    const StorageArgument storage(state, 0);
    PassKernel pass(bench_queue(), frames().source, frames().destination, false, "");
    pass.process();
    if (contents(frames().destination) != frames().frame) {
        state.SkipWithError("the pass kernel's copy differs from the frame");
        return;
    }
    for (auto _ : state) {
        pass.process();
        finish();
    }
    set_frame_bytes(state);
}

/// Makes every picture of every type a texture in the storage in effect (1,600 decodes, once per
/// device in a render), so that frames are timed as they run once the pictures are cached.
void cache_every_picture() {
    const patch_repo& repository = patch_repo_instance();
    for (const std::uint64_t id : repository.get_ids({})) {
        const auto bundle = repository.get_bundle(id);
        for (const std::uint64_t key : bundle->get_size_keys())
            for (std::uint64_t index = 0; index < bundle->get_image_count(key); ++index)
                patch_cache_instance().get_texture(bench_queue(), bundle->get_image(key, index), index);
    }
}

/// Boxes and whole-frame passes draw the same frame from the same draws: checked once per amount.
bool boxes_match_whole_frames(benchmark::State& state, const State& settings) {
    cache_every_picture();
    impl::seed_patch_engines(1, 2);
    run_film_damage(settings);
    const auto boxes = contents(frames().destination);
    impl::seed_patch_engines(1, 2);
    draw_types(settings, true);
    const auto whole = contents(frames().destination);
    if (boxes.empty() || boxes != whole) {
        state.SkipWithError("box dispatch and whole-frame passes disagree");
        return false;
    }
    if (boxes == frames().frame) {
        state.SkipWithError("no damage was drawn");
        return false;
    }
    return true;
}

void BM_film_damage_boxes(benchmark::State& state) {
    const StorageArgument storage(state, 1);
    const State settings = damage_at(static_cast<float>(state.range(0)));
    if (!boxes_match_whole_frames(state, settings)) return;
    for (auto _ : state) {
        run_film_damage(settings);
        finish();
    }
    set_frame_bytes(state);
}

void BM_film_damage_whole_frame_passes(benchmark::State& state) {
    const StorageArgument storage(state, 1);
    const State settings = damage_at(static_cast<float>(state.range(0)));
    if (!boxes_match_whole_frames(state, settings)) return;
    for (auto _ : state) {
        draw_types(settings, true);
        finish();
    }
    set_frame_bytes(state);
}

void BM_film_damage_opencv_cpu(benchmark::State& state) {
    const State settings = damage_at(static_cast<float>(state.range(0)));
    cache_every_picture();
    const cpu_frame patches = patches_of(draw_types(settings, false));
    const auto device = contents(frames().destination);
    std::vector<float> pixels = frames().frame;
    draw_on_cpu(patches, pixels);
    const std::int64_t differing = differing_pixels(pixels, device, 1e-3f);
    // Single pixels where host and device round a sampling position to different sides.
    if (differing > static_cast<std::int64_t>(width * height / 2000)) {
        state.SkipWithError("the CPU drawing and the device's disagree");
        return;
    }
    for (auto _ : state) {
        std::memcpy(pixels.data(), frames().frame.data(), pixels.size() * sizeof(float));
        draw_on_cpu(patches, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["differing_pixels"] = static_cast<double>(differing);
    state.counters["patches"] = static_cast<double>(patches.patches.size());
    set_frame_bytes(state);
}

constexpr int damage_amounts[] = {4, 32, 128};

/// The amounts, on the device's own texture storage.
void amounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"amount"});
    for (const int amount : damage_amounts) benchmark->Arg(amount);
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

/// The amounts in both texture storages (0 images, 1 buffers), one storage after the other: the
/// pictures of both do not fit the patch cache together.
void amounts_and_storages(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"amount", "storage"});
    for (const int storage : {0, 1})
        for (const int amount : damage_amounts) benchmark->Args({amount, storage});
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_damage_memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_damage_pass_kernel)->ArgName("storage")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_film_damage_boxes)->Apply(amounts_and_storages);
BENCHMARK(BM_film_damage_whole_frame_passes)->Apply(amounts_and_storages);
BENCHMARK(BM_film_damage_opencv_cpu)->Apply(amounts);

} // namespace
} // namespace korvell::bench
