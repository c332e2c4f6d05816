#pragma once

#include <exception>
#include <string>

namespace korvell::texture {

/// The one exception TextureHolder::Make throws; the render path reports it to the host as
/// texture-memory exhaustion.
class memory_exception : public std::exception {
public:
    explicit memory_exception(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace korvell::texture
