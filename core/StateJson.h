/*
 * Declares the cereal JSON save and load functions for the State and each record it holds, and the
 * helpers that read preset documents so that any failure names the path where it happened. Records
 * that change layout take a class version, which the CEREAL_CLASS_VERSION registrations at the end
 * tie to constants in class_versions. Small value and sub-records have no version of their own.
 * read_object and read_sequence wrap the archive calls and pass the member key, or key plus index,
 * to rethrow_within, so nested reads build up a location such as "profiles[2].profile.scale".
 */
#pragma once

// The versioned JSON form of the State and its records (cereal's JSON archives). Every serialised
// record is written and read; reading fills only the saved members and leaves the others (the
// tool-present flags and other unsaved members) as they were.

#include "core/ClassVersions.h"
#include "core/State.h"

#include <cereal/archives/json.hpp>
#include <cereal/cereal.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvell {

// On save, cereal passes the version registered for State below. On load, it passes the number
// stored in the document, so an older file arrives with its older number.
void save(cereal::JSONOutputArchive& ar, const State& state, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, State& state, std::uint32_t version);

} // namespace korvell

namespace korvell::states {

// Value records, written without class version.
void save(cereal::JSONOutputArchive& ar, const MappedRange& range);
// These records have no version parameter, so their layout cannot be told apart across documents.
// Any change to their members changes every record that embeds them.
void save(cereal::JSONOutputArchive& ar, const Range& range);
void save(cereal::JSONOutputArchive& ar, const MaskView& view);
void save(cereal::JSONOutputArchive& ar, const CLutFile& file);
void load(cereal::JSONInputArchive& ar, CLutFile& file);
void load(cereal::JSONInputArchive& ar, MappedRange& range);
void load(cereal::JSONInputArchive& ar, Range& range);
void load(cereal::JSONInputArchive& ar, MaskView& view);

// Cut and TimeCurve follow the same pattern as the records below. Each save has a matching load
// with the same parameters, and the version tells the load which members the document holds.
void save(cereal::JSONOutputArchive& ar, const Cut& cut, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Cut& cut, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const TimeCurve& curve, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, TimeCurve& curve, std::uint32_t version);

void save(cereal::JSONOutputArchive& ar, const Input& input, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Input& input, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Camera& camera, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Camera& camera, std::uint32_t version);
// Nested records such as Camera::Exposure and ColorHead::Blending take their own version
// parameter, separate from that of the record that contains them.
void save(cereal::JSONOutputArchive& ar, const Camera::Exposure& exposure, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Camera::Exposure& exposure, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const CAReduction& reduction, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, CAReduction& reduction, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const WhiteBalance& balance, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, WhiteBalance& balance, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Developer& developer, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Developer& developer, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const FilmProfile& film, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, FilmProfile& film, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Expand& expand, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Expand& expand, std::uint32_t version);
// Expand::Clipping has no version parameter, so it is written and read the same way whatever
// version its enclosing Expand has.
void save(cereal::JSONOutputArchive& ar, const Expand::Clipping& clipping);
void load(cereal::JSONInputArchive& ar, Expand::Clipping& clipping);
void save(cereal::JSONOutputArchive& ar, const Print& print, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Print& print, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const ColorHead& head, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, ColorHead& head, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const ColorHead::Blending& blending, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, ColorHead::Blending& blending, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const SplitToning& toning, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, SplitToning& toning, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Vignette& vignette, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Vignette& vignette, std::uint32_t version);
// Vignette::Position, like Expand::Clipping, is read and written without a version.
void save(cereal::JSONOutputArchive& ar, const Vignette::Position& position);
void load(cereal::JSONInputArchive& ar, Vignette::Position& position);
void save(cereal::JSONOutputArchive& ar, const Output& output, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Output& output, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const FalseColors& colors, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, FalseColors& colors, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const ClippingColors& colors, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, ClippingColors& colors, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Export& options, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Export& options, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const FilmCompression& compression, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, FilmCompression& compression, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Overscan& overscan, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Overscan& overscan, std::uint32_t version);

// The six effect records of the preset files: written and read.
void save(cereal::JSONOutputArchive& ar, const Grain& grain, std::uint32_t version);
// The sub-records of the effect records, here and for Halation and Bloom, are unversioned. Only
// the six top-level effect records carry a version.
void save(cereal::JSONOutputArchive& ar, const Grain::Canvas& canvas);
void load(cereal::JSONInputArchive& ar, Grain& grain, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Grain::Canvas& canvas);

void save(cereal::JSONOutputArchive& ar, const Halation& halation, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Halation::Exposure& exposure);
void load(cereal::JSONInputArchive& ar, Halation& halation, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Halation::Exposure& exposure);

void save(cereal::JSONOutputArchive& ar, const Bloom& bloom, std::uint32_t version);
void save(cereal::JSONOutputArchive& ar, const Bloom::EdgesMask& mask);
void save(cereal::JSONOutputArchive& ar, const Bloom::Emitter& emitter);
void save(cereal::JSONOutputArchive& ar, const Bloom::Thresholds& thresholds);
void save(cereal::JSONOutputArchive& ar, const Bloom::InverseMask& mask);
void load(cereal::JSONInputArchive& ar, Bloom& bloom, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, Bloom::EdgesMask& mask);
void load(cereal::JSONInputArchive& ar, Bloom::Emitter& emitter);
void load(cereal::JSONInputArchive& ar, Bloom::Thresholds& thresholds);
void load(cereal::JSONInputArchive& ar, Bloom::InverseMask& mask);

void save(cereal::JSONOutputArchive& ar, const FilmBreath& breath, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, FilmBreath& breath, std::uint32_t version);

void save(cereal::JSONOutputArchive& ar, const GateWeave& weave, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, GateWeave& weave, std::uint32_t version);

void save(cereal::JSONOutputArchive& ar, const FilmDamage& damage, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, FilmDamage& damage, std::uint32_t version);

// PatchState is versioned like the effect records, and it is registered below under
// class_versions::patch_state.
void save(cereal::JSONOutputArchive& ar, const PatchState& patch, std::uint32_t version);
void load(cereal::JSONInputArchive& ar, PatchState& patch, std::uint32_t version);

} // namespace korvell::states

