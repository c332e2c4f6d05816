/*
 * Maps each effect record and the whole State to and from cereal's JSON archives, member by member
 * under fixed key names. Saving writes through make_nvp; loading reads plain values with
 * impl::read_field and nested records with read_object or read_sequence. The leaf readers turn
 * each failure into a PresetReadError that names the key and the expected kind, and rethrow_within
 * prefixes the enclosing key. Save and load of a type carry the same class-version gates, so a
 * document's recorded versions decide which keys are expected. A few loads fix members the
 * document does not own: Grain restores default slider ranges, and FilmDamage takes per-type
 * constants from the preset table.
 */
#include "core/StateJson.h"

#include "core/StringHash.h"
#include "core/states/DamageTypes.h"

#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>

#include <cmath>
#include <limits>

using cereal::make_nvp;

namespace korvell::impl {

// Must be called only from inside a catch handler, because the bare throw rethrows the exception
// being handled, and with none active the program terminates. It always throws a PresetReadError
// that starts with where; a caught "enabled: is missing" with where "camera" becomes
// "camera.enabled: is missing", so repeating this at each nesting level builds the full dotted key
// path.
void rethrow_within(const std::string& where) {
    try {
        throw;
    } catch (const PresetReadError& error) {
        throw PresetReadError(where + "." + error.what());
    } catch (const cereal::RapidJSONException& error) {
        // A wrong JSON kind met at this level outside a leaf reader is reported as a type error at
        // this key; this handler must stay ahead of the std::exception one below, which would also
        // catch it.
        throw PresetReadError(where + ": wrong JSON type (" + error.what() + ")");
    } catch (const std::exception& error) {
        // Any other standard failure keeps its own text after the key.
        throw PresetReadError(where + ": " + error.what());
    }
}

namespace {

// Reads one named value and turns cereal's failures into messages that name the key: a value of
// the wrong JSON kind gives "key: <expected>", and any other cereal failure, such as a key not
// found, gives "key: is missing". RapidJSONException derives from cereal::Exception, so it must be
// caught first, or every type error would read as missing.
template <class T>
void read_leaf(cereal::JSONInputArchive& ar, const char* key, T& value, const char* expected) {
    try {
        ar(make_nvp(key, value));
    } catch (const cereal::RapidJSONException&) {
        throw PresetReadError(std::string(key) + ": " + expected);
    } catch (const cereal::Exception&) {
        throw PresetReadError(std::string(key) + ": is missing");
    }
}

} // namespace

void read_field(cereal::JSONInputArchive& ar, const char* key, bool& value) {
    // A number or a string, even 0 or "true", fails the type check and gets this message.
    read_leaf(ar, key, value, "must be true or false");
}

void read_field(cereal::JSONInputArchive& ar, const char* key, std::int32_t& value) {
    // A fraction such as 2.5, or a value beyond the int32 range such as 3000000000, fails the type
    // check and gets this message.
    read_leaf(ar, key, value, "must be an integer within the 32-bit range");
}

void read_field(cereal::JSONInputArchive& ar, const char* key, float& value) {
    constexpr const char* expected = "must be a finite number within the float range";
    // Reading a double first lets the range be checked before narrowing: 1e39 is finite as a
    // double but infinite as a float and is rejected, while 0.1 narrows to the nearest float and
    // is kept.
    double number = 0.0;
    read_leaf(ar, key, number, expected);
    const float narrowed = static_cast<float>(number);
    // NaN and infinities are accepted by the parser, and a double beyond the float range would
    // become infinite: neither is a usable setting.
    if (!std::isfinite(number) || !std::isfinite(narrowed)) throw PresetReadError(std::string(key) + ": " + expected);
    // Assigned only after both checks pass, so a rejected value leaves the field as it was.
    value = narrowed;
}

void read_field(cereal::JSONInputArchive& ar, const char* key, std::string& value) {
    read_leaf(ar, key, value, "must be a string");
}

void read_field(cereal::JSONInputArchive& ar, const char* key, std::uint64_t& value) {
    // A negative or fractional number fails the type check.
    read_leaf(ar, key, value, "must be an unsigned 64-bit integer");
}

} // namespace korvell::impl

namespace korvell::states {

using impl::read_field;
using impl::read_object;
using impl::read_sequence;

// Value records --------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const MappedRange& range) {
    // Only the value and the input range are stored; out_min and out_max are not written, so
    // loading a MappedRange leaves them as the record held them.
    ar(make_nvp("value", range.value), make_nvp("min", range.min), make_nvp("max", range.max));
}

void load(cereal::JSONInputArchive& ar, MappedRange& range) {
    read_field(ar, "value", range.value);
    read_field(ar, "min", range.min);
    read_field(ar, "max", range.max);
}

// Range uses the same three keys as MappedRange, so the two cannot be told apart in a document.
void save(cereal::JSONOutputArchive& ar, const Range& range) {
    ar(make_nvp("value", range.value), make_nvp("min", range.min), make_nvp("max", range.max));
}

void load(cereal::JSONInputArchive& ar, Range& range) {
    read_field(ar, "value", range.value);
    read_field(ar, "min", range.min);
    read_field(ar, "max", range.max);
}

// The version parameter is unused; having it makes Cut a versioned type, so cereal records a class
// version for it in the document.
void save(cereal::JSONOutputArchive& ar, const Cut& cut, std::uint32_t) {
    ar(make_nvp("value", cut.value), make_nvp("min", cut.min), make_nvp("max", cut.max));
}

void save(cereal::JSONOutputArchive& ar, const TimeCurve& curve, std::uint32_t) {
    // A curve is stored as its impact record alone.
    ar(make_nvp("impact", curve.impact));
}

void load(cereal::JSONInputArchive& ar, TimeCurve& curve, std::uint32_t) {
    read_object(ar, "impact", curve.impact);
}

