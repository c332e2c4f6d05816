/*
 * Compares two States for gtest assertions and returns an AssertionResult that names the first
 * record that differs, instead of a bare false. Most records use their own operator==. Film damage
 * is compared member by member, and frame_size also covers basic_frame_size.
 */
#pragma once

#include "core/State.h"

#include <gtest/gtest.h>

namespace korvell::test {

/// Field-by-field equality of two States, one record at a time so that a failure names it.
inline ::testing::AssertionResult same_state(const State& a, const State& b) {
    // Film damage is compared member by member, with the damage-type list compared whole, and the
    // result is folded into one flag so that any mismatch there is reported as "film_damage".
    const auto& da = a.film_damage;
    const auto& db = b.film_damage;
    const bool damage = da.include == db.include && da.enabled == db.enabled && da.period == db.period &&
                        da.length == db.length && da.period_jitter == db.period_jitter &&
                        da.amount_jitter == db.amount_jitter && da.freeze == db.freeze && da.opacity == db.opacity &&
                        da.chromaticity == db.chromaticity && da.total_amount == db.total_amount &&
                        da.get_damage_types() == db.get_damage_types();
    // The array's order is the reporting order: when several records differ, only the first listed
    // is named. A difference in either frame_size or basic_frame_size is reported as "frame_size".
    const std::pair<const char*, bool> records[] = {
        {"enabled", a.enabled == b.enabled},
        {"input", a.input == b.input},
        {"film", a.film == b.film},
        {"film_compression", a.film_compression == b.film_compression},
        {"expand", a.expand == b.expand},
        {"print_options", a.print_options == b.print_options},
        {"grain_options", a.grain_options == b.grain_options},
        {"halation_options", a.halation_options == b.halation_options},
        {"bloom_options", a.bloom_options == b.bloom_options},
        {"vignette_options", a.vignette_options == b.vignette_options},
        {"film_damage", damage},
        {"film_breath", a.film_breath == b.film_breath},
        {"overscan", a.overscan == b.overscan},
        {"gate_weave", a.gate_weave == b.gate_weave},
        {"blur", a.blur == b.blur},
        {"color_checker", a.color_checker == b.color_checker},
        {"output", a.output == b.output},
        {"export_options", a.export_options == b.export_options},
        {"frame_size", a.frame_size == b.frame_size && a.basic_frame_size == b.basic_frame_size},
    };
    // Returns at the first false record, so later differences stay unreported until that one is
    // settled.
    for (const auto& [name, equal] : records)
        if (!equal) return ::testing::AssertionFailure() << "the States differ in " << name;
    return ::testing::AssertionSuccess();
}

} // namespace korvell::test
