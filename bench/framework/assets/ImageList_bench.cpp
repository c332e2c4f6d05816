// Building every image list at load (what the module's start-up does for the gate and damage
// lists) against a memcpy of the same bytes.
#include "framework/assets/EmbeddedPictures.h"
#include "framework/assets/ImageList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace korvell::bench {
namespace {

/// The sets every list of the module copies, once per list that holds them.
std::vector<std::vector<assets::picture_set>> module_lists() {
    using assets::picture_set;
    // Each of the 7 gauges adds six single-set lists: three shapes, one empty gate and two
    // perforation strips. That makes 42 lists, and the dust, hair and scratch lists bring the
    // total to 45.
    std::vector<std::vector<picture_set>> lists;
    // Rows 1 and 4 hold the same academy sets, so those sets are built, and their bytes counted,
    // twice.
    const picture_set shapes[7][3] = {
        {picture_set::gate_super_8mm_normal, picture_set::gate_super_8mm_sharp, picture_set::gate_super_8mm_rounded},
        {picture_set::gate_academy_normal, picture_set::gate_academy_sharp, picture_set::gate_academy_rounded},
        {picture_set::gate_super_16mm_normal, picture_set::gate_super_16mm_sharp, picture_set::gate_super_16mm_rounded},
        {picture_set::gate_ultra_16mm_normal, picture_set::gate_ultra_16mm_sharp, picture_set::gate_ultra_16mm_rounded},
        {picture_set::gate_academy_normal, picture_set::gate_academy_sharp, picture_set::gate_academy_rounded},
        {picture_set::gate_widescreen_35mm_normal, picture_set::gate_widescreen_35mm_sharp,
         picture_set::gate_widescreen_35mm_rounded},
        {picture_set::gate_ultra_panavision_65mm_normal, picture_set::gate_ultra_panavision_65mm_sharp,
         picture_set::gate_ultra_panavision_65mm_rounded}};
    // Each entry lines up with the shapes row of the same index. Several gauges share one
    // empty-gate size.
    const picture_set empty[7] = {picture_set::gate_empty_4096x2254, picture_set::gate_empty_4096x2254,
                                  picture_set::gate_empty_4420x2254, picture_set::gate_empty_4096x2254,
                                  picture_set::gate_empty_4096x2254, picture_set::gate_empty_4096x1654,
                                  picture_set::gate_empty_8400x2808};
    // Rows 1 to 3 share the 16mm strips, so those sets are also repeated across lists.
    const picture_set strips[7][2] = {
        {picture_set::perforations_super_8mm_negative, picture_set::perforations_super_8mm_positive},
        {picture_set::perforations_16mm_negative, picture_set::perforations_16mm_positive},
        {picture_set::perforations_16mm_negative, picture_set::perforations_16mm_positive},
        {picture_set::perforations_16mm_negative, picture_set::perforations_16mm_positive},
        {picture_set::perforations_super_35mm_negative, picture_set::perforations_super_35mm_positive},
        {picture_set::perforations_widescreen_35mm_negative, picture_set::perforations_widescreen_35mm_positive},
        {picture_set::perforations_ultra_panavision_65mm_negative,
         picture_set::perforations_ultra_panavision_65mm_positive}};
    for (int g = 0; g < 7; ++g) {
        for (const picture_set set : shapes[g]) lists.push_back({set});
        lists.push_back({empty[g]});
        lists.push_back({strips[g][0]});
        lists.push_back({strips[g][1]});
    }
    lists.push_back({picture_set::dust_128, picture_set::dust_16, picture_set::dust_32, picture_set::dust_64});
    lists.push_back({picture_set::hairs_128, picture_set::hairs_256, picture_set::hairs_64});
    lists.push_back({picture_set::scratches_256x1024, picture_set::scratches_64x128, picture_set::scratches_128x256,
                     picture_set::scratches_128x512});
    return lists;
}

ImageList build(const std::vector<assets::picture_set>& sets) {
    // module_lists only makes lists of 1, 3 or 4 sets. The default case takes the first four.
    switch (sets.size()) {
    case 1: return make_image_list({sets[0]});
    case 3: return make_image_list({sets[0], sets[1], sets[2]});
    default: return make_image_list({sets[0], sets[1], sets[2], sets[3]});
    }
}

// Sums the byte count of every embedded picture of every set in every list. A set that appears in
// several lists is counted each time, matching what building all the lists copies.
std::size_t bytes_of(const std::vector<std::vector<assets::picture_set>>& lists) {
    std::size_t bytes = 0;
    for (const auto& sets : lists)
        for (const assets::picture_set set : sets)
            for (std::size_t i = 0; i < assets::embedded_count(set); ++i) bytes += assets::embedded_picture(set, i).count;
    return bytes;
}

/// The 45 lists of the module, built as at load.
void BM_build_all_lists(benchmark::State& state) {
    const auto lists = module_lists();
    const std::size_t bytes = bytes_of(lists);
    std::size_t built = 0;
    // One untimed build of every list checks that the built elements add up to the embedded bytes.
    for (const auto& sets : lists)
        for (const auto& element : build(sets)) built += element.size();
    if (built != bytes) {
        // SkipWithError followed by return means the timing loop is never entered.
        state.SkipWithError("the lists do not hold the embedded bytes");
        return;
    }
    for (auto _ : state) {
        for (const auto& sets : lists) {
            // Each list is destroyed at the end of its iteration, so both allocation and release
            // are timed.
            ImageList list = build(sets);
            benchmark::DoNotOptimize(list.data());
        }
    }
    // iterations times bytes is multiplied as size_t, then cast for the report.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["lists"] = static_cast<double>(lists.size());
}

/// Reference: the same bytes copied by memcpy into fresh vectors of the same sizes.
void BM_memcpy_same_bytes(benchmark::State& state) {
    const auto lists = module_lists();
    const std::size_t bytes = bytes_of(lists);
    for (auto _ : state) {
        for (const auto& sets : lists)
            for (const assets::picture_set set : sets)
                for (std::size_t i = 0; i < assets::embedded_count(set); ++i) {
                    const assets::embedded_image image = assets::embedded_picture(set, i);
                    // The vector is zero-filled on construction and then overwritten. That zeroing
                    // is part of the reference's cost, just as the allocation is.
                    std::vector<std::uint8_t> copy(image.count);
                    std::memcpy(copy.data(), image.data, image.count);
                    benchmark::DoNotOptimize(copy.data());
                }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The reference is registered first, so it runs before the build it is compared with. Both report
// in milliseconds.
BENCHMARK(BM_memcpy_same_bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_build_all_lists)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvell::bench