void save(cereal::JSONOutputArchive& ar, const MaskView& view) {
    // mode and level are plain values, read back with read_field.
    ar(make_nvp("mode", view.mode), make_nvp("level", view.level));
}

void load(cereal::JSONInputArchive& ar, MaskView& view) {
    read_field(ar, "mode", view.mode);
    read_field(ar, "level", view.level);
}

void save(cereal::JSONOutputArchive& ar, const CLutFile& file) {
    // The three *_hash keys are computed from the paths with string_hash at save time; the
    // CLutFile load reads only the seven stored keys and ignores them.
    ar(make_nvp("id", file.id), make_nvp("is_exist", file.is_exist), make_nvp("normalize", file.normalize),
       make_nvp("id_hash", file.id_hash), make_nvp("local_path", file.local_path),
       make_nvp("cache_dir_path", file.cache_dir_path), make_nvp("storage_dir_path", file.storage_dir_path),
       make_nvp("path_hash", string_hash(file.local_path)), make_nvp("cache_dir_hash", string_hash(file.cache_dir_path)),
       make_nvp("storage_dir_hash", string_hash(file.storage_dir_path)));
}

// Input ----------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Input& input, std::uint32_t version) {
    // The colour space is flattened into dotted keys of this object: its type as a 32-bit integer,
    // and expandable and the two is_identity flags as booleans made by comparing with zero. The
    // is_identity flags are written for the document only; the Input load reads the type, id, name
    // and expandable but not these.
    ar(make_nvp("enabled", input.enabled), make_nvp("space.type", static_cast<std::int32_t>(input.space.type)),
       make_nvp("space.id", input.space.id), make_nvp("space.name", input.space.name),
       make_nvp("space.expandable", input.space.expandable != 0),
       make_nvp("space.transform_func.is_identity", input.space.transform_func.is_identity != 0),
       make_nvp("space.transform_lut.is_identity", input.space.transform_lut.is_identity != 0),
       make_nvp("camera", input.camera), make_nvp("ca_reduction", input.ca_reduction));
    // Each gate must match the Input load: a document saved at version 3 has wb and precision_half
    // but not space_active or developer, and its recorded version makes the load skip those keys
    // too, so the record keeps its values for them.
    if (version >= 2) ar(make_nvp("wb", input.wb));
    if (version >= 3) ar(make_nvp("precision_half", input.precision_half));
    if (version >= 4) ar(make_nvp("space_active", input.space_active));
    if (version >= 8) ar(make_nvp("developer", input.developer));
}

void save(cereal::JSONOutputArchive& ar, const Camera& camera, std::uint32_t) {
    // exposure is a nested record with its own class version.
    ar(make_nvp("enabled", camera.enabled), make_nvp("profile", camera.profile), make_nvp("exposure", camera.exposure));
}

void save(cereal::JSONOutputArchive& ar, const Camera::Exposure& exposure, std::uint32_t) {
    ar(make_nvp("enabled", exposure.enabled), make_nvp("compensation", exposure.compensation),
       make_nvp("min", exposure.min), make_nvp("max", exposure.max), make_nvp("delim", exposure.delim));
}

void save(cereal::JSONOutputArchive& ar, const CAReduction& reduction, std::uint32_t) {
    ar(make_nvp("enabled", reduction.enabled), make_nvp("basic_size", reduction.basic_size),
       make_nvp("amount", reduction.amount), make_nvp("details", reduction.details));
}

void save(cereal::JSONOutputArchive& ar, const WhiteBalance& balance, std::uint32_t) {
    ar(make_nvp("temperature", balance.temperature), make_nvp("tint", balance.tint));
}

void save(cereal::JSONOutputArchive& ar, const Developer& developer, std::uint32_t version) {
    // Version 1 wrote the tool-present flag first; later versions omit it, and the Developer load
    // never reads it at any version.
    if (version < 2) ar(make_nvp("include", developer.include));
    ar(make_nvp("enabled", developer.enabled), make_nvp("contrast", developer.contrast),
       make_nvp("midtone_point", developer.midtone_point), make_nvp("color_contrast", developer.color_contrast),
       make_nvp("color_boost", developer.color_boost));
}

// Film, expand, print --------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const FilmProfile& film, std::uint32_t version) {
    ar(make_nvp("enabled", film.enabled), make_nvp("iso_index", film.iso_index),
       make_nvp("compression_impact", film.compression_impact), make_nvp("compression_enabled", film.compression_enabled),
       make_nvp("profile", film.profile));
    // compensate_paper exists from version 2 on.
    if (version >= 2) ar(make_nvp("compensate_paper", film.compensate_paper));
}

void save(cereal::JSONOutputArchive& ar, const Expand& expand, std::uint32_t) {
    // expand.value is flattened into the value.mode and value.impact keys.
    ar(make_nvp("enabled", expand.enabled), make_nvp("auto_enabled", expand.auto_enabled),
       make_nvp("blacks", expand.blacks), make_nvp("whites", expand.whites), make_nvp("value.mode", expand.value.mode),
       make_nvp("value.impact", expand.value.impact), make_nvp("clipping", expand.clipping));
}

void save(cereal::JSONOutputArchive& ar, const Expand::Clipping& clipping) {
    ar(make_nvp("low", clipping.low), make_nvp("high", clipping.high));
}

void save(cereal::JSONOutputArchive& ar, const Print& print, std::uint32_t version) {
    ar(make_nvp("enabled", print.enabled), make_nvp("print_density", print.print_density),
       make_nvp("exposure", print.exposure), make_nvp("tonal_contrast", print.tonal_contrast),
       make_nvp("color_density", print.color_density), make_nvp("saturation", print.saturation),
       make_nvp("print_film_emulation", print.print_film_emulation), make_nvp("print_model", print.print_model),
       make_nvp("color_head", print.color_head));
    // Print grew by one key per version: cineon_print_space at 2, print_media at 3 and toning at
    // 4; the load has the same gates.
    if (version >= 2) ar(make_nvp("cineon_print_space", print.cineon_print_space));
    if (version >= 3) ar(make_nvp("print_media", print.print_media));
    if (version >= 4) ar(make_nvp("toning", print.toning));
}

