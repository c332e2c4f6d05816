#pragma once

#include "ofx/api/OfxCore.h"

#include <exception>
#include <string>

namespace OFX {

/// The name of an OpenFX status ("kOfxStatErrBadHandle"), "UNKNOWN STATUS CODE" for others.
const char* mapStatusToString(OfxStatus status);

namespace Exception {

/// A host call answered a failing status; the dispatcher answers the host with the same status.
class Suite : public std::exception {
public:
    explicit Suite(OfxStatus status) : status_(status) {}
    const char* what() const noexcept override { return mapStatusToString(status_); }
    OfxStatus status() const noexcept { return status_; }

private:
    OfxStatus status_;
};

class Message : public std::exception {
public:
    explicit Message(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// A parameter was fetched as a kind it is not.
class TypeRequest : public Message {
    using Message::Message;
};

/// A mandatory host suite is missing; the text names it.
class HostInadequate : public Message {
    using Message::Message;
};

/// The host does not know a property; the text names it.
class PropertyUnknownToHost : public Message {
    using Message::Message;
};

/// The host refused a property's value; the text names the property.
class PropertyValueIllegalToHost : public Message {
    using Message::Message;
};

} // namespace Exception

/// Returns for success and replies; kOfxStatErrMemory raises std::bad_alloc; any other status is
/// logged and raised as Exception::Suite.
void throwSuiteStatusException(OfxStatus status);

/// Raises Exception::Suite(kOfxStatErrUnsupported) for an optional host function that is absent.
[[noreturn]] void throwHostMissingSuiteException(const std::string& name);

} // namespace OFX
