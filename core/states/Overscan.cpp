/*
 * Implements Overscan's default gate, its lock-aware copies and a tolerant equality. A new record
 * frames with default_gate_id; the copy constructor locks only the source, while assignment locks
 * both records together and builds the string copies before changing anything. Equality compares
 * strings and discrete settings exactly and the float settings within a tolerance.
 */
#include "core/states/Overscan.h"

#include "core/states/FilmGateDefaults.h"

#include <cmath>

namespace korvell::states {

Overscan::Overscan() : id(default_gate_id) {}

Overscan::Overscan(const Overscan& other) {
    std::scoped_lock lock(other.mutex_);
    include = other.include;
    enabled = other.enabled;
    id = other.id;
    gate_shape_id = other.gate_shape_id;
    scale = other.scale;
    gate_defocus = other.gate_defocus;
    lens_zoom = other.lens_zoom;
    offset_x = other.offset_x;
    offset_y = other.offset_y;
    exposure = other.exposure;
    static_gate = other.static_gate;
    perforation_mode = other.perforation_mode;
    film_orientation = other.film_orientation;
    flip = other.flip;
}

Overscan& Overscan::operator=(const Overscan& other) {
    // Returns before locking, so self-assignment does no work.
    if (this == &other) return *this;
    std::scoped_lock lock(mutex_, other.mutex_);
    // The strings are the only copies that can throw: make them before touching the target.
    std::string new_id = other.id;
    std::string new_shape = other.gate_shape_id;
    // Swapping strings does not throw, so from here on the assignment cannot stop halfway.
    id.swap(new_id);
    gate_shape_id.swap(new_shape);
    scale = other.scale;
    gate_defocus = other.gate_defocus;
    lens_zoom = other.lens_zoom;
    offset_x = other.offset_x;
    offset_y = other.offset_y;
    exposure = other.exposure;
    static_gate = other.static_gate;
    perforation_mode = other.perforation_mode;
    film_orientation = other.film_orientation;
    flip = other.flip;
    include = other.include;
    enabled = other.enabled;
    return *this;
}

bool Overscan::operator==(const Overscan& other) const noexcept {
    // Example: scale values 1.0 and 1.000005 differ by 0.000005, under 0.00001, and compare equal;
    // exposure 0.0 and 0.0005 are equal but 0.0 and 0.002 are not.
    const auto close = [](float a, float b, float tolerance) { return std::fabs(a - b) < tolerance; };
    // include and enabled are not compared, and of each range only its value counts, so records
    // that differ only there are equal.
    return id == other.id && gate_shape_id == other.gate_shape_id && close(scale.value, other.scale.value, 0.00001f) &&
           close(gate_defocus.value, other.gate_defocus.value, 0.00001f) &&
           close(lens_zoom.value, other.lens_zoom.value, 0.00001f) &&
           close(offset_x.value, other.offset_x.value, 0.00001f) &&
           close(offset_y.value, other.offset_y.value, 0.00001f) && close(exposure, other.exposure, 0.001f) &&
           static_gate == other.static_gate && perforation_mode == other.perforation_mode &&
           film_orientation == other.film_orientation && flip == other.flip;
}

} // namespace korvell::states