void save(cereal::JSONOutputArchive& ar, const ColorHead& head, std::uint32_t) {
    // blending is a nested record; preserve_density and colors_gang are plain values.
    ar(make_nvp("enabled", head.enabled), make_nvp("yellow", head.yellow), make_nvp("magenta", head.magenta),
       make_nvp("cyan", head.cyan), make_nvp("preserve_exposure", head.preserve_exposure),
       make_nvp("blending", head.blending), make_nvp("preserve_density", head.preserve_density),
       make_nvp("colors_gang", head.colors_gang));
}

void save(cereal::JSONOutputArchive& ar, const ColorHead::Blending& blending, std::uint32_t) {
    ar(make_nvp("mode", blending.mode), make_nvp("opacity", blending.opacity));
}

void save(cereal::JSONOutputArchive& ar, const SplitToning& toning, std::uint32_t) {
    ar(make_nvp("enabled", toning.enabled), make_nvp("shadows", toning.shadows), make_nvp("midtones", toning.midtones),
       make_nvp("highlights", toning.highlights));
}

// Grain ----------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Grain& grain, std::uint32_t version) {
    // scale is written as a whole MappedRange, min and max included, though the Grain load keeps
    // only its value and restores the range from defaults.
    ar(make_nvp("scale", grain.scale), make_nvp("enabled", grain.enabled), make_nvp("canvas_size", grain.canvas_size),
       make_nvp("amount", grain.amount), make_nvp("shadows", grain.shadows), make_nvp("midtones", grain.midtones),
       make_nvp("highlights", grain.highlights), make_nvp("color", grain.color),
       make_nvp("cluster_size", grain.cluster_size), make_nvp("rotation", grain.rotation),
       make_nvp("is_colored", grain.is_colored), make_nvp("is_clustered", grain.is_clustered));
    // Version 2 added the resolution pair and version 3 the type; the load mirrors both gates.
    if (version >= 2) ar(make_nvp("resolution_factor", grain.resolution_factor), make_nvp("resolution_type", grain.resolution_type));
    if (version >= 3) ar(make_nvp("type", grain.type));
}

void save(cereal::JSONOutputArchive& ar, const Grain::Canvas& canvas) {
    // Canvas is unversioned; width and height are plain values.
    ar(make_nvp("width", canvas.width), make_nvp("height", canvas.height));
}

namespace {

/// Presets set the value of these sliders only: the range and the mapping are the product's.
void keep_default_range(MappedRange& range, const MappedRange& defaults) {
    // Example: a preset whose scale is value 2, min 0, max 10 ends with value 2 and the default
    // Grain's min, max, out_min and out_max.
    range.min = defaults.min;
    range.max = defaults.max;
    range.out_min = defaults.out_min;
    range.out_max = defaults.out_max;
}

} // namespace

void load(cereal::JSONInputArchive& ar, Grain& grain, std::uint32_t version) {
    // The reset must come first, so members the document lacks, such as resolution_factor,
    // resolution_type and type in a version 1 document, take a default Grain's values rather than
    // those the record held. The include flag is reset too, and import_state restores it
    // afterwards.
    const Grain defaults;
    grain = defaults;
    read_object(ar, "scale", grain.scale);
    // Must follow the read just above, which has filled scale's min and max from the document.
    keep_default_range(grain.scale, defaults.scale);
    read_field(ar, "enabled", grain.enabled);
    read_object(ar, "canvas_size", grain.canvas_size);
    read_object(ar, "amount", grain.amount);
    read_object(ar, "shadows", grain.shadows);
    read_object(ar, "midtones", grain.midtones);
    read_object(ar, "highlights", grain.highlights);
    read_object(ar, "color", grain.color);
    read_field(ar, "cluster_size", grain.cluster_size);
    read_field(ar, "rotation", grain.rotation);
    read_field(ar, "is_colored", grain.is_colored);
    read_field(ar, "is_clustered", grain.is_clustered);
    if (version >= 2) {
        read_object(ar, "resolution_factor", grain.resolution_factor);
        keep_default_range(grain.resolution_factor, defaults.resolution_factor);
        read_field(ar, "resolution_type", grain.resolution_type);
    }
    if (version >= 3) read_field(ar, "type", grain.type);
}

void load(cereal::JSONInputArchive& ar, Grain::Canvas& canvas) {
    read_field(ar, "width", canvas.width);
    read_field(ar, "height", canvas.height);
}

// Halation -------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Halation& halation, std::uint32_t version) {
    ar(make_nvp("enabled", halation.enabled), make_nvp("basic_size", halation.basic_size),
       make_nvp("mask_view", halation.mask_view), make_nvp("exposure", halation.exposure),
       make_nvp("local_diffusion", halation.local_diffusion), make_nvp("hue", halation.hue),
       make_nvp("power", halation.power), make_nvp("blue_compensation", halation.blue_compensation),
       make_nvp("global_diffusion", halation.global_diffusion), make_nvp("opacity", halation.opacity));
    // smoothness was added at version 2.
    if (version >= 2) ar(make_nvp("smoothness", halation.smoothness));
}

void save(cereal::JSONOutputArchive& ar, const Halation::Exposure& exposure) {
    ar(make_nvp("threshold", exposure.threshold), make_nvp("low", exposure.low), make_nvp("high", exposure.high));
}

