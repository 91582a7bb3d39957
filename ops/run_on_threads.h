// Work shared out to threads by the reduction, the search and the
// comparison.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Runs work() on the calling thread and threads - 1 others, and passes on
// the first exception any of them threw. stop is set when one has thrown,
// so that the others do not wait for work that will not come.
template <typename Work>
void RunOnThreads(unsigned threads, std::atomic<bool>& stop, Work work)
{
    std::exception_ptr failure;
    std::mutex failureLock;
    auto guarded = [&] {
        try
        {
            work();
        }
        catch (...)
        {
            std::lock_guard<std::mutex> hold(failureLock);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
    {
        try
        {
            helpers.emplace_back(guarded);
        }
        catch (const std::system_error&)
        {
            break; // the work is shared out as it goes: fewer threads will do
        }
    }
    guarded();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
