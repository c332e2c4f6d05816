/*
 * Wraps one owned Exiv2 value behind an opaque handle. Every accessor gives a neutral result for
 * an empty handle: 0, 0.0f or an empty string. The numeric accessors also turn an out-of-range
 * index, or an exception from Exiv2's conversion, into 0.
 */
#include "platform/profiles/XmpValue.h"

#include <algorithm>
#include <exception>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations" // Exiv2 0.27 still declares std::auto_ptr
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace korvell::platform {

void xmp_value_deleter::operator()(Exiv2::Value* value) const noexcept { delete value; }

XmpValue::XmpValue(Exiv2::Value* value) noexcept : value_(value) {}

XmpValue XmpValue::Text(const std::string& text) { return XmpValue(new Exiv2::XmpTextValue(text)); }

// Exiv2's clone returns a fresh owning pointer; it is released into the new wrapper, which then
// owns the copy alone.
XmpValue XmpValue::clone() const { return value_ ? XmpValue(value_->clone().release()) : XmpValue(); }

int XmpValue::type_id() const noexcept { return value_ ? static_cast<int>(value_->typeId()) : 0; }

std::string XmpValue::to_string() const { return value_ ? value_->toString() : std::string(); }

std::int64_t XmpValue::to_int64(long n) const {
    // Example: a sequence of three items (count 3) accepts n from 0 to 2, while n = 3 or n = -1
    // returns 0 without calling Exiv2.
    if (!value_ || n < 0 || n >= std::max(1L, value_->count())) return 0;
    // An array value with no items counts 0, so element 0 passes the test above; Exiv2 then
    // throws std::out_of_range for it.
    try {
        return value_->toLong(n);
    } catch (const std::exception&) {
        return 0;
    }
}

float XmpValue::to_float(long n) const {
    // Uses the same index bounds and exception fallback as to_int64, with 0.0f as the neutral
    // result.
    if (!value_ || n < 0 || n >= std::max(1L, value_->count())) return 0.0f;
    try {
        return value_->toFloat(n);
    } catch (const std::exception&) {
        return 0.0f;
    }
}

} // namespace korvell::platform