// Unlike the Grain load, there is no reset here: a member that an older document lacks, such as
// smoothness below version 2, keeps the value the record already held.
void load(cereal::JSONInputArchive& ar, Halation& halation, std::uint32_t version) {
    read_field(ar, "enabled", halation.enabled);
    read_field(ar, "basic_size", halation.basic_size);
    read_object(ar, "mask_view", halation.mask_view);
    read_object(ar, "exposure", halation.exposure);
    read_object(ar, "local_diffusion", halation.local_diffusion);
    read_object(ar, "hue", halation.hue);
    read_object(ar, "power", halation.power);
    read_object(ar, "blue_compensation", halation.blue_compensation);
    read_object(ar, "global_diffusion", halation.global_diffusion);
    read_object(ar, "opacity", halation.opacity);
    if (version >= 2) read_object(ar, "smoothness", halation.smoothness);
}

void load(cereal::JSONInputArchive& ar, Halation::Exposure& exposure) {
    read_object(ar, "threshold", exposure.threshold);
    read_object(ar, "low", exposure.low);
    read_object(ar, "high", exposure.high);
}

// Bloom ----------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Bloom& bloom, std::uint32_t) {
    // Bloom has no version-gated keys, so the version is unused in both save and load.
    ar(make_nvp("enabled", bloom.enabled), make_nvp("mask_view", bloom.mask_view),
       make_nvp("basic_size", bloom.basic_size), make_nvp("lights_mask_level", bloom.lights_mask_level),
       make_nvp("edges_mask", bloom.edges_mask), make_nvp("bloom", bloom.bloom), make_nvp("falloff", bloom.falloff),
       make_nvp("saturation", bloom.saturation), make_nvp("impact", bloom.impact));
}

void save(cereal::JSONOutputArchive& ar, const Bloom::EdgesMask& mask) {
    ar(make_nvp("edge_radius", mask.edge_radius), make_nvp("edge_width", mask.edge_width),
       make_nvp("edge_strength", mask.edge_strength), make_nvp("details_radius", mask.details_radius));
}

// thresholds, diffusion_amount, brightness_amplify and inverse_mask are each nested records, read
// back with read_object.
void save(cereal::JSONOutputArchive& ar, const Bloom::Emitter& emitter) {
    ar(make_nvp("thresholds", emitter.thresholds), make_nvp("diffusion_amount", emitter.diffusion_amount),
       make_nvp("brightness_amplify", emitter.brightness_amplify), make_nvp("inverse_mask", emitter.inverse_mask));
}

void save(cereal::JSONOutputArchive& ar, const Bloom::Thresholds& thresholds) {
    ar(make_nvp("upper_value", thresholds.upper_value), make_nvp("min", thresholds.min), make_nvp("max", thresholds.max));
}

void save(cereal::JSONOutputArchive& ar, const Bloom::InverseMask& mask) {
    ar(make_nvp("edge_radius", mask.edge_radius));
}

void load(cereal::JSONInputArchive& ar, Bloom& bloom, std::uint32_t) {
    read_field(ar, "enabled", bloom.enabled);
    read_object(ar, "mask_view", bloom.mask_view);
    read_field(ar, "basic_size", bloom.basic_size);
    read_object(ar, "lights_mask_level", bloom.lights_mask_level);
    read_object(ar, "edges_mask", bloom.edges_mask);
    read_object(ar, "bloom", bloom.bloom);
    read_object(ar, "falloff", bloom.falloff);
    read_object(ar, "saturation", bloom.saturation);
    read_object(ar, "impact", bloom.impact);
}

void load(cereal::JSONInputArchive& ar, Bloom::EdgesMask& mask) {
    read_field(ar, "edge_radius", mask.edge_radius);
    read_field(ar, "edge_width", mask.edge_width);
    read_field(ar, "edge_strength", mask.edge_strength);
    read_object(ar, "details_radius", mask.details_radius);
}

void load(cereal::JSONInputArchive& ar, Bloom::Emitter& emitter) {
    read_object(ar, "thresholds", emitter.thresholds);
    read_object(ar, "diffusion_amount", emitter.diffusion_amount);
    read_object(ar, "brightness_amplify", emitter.brightness_amplify);
    read_object(ar, "inverse_mask", emitter.inverse_mask);
}

void load(cereal::JSONInputArchive& ar, Bloom::Thresholds& thresholds) {
    read_field(ar, "upper_value", thresholds.upper_value);
    read_field(ar, "min", thresholds.min);
    read_field(ar, "max", thresholds.max);
}

void load(cereal::JSONInputArchive& ar, Bloom::InverseMask& mask) {
    read_field(ar, "edge_radius", mask.edge_radius);
}

// Vignette -------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Vignette& vignette, std::uint32_t) {
    // Vignette has no version-gated keys; its position record carries the in_progress flag along
    // with coord.
    ar(make_nvp("enabled", vignette.enabled), make_nvp("mask_view", vignette.mask_view),
       make_nvp("gradient", vignette.gradient), make_nvp("exposure", vignette.exposure),
       make_nvp("position", vignette.position), make_nvp("ratio", vignette.ratio), make_nvp("opacity", vignette.opacity));
}

void save(cereal::JSONOutputArchive& ar, const Vignette::Position& position) {
    ar(make_nvp("coord", position.coord), make_nvp("in_progress", position.in_progress));
}

// Film breath, gate weave ----------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const FilmBreath& breath, std::uint32_t) {
    // period and length are written as plain values and the other members as nested records,
    // matching the leaf and object readers in the load.
    ar(make_nvp("enabled", breath.enabled), make_nvp("period", breath.period), make_nvp("length", breath.length),
       make_nvp("exposure", breath.exposure), make_nvp("contrast", breath.contrast), make_nvp("color", breath.color),
       make_nvp("impact", breath.impact));
}

