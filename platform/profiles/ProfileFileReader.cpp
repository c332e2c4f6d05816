/*
 * Reads camera (.clut) and film (.mlut) profile files. The XMP packet is parsed with Exiv2;
 * payload entries are base64-decoded and deciphered with Blowfish into LUT bytes, and every other
 * entry is kept as an attribute. read_profile first tries an on-disk cache in cache_dir, made of
 * enciphered LUT files plus a JSON ".meta" holding the source file's size and modification time
 * and a hash of each LUT, and writes that cache after a fresh parse. Both kinds share one code
 * path, with profile_kind holding what differs; read_clut_file and read_mlut_file wrap the result
 * into their file structs.
 */
#include "platform/profiles/ProfileFileReader.h"

#include "core/DebugLog.h"
#include "core/FileHelpers.h"
#include "core/StringHash.h"
#include "os/Utf8.h"
#include "platform/profiles/Base64.h"
#include "platform/profiles/Blowfish.h"
#include "platform/profiles/JsonRead.h"
#include "platform/profiles/XmpToolkit.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27 still declares std::auto_ptr
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

namespace korvell::platform {

namespace {

using bytes = std::vector<std::uint8_t>;

/// What differs between the two kinds of profile file.
struct profile_kind {
    const char* name;          // "clut" or "mlut": messages and cache names
    std::string_view attribute_prefix;
    // Also picks the cache naming and the LUT count rule: with 1, a later payload replaces an
    // earlier one and the cache has one unnumbered LUT file.
    int max_payloads;          // payload keys N = 1 ... max_payloads carry LUTs
};

constexpr profile_kind camera_kind{"clut", clut_attribute_prefix, 1};
// Film files may carry up to three LUT payloads.
constexpr profile_kind film_kind{"mlut", mlut_attribute_prefix, 3};

// The result of either source, fresh parse or cache: attributes by full key, LUT bytes in order.
struct parsed_profile {
    XmpAttributes attributes;
    std::vector<bytes> luts;
};

/// The profile file's identity for the cache: a cache made from another version of the file is
/// stale even though its name (the hash of the path) is the same.
struct source_stamp {
    std::int64_t size = 0;
    std::int64_t mtime_ns = 0;
    bool operator==(const source_stamp&) const = default;
};

// Empty when the path does not convert to a native path, stat fails, or the time has no 64-bit
// nanosecond count.
std::optional<source_stamp> stamp_of(const std::string& path) {
    struct stat info{};
    const auto native = utf8_to_native(path);
    if (native.empty() || ::stat(native.c_str(), &info) != 0) return std::nullopt;
    // A time stamp outside the years 1678 to 2262 has no 64-bit nanosecond count: such a file is not cached.
    std::int64_t mtime_ns = 0;
    // Overflow-checked: tv_sec 2 and tv_nsec 5 give 2'000'000'005.
    if (__builtin_mul_overflow(static_cast<std::int64_t>(info.st_mtim.tv_sec), std::int64_t{1'000'000'000}, &mtime_ns) ||
        __builtin_add_overflow(mtime_ns, static_cast<std::int64_t>(info.st_mtim.tv_nsec), &mtime_ns))
        return std::nullopt;
    return source_stamp{static_cast<std::int64_t>(info.st_size), mtime_ns};
}

enum class read_status { ok, missing, too_large };

/// Reads a whole file, refusing more than `max_profile_file_size` bytes.
read_status read_whole_file(const std::string& path, std::string& content) {
    // Cleared first so the content never holds text from an earlier call.
    content.clear();
    const auto file = open_file(path, "rb");
    if (!file) return read_status::missing;
    struct stat info{};
    // The up-front size check is skipped when fstat fails; the loop check below still holds the
    // limit, also for a file that grows while it is read.
    if (::fstat(::fileno(file.get()), &info) == 0 && info.st_size > static_cast<off_t>(max_profile_file_size))
        return read_status::too_large;
    char buffer[65536];
    for (;;) {
        const std::size_t count = std::fread(buffer, 1, sizeof buffer, file.get());
        if (count == 0) break;
        // Checked before appending, so content never exceeds max_profile_file_size.
        if (content.size() + count > max_profile_file_size) return read_status::too_large;
        content.append(buffer, count);
    }
    // A read error is reported as missing, like an unopenable file.
    return std::ferror(file.get()) ? read_status::missing : read_status::ok;
}

bytes to_bytes(const std::string& text) { return bytes(text.begin(), text.end()); }

/// Writes through a temporary name and renames, so a reader never sees a partial file.
bool write_file_atomically(const std::string& path, const void* data, std::size_t size) {
    // The process id and a shared counter keep temporary names distinct across processes and
    // threads writing the same target.
    static std::atomic<unsigned> counter{0};
    const std::string temporary =
        path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
    {
        const auto file = open_file(temporary, "wb");
        if (!file) return false;
        // fflush makes buffered write errors show here; the handle's scope ends with the block,
        // before the rename.
        const bool written = std::fwrite(data, 1, size, file.get()) == size && std::fflush(file.get()) == 0;
        if (!written) {
            std::remove(utf8_to_native(temporary).c_str());
            return false;
        }
    }
    // On POSIX, rename replaces an existing target in one step, so readers see the old file or the
    // new one.
    if (std::rename(utf8_to_native(temporary).c_str(), utf8_to_native(path).c_str()) != 0) {
        std::remove(utf8_to_native(temporary).c_str());
        return false;
    }
    return true;
}

std::string lut_cache_name(const std::string& base, const profile_kind& kind, std::size_t index) {
    // A camera cache uses base + ".clut"; film caches use ".clut0", ".clut1", ".clut2" by LUT
    // index.
    return kind.max_payloads == 1 ? base + ".clut" : base + ".clut" + std::to_string(index);
}

/// Reads the cache of a profile file; nothing when it is missing, damaged or made from another
/// version of the file. Never throws.
std::optional<parsed_profile> read_cache(const profile_kind& kind, const std::string& path, const bytes& key,
                                         const std::string& cache_dir) {
    const std::string base = profile_cache_base(cache_dir, path, kind.max_payloads > 1);
    std::string text;
    // The ".meta" is written last, so without it no cache is read at all.
    if (read_whole_file(base + ".meta", text) != read_status::ok) return std::nullopt;
    try {
        const auto meta = nlohmann::json::parse(text);
        const auto stamp = stamp_of(path);
        const auto& source = meta.at("source");
        // Every number here was written as an integer; any other form is damage and throws.
        using impl::read_integer;
        // A source whose stamp cannot be taken counts as stale, as does any change in size or
        // modification time.
        if (!stamp || read_integer<std::int64_t>(source.at("size")) != stamp->size ||
            read_integer<std::int64_t>(source.at("mtime_ns")) != stamp->mtime_ns) {
            debug_log_info("read_%s_file: cache of %s is stale", kind.name, path.c_str());
            return std::nullopt;
        }
        // A camera cache always has one LUT, so its meta has no "lut_count".
        const std::size_t count =
            kind.max_payloads == 1 ? 1 : read_integer<std::size_t>(meta.at("lut_count"));
        const auto& hashes = meta.at("lut_hashes");
        // A film count of 0 or 4, or a hash list of another length, counts as damage.
        if (count < 1 || count > static_cast<std::size_t>(kind.max_payloads) || hashes.size() != count)
            throw std::runtime_error("unexpected LUT count");

        parsed_profile profile;
        for (std::size_t i = 0; i < count; ++i) {
            std::string enciphered;
            if (read_whole_file(lut_cache_name(base, kind, i), enciphered) != read_status::ok)
                throw std::runtime_error("LUT cache file missing");
            bytes lut;
            // Each cache LUT is deciphered with a fresh cipher, matching write_cache, which
            // enciphers each with a fresh one.
            Blowfish(key).decrypt(to_bytes(enciphered), lut);
            // An empty result or a hash unlike the recorded one rejects the whole cache, not just
            // this LUT.
            if (lut.empty() || string_hash(std::string_view(reinterpret_cast<const char*>(lut.data()), lut.size())) !=
                                   read_integer<std::uint64_t>(hashes.at(i)))
                throw std::runtime_error("LUT cache file damaged");
            profile.luts.push_back(std::move(lut));
        }
        // Attributes come back as text values, whatever type_id was recorded.
        for (const auto& entry : meta.at("meta"))
            profile.attributes.insert_or_assign(entry.at("key").get<std::string>(),
                                                XmpValue::Text(entry.at("value").get<std::string>()));
        return profile;
    } catch (const std::exception& error) {
        debug_log_info("read_%s_file: cache of %s is not usable: %s", kind.name, path.c_str(), error.what());
        return std::nullopt;
    }
}

/// Writes the cache: the LUT files first, the ".meta" last, each through a temporary name.
/// Returns the reason when it could not be written.
std::optional<std::string> write_cache(const profile_kind& kind, const std::string& path, const bytes& key,
                                       const std::string& cache_dir, const parsed_profile& profile,
                                       const source_stamp& stamp) {
    try {
        const std::string base = profile_cache_base(cache_dir, path, kind.max_payloads > 1);
        nlohmann::json meta = nlohmann::json::object();
        meta["meta"] = nlohmann::json::array();
        for (const auto& [attribute_key, value] : profile.attributes)
            meta["meta"].push_back({{"key", attribute_key}, {"type_id", value.type_id()}, {"value", value.to_string()}});
        if (kind.max_payloads > 1) meta["lut_count"] = profile.luts.size();
        meta["lut_hashes"] = nlohmann::json::array();
        for (const auto& lut : profile.luts)
            meta["lut_hashes"].push_back(
                string_hash(std::string_view(reinterpret_cast<const char*>(lut.data()), lut.size())));
        meta["source"] = {{"size", stamp.size}, {"mtime_ns", stamp.mtime_ns}};
        // Serialised before anything is written, so a failure here leaves the existing cache files
        // untouched.
        const std::string text = meta.dump(); // throws on attribute text that is not UTF-8

        // LUT files go first so that a ".meta" is only replaced once its LUT files are in place;
        // read_cache still checks each LUT's hash against the meta.
        for (std::size_t i = 0; i < profile.luts.size(); ++i) {
            bytes enciphered;
            Blowfish(key).encrypt(profile.luts[i], enciphered);
            if (!write_file_atomically(lut_cache_name(base, kind, i), enciphered.data(), enciphered.size()))
                return std::string("cannot write ") + lut_cache_name(base, kind, i);
        }
        if (!write_file_atomically(base + ".meta", text.data(), text.size()))
            return std::string("cannot write ") + base + ".meta";
        return std::nullopt;
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
}

expected<parsed_profile, Error> parse_packet(const profile_kind& kind, const std::string& path,
                                             const std::string& packet, const bytes& key) {
    const auto parse_error = [&] {
        return unexpected(Error(ErrorCode::parse_error,
                                format_error_message("%s xmp file %s could not be parsed", kind.name, path.c_str())));
    };
    Exiv2::XmpData data;
    {
        // The toolkit lock covers only the decode; walking the parsed data below runs without it.
        auto lock = impl::lock_xmp_toolkit();
        try {
            // A nonzero result from decode is a parse failure, as is an exception.
            if (Exiv2::XmpParser::decode(data, packet) != 0) return parse_error();
        } catch (const std::exception& error) {
            debug_log_error(true, "read_%s_file: %s: %s", kind.name, path.c_str(), error.what());
            return parse_error();
        }
    }

    // One cipher for all payloads of a file: the chain runs on from one payload into the next.
    Blowfish cipher(key);
    parsed_profile profile;
    std::vector<std::string> payload_keys;
    // With three payloads, the keys are lut_payload_key(1) to lut_payload_key(3).
    for (int n = 1; n <= kind.max_payloads; ++n) payload_keys.push_back(lut_payload_key(n));
    for (const auto& datum : data) {
        const std::string datum_key = datum.key();
        // With an empty key nothing is deciphered: payload entries stay as ordinary attributes and
        // no LUT is produced.
        const bool payload = !key.empty() && std::find(payload_keys.begin(), payload_keys.end(), datum_key) !=
                                                 payload_keys.end();
        if (!payload) {
            // release hands ownership of Exiv2's value object to XmpValue; a repeated key keeps
            // the last value.
            profile.attributes.insert_or_assign(datum_key, XmpValue(datum.getValue().release()));
            continue;
        }
        bytes lut;
        // Payloads are deciphered in the order Exiv2 yields them, since the one cipher carries its
        // chain from each payload into the next.
        cipher.decrypt(base64_decode(datum.toString()), lut);
        if (lut.empty()) {
            debug_log_error(true, "read_%s_file: payload %s of %s does not decipher", kind.name, datum_key.c_str(),
                            path.c_str());
            return parse_error();
        }
        // A camera file keeps only its last payload; a film file appends each in the order met.
        if (kind.max_payloads == 1) profile.luts.assign(1, std::move(lut));
        else profile.luts.push_back(std::move(lut));
    }
    // A file read with a key must yield at least one LUT.
    if (!key.empty() && profile.luts.empty()) {
        debug_log_error(true, "read_%s_file: %s has no LUT payload", kind.name, path.c_str());
        return parse_error();
    }
    return profile;
}

expected<parsed_profile, Error> read_profile(const profile_kind& kind, const std::string& path, const bytes& key,
                                             const std::string& cache_dir, bool ignore_cache) {
    try {
        // The cache is enciphered, so it needs the key; the folder is never created here.
        const bool cache_usable =
            !cache_dir.empty() && !key.empty() && !check_file_access(cache_dir, access_read_write);
        if (cache_usable && !ignore_cache) {
            // With ignore_cache the cache is skipped for reading but still rewritten below.
            if (auto cached = read_cache(kind, path, key, cache_dir)) return std::move(*cached);
        }

        // Stamped before reading, so a file that changes during the read gets a newer stamp next
        // time and its cache counts as stale.
        const auto stamp = stamp_of(path);
        std::string packet;
        const auto status = read_whole_file(path, packet);
        if (status == read_status::missing)
            return unexpected(Error(ErrorCode::not_found, format_error_message("%s xmp file %s could not be opened or found",
                                                                               kind.name, path.c_str())));
        if (status == read_status::too_large)
            return unexpected(Error(ErrorCode::parse_error,
                                    format_error_message("%s xmp file %s is larger than %zu bytes", kind.name,
                                                         path.c_str(), max_profile_file_size)));

        auto profile = parse_packet(kind, path, packet, key);
        if (!profile) {
            debug_log_error(true, "read_%s_file: %s", kind.name, profile.error().text.c_str());
            return profile;
        }
        // Without a stamp no cache is written, since read_cache could never match it.
        if (cache_usable && stamp) {
            // A cache that cannot be written costs speed only; the profile itself is fine.
            if (const auto failure = write_cache(kind, path, key, cache_dir, *profile, *stamp))
                debug_log_error(true, "%s",
                                format_error_message("%s xmp file %s could not be writen to cache: %s", kind.name,
                                                     path.c_str(), failure->c_str())
                                    .c_str());
        }
        return profile;
    } catch (const std::exception& error) {
        debug_log_error(true, "read_%s_file: %s: %s", kind.name, path.c_str(), error.what());
        return unexpected(Error(ErrorCode::not_found, error.what()));
    }
}

} // namespace

// Builds lut_payload_prefix, then the number n, then a closing "]".
std::string lut_payload_key(int n) { return std::string(lut_payload_prefix) + std::to_string(n) + "]"; }

std::string profile_cache_base(const std::string& cache_dir, const std::string& path, bool film) {
    std::string base = cache_dir;
    // An empty cache_dir yields "/" as the folder.
    if (base.empty() || base.back() != '/') base += '/';
    // For example, folder "/c", a film file and path hash h give "/c/mlut_h"; the kind prefix
    // keeps a camera and a film cache of the same path apart.
    return base + (film ? "mlut_" : "clut_") + std::to_string(string_hash(path));
}

expected<CLutXmpFile, Error> read_clut_file(const std::string& path, const std::vector<std::uint8_t>& key,
                                            const std::string& cache_dir, bool ignore_cache) {
    auto profile = read_profile(camera_kind, path, key, cache_dir, ignore_cache);
    if (!profile) return unexpected(profile.error());
    // The LUT stays empty when no payload was read, as with an empty key.
    CLutXmpFile file{path, cache_dir, std::move(profile->attributes), {}};
    if (!profile->luts.empty()) file.lut = std::move(profile->luts.front());
    return file;
}

expected<MLutXmpFile, Error> read_mlut_file(const std::string& path, const std::vector<std::uint8_t>& key,
                                            const std::string& cache_dir, bool ignore_cache) {
    auto profile = read_profile(film_kind, path, key, cache_dir, ignore_cache);
    if (!profile) return unexpected(profile.error());
    // Film LUTs keep the order parse_packet or the cache gave them.
    return MLutXmpFile{path, cache_dir, std::move(profile->attributes), std::move(profile->luts)};
}

} // namespace korvell::platform
