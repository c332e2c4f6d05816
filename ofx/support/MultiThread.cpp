#include "ofx/support/MultiThread.h"

#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"

#include <exception>
#include <mutex>

namespace OFX::MultiThread {

namespace {

struct threaded_run {
    Processor* processor;
    std::mutex mutex;
    std::exception_ptr failure;
};

// Runs on host threads: nothing may leave it as an exception, so the first failure is kept and
// raised again on the calling thread once the host returns.
void staticMultiThreadFunction(unsigned int threadIndex, unsigned int threadMax, void* customArg) {
    auto* run = static_cast<threaded_run*>(customArg);
    try {
        run->processor->multiThreadFunction(threadIndex, threadMax);
    } catch (...) {
        std::lock_guard lock(run->mutex);
        if (!run->failure) run->failure = std::current_exception();
    }
}

} // namespace

void Processor::multiThread(unsigned int nCPUs) {
    if (nCPUs == 0) nCPUs = getNumCPUs();
    if (nCPUs == 1) {
        multiThreadFunction(0, 1);
        return;
    }
    auto* suite = Private::suites().multiThread;
    if (!suite || !suite->multiThread) {
        throwSuiteStatusException(kOfxStatFailed);
        return;
    }
    threaded_run run{this, {}, {}};
    const OfxStatus status = suite->multiThread(staticMultiThreadFunction, nCPUs, &run);
    if (run.failure) std::rethrow_exception(run.failure);
    throwSuiteStatusException(status);
}

unsigned int getNumCPUs() {
    auto* suite = Private::suites().multiThread;
    unsigned int count = 1;
    if (!suite || !suite->multiThreadNumCPUs || suite->multiThreadNumCPUs(&count) != kOfxStatOK) return 1;
    return count;
}

} // namespace OFX::MultiThread