void load(cereal::JSONInputArchive& ar, FilmBreath& breath, std::uint32_t) {
    // Reads the same keys in the order save writes them; the version is unused.
    read_field(ar, "enabled", breath.enabled);
    read_field(ar, "period", breath.period);
    read_field(ar, "length", breath.length);
    read_object(ar, "exposure", breath.exposure);
    read_object(ar, "contrast", breath.contrast);
    read_object(ar, "color", breath.color);
    read_object(ar, "impact", breath.impact);
}

void save(cereal::JSONOutputArchive& ar, const GateWeave& weave, std::uint32_t) {
    // scale, the two translations and angle are plain values; the two translation curves, rotate
    // and impact are nested records.
    ar(make_nvp("enabled", weave.enabled), make_nvp("auto_zoom", weave.auto_zoom), make_nvp("period", weave.period),
       make_nvp("length", weave.length), make_nvp("scale", weave.scale), make_nvp("translate_x", weave.translate_x),
       make_nvp("translate_y", weave.translate_y), make_nvp("angle", weave.angle),
       make_nvp("translate_curve_x", weave.translate_curve_x), make_nvp("translate_curve_y", weave.translate_curve_y),
       make_nvp("rotate", weave.rotate), make_nvp("impact", weave.impact));
}

void load(cereal::JSONInputArchive& ar, GateWeave& weave, std::uint32_t) {
    // Mirrors the save keys; the four plain values go through read_field, so a missing one fails
    // as "<key>: is missing".
    read_field(ar, "enabled", weave.enabled);
    read_field(ar, "auto_zoom", weave.auto_zoom);
    read_field(ar, "period", weave.period);
    read_field(ar, "length", weave.length);
    read_field(ar, "scale", weave.scale);
    read_field(ar, "translate_x", weave.translate_x);
    read_field(ar, "translate_y", weave.translate_y);
    read_field(ar, "angle", weave.angle);
    read_object(ar, "translate_curve_x", weave.translate_curve_x);
    read_object(ar, "translate_curve_y", weave.translate_curve_y);
    read_object(ar, "rotate", weave.rotate);
    read_object(ar, "impact", weave.impact);
}

// Output, export, film compression -------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Output& output, std::uint32_t version) {
    // false_colors and opacity exist at every version, space_active from version 2 and
    // clipping_colors from version 3.
    ar(make_nvp("false_colors", output.false_colors), make_nvp("opacity", output.opacity));
    if (version >= 2) ar(make_nvp("space_active", output.space_active));
    if (version >= 3) ar(make_nvp("clipping_colors", output.clipping_colors));
}

void save(cereal::JSONOutputArchive& ar, const FalseColors& colors, std::uint32_t version) {
    ar(make_nvp("enabled", colors.enabled));
    if (version >= 2) ar(make_nvp("scale_enabled", colors.scale_enabled));
}

void save(cereal::JSONOutputArchive& ar, const ClippingColors& colors, std::uint32_t) {
    // Only the enabled flag of the clipping colours is stored.
    ar(make_nvp("enabled", colors.enabled));
}

void save(cereal::JSONOutputArchive& ar, const Export& options, std::uint32_t version) {
    const Export::Enabled& on = options.enabled;
    // Export is flattened into dotted keys: options.resolution and one enabled.<effect> flag per
    // effect. No key is gated on version 2; version 3 adds the film damage, film compression and
    // developer flags, and version 4 adds the overscan flag.
    ar(make_nvp("options.resolution", options.options.resolution), make_nvp("enabled.grain", on.grain),
       make_nvp("enabled.bloom", on.bloom), make_nvp("enabled.halation", on.halation),
       make_nvp("enabled.vignette", on.vignette), make_nvp("enabled.auto_expand", on.auto_expand),
       make_nvp("enabled.film_breath", on.film_breath), make_nvp("enabled.gate_weave", on.gate_weave),
       make_nvp("enabled.camera_profile", on.camera_profile));
    if (version >= 3)
        ar(make_nvp("enabled.film_damage", on.film_damage), make_nvp("enabled.film_compression", on.film_compression),
           make_nvp("enabled.developer", on.developer));
    if (version >= 4) ar(make_nvp("enabled.overscan", on.overscan));
}

void save(cereal::JSONOutputArchive& ar, const FilmCompression& compression, std::uint32_t) {
    ar(make_nvp("enabled", compression.enabled), make_nvp("impact", compression.impact),
       make_nvp("white_point", compression.white_point), make_nvp("range", compression.range),
       make_nvp("color_density", compression.color_density));
}

// Film damage ----------------------------------------------------------------------------------

struct FilmDamageAccess {
    // The const overload serves save; the non-const one gives the FilmDamage load the record's own
    // vector, so read_sequence fills it in place.
    static const std::vector<PatchState>& types(const FilmDamage& damage) { return damage.damage_types_; }
    static std::vector<PatchState>& types(FilmDamage& damage) { return damage.damage_types_; }
};

void save(cereal::JSONOutputArchive& ar, const FilmDamage& damage, std::uint32_t version) {
    // Written without the record's lock: the archive works on a State copy private to the caller.
    ar(make_nvp("enabled", damage.enabled), make_nvp("opacity", damage.opacity),
       make_nvp("chromaticity", damage.chromaticity), make_nvp("total_amount", damage.total_amount),
       make_nvp("period", damage.period), make_nvp("length", damage.length),
       make_nvp("period_jitter", damage.period_jitter), make_nvp("damage_types", FilmDamageAccess::types(damage)));
    // amount_jitter came at version 2 and freeze at version 3; period_jitter is written at every
    // version, yet the load tolerates its absence.
    if (version >= 2) ar(make_nvp("amount_jitter", damage.amount_jitter));
    if (version >= 3) ar(make_nvp("freeze", damage.freeze));
}