namespace korvell::impl {

/// Reading failures of preset documents name where they happened ("profiles[2].profile.scale:
/// \"max\" is missing"); `load` functions turn them into an error with that text.
class PresetReadError : public std::runtime_error {
public:
    // The text becomes the exception's what() unchanged. It is meant to be a finished message that
    // already includes its location.
    explicit PresetReadError(const std::string& text) : std::runtime_error(text) {}
};

// There is one overload per field type the preset readers use, and the choice is made from the
// reference type. A member of another integer width, such as std::int64_t, cannot bind to any of
// these, so reading it will not compile without a new overload.
void read_field(cereal::JSONInputArchive& ar, const char* key, bool& value);
void read_field(cereal::JSONInputArchive& ar, const char* key, std::int32_t& value);
/// Any JSON number that is finite and fits a float.
void read_field(cereal::JSONInputArchive& ar, const char* key, float& value);
void read_field(cereal::JSONInputArchive& ar, const char* key, std::string& value);
void read_field(cereal::JSONInputArchive& ar, const char* key, std::uint64_t& value);

/// Reads a nested record (an object, through its own `load`), prefixing failures with `key`.
template <class T>
void read_object(cereal::JSONInputArchive& ar, const char* key, T& value);

/// Reads a JSON array into `values` in place: resized to the array's length, new elements
/// default-constructed, every element read over.
template <class T>
void read_sequence(cereal::JSONInputArchive& ar, const char* key, std::vector<T>& values);

// Because this is [[noreturn]], every catch block that calls it ends there. It is only called from
// inside a handler, so the exception being handled is still active while it runs.
[[noreturn]] void rethrow_within(const std::string& where);

template <class T>
void read_object(cereal::JSONInputArchive& ar, const char* key, T& value) {
    // make_nvp makes cereal look up key in the current JSON object, and T's own load then runs
    // inside that member's node.
    try {
        ar(cereal::make_nvp(key, value));
    } catch (...) {
        // catch (...) also takes PresetReadError raised by a deeper read_object or read_sequence.
        // This lets each enclosing level add its own key as the error passes outward.
        rethrow_within(key);
    }
}

template <class T>
void read_sequence(cereal::JSONInputArchive& ar, const char* key, std::vector<T>& values) {
    // Both entering the named member and finding it fail the same way when key is absent. Either
    // failure is reported under key alone, before any size is read.
    try {
        ar.setNextName(key);
        ar.startNode();
    } catch (...) {
        rethrow_within(key);
    }
    cereal::size_type size = 0;
    // loadSize throws cereal::Exception when the node at key is an object or a scalar. Only that
    // exception becomes the "must be an array" message, and anything else passes through
    // unchanged.
    try {
        ar.loadSize(size);
    } catch (const cereal::Exception&) {
        // This error is built directly from key rather than going through rethrow_within, so its
        // text is exactly "key: must be an array".
        throw PresetReadError(std::string(key) + ": must be an array");
    }
    // Elements already in values are kept and read over, so their unsaved members survive. For
    // example, with 3 elements and a 5-element array, the first 3 are overwritten and 2
    // default-constructed ones are added, then read. With a 1-element array, the last 2 are
    // destroyed. An empty array empties values and skips the loop.
    values.resize(static_cast<std::size_t>(size));
    for (std::size_t index = 0; index < values.size(); ++index) {
        try {
            // The element is read without a name, so cereal takes the next entry of the array in
            // order. Index i therefore always matches the i-th JSON element.
            ar(values[index]);
        } catch (...) {
            // The location becomes, for example, "profiles[2]". An element's own failures, such as
            // a missing field, are then reported under that index.
            rethrow_within(std::string(key) + "[" + std::to_string(index) + "]");
        }
    }
    // This is reached only after every element has been read, and it leaves the array node so that
    // the enclosing object's next member can be looked up.
    ar.finishNode();
}

} // namespace korvell::impl

