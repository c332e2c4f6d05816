/*
 * Derives launch geometry from a kernel's maximum work-group size and turns each typed argument
 * into bytes for the raw set(bytes, length, index) form, which a subclass supplies. Every
 * get_compute_size overload funnels into ComputeSize::For with get_work_group_size(). The vector,
 * matrix and scalar set forms convert their value and then call the raw form.
 */
#include "gpu/runtime/CommandEncoder.h"

#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cstring>

namespace korvell {

namespace {

// Rounds up: ceil_div(100, 16) is 7. Both callers keep their local sizes at 1 or more, so the
// divisor here is never 0.
std::uint64_t ceil_div(std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; }

// Copies the N elements and leaves the rest zero, which gives the 3-element vectors their 16-byte
// OpenCL layout.
template <typename T, std::size_t N, std::size_t Padded>
std::array<T, Padded> padded(const std::array<T, N>& value) {
    std::array<T, Padded> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = value[i];
    return out;
}

template <std::size_t N>
std::array<std::int32_t, N> as_ints(const std::array<bool, N>& value) {
    std::array<std::int32_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = value[i] ? 1 : 0;
    return out;
}

} // namespace

CommandEncoder::Size CommandEncoder::Size::From(const std::shared_ptr<TextureHolder>& texture) {
    if (!texture) return {};
    return {texture->get_width(), texture->get_height(), texture->get_depth()};
}

CommandEncoder::ComputeSize CommandEncoder::ComputeSize::For(std::uint64_t work_group_size, std::uint64_t width,
                                                             std::uint64_t height, std::uint64_t depth) {
    const std::uint64_t c = work_group_size;
    std::uint64_t local_x = 0;
    std::uint64_t local_y = 0;
    // Worked cases: c = 8 gives 8 x 1, c = 0 gives 1 x 1, c = 64 gives 16 x 4, c = 512 gives 32 x
    // 16 and c = 2048 gives 64 x 32. When c is not a multiple of 16 the product rounds down, so c
    // = 200 gives 16 x 12 = 192.
    if (c < 16) {
        local_x = c == 0 ? 1 : c;
        local_y = 1;
    } else if (c <= 256) {
        local_x = 16;
        local_y = c / 16;
    } else if (c <= 1024) {
        local_x = c / 16;
        local_y = 16;
    } else {
        local_x = c / 32;
        local_y = 32;
    }
    // Width 100 and height 50 with 16 x 16 blocks give 7 x 4 groups, a grid of 112 x 64 x depth
    // and threads_in_grid 28. Depth is neither padded nor counted, and the block's z stays 1.
    const std::uint64_t groups_x = ceil_div(width, local_x);
    const std::uint64_t groups_y = ceil_div(height, local_y);
    ComputeSize size;
    size.grid = {local_x * groups_x, local_y * groups_y, depth};
    size.block = {local_x, local_y, 1};
    size.threads_in_grid = groups_x * groups_y;
    return size;
}

CommandEncoder::ComputeSize CommandEncoder::ComputeSize::ForRows(std::uint64_t work_group_size, std::uint64_t width,
                                                                 std::uint64_t height, std::uint64_t depth) {
    constexpr std::uint64_t row_length = 256;
    // The max with 1 keeps a zero width or work-group size from making a zero divisor: width 0
    // gives a block of 1 and a grid of 0. Width 1000 with a work-group size of 1024 gives 256,
    // four groups and a grid of 1024.
    const std::uint64_t local_x = std::max<std::uint64_t>(std::min({work_group_size, row_length, width}), 1);
    const std::uint64_t groups_x = ceil_div(width, local_x);
    ComputeSize size;
    size.grid = {local_x * groups_x, height, depth};
    size.block = {local_x, 1, 1};
    size.threads_in_grid = groups_x * height;
    return size;
}

unsigned CommandEncoder::ComputeSize::work_dimension() const {
    // ForRows on a grid of height 1 and depth 1 yields 1.
    if (!(grid[2] == 1 && block[2] == 1)) return 3;
    if (!(grid[1] == 1 && block[1] == 1)) return 2;
    return 1;
}

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
    return get_compute_size(Size::From(texture));
}

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(const Size& size) const {
    return get_compute_size(size.width, size.height, size.depth);
}

CommandEncoder::ComputeSize CommandEncoder::get_compute_size(std::uint64_t width, std::uint64_t height,
                                                             std::uint64_t depth) const {
    return ComputeSize::For(get_work_group_size(), width, height, depth);
}

// OpenCL kernels cannot take bool arguments, so each element becomes a 32-bit 0 or 1 and goes
// through the int vector forms, which pad the 3-element case.
void CommandEncoder::set(const bool4& value, std::uint32_t index) { set(as_ints(value), index); }
void CommandEncoder::set(const bool3& value, std::uint32_t index) { set(as_ints(value), index); }
void CommandEncoder::set(const bool2& value, std::uint32_t index) { set(as_ints(value), index); }

void CommandEncoder::set(const float4v& value, std::uint32_t index) { set(value.data(), sizeof(value), index); }
void CommandEncoder::set(const float3v& value, std::uint32_t index) {
    const auto bytes = padded<float, 3, 4>(value);
    set(bytes.data(), sizeof(bytes), index);
}
void CommandEncoder::set(const float2v& value, std::uint32_t index) { set(value.data(), sizeof(value), index); }
void CommandEncoder::set(const int4v& value, std::uint32_t index) { set(value.data(), sizeof(value), index); }
void CommandEncoder::set(const int3v& value, std::uint32_t index) {
    const auto bytes = padded<std::int32_t, 3, 4>(value);
    set(bytes.data(), sizeof(bytes), index);
}
void CommandEncoder::set(const int2v& value, std::uint32_t index) { set(value.data(), sizeof(value), index); }

// Armadillo stores fixed matrices column by column, so memptr() gives the kernel column-major
// data.
void CommandEncoder::set(const float4x4& value, std::uint32_t index) { set(value.memptr(), 16 * sizeof(float), index); }
void CommandEncoder::set(const float3x3& value, std::uint32_t index) { set(value.memptr(), 9 * sizeof(float), index); }
void CommandEncoder::set(const float2x2& value, std::uint32_t index) { set(value.memptr(), 4 * sizeof(float), index); }

// Copies the elements into the array forms, so the 3-element form reaches the kernel padded to 16
// bytes.
void CommandEncoder::set(const math::float4& value, std::uint32_t index) {
    set(float4v{value(0), value(1), value(2), value(3)}, index);
}
void CommandEncoder::set(const math::float3& value, std::uint32_t index) {
    set(float3v{value(0), value(1), value(2)}, index);
}
void CommandEncoder::set(const math::float2& value, std::uint32_t index) { set(float2v{value(0), value(1)}, index); }

void CommandEncoder::set(float value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::int32_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::int16_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::int8_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::uint32_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::uint16_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(std::uint8_t value, std::uint32_t index) { set(&value, sizeof(value), index); }
void CommandEncoder::set(char value, std::uint32_t index) { set(&value, sizeof(value), index); }
// bool is widened to int32 for the same reason as the bool vectors.
void CommandEncoder::set(bool value, std::uint32_t index) {
    const std::int32_t flag = value ? 1 : 0;
    set(&flag, sizeof(flag), index);
}

CommandEncoder::~CommandEncoder() = default;

} // namespace korvell
