#pragma once

#include "ofx/contexts/BloomContext.h"
#include "ofx/contexts/BlurContext.h"
#include "ofx/contexts/ColorCheckerContext.h"
#include "ofx/contexts/ExportContext.h"
#include "ofx/contexts/FilmBreathContext.h"
#include "ofx/contexts/FilmCompressionContext.h"
#include "ofx/contexts/FilmDamageContext.h"
#include "ofx/contexts/FilmExpandContext.h"
#include "ofx/contexts/FilmPrintContext.h"
#include "ofx/contexts/FilmProfileContext.h"
#include "ofx/contexts/GateWeaveContext.h"
#include "ofx/contexts/GrainContext.h"
#include "ofx/contexts/HalationContext.h"
#include "ofx/contexts/InputContext.h"
#include "ofx/contexts/MonitorColorsContext.h"
#include "ofx/contexts/OutputContext.h"
#include "ofx/contexts/OverscanContext.h"
#include "ofx/contexts/VignetteContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvell::ofx {

/// The bits of feature word 1 that create each panel.
namespace feature {
inline constexpr std::uint32_t input = 0x1;
inline constexpr std::uint32_t camera = 0x2;
inline constexpr std::uint32_t ca_reduction = 0x4;
inline constexpr std::uint32_t film_profile = 0x8;
inline constexpr std::uint32_t film_expand = 0x10;
inline constexpr std::uint32_t print = 0x20;
inline constexpr std::uint32_t print_media = 0x40;
inline constexpr std::uint32_t color_head = 0x80;
/// Any of print, colour head and film breath creates the print panel.
inline constexpr std::uint32_t film_print = 0x40a0;
inline constexpr std::uint32_t grain = 0x100;
inline constexpr std::uint32_t halation = 0x200;
/// Set: the halation panel offers its blue compensation.
inline constexpr std::uint32_t halation_blue_compensation = 0x400;
inline constexpr std::uint32_t bloom = 0x800;
inline constexpr std::uint32_t vignette = 0x1000;
inline constexpr std::uint32_t monitor_colors = 0x2000;
inline constexpr std::uint32_t film_breath = 0x4000;
inline constexpr std::uint32_t gate_weave = 0x8000;
inline constexpr std::uint32_t output = 0x10000;
inline constexpr std::uint32_t lut_export = 0x20000;
inline constexpr std::uint32_t film_compression = 0x40000;
inline constexpr std::uint32_t developer = 0x80000;
inline constexpr std::uint32_t film_damage = 0x100000;
inline constexpr std::uint32_t overscan = 0x200000;
inline constexpr std::uint32_t blur = 0x40000000;
inline constexpr std::uint32_t color_checker = 0x80000000;

/// Whether `word` has a bit in common with `mask`.
inline bool has(std::int32_t word, std::uint32_t mask) { return (static_cast<std::uint32_t>(word) & mask) != 0; }
} // namespace feature

/// The two words fixed at registration: word 1 selects the panels, word 2 gives the defaults of
/// their enable switches.
struct FeatureWords {
    std::int32_t word1 = 0;
    std::int32_t word2 = 0;
};

/// One pointer per panel; empty where the feature bit is clear.
struct ContextSet {
    std::shared_ptr<InputContext> input;
    std::shared_ptr<FilmProfileContext> film_profile;
    std::shared_ptr<FilmCompressionContext> film_compression;
    std::shared_ptr<FilmExpandContext> film_expand;
    std::shared_ptr<FilmPrintContext> film_print;
    std::shared_ptr<HalationContext> halation;
    std::shared_ptr<BloomContext> bloom;
    std::shared_ptr<GrainContext> grain;
    std::shared_ptr<FilmBreathContext> film_breath;
    std::shared_ptr<FilmDamageContext> film_damage;
    std::shared_ptr<GateWeaveContext> gate_weave;
    std::shared_ptr<OverscanContext> overscan;
    std::shared_ptr<VignetteContext> vignette;
    std::shared_ptr<BlurContext> blur;
    std::shared_ptr<ColorCheckerContext> color_checker;
    std::shared_ptr<MonitorColorsContext> monitor_colors;
    std::shared_ptr<OutputContext> output;
    std::shared_ptr<ExportContext> lut_export;

    /// Makes one panel per feature bit of word 1 that is set, in the creation order (input, film
    /// profile, film print, film compression, film expand, monitor colours, grain, halation,
    /// bloom, vignette, film breath, gate weave, film damage, overscan, output, export, blur,
    /// colour checker), each with (word 1, word 2, user, owner).
    static ContextSet Make(FeatureWords words, const std::shared_ptr<platform::User>& user, OFX::ImageEffect* owner);

    /// The instance's list of all 18 slots, empty ones included, in the order every loop over
    /// the panels takes: input, film profile, film compression, film expand, film print,
    /// halation, bloom, grain, film breath, film damage, gate weave, overscan, vignette, blur,
    /// colour checker, monitor colours, output, export.
    std::vector<std::shared_ptr<EffectContext>> list() const;

    /// The panels that exist in the order their parameters are declared: input, film profile,
    /// film compression, film expand, film print, grain, halation, bloom, film damage, film
    /// breath, gate weave, overscan, vignette, monitor colours, output, export, blur, colour
    /// checker.
    std::vector<std::shared_ptr<EffectContext>> describe_order() const;

    /// Releases the panels, the last of the list first.
    void clear();
};

} // namespace korvell::ofx