// cereal writes the registered number once per type in each output archive and passes it to that
// type's versioned save. On load, it reads the stored number instead, so raising a constant in
// class_versions is what lets a load tell new documents from older ones.
CEREAL_CLASS_VERSION(korvell::State, korvell::class_versions::state)
CEREAL_CLASS_VERSION(korvell::states::Input, korvell::class_versions::input)
CEREAL_CLASS_VERSION(korvell::states::Developer, korvell::class_versions::developer)
CEREAL_CLASS_VERSION(korvell::states::FilmProfile, korvell::class_versions::film_profile)
CEREAL_CLASS_VERSION(korvell::states::FilmCompression, korvell::class_versions::film_compression)
CEREAL_CLASS_VERSION(korvell::states::CLutFile, korvell::class_versions::clut_file)
CEREAL_CLASS_VERSION(korvell::states::Expand, korvell::class_versions::expand)
CEREAL_CLASS_VERSION(korvell::states::SplitToning, korvell::class_versions::split_toning)
CEREAL_CLASS_VERSION(korvell::states::Print, korvell::class_versions::print)
CEREAL_CLASS_VERSION(korvell::states::ColorHead, korvell::class_versions::color_head)
CEREAL_CLASS_VERSION(korvell::states::Camera, korvell::class_versions::camera)
CEREAL_CLASS_VERSION(korvell::states::Halation, korvell::class_versions::halation)
CEREAL_CLASS_VERSION(korvell::states::Bloom, korvell::class_versions::bloom)
CEREAL_CLASS_VERSION(korvell::states::Grain, korvell::class_versions::grain)
CEREAL_CLASS_VERSION(korvell::states::Vignette, korvell::class_versions::vignette)
CEREAL_CLASS_VERSION(korvell::states::FilmDamage, korvell::class_versions::film_damage)
CEREAL_CLASS_VERSION(korvell::states::FilmBreath, korvell::class_versions::film_breath)
CEREAL_CLASS_VERSION(korvell::states::GateWeave, korvell::class_versions::gate_weave)
CEREAL_CLASS_VERSION(korvell::states::Overscan, korvell::class_versions::overscan)
CEREAL_CLASS_VERSION(korvell::states::FalseColors, korvell::class_versions::false_colors)
CEREAL_CLASS_VERSION(korvell::states::ClippingColors, korvell::class_versions::clipping_colors)
CEREAL_CLASS_VERSION(korvell::states::Output, korvell::class_versions::output)
CEREAL_CLASS_VERSION(korvell::states::Export, korvell::class_versions::export_)
CEREAL_CLASS_VERSION(korvell::states::CAReduction, korvell::class_versions::ca_reduction)
CEREAL_CLASS_VERSION(korvell::states::WhiteBalance, korvell::class_versions::white_balance)
CEREAL_CLASS_VERSION(korvell::states::Cut, korvell::class_versions::cut)
CEREAL_CLASS_VERSION(korvell::states::PatchState, korvell::class_versions::patch_state)