// Writes straight into the record with no lock taken; the members come in save order except
// period_jitter, which is read last with its own fallback.
void load(cereal::JSONInputArchive& ar, FilmDamage& damage, std::uint32_t version) {
    read_field(ar, "enabled", damage.enabled);
    read_object(ar, "opacity", damage.opacity);
    read_object(ar, "chromaticity", damage.chromaticity);
    read_object(ar, "total_amount", damage.total_amount);
    read_field(ar, "period", damage.period);
    read_field(ar, "length", damage.length);
    std::vector<PatchState>& types = FilmDamageAccess::types(damage);
    read_sequence(ar, "damage_types", types);
    // The unsaved members belong to the damage type itself, not to the position it was read at.
    for (PatchState& type : types) {
        // Example: a type read with an id that has a preset gets that preset's amount_factor,
        // extent and flags, and one whose id has none gets those of a default PatchState.
        const PatchState* preset = find_damage_type_preset(type.id);
        const PatchState& source = preset ? *preset : PatchState{};
        type.amount_factor = source.amount_factor;
        type.extent = source.extent;
        type.flags = source.flags;
    }
    if (version >= 2) read_field(ar, "amount_jitter", damage.amount_jitter);
    if (version >= 3) read_field(ar, "freeze", damage.freeze);
    // Older preset files lack the key; they were made when the period never jittered.
    try {
        // The catches split as in read_leaf: a present value of the wrong kind still fails the
        // load, and only a missing key falls back to false.
        ar(make_nvp("period_jitter", damage.period_jitter));
    } catch (const cereal::RapidJSONException&) {
        throw impl::PresetReadError("period_jitter: must be true or false");
    } catch (const cereal::Exception&) {
        damage.period_jitter = false;
    }
}

void save(cereal::JSONOutputArchive& ar, const PatchState& patch, std::uint32_t) {
    // amount_factor, extent and flags are not written; the FilmDamage load fills them from the
    // damage-type preset for each id.
    ar(make_nvp("enabled", patch.enabled), make_nvp("id", patch.id), make_nvp("name", patch.name),
       make_nvp("amount", patch.amount), make_nvp("opacity", patch.opacity), make_nvp("scale", patch.scale),
       make_nvp("size_balance", patch.size_balance), make_nvp("negative_balance", patch.negative_balance),
       make_nvp("chromaticity", patch.chromaticity));
}

void load(cereal::JSONInputArchive& ar, PatchState& patch, std::uint32_t) {
    read_field(ar, "enabled", patch.enabled);
    read_field(ar, "id", patch.id);
    read_field(ar, "name", patch.name);
    read_object(ar, "amount", patch.amount);
    read_object(ar, "opacity", patch.opacity);
    read_object(ar, "scale", patch.scale);
    read_object(ar, "size_balance", patch.size_balance);
    read_object(ar, "negative_balance", patch.negative_balance);
    read_object(ar, "chromaticity", patch.chromaticity);
}

// Overscan -------------------------------------------------------------------------------------

void save(cereal::JSONOutputArchive& ar, const Overscan& overscan, std::uint32_t version) {
    ar(make_nvp("enabled", overscan.enabled), make_nvp("id", overscan.id),
       make_nvp("gate_shape_id", overscan.gate_shape_id), make_nvp("scale", overscan.scale),
       make_nvp("gate_defocus", overscan.gate_defocus), make_nvp("exposure", overscan.exposure),
       make_nvp("static_gate", overscan.static_gate), make_nvp("perforation_mode", overscan.perforation_mode),
       make_nvp("flip", overscan.flip));
    // lens_zoom, the two offsets and film_orientation exist from version 2 on; the load has the
    // same gate.
    if (version >= 2)
        ar(make_nvp("lens_zoom", overscan.lens_zoom), make_nvp("offset_x", overscan.offset_x),
           make_nvp("offset_y", overscan.offset_y), make_nvp("film_orientation", overscan.film_orientation));
}


// Reading the whole State ----------------------------------------------------------------------
// The records below are read only as parts of a State document (export_state's form); like the
// preset records they fill the saved members and keep the others.

void load(cereal::JSONInputArchive& ar, CLutFile& file) {
    // Reads the seven stored members; the three *_hash keys that save writes are derived from the
    // paths and are not read.
    read_field(ar, "id", file.id);
    read_field(ar, "is_exist", file.is_exist);
    read_field(ar, "normalize", file.normalize);
    read_field(ar, "id_hash", file.id_hash);
    read_field(ar, "local_path", file.local_path);
    read_field(ar, "cache_dir_path", file.cache_dir_path);
    read_field(ar, "storage_dir_path", file.storage_dir_path);
}

void load(cereal::JSONInputArchive& ar, Cut& cut, std::uint32_t) {
    // Same three keys as the Cut save; the version is unused.
    read_field(ar, "value", cut.value);
    read_field(ar, "min", cut.min);
    read_field(ar, "max", cut.max);
}

void load(cereal::JSONInputArchive& ar, Input& input, std::uint32_t version) {
    read_field(ar, "enabled", input.enabled);
    // Only the space's identity is saved; its transforms and LUTs belong to the catalogue entry
    // of that id, which the reader of the document looks up.
    std::int32_t type = 0;
    // Read through an int32 because save writes the enumeration as one; the value is cast to the
    // space type as read.
    read_field(ar, "space.type", type);
    input.space.type = static_cast<KRVL_StreamSpace_Type>(type);
    read_field(ar, "space.id", input.space.id);
    read_field(ar, "space.name", input.space.name);
    // The document holds a boolean, while the record stores 1u or 0u.
    bool expandable = false;
    read_field(ar, "space.expandable", expandable);
    input.space.expandable = expandable ? 1u : 0u;
    read_object(ar, "camera", input.camera);
    read_object(ar, "ca_reduction", input.ca_reduction);
    // The gates match the Input save; a key that an older version lacks keeps the record's value.
    if (version >= 2) read_object(ar, "wb", input.wb);
    if (version >= 3) read_field(ar, "precision_half", input.precision_half);
    if (version >= 4) read_field(ar, "space_active", input.space_active);
    if (version >= 8) read_object(ar, "developer", input.developer);
}

