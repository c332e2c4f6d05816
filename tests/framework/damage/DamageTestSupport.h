#pragma once

// Small pictures and settings for the film-damage tests: encoded PNG pictures of chosen sizes,
// damaged ones, and the damage settings of a frame.

#include "core/State.h"
#include "core/states/DamageTypes.h"
#include "framework/assets/ImageList.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace korvell::test {

/// An 8-bit RGB PNG of width x height: grey speckles on black, the same for the same seed; the
/// first pixel holds seed % 256, so seeds below 256 give different pictures.
inline std::vector<std::uint8_t> png_picture(int width, int height, unsigned seed) {
    cv::Mat picture(height, width, CV_8UC3);
    std::mt19937 engine(seed);
    std::uniform_int_distribution<int> value(0, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<unsigned char>(value(engine) > 128 ? value(engine) : 0);
            picture.at<cv::Vec3b>(y, x) = {v, v, v};
        }
    const auto first = static_cast<unsigned char>(seed % 256);
    picture.at<cv::Vec3b>(0, 0) = {first, first, first};
    std::vector<std::uint8_t> bytes;
    cv::imencode(".png", picture, bytes);
    return bytes;
}

/// A PNG whose signature and header state width x height, followed by bytes that do not decode.
inline std::vector<std::uint8_t> damaged_png(int width, int height) {
    std::vector<std::uint8_t> bytes = png_picture(width, height, 1);
    bytes.resize(33);
    for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<std::uint8_t>(0xA5 ^ i));
    return bytes;
}

/// The first damage type's preset with another id (so that its patches are cached apart).
inline states::PatchState dust_like(const std::string& id) {
    states::PatchState state = states::damage_type_presets()[0];
    state.id = id;
    state.name = id;
    return state;
}

/// A State with film damage on, no amount jitter and no freeze, every type as `configure`
/// leaves it (a callable taking a PatchState&).
template <typename Configure>
State damage_state(Configure configure) {
    State state;
    auto& damage = state.film_damage;
    damage.enabled = true;
    damage.amount_jitter = false;
    damage.freeze = false;
    for (states::PatchState type : damage.get_damage_types()) {
        configure(type);
        damage.set_patch_state(type);
    }
    return state;
}

} // namespace korvell::test
