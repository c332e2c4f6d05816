// Reading a preset document: the number pre-pass and rewrite, and the whole load, on the largest
// shipped preset file and on the default State document. References in the same run: memcpy of
// the same bytes and one plain RapidJSON full-precision parse of them (what any reader pays).
#include "core/State.h"
#include "core/StateExport.h"
#include "core/StateImport.h"
#include "core/presets/ProfileRepositories.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

using korvell::State;

// Reads the whole file in binary. An empty result is treated as a failure, so a missing or
// unreadable file stops the run with an exception instead of timing an empty document.
std::string largest_preset_file() {
    std::ifstream file(KORVELL_PRESET_DIR "/damage/index_dirt.json", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(file), {}};
    if (text.empty()) throw std::runtime_error("the damage preset file could not be read");
    return text;
}

std::string default_state_document() {
    std::ostringstream stream;
    // A nonzero return from export_state counts as failure here, so the default State must export
    // before any benchmark can use its text.
    if (korvell::export_state(State{}, stream, nullptr)) throw std::runtime_error("the default State did not export");
    return stream.str();
}

// Each function-local static is built once, on first use, and then shared by every benchmark.
// Argument 0 selects the preset file; any other value selects the exported default State.
const std::string& document(int which) {
    static const std::string preset = largest_preset_file();
    static const std::string state = default_state_document();
    return which == 0 ? preset : state;
}

void label(benchmark::State& bench, int which) {
    bench.SetLabel(which == 0 ? "damage/index_dirt.json" : "default State");
    // Called after the timing loop, when iterations() is final. Bytes are iterations times
    // document size: 1000 iterations over a 200000-byte document report 2e8 bytes, so every
    // benchmark of one document compares on the same bytes.
    bench.SetBytesProcessed(static_cast<std::int64_t>(bench.iterations()) *
                            static_cast<std::int64_t>(document(which).size()));
}

void BM_MemcpyDocumentBytes(benchmark::State& bench) {
    const std::string& text = document(static_cast<int>(bench.range(0)));
    // The target is allocated once, outside the loop, so only the copy itself is timed.
    auto target = std::make_unique<char[]>(text.size());
    for (auto _ : bench) {
        std::memcpy(target.get(), text.data(), text.size());
        benchmark::DoNotOptimize(target.get());
        // ClobberMemory keeps the copy from being dropped, since its result is never read.
        benchmark::ClobberMemory();
    }
    label(bench, static_cast<int>(bench.range(0)));
}
BENCHMARK(BM_MemcpyDocumentBytes)->Arg(0)->Arg(1);

void BM_RapidJsonParse(benchmark::State& bench) {
    const std::string& text = document(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        // The document is made inside the loop, so each iteration also pays for its allocation and
        // teardown, as a one-off reader would.
        rapidjson::Document parsed;
        // Full precision and NaN/Inf parsing are turned on, so the reference pays for the same
        // number handling as the pre-pass.
        parsed.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
        if (parsed.HasParseError()) throw std::runtime_error("the document does not parse");
        benchmark::DoNotOptimize(&parsed);
    }
    label(bench, static_cast<int>(bench.range(0)));
}
BENCHMARK(BM_RapidJsonParse)->Arg(0)->Arg(1);

/// The checks and the number rewrite that run before the archive reads a document.
void BM_PreparePresetDocument(benchmark::State& bench) {
    const std::string& source = document(static_cast<int>(bench.range(0)));
    for (auto _ : bench) {
        // prepare_preset_document rewrites the text in place, so each iteration starts from a
        // fresh copy. The cost of that copy is included in the timing.
        std::string text = source;
        if (korvell::states::detail::prepare_preset_document(text)) throw std::runtime_error("the document is refused");
        benchmark::DoNotOptimize(text.data());
    }
    label(bench, static_cast<int>(bench.range(0)));
}
BENCHMARK(BM_PreparePresetDocument)->Arg(0)->Arg(1);

void BM_LoadLargestPresetFile(benchmark::State& bench) {
    const std::string& text = document(0);
    for (auto _ : bench) {
        // A new stream is built each iteration, because loading consumes it.
        std::istringstream stream(text);
        korvell::states::FilmDamageProfileList list;
        if (list.load(stream)) throw std::runtime_error("the damage preset file does not load");
        benchmark::DoNotOptimize(&list);
    }
    label(bench, 0);
}
BENCHMARK(BM_LoadLargestPresetFile);

void BM_ImportDefaultState(benchmark::State& bench) {
    const std::string& text = document(1);
    for (auto _ : bench) {
        std::istringstream stream(text);
        State state;
        // A nonzero return from import_state counts as failure.
        if (korvell::import_state(stream, state)) throw std::runtime_error("the default State does not import");
        benchmark::DoNotOptimize(&state);
    }
    label(bench, 1);
}
BENCHMARK(BM_ImportDefaultState);

} // namespace
