#pragma once

#include <armadillo>

#include <cstdint>
#include <memory>
#include <string>

namespace korvell {

/// Host side of the kernel source's stream-space records; member order matches the device
/// structures.
enum KRVL_StreamSpace_Type : std::int32_t {
    KRVL_Pass = -1,
    KRVL_ColorSpace = 0,
    KRVL_Camera = 30,
};

struct KRVL_GammaParameters {
    std::uint32_t enabled{0};
    float base{0.0f};
    float lin_side_break{0.0f};
    float lin_side_coeff{0.0f};
    float lin_side_offset{0.0f};
    float lin_side_slope{0.0f};
    float gamma_side_break{0.0f};

    bool operator==(const KRVL_GammaParameters&) const = default;
};

struct KRVL_LogParameters {
    std::uint32_t enabled{0};
    float base{0.0f};
    float log_side_slope{0.0f};
    float log_side_offset{0.0f};
    float lin_side_slope{0.0f};
    float lin_side_offset{0.0f};
    float lin_side_break{0.0f};
    float log_side_break{0.0f};
    float linear_slope{0.0f};
    float linear_offset{0.0f};
    float log2_base{0.0f};

    bool operator==(const KRVL_LogParameters&) const = default;
};

struct KRVL_ColorSpaceParameters {
    KRVL_GammaParameters gamma;
    KRVL_LogParameters log;

    bool operator==(const KRVL_ColorSpaceParameters&) const = default;
};

using Matrix4x4 = arma::Mat<float>::fixed<4, 4>;

struct KRVL_StreamSpace_TransformFunc {
    std::uint32_t is_identity{1};
    Matrix4x4 cs_forward_matrix{arma::fill::eye};
    Matrix4x4 cs_inverse_matrix{arma::fill::eye};
    KRVL_ColorSpaceParameters cs_params;

    bool operator==(const KRVL_StreamSpace_TransformFunc& other) const {
        return is_identity == other.is_identity && arma::approx_equal(cs_forward_matrix, other.cs_forward_matrix, "absdiff", 0.0f) &&
               arma::approx_equal(cs_inverse_matrix, other.cs_inverse_matrix, "absdiff", 0.0f) && cs_params == other.cs_params;
    }
};

/// The shared, zero-filled LUT data of descriptors without a LUT of their own (one RGBA entry).
std::shared_ptr<const float[]> lut_data_placeholder();

struct KRVL_LutParameters {
    std::uint32_t enabled{0};
    std::uint32_t size{1};
    std::uint32_t channels{4};
    /// The LUT's float data; copies share it (shallow) and a descriptor never owns it alone.
    std::shared_ptr<const float[]> data{lut_data_placeholder()};
    /// Number of floats `data` holds; a usable LUT needs size^3 x channels. Host side only: the
    /// kernel's record has the first three members.
    std::uint64_t length{4};

    bool operator==(const KRVL_LutParameters&) const = default;
};

struct KRVL_StreamSpace_TransformLut {
    std::uint32_t is_identity{1};
    KRVL_LutParameters forward;
    KRVL_LutParameters inverse;

    bool operator==(const KRVL_StreamSpace_TransformLut&) const = default;
};

/// A colour space of the input transform: the host side of `KRVL_StreamSpace` (first four
/// members, in the device order) plus its identifier and caption.
struct SpaceDescriptor {
    KRVL_StreamSpace_Type type{KRVL_ColorSpace};
    std::uint32_t expandable{0};
    KRVL_StreamSpace_TransformFunc transform_func;
    KRVL_StreamSpace_TransformLut transform_lut;
    std::string id{"rec_709_g22"};
    std::string name{"Rec.709"};

    SpaceDescriptor() = default;
    SpaceDescriptor(const SpaceDescriptor&) = default;
    SpaceDescriptor& operator=(const SpaceDescriptor&) = default;
    /// Moves the two strings and copies the rest, so the source keeps its transforms and LUTs.
    SpaceDescriptor(SpaceDescriptor&& other) noexcept
        : type(other.type), expandable(other.expandable), transform_func(other.transform_func),
          transform_lut(other.transform_lut), id(std::move(other.id)), name(std::move(other.name)) {
        other.id.clear();
        other.name.clear();
    }
    SpaceDescriptor& operator=(SpaceDescriptor&& other) noexcept {
        if (this == &other) return *this;
        type = other.type;
        expandable = other.expandable;
        transform_func = other.transform_func;
        transform_lut = other.transform_lut;
        id = std::move(other.id);
        name = std::move(other.name);
        other.id.clear();
        other.name.clear();
        return *this;
    }

    bool operator==(const SpaceDescriptor&) const = default;
};

} // namespace korvell
