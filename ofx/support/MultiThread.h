#pragma once

namespace OFX::MultiThread {

/// Work split over the host's threads: the host calls `multiThreadFunction` once per thread.
class Processor {
public:
    virtual ~Processor() = default;
    virtual void multiThreadFunction(unsigned int threadIndex, unsigned int threadMax) = 0;
    /// Runs the work on `nCPUs` host threads (0: as many as the host has CPUs); one thread runs
    /// on the caller. Raises Exception::Suite when the host cannot run threads.
    virtual void multiThread(unsigned int nCPUs = 0);
};

/// The host's CPU count; 1 without a multi-thread suite or when the host cannot tell.
unsigned int getNumCPUs();

} // namespace OFX::MultiThread
