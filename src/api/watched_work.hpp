#pragma once
// Long work (a calibration, a pseudo-proxy study) on a thread of its own
// while the caller's thread calls `poll` about ten times a second with the
// latest progress and stops the work when it says so: a package's caller
// polls for its interrupt key there. An exception of the poll stops the
// work before it is passed on; one of the work is rethrown here.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace arbolab::api {

template <class Result, class Progress, class Work>
Result watchedWork(Work work, const std::function<bool(const Progress&)>& poll) {
    std::atomic<bool> stop{false};
    if (!poll) return work(&stop, std::function<void(const Progress&)>{});
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    Progress latest{};
    std::optional<Result> result;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            Result r = work(&stop, std::function<void(const Progress&)>([&](const Progress& p) {
                std::lock_guard lock(mutex);
                latest = p;
            }));
            std::lock_guard lock(mutex);
            result.emplace(std::move(r));
        } catch (...) {
            std::lock_guard lock(mutex);
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        changed.notify_all();
    });
    try {
        std::unique_lock lock(mutex);
        while (!done) {
            changed.wait_for(lock, std::chrono::milliseconds(100));
            if (done) break;
            const Progress now = latest;
            lock.unlock();
            if (!stop.load() && poll(now)) stop.store(true);
            lock.lock();
        }
    } catch (...) {
        stop.store(true);  // the caller's poll failed: end the work before leaving
        worker.join();
        throw;
    }
    worker.join();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

}  // namespace arbolab::api
