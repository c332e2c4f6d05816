/*
 * Builds a fixed 7 by 6 table of image lists from the gate picture tables while the module loads,
 * one row per gate in catalogue order and one column per gate_list value. gate_image_list checks
 * both indices and returns a reference into that table, so the returned list lives as long as the
 * module.
 */
#include "framework/gate/GateImageLists.h"

#include "framework/gate/GatePictureTables.h"

#include <stdexcept>

namespace korvell {
namespace {

// The two perforation values read their own fields; the other four use the enum value as the index
// into shapes, which lists them in the same order.
ImageList gate_pictures(std::size_t gate, gate_list which) {
    const gate_tables::gate_pictures& sets = gate_tables::gates[gate];
    switch (which) {
    case gate_list::negative_perforation: return make_image_list({sets.negative_perforation});
    case gate_list::positive_perforation: return make_image_list({sets.positive_perforation});
    default: return make_image_list({sets.shapes[static_cast<std::size_t>(which)]});
    }
}

// Expands to one row whose entries follow the enum order, so lists[g][value] holds the list for
// that value.
#define KORVELL_GATE_LISTS(gate)                                                                                      \
    {                                                                                                                 \
        gate_pictures(gate, gate_list::neat_normal), gate_pictures(gate, gate_list::neat_sharp),                      \
            gate_pictures(gate, gate_list::neat_rounded), gate_pictures(gate, gate_list::empty),                      \
            gate_pictures(gate, gate_list::negative_perforation), gate_pictures(gate, gate_list::positive_perforation) \
    }

// A plain array: the gate presets take the lists' addresses, which are fixed whichever unit is
// initialised first.
const ImageList lists[7][6] = {KORVELL_GATE_LISTS(0), KORVELL_GATE_LISTS(1), KORVELL_GATE_LISTS(2),
                               KORVELL_GATE_LISTS(3), KORVELL_GATE_LISTS(4), KORVELL_GATE_LISTS(5),
                               KORVELL_GATE_LISTS(6)};

#undef KORVELL_GATE_LISTS

} // namespace

const ImageList& gate_image_list(std::size_t gate, gate_list which) {
    const auto list = static_cast<std::size_t>(which);
    // Indices out of range throw here instead of reading past the array.
    if (gate >= 7 || list >= 6) throw std::out_of_range("gate_image_list: no such gate list");
    return lists[gate][list];
}

} // namespace korvell