void load(cereal::JSONInputArchive& ar, Camera& camera, std::uint32_t) {
    read_field(ar, "enabled", camera.enabled);
    read_object(ar, "profile", camera.profile);
    read_object(ar, "exposure", camera.exposure);
}

void load(cereal::JSONInputArchive& ar, Camera::Exposure& exposure, std::uint32_t) {
    read_field(ar, "enabled", exposure.enabled);
    read_field(ar, "compensation", exposure.compensation);
    read_field(ar, "min", exposure.min);
    read_field(ar, "max", exposure.max);
    read_field(ar, "delim", exposure.delim);
}

void load(cereal::JSONInputArchive& ar, CAReduction& reduction, std::uint32_t) {
    read_field(ar, "enabled", reduction.enabled);
    read_field(ar, "basic_size", reduction.basic_size);
    read_object(ar, "amount", reduction.amount);
    read_object(ar, "details", reduction.details);
}

void load(cereal::JSONInputArchive& ar, WhiteBalance& balance, std::uint32_t) {
    read_object(ar, "temperature", balance.temperature);
    read_object(ar, "tint", balance.tint);
}

void load(cereal::JSONInputArchive& ar, Developer& developer, std::uint32_t) {
    // The tool-present flag that old documents carry is the instance's to set, not the file's.
    read_field(ar, "enabled", developer.enabled);
    read_object(ar, "contrast", developer.contrast);
    read_object(ar, "midtone_point", developer.midtone_point);
    read_object(ar, "color_contrast", developer.color_contrast);
    read_object(ar, "color_boost", developer.color_boost);
}

void load(cereal::JSONInputArchive& ar, FilmProfile& film, std::uint32_t version) {
    read_field(ar, "enabled", film.enabled);
    read_field(ar, "iso_index", film.iso_index);
    read_object(ar, "compression_impact", film.compression_impact);
    read_field(ar, "compression_enabled", film.compression_enabled);
    read_object(ar, "profile", film.profile);
    if (version >= 2) read_field(ar, "compensate_paper", film.compensate_paper);
}

void load(cereal::JSONInputArchive& ar, Expand& expand, std::uint32_t) {
    read_field(ar, "enabled", expand.enabled);
    read_field(ar, "auto_enabled", expand.auto_enabled);
    read_object(ar, "blacks", expand.blacks);
    read_object(ar, "whites", expand.whites);
    // Reads the two flattened value.* keys that save writes for expand.value.
    read_field(ar, "value.mode", expand.value.mode);
    read_field(ar, "value.impact", expand.value.impact);
    read_object(ar, "clipping", expand.clipping);
}

void load(cereal::JSONInputArchive& ar, Expand::Clipping& clipping) {
    read_field(ar, "low", clipping.low);
    read_field(ar, "high", clipping.high);
}

void load(cereal::JSONInputArchive& ar, Print& print, std::uint32_t version) {
    read_field(ar, "enabled", print.enabled);
    // print_density and exposure are plain values here, while tonal_contrast, color_density and
    // saturation are nested records.
    read_field(ar, "print_density", print.print_density);
    read_field(ar, "exposure", print.exposure);
    read_object(ar, "tonal_contrast", print.tonal_contrast);
    read_object(ar, "color_density", print.color_density);
    read_object(ar, "saturation", print.saturation);
    read_field(ar, "print_film_emulation", print.print_film_emulation);
    read_field(ar, "print_model", print.print_model);
    read_object(ar, "color_head", print.color_head);
    if (version >= 2) read_field(ar, "cineon_print_space", print.cineon_print_space);
    if (version >= 3) read_object(ar, "print_media", print.print_media);
    if (version >= 4) read_object(ar, "toning", print.toning);
}

void load(cereal::JSONInputArchive& ar, ColorHead& head, std::uint32_t) {
    read_field(ar, "enabled", head.enabled);
    read_object(ar, "yellow", head.yellow);
    read_object(ar, "magenta", head.magenta);
    read_object(ar, "cyan", head.cyan);
    read_object(ar, "preserve_exposure", head.preserve_exposure);
    read_object(ar, "blending", head.blending);
    read_field(ar, "preserve_density", head.preserve_density);
    read_field(ar, "colors_gang", head.colors_gang);
}

void load(cereal::JSONInputArchive& ar, ColorHead::Blending& blending, std::uint32_t) {
    read_field(ar, "mode", blending.mode);
    read_object(ar, "opacity", blending.opacity);
}

void load(cereal::JSONInputArchive& ar, SplitToning& toning, std::uint32_t) {
    read_field(ar, "enabled", toning.enabled);
    read_object(ar, "shadows", toning.shadows);
    read_object(ar, "midtones", toning.midtones);
    read_object(ar, "highlights", toning.highlights);
}

void load(cereal::JSONInputArchive& ar, Vignette& vignette, std::uint32_t) {
    read_field(ar, "enabled", vignette.enabled);
    read_object(ar, "mask_view", vignette.mask_view);
    read_object(ar, "gradient", vignette.gradient);
    read_object(ar, "exposure", vignette.exposure);
    read_object(ar, "position", vignette.position);
    read_object(ar, "ratio", vignette.ratio);
    read_object(ar, "opacity", vignette.opacity);
}

void load(cereal::JSONInputArchive& ar, Vignette::Position& position) {
    read_object(ar, "coord", position.coord);
    read_field(ar, "in_progress", position.in_progress);
}

