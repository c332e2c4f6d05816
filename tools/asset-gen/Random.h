#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace korvell::asset_gen {

/// A seeded generator whose sequence does not depend on the standard library: the pictures
/// must come out byte for byte the same on every build machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    /// splitmix64.
    std::uint64_t next() noexcept {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    /// Uniform in [0, 1).
    double unit() noexcept { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double low, double high) noexcept { return low + (high - low) * unit(); }
    /// Uniform integer in [low, high].
    int integer(int low, int high) noexcept {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(double probability) noexcept { return unit() < probability; }
    /// Standard normal (Box-Muller).
    double normal() noexcept {
        const double u = 1.0 - unit();
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * unit());
    }

private:
    std::uint64_t state_;
};

/// Smooth random values along a line: cosine-interpolated random knots every `wavelength`
/// units, in [-1, 1]. With `period` > 0 the values repeat after `period` units (a closed outline).
class SmoothNoise {
public:
    SmoothNoise(Random& random, double wavelength, double length, double period = 0.0)
        : wavelength_(wavelength) {
        const std::size_t knots = static_cast<std::size_t>(std::ceil(length / wavelength)) + 2;
        if (period > 0.0) {
            const std::size_t cycle = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(period / wavelength)));
            wavelength_ = period / static_cast<double>(cycle);
            knots_.resize(cycle);
        } else {
            knots_.resize(knots);
        }
        for (double& knot : knots_) knot = random.uniform(-1.0, 1.0);
    }

    double at(double position) const noexcept {
        const double t = position / wavelength_;
        const double base = std::floor(t);
        const double f = t - base;
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * f);
        const auto n = static_cast<long long>(knots_.size());
        long long i = static_cast<long long>(base) % n;
        if (i < 0) i += n;
        const long long j = (i + 1) % n;
        return knots_[static_cast<std::size_t>(i)] * (1.0 - w) + knots_[static_cast<std::size_t>(j)] * w;
    }

private:
    double wavelength_;
    std::vector<double> knots_;
};

} // namespace korvell::asset_gen
