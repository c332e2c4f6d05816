#pragma once

namespace korvell::states {

/// A slider setting: `value` in the slider's units within `min`..`max`, mapped onto
/// `out_min`..`out_max` for a kernel. Only value, min and max are serialised.
struct MappedRange {
    float value{0.0f};
    float min{0.0f};
    float max{0.0f};
    float out_min{0.0f};
    float out_max{0.0f};

    bool operator==(const MappedRange&) const = default;
};

/// A slider setting without an output range.
struct Range {
    float value{0.0f};
    float min{0.0f};
    float max{0.0f};

    bool operator==(const Range&) const = default;
};

/// A level with its allowed interval (black and white levels, white point).
struct Cut {
    float value{0.0f};
    float min{0.0f};
    float max{0.0f};

    bool operator==(const Cut&) const = default;
};

/// The strength of one frame-indexed random curve of film breath or gate weave.
struct TimeCurve {
    MappedRange impact;

    bool operator==(const TimeCurve&) const = default;
};

/// Mask-view setting of bloom, halation and vignette.
struct MaskView {
    bool mode{false};
    float level{1.0f};

    bool operator==(const MaskView&) const = default;
};

} // namespace korvell::states

namespace korvell {

/// Maps the range's value linearly onto out_min..out_max; with `invert` the distance is taken
/// from max instead of min. min above max is a legal (falling) range; a range of zero width
/// yields out_min.
inline float interpolate_range(const states::MappedRange& range, bool invert = false) noexcept {
    const float span = range.max - range.min;
    if (span == 0.0f) return range.out_min;
    const float offset = invert ? range.max - range.value : range.value - range.min;
    return range.out_min + (range.out_max - range.out_min) * offset / span;
}

} // namespace korvell
