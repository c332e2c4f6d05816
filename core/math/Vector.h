#pragma once

#include <armadillo>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace korvell::math {

/// A named component of a vector, bound to one element of the vector that owns it. Not copyable:
/// a copied binding would read and write the source vector's storage.
struct property {
    std::function<void(float)> setter;
    std::function<float()> getter;
    std::function<float&()> accessor;

    property() = default;
    property(const property&) = delete;
    property& operator=(const property&) = delete;

    float& ref() const { return accessor(); }
    float get() const { return getter(); }
    void set(float value) const { setter(value); }
};

namespace detail {

template <std::size_t N> struct components;
template <> struct components<2> { property x, y; };
template <> struct components<3> { property x, y, z; };
template <> struct components<4> { property x, y, z, w; };

/// A fixed Armadillo column vector of N floats with `x`, `y` (, `z`, `w`) members.
template <std::size_t N>
class vector : public arma::Col<float>::template fixed<N>, public components<N> {
    using base = typename arma::Col<float>::template fixed<N>;

public:
    vector() : base(arma::fill::zeros) { bind(); }
    /// Missing values are 0; more than N values throw Armadillo's std::logic_error.
    vector(std::initializer_list<float> values) : base(values) { bind(); }
    vector(const vector& other) : base(static_cast<const base&>(other)) { bind(); }
    vector(vector&& other) noexcept : base(static_cast<const base&>(other)) { bind(); }
    /// From any Armadillo expression of N elements (sums, scalings, ...).
    template <typename T1>
    vector(const arma::Base<float, T1>& expression) : base(expression) { bind(); }

    // Assignment copies the elements only; each vector keeps its own bindings.
    vector& operator=(const vector& other) {
        base::operator=(static_cast<const base&>(other));
        return *this;
    }
    vector& operator=(vector&& other) noexcept {
        base::operator=(static_cast<const base&>(other));
        return *this;
    }
    template <typename T1>
    vector& operator=(const arma::Base<float, T1>& expression) {
        base::operator=(expression);
        return *this;
    }

private:
    void bind() {
        property* members[N];
        if constexpr (N >= 2) { members[0] = &this->x; members[1] = &this->y; }
        if constexpr (N >= 3) members[2] = &this->z;
        if constexpr (N >= 4) members[3] = &this->w;
        for (std::size_t i = 0; i < N; ++i) {
            float* element = this->memptr() + i;
            members[i]->setter = [element](float value) { *element = value; };
            members[i]->getter = [element] { return *element; };
            members[i]->accessor = [element]() -> float& { return *element; };
        }
    }
};

} // namespace detail

using float2 = detail::vector<2>;
using float3 = detail::vector<3>;
using float4 = detail::vector<4>;

} // namespace korvell::math
