/*
 * Turns OpenFX status codes into readable names and into C++ exceptions. The readable name is what
 * Exception::Suite::what returns and what the logs print. The throw helpers convert a host's
 * failing status into std::bad_alloc or Exception::Suite, so code that calls host suites can make
 * plain calls and let failures unwind.
 */
#include "ofx/support/Exceptions.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Log.h"

#include <cstdio>
#include <new>

namespace OFX {

// Returns string literals with static storage, so the pointer stays valid after the call. Any code
// not listed, including vendor extensions, maps to the same fallback text.
const char* mapStatusToString(OfxStatus status) {
    switch (status) {
    case kOfxStatOK: return "kOfxStatOK";
    case kOfxStatFailed: return "kOfxStatFailed";
    case kOfxStatErrFatal: return "kOfxStatErrFatal";
    case kOfxStatErrUnknown: return "kOfxStatErrUnknown";
    case kOfxStatErrMissingHostFeature: return "kOfxStatErrMissingHostFeature";
    case kOfxStatErrUnsupported: return "kOfxStatErrUnsupported";
    case kOfxStatErrExists: return "kOfxStatErrExists";
    case kOfxStatErrFormat: return "kOfxStatErrFormat";
    case kOfxStatErrMemory: return "kOfxStatErrMemory";
    case kOfxStatErrBadHandle: return "kOfxStatErrBadHandle";
    case kOfxStatErrBadIndex: return "kOfxStatErrBadIndex";
    case kOfxStatErrValue: return "kOfxStatErrValue";
    case kOfxStatReplyYes: return "kOfxStatReplyYes";
    case kOfxStatReplyNo: return "kOfxStatReplyNo";
    case kOfxStatReplyDefault: return "kOfxStatReplyDefault";
    case kOfxStatErrImageFormat: return "kOfxStatErrImageFormat";
    default: return "UNKNOWN STATUS CODE";
    }
}

void throwSuiteStatusException(OfxStatus status) {
    switch (status) {
    // Success and the three reply codes are answers, not failures, so they reach a plain return
    // and throw nothing.
    case kOfxStatOK:
    case kOfxStatReplyYes:
    case kOfxStatReplyNo:
    case kOfxStatReplyDefault: return;
    // A memory failure becomes the standard allocation exception, so it reaches ordinary
    // std::bad_alloc handlers.
    case kOfxStatErrMemory: throw std::bad_alloc();
    default:
        std::fputs("Threw suite exception!\n", stdout);
        std::fflush(stdout);
        Log::print("\nThrew suite exception %s:", mapStatusToString(status));
        throw Exception::Suite(status);
    }
}

// Always throws kOfxStatErrUnsupported whatever the name is; the name only appears in the stdout
// message.
void throwHostMissingSuiteException(const std::string& name) {
    std::printf("Threw suite exception! Host missing '%s' suite.\n", name.c_str());
    std::fflush(stdout);
    throw Exception::Suite(kOfxStatErrUnsupported);
}

} // namespace OFX
