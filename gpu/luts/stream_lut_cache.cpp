/*
 * Builds and keeps the cube LUTs that the stream colour-space transform reads. get_lut picks the
 * descriptor's forward or inverse part, or a shared one-texel zero part, and asks the queue for
 * its texture storage. It then forms a key from the queue, the storage, the id, the direction, the
 * type, the flags and the curve bases truncated to hundredths. Under one mutex it returns a stored
 * LUT for an equal key, or checks the part, loads it into a new CLutCubeInput and stores it. Each
 * failure is logged and gives an empty pointer, with nothing stored.
 */
#include "gpu/luts/stream_lut_cache.h"

#include "core/DebugLog.h"
#include "core/StringHash.h"
#include "gpu/luts/CLutCubeInput.h"

#include <exception>
#include <limits>

namespace korvell {

namespace {

/// A colour space without a LUT for a direction reads this one texel of zeros.
const KRVL_LutParameters& default_lut_part() {
    // This is built once by a thread-safe static initialiser and shared by every request that
    // falls back to it. get_lut picks it by address, not through its enabled flag.
    static const KRVL_LutParameters part = [] {
        KRVL_LutParameters p;
        p.enabled = 0;
        p.size = 1;
        p.channels = 4;
        p.data = std::shared_ptr<const float[]>(new float[4]{0.0f, 0.0f, 0.0f, 0.0f});
        return p;
    }();
    return part;
}

// Keys hold bases as whole hundredths, so close bases share a key. For example, 2.5 and 2.509 both
// become 250.
std::uint64_t truncated_base(float base) {
    const float scaled = base * 100.0f;
    // Zero and negative bases give 0, and so does NaN, since every comparison with NaN is false.
    if (!(scaled > 0.0f)) return 0;
    // A base too large for the key (a damaged descriptor, an infinity) takes the largest key
    // value: converting it would be undefined.
    if (!(scaled < 18446744073709551616.0f)) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(scaled);
}

// Mixes `value` into `seed` in place. Each step depends on the seed so far, so the order of the
// calls changes the result.
void combine(std::size_t& seed, std::uint64_t value) {
    seed ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

// Hashes every field that the defaulted operator== compares, so equal keys always get equal
// hashes.
std::size_t stream_lut_cache::key_hash::operator()(const key& k) const noexcept {
    std::size_t seed = string_hash(k.id);
    combine(seed, reinterpret_cast<std::uintptr_t>(k.queue));
    combine(seed, static_cast<std::uint64_t>(k.storage));
    combine(seed, static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.direction)));
    combine(seed, static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.type)));
    combine(seed, k.log_base);
    combine(seed, k.gamma_base);
    // The three flags go into one value: expandable is shifted up two bits and each curve switch
    // is reduced to one bit. Switches of 1 and 2 therefore hash alike but still compare unequal.
    combine(seed, (std::uint64_t{k.expandable} << 2) | (std::uint64_t{k.log_enabled != 0} << 1) | (k.gamma_enabled != 0));
    return seed;
}

std::shared_ptr<CLut> stream_lut_cache::get_lut(const void* command_queue, const SpaceDescriptor& space,
                                                int direction) {
    // For a direction other than 0 or 1, or for a disabled part, the zero part is used. The
    // direction still goes into the key.
    const KRVL_LutParameters* part = &default_lut_part();
    if (direction == 1 && space.transform_lut.inverse.enabled) part = &space.transform_lut.inverse;
    if (direction == 0 && space.transform_lut.forward.enabled) part = &space.transform_lut.forward;

    const auto& params = space.transform_func.cs_params;
    TextureStorage storage = TextureStorage::image;
    try {
        // Asked before locking. A failure is logged and gives an empty result, which keeps get_lut
        // from throwing.
        storage = texture_storage(command_queue);
    } catch (const std::exception& error) {
        debug_log_error(true, "stream_lut_cache::get_lut: %s", error.what());
        return nullptr;
    }
    const key k{command_queue,
                storage,
                space.id,
                direction,
                static_cast<std::int32_t>(space.type),
                truncated_base(params.log.base),
                truncated_base(params.gamma.base),
                space.expandable,
                params.log.enabled,
                params.gamma.enabled};

    // Held while a new LUT is made, so concurrent renders never make the same LUT twice.
    const std::lock_guard lock(mutex_);
    // The lookup comes before the part checks, so a stored LUT is returned without checking the
    // part again. A part that failed was never stored, so it is checked and loaded again on the
    // next request.
    if (const auto found = luts_.find(k); found != luts_.end()) return found->second;

    // The kernel reads four channels of size^3 texels.
    if (!part->data || part->size == 0 || part->channels != 4) {
        debug_log_error(true, "stream_lut_cache::get_lut: the LUT of %s has %u channels of size %u, not 4 channels",
                        space.id.c_str(), part->channels, part->size);
        return nullptr;
    }
    // A cube that claims more entries than its data holds would be read past its end.
    const auto needed = static_cast<unsigned __int128>(part->size) * part->size * part->size * part->channels;
    if (needed > part->length) {
        debug_log_error(true, "stream_lut_cache::get_lut: the LUT of %s holds %llu floats, fewer than size %u needs",
                        space.id.c_str(), static_cast<unsigned long long>(part->length), part->size);
        return nullptr;
    }
    try {
        // Made while the lock is held, so a second thread asking for the same key waits and then
        // finds this LUT instead of making its own.
        auto lut = std::make_shared<CLutCubeInput>(command_queue);
        if (const Error error = lut->load_lut(part->data.get(), part->size)) {
            debug_log_error(true, "stream_lut_cache::get_lut: the LUT of %s could not be loaded: %s", space.id.c_str(),
                            error.message().c_str());
            return nullptr;
        }
        // Stored only after the load succeeds. If making, loading or storing throws, the catch
        // below returns empty.
        luts_.emplace(k, lut);
        return lut;
    } catch (const std::exception& error) {
        debug_log_error(true, "stream_lut_cache::get_lut: %s", error.what());
        return nullptr;
    }
}

std::size_t stream_lut_cache::size() const {
    const std::lock_guard lock(mutex_);
    return luts_.size();
}

// A function-local static, made without a race on the first call and destroyed at process exit.
stream_lut_cache& stream_lut_cache_instance() {
    static stream_lut_cache cache;
    return cache;
}

} // namespace korvell
