// korvell-asset-gen OUTPUT_FOLDER [--jobs N] [--contact-sheet FILE]
//
// Draws every built-in picture (framework/assets/PictureSets.h), checks it, writes it as a PNG
// under OUTPUT_FOLDER/<set name>/, and writes the assembler listing that embeds them
// (EmbeddedPictures.inc), a manifest (manifest.tsv) and a contact sheet (FILE, by default
// OUTPUT_FOLDER/contact-sheet.png).
// Pictures are drawn in parallel, each from its own seed, so the output does not depend on the
// number of jobs. Exit status 0 on success, 1 on a failed picture or file, 2 on a bad command line.

#include "core/StringHash.h"
#include "framework/assets/PictureSets.h"
#include "tools/asset-gen/ContactSheet.h"
#include "tools/asset-gen/Listing.h"
#include "tools/asset-gen/PictureChecks.h"
#include "tools/asset-gen/Pictures.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace korvell;
using namespace korvell::asset_gen;

namespace {

struct task {
    std::size_t set;
    int index;
};

/// The CPUs this process may run on (taskset and container limits included).
unsigned available_cpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
    return std::max(1u, std::thread::hardware_concurrency());
}

std::uint64_t bytes_hash(const void* data, std::size_t size) {
    return string_hash(std::string_view(static_cast<const char*>(data), size));
}

std::uint64_t pixel_hash(const cv::Mat& picture) {
    const cv::Mat flat = picture.isContinuous() ? picture : picture.clone();
    return bytes_hash(flat.data, flat.total() * flat.elemSize());
}

/// Writes `bytes` unless the file already holds exactly them.
void write_if_changed(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    if (fs::file_size(path, error) == bytes.size() && !error) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> old(bytes.size());
        if (in.read(reinterpret_cast<char*>(old.data()), static_cast<std::streamsize>(old.size())) && old == bytes) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

int usage() {
    std::fprintf(stderr, "usage: korvell-asset-gen OUTPUT_FOLDER [--jobs N] [--contact-sheet FILE]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const fs::path output = fs::absolute(argv[1]);
    unsigned jobs = available_cpus();
    fs::path contact_sheet = output / "contact-sheet.png";
    for (int i = 2; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--jobs" && i + 1 < argc) {
            jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else if (arg == "--contact-sheet" && i + 1 < argc) {
            contact_sheet = fs::absolute(argv[++i]);
        } else {
            return usage();
        }
    }
    const auto started = std::chrono::steady_clock::now();
    // Our own threads run the pictures; OpenCV's pool inside them would only compete.
    cv::setNumThreads(0);

    std::vector<task> tasks;
    for (std::size_t s = 0; s < assets::picture_set_count; ++s)
        for (int i = 0; i < assets::picture_sets[s].count; ++i) tasks.push_back({s, i});
    // Largest first, so no big picture is left for the end.
    std::stable_sort(tasks.begin(), tasks.end(), [](const task& a, const task& b) {
        const auto area = [](const task& t) {
            return static_cast<long long>(assets::picture_sets[t.set].width) * assets::picture_sets[t.set].height;
        };
        return area(a) > area(b);
    });

    std::vector<std::vector<picture_record>> records(assets::picture_set_count);
    std::vector<std::vector<cv::Mat>> thumbnails(assets::picture_set_count);
    std::vector<cv::Mat> details(assets::picture_set_count);
    for (std::size_t s = 0; s < assets::picture_set_count; ++s) {
        records[s].resize(static_cast<std::size_t>(assets::picture_sets[s].count));
        thumbnails[s].resize(static_cast<std::size_t>(std::min(assets::picture_sets[s].count, thumbnails_of(assets::picture_sets[s]))));
        fs::create_directories(output / std::string(assets::picture_sets[s].name));
    }

    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex error_mutex;
    std::string first_error;
    const auto worker = [&] {
        for (std::size_t t = next++; t < tasks.size() && !failed; t = next++) {
            const task& job = tasks[t];
            const assets::picture_set_info& set = assets::picture_sets[job.set];
            try {
                const cv::Mat picture = draw_picture(set, job.index);
                check_picture(set, job.index, picture);
                std::vector<std::uint8_t> png;
                // RLE keeps the long runs of the masks small and encodes them fast.
                const std::vector<int> options{cv::IMWRITE_PNG_COMPRESSION, 6, cv::IMWRITE_PNG_STRATEGY,
                                               cv::IMWRITE_PNG_STRATEGY_RLE};
                if (!cv::imencode(".png", picture, png, options)) throw std::runtime_error("PNG encoding failed");
                check_png(set, job.index, png);
                char name[16];
                std::snprintf(name, sizeof name, "%03d.png", job.index);
                const fs::path file = output / std::string(set.name) / name;
                write_if_changed(file, png);
                picture_record& record = records[job.set][static_cast<std::size_t>(job.index)];
                record = {file.string(), png.size(), bytes_hash(png.data(), png.size()), pixel_hash(picture)};
                if (static_cast<std::size_t>(job.index) < thumbnails[job.set].size())
                    thumbnails[job.set][static_cast<std::size_t>(job.index)] = thumbnail(set, picture);
                if (cv::Mat detail = detail_crop(set, job.index, picture); !detail.empty()) details[job.set] = detail;
            } catch (const std::exception& e) {
                std::scoped_lock lock(error_mutex);
                if (!failed.exchange(true)) first_error = std::string(set.name) + " #" + std::to_string(job.index) + ": " + e.what();
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
    for (std::thread& thread : threads) thread.join();
    if (failed) {
        std::fprintf(stderr, "korvell-asset-gen: %s\n", first_error.c_str());
        return 1;
    }

    try {
        // Variants are only worth their bytes when they differ.
        for (std::size_t s = 0; s < assets::picture_set_count; ++s) {
            std::set<std::uint64_t> seen;
            for (const picture_record& record : records[s])
                if (!seen.insert(record.pixel_hash).second)
                    throw std::runtime_error(std::string(assets::picture_sets[s].name) + ": two pictures are identical");
        }
        std::vector<cv::Mat> detail_list;
        for (const cv::Mat& d : details)
            if (!d.empty()) detail_list.push_back(d);
        fs::create_directories(contact_sheet.parent_path());
        write_contact_sheet(contact_sheet, thumbnails, detail_list);
        write_manifest(output / "manifest.tsv", records);
        // Last: the build treats the listing as the sign that everything else is complete.
        write_listing(output / "EmbeddedPictures.inc", records);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvell-asset-gen: %s\n", e.what());
        return 1;
    }

    std::uint64_t total = 0;
    std::size_t count = 0;
    for (const auto& set : records)
        for (const picture_record& record : set) {
            total += record.bytes;
            ++count;
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("korvell-asset-gen: %zu pictures, %.1f MB of PNG, %.1f s on %u jobs\n", count, total / 1e6, seconds, jobs);
    return 0;
}