void load(cereal::JSONInputArchive& ar, Output& output, std::uint32_t version) {
    read_object(ar, "false_colors", output.false_colors);
    read_object(ar, "opacity", output.opacity);
    if (version >= 2) read_field(ar, "space_active", output.space_active);
    if (version >= 3) read_object(ar, "clipping_colors", output.clipping_colors);
}

void load(cereal::JSONInputArchive& ar, FalseColors& colors, std::uint32_t version) {
    read_field(ar, "enabled", colors.enabled);
    // scale_enabled exists from FalseColors version 2 on.
    if (version >= 2) read_field(ar, "scale_enabled", colors.scale_enabled);
}

void load(cereal::JSONInputArchive& ar, ClippingColors& colors, std::uint32_t) {
    // Only enabled is read; the record's other members keep their values.
    read_field(ar, "enabled", colors.enabled);
}

void load(cereal::JSONInputArchive& ar, Export& options, std::uint32_t version) {
    Export::Enabled& on = options.enabled;
    // Reads the flattened keys that save writes, with the same version 3 and version 4 gates.
    read_field(ar, "options.resolution", options.options.resolution);
    read_field(ar, "enabled.grain", on.grain);
    read_field(ar, "enabled.bloom", on.bloom);
    read_field(ar, "enabled.halation", on.halation);
    read_field(ar, "enabled.vignette", on.vignette);
    read_field(ar, "enabled.auto_expand", on.auto_expand);
    read_field(ar, "enabled.film_breath", on.film_breath);
    read_field(ar, "enabled.gate_weave", on.gate_weave);
    read_field(ar, "enabled.camera_profile", on.camera_profile);
    if (version >= 3) {
        read_field(ar, "enabled.film_damage", on.film_damage);
        read_field(ar, "enabled.film_compression", on.film_compression);
        read_field(ar, "enabled.developer", on.developer);
    }
    if (version >= 4) read_field(ar, "enabled.overscan", on.overscan);
}

void load(cereal::JSONInputArchive& ar, FilmCompression& compression, std::uint32_t) {
    // Mirrors the FilmCompression save: enabled is a plain value, and the other four are nested
    // records.
    read_field(ar, "enabled", compression.enabled);
    read_object(ar, "impact", compression.impact);
    read_object(ar, "white_point", compression.white_point);
    read_object(ar, "range", compression.range);
    read_object(ar, "color_density", compression.color_density);
}

void load(cereal::JSONInputArchive& ar, Overscan& overscan, std::uint32_t version) {
    read_field(ar, "enabled", overscan.enabled);
    read_field(ar, "id", overscan.id);
    read_field(ar, "gate_shape_id", overscan.gate_shape_id);
    read_object(ar, "scale", overscan.scale);
    read_object(ar, "gate_defocus", overscan.gate_defocus);
    // exposure, static_gate, perforation_mode and flip are plain values, while scale and
    // gate_defocus are nested records.
    read_field(ar, "exposure", overscan.exposure);
    read_field(ar, "static_gate", overscan.static_gate);
    read_field(ar, "perforation_mode", overscan.perforation_mode);
    read_field(ar, "flip", overscan.flip);
    if (version >= 2) {
        read_object(ar, "lens_zoom", overscan.lens_zoom);
        read_object(ar, "offset_x", overscan.offset_x);
        read_object(ar, "offset_y", overscan.offset_y);
        read_field(ar, "film_orientation", overscan.film_orientation);
    }
}

} // namespace korvell::states

namespace korvell {

// The top-level key order differs from the State member order, with bloom before halation. blur,
// color_checker, frame_size and basic_frame_size are never written, and film_compression,
// film_damage and overscan are written only from versions 2, 6 and 7.
void save(cereal::JSONOutputArchive& ar, const State& state, std::uint32_t version) {
    ar(make_nvp("enabled", state.enabled), make_nvp("input", state.input), make_nvp("film", state.film),
       make_nvp("expand", state.expand), make_nvp("print_options", state.print_options),
       make_nvp("grain_options", state.grain_options), make_nvp("bloom_options", state.bloom_options),
       make_nvp("halation_options", state.halation_options), make_nvp("vignette_options", state.vignette_options),
       make_nvp("film_breath", state.film_breath), make_nvp("gate_weave", state.gate_weave),
       make_nvp("output", state.output), make_nvp("export_options", state.export_options));
    if (version >= 2) ar(make_nvp("film_compression", state.film_compression));
    if (version >= 6) ar(make_nvp("film_damage", state.film_damage));
    if (version >= 7) ar(make_nvp("overscan", state.overscan));
}

void load(cereal::JSONInputArchive& ar, State& state, std::uint32_t version) {
    using impl::read_field;
    using impl::read_object;
    // The using-declarations above are needed because this function is in namespace korvell,
    // outside korvell::states where the earlier ones apply; enabled is the only plain value at the
    // top level.
    read_field(ar, "enabled", state.enabled);
    read_object(ar, "input", state.input);
    read_object(ar, "film", state.film);
    read_object(ar, "expand", state.expand);
    read_object(ar, "print_options", state.print_options);
    read_object(ar, "grain_options", state.grain_options);
    read_object(ar, "bloom_options", state.bloom_options);
    read_object(ar, "halation_options", state.halation_options);
    read_object(ar, "vignette_options", state.vignette_options);
    read_object(ar, "film_breath", state.film_breath);
    read_object(ar, "gate_weave", state.gate_weave);
    read_object(ar, "output", state.output);
    read_object(ar, "export_options", state.export_options);
    // Example: a version 5 document has film_compression but neither film_damage nor overscan, so
    // both keep the values of the State being read into, which import_state copies from the
    // target.
    if (version >= 2) read_object(ar, "film_compression", state.film_compression);
    if (version >= 6) read_object(ar, "film_damage", state.film_damage);
    if (version >= 7) read_object(ar, "overscan", state.overscan);
}

} // namespace korvell
