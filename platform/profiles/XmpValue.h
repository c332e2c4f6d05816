#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Exiv2 {
class Value;
}

namespace korvell::platform {

struct xmp_value_deleter {
    void operator()(Exiv2::Value* value) const noexcept;
};

/// One XMP property value, exclusively owned; keeps Exiv2's types out of the callers' headers.
class XmpValue {
public:
    XmpValue() = default;
    /// Takes ownership of `value`.
    explicit XmpValue(Exiv2::Value* value) noexcept;
    /// A plain XMP text value, the form in which cached attributes come back.
    static XmpValue Text(const std::string& text);

    XmpValue(XmpValue&&) noexcept = default;
    XmpValue& operator=(XmpValue&&) noexcept = default;

    XmpValue clone() const;
    bool empty() const noexcept { return !value_; }

    /// Exiv2's type identifier (XmpText, XmpSeq, ...); 0 when empty.
    int type_id() const noexcept;
    /// The text form as Exiv2 writes it.
    std::string to_string() const;
    /// Element `n` converted by Exiv2; 0 when empty or not convertible.
    std::int64_t to_int64(long n = 0) const;
    float to_float(long n = 0) const;

private:
    std::unique_ptr<Exiv2::Value, xmp_value_deleter> value_;
};

} // namespace korvell::platform
