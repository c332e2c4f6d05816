/*
 * Builds the built-in film gate catalogue. Each reference point set yields one definition with
 * fixed tags, four shapes and two perforation strips. The images, sides and corner radii of these
 * come from per-gate tables, and the aspect ratio and exposure offset come from the extras below.
 * The catalogue and the perforation records are function-local statics, built on first use and
 * returned by reference.
 */
#include "framework/gate/OverscanBundleDefinitions.h"

#include "core/math/ConstantTables.h"
#include "framework/gate/GateImageLists.h"
#include "framework/gate/GatePictureTables.h"

#include <string>

namespace korvell {
namespace {

// Only id and name are set; every other field keeps the PatchState default.
states::PatchState record(const char* id, const char* name) {
    states::PatchState state;
    state.id = id;
    state.name = name;
    return state;
}

struct gate_extras {
    float aspect_ratio;
    float exposure_offset;
};

// Aspect ratio as the label names it; the 35 mm and 65 mm perforations are exposed one stop up.
constexpr gate_extras extras[7] = {{1.33f, 0.0f}, {1.37f, 0.0f}, {1.66f, 0.0f}, {1.85f, 0.0f},
                                   {1.37f, 1.0f}, {1.85f, 1.0f}, {2.76f, 1.0f}};

// Shapes are marked for both sides, and the corner radius is read from the gate's table at the
// list's index.
OverscanPatchDefinition shape(const char* id, const char* name, std::size_t gate, gate_list list) {
    OverscanPatchDefinition entry;
    entry.state = record(id, name);
    entry.images = &gate_image_list(gate, list);
    entry.left = true;
    entry.right = true;
    entry.corner_radius = gate_tables::gates[gate].corner_radius[static_cast<std::size_t>(list)];
    return entry;
}

// The record is the gate's entry in perforation_records, picked by the same index as the images
// and the sides.
OverscanPatchDefinition perforation(std::size_t gate, gate_list list) {
    OverscanPatchDefinition entry;
    entry.state = perforation_records()[gate];
    entry.images = &gate_image_list(gate, list);
    entry.left = gate_tables::gates[gate].left;
    entry.right = gate_tables::gates[gate].right;
    return entry;
}

std::vector<OverscanBundleDefinition> build_definitions() {
    // Landed constants are read through their functions: another unit's objects may not exist yet.
    const auto& references = math::gate_points();
    std::vector<OverscanBundleDefinition> definitions;
    // There is one definition per reference entry; extras holds seven, so the gate index must stay
    // below that count.
    definitions.reserve(references.size());
    for (std::size_t gate = 0; gate < references.size(); ++gate) {
        const math::gate_reference& reference = references[gate];
        OverscanBundleDefinition definition;
        definition.id = std::string(reference.id);
        definition.name = std::string(reference.caption);
        // Every gate carries the tags 0 and 1.
        definition.modes = {0, 1};
        definition.aspect_ratio = extras[gate].aspect_ratio;
        definition.points = reference.points;
        // Super 16mm spells its sharp shape with a capital S; ids are compared exactly.
        const char* sharp_id = gate == 2 ? "film_gate_neat_Sharp" : "film_gate_neat_sharp";
        definition.shapes = {shape("film_gate_neat_normal", "Neat Normal", gate, gate_list::neat_normal),
                             shape(sharp_id, "Neat Sharp", gate, gate_list::neat_sharp),
                             shape("film_gate_neat_rounded", "Neat Rounded", gate, gate_list::neat_rounded),
                             shape("film_gate_empty", "OFF", gate, gate_list::empty)};
        // Both strips read the same gate's sides, so the negative and positive strips are always
        // on the same edges.
        definition.negative_perforation = perforation(gate, gate_list::negative_perforation);
        definition.positive_perforation = perforation(gate, gate_list::positive_perforation);
        definition.exposure_offset = extras[gate].exposure_offset;
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

} // namespace

const std::vector<OverscanBundleDefinition>& overscan_bundle_definitions() {
    // A function-local static is initialised once, even when several threads call at the same
    // time, and it lives until the module unloads.
    static const std::vector<OverscanBundleDefinition> definitions = build_definitions();
    return definitions;
}

std::span<const states::PatchState> perforation_records() {
    // There are eight records; the first seven line up with the gates by index.
    static const std::array<states::PatchState, 8> records{
        record("film_perforations_super_8mm_133", "Film Perforations Super 8mm"),
        record("film_perforations_standard_16mm_137", "Film Perforation Standard 16mm"),
        // The Super 16mm strip carries the Ultra 16mm label.
        record("film_perforations_standard_16mm_166", "Film Perforation Ultra 16mm"),
        record("film_perforations_ultra_16mm_185", "Film Perforation Ultra 16mm"),
        record("film_perforations_academy_super_35mm_137", "Film Perforations Academy Super 35mm"),
        record("film_perforations_widescreen_35mm_185", "Film Perforations Widescreen 35mm"),
        record("film_perforations_ultra_panavision_65mm_276", "Film Perforations Ultra Panavision 65mm"),
        record("film_perforations_polaroid_base", "Polaroid Base"),
    };
    return records;
}

// These points are held the same way as the records, built on the first call.
const std::array<math::float2, 5>& square_gate_points() {
    static const std::array<math::float2, 5> points{math::float2{4096.0f, 4096.0f}, math::float2{700.0f, 880.0f},
                                                    math::float2{700.0f, 3790.0f}, math::float2{3450.0f, 3790.0f},
                                                    math::float2{3450.0f, 880.0f}};
    return points;
}

} // namespace korvell
