/*
 * Checks export_state, which writes a State as a JSON document to a stream, optionally letting a
 * resolver edit a copy first. The tests pin the exact bytes against a golden file, show the
 * caller's State is left as it was and repeated exports match byte for byte, and show that a
 * throwing resolver or a stream that refuses bytes returns value 400. When the failure comes
 * before any writing, the stream is left empty.
 */
#include "core/StateExport.h"

#include "core/StateJson.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace korvell {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Binary mode keeps the file's bytes exactly as stored for the byte-for-byte comparison.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(StateExport, DefaultStateWithoutResolutionIsTheJsonForm) {
    std::ostringstream stream;
    // A false return means success; nullptr means there is no resolver to run.
    EXPECT_FALSE(export_state(State{}, stream, nullptr));
    // The golden default document: root object with the single member "state", four-space
    // indentation, no line break after the closing brace.
    EXPECT_EQ(stream.str(), read_file(KORVELL_TEST_DATA_DIR "/default_state.json"));
    // rfind at position 0 returning 0 is a starts-with check on the document's opening lines.
    EXPECT_EQ(stream.str().rfind("{\n    \"state\": {\n        \"cereal_class_version\": 7,\n        \"enabled\": true,", 0),
              0u);
}

TEST(StateExport, ResolverWorksOnACopy) {
    State state;
    state.film.profile.id = "picked";
    std::ostringstream stream;
    int calls = 0;
    // The resolver runs once and receives a copy, so the path it sets appears in the output while
    // the caller's state keeps an empty local_path.
    EXPECT_FALSE(export_state(state, stream, [&](State& copy) {
        ++calls;
        copy.film.profile.local_path = "/LUTs/film/picked.mlut";
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_NE(stream.str().find("\"local_path\": \"/LUTs/film/picked.mlut\""), std::string::npos);
    EXPECT_EQ(state.film.profile.local_path, "");
}

TEST(StateExport, RepeatedExportsAreByteIdentical) {
    State state;
    state.grain_options.enabled = true;
    state.film.profile.id = "x";
    std::ostringstream first, second;
    EXPECT_FALSE(export_state(state, first, nullptr));
    EXPECT_FALSE(export_state(state, second, nullptr));
    EXPECT_EQ(first.str(), second.str());
}

TEST(StateExport, FailureWhileMakingTheDocumentLeavesTheStreamUntouched) {
    std::ostringstream stream;
    const auto error = export_state(State{}, stream, [](State&) { throw std::runtime_error("resolver broke"); });
    // The exception's text becomes the message as it stands, without the "Korvell error: " prefix.
    EXPECT_EQ(error.value(), 400);
    EXPECT_EQ(error.message(), "resolver broke");
    EXPECT_EQ(stream.str(), "");
}

/// Takes `capacity` bytes, then refuses more, like a disk that fills up half-way.
class FillingBuffer : public std::streambuf {
public:
    explicit FillingBuffer(std::size_t capacity) : capacity_(capacity) {}
    std::string taken;

protected:
    // With no put area ever set, each character arrives here; an eof argument is a flush request
    // and is answered with success, and eof returned once capacity is reached makes the ostream
    // set badbit.
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
        if (taken.size() >= capacity_) return traits_type::eof();
        taken.push_back(traits_type::to_char_type(ch));
        return ch;
    }

private:
    std::size_t capacity_;
};

TEST(StateExport, StreamsThatDoNotTakeTheWholeDocumentFail) {
    struct stream_case {
        const char* name;
        std::size_t capacity;
    };
    // Capacity 0 refuses the first byte, and 100 refuses partway through the document; both must
    // report 400.
    for (const auto& c : {stream_case{"no room", 0}, stream_case{"room for part", 100}}) {
        SCOPED_TRACE(c.name);
        FillingBuffer buffer(c.capacity);
        std::ostream stream(&buffer);
        EXPECT_EQ(export_state(State{}, stream, nullptr).value(), 400);
    }
    {
        SCOPED_TRACE("/dev/full");
        // /dev/full opens normally but every write fails for lack of space, so the failure shows
        // up only when the bytes are flushed.
        std::ofstream full("/dev/full");
        ASSERT_TRUE(full.is_open());
        const auto error = export_state(State{}, full, nullptr);
        EXPECT_EQ(error.value(), 400);
        EXPECT_NE(error.message().find("could not be written"), std::string::npos);
    }
    {
        SCOPED_TRACE("stream already failed");
        std::ostringstream failed;
        // A stream already in a bad state is refused before anything is written to it.
        failed.setstate(std::ios::badbit);
        EXPECT_EQ(export_state(State{}, failed, nullptr).value(), 400);
        EXPECT_EQ(failed.str(), "");
    }
}

} // namespace
} // namespace korvell
