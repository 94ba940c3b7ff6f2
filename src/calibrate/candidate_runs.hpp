#pragma once
// Candidate sets run on a few threads, each with its own lockstep
// evaluator, eight sets at a time. The answers come in the order of the
// candidates, whatever thread ran them, so a search that uses them is the
// same on any number of threads.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "calibrate/objective.hpp"

namespace arbolab {

class CandidateRuns {
public:
    // `stop`, where given, ends the work early: what was not run yet is left undefined.
    CandidateRuns(const Objective& objective, int threads, const std::atomic<bool>* stop = nullptr);
    ~CandidateRuns();
    CandidateRuns(const CandidateRuns&) = delete;
    CandidateRuns& operator=(const CandidateRuns&) = delete;

    const Objective& objective() const noexcept { return objective_; }

    // Runs every candidate into out (resized to match).
    void run(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out);
    Simulated run(const std::vector<int>& candidate);

    long runs() const noexcept { return runs_.load(std::memory_order_relaxed); }
    // Stopped by the user, or at the cap of runs: what is asked after either comes back undefined.
    bool stopped() const noexcept { return interrupted() || runs() >= cap_; }
    bool interrupted() const noexcept { return stop_ && stop_->load(std::memory_order_relaxed); }

    // A cap of `most` more runs (within any cap already set) while it lives:
    // candidates past it come back undefined and stopped() is true, so a
    // search ends as when stopped, but at the same run on any number of threads.
    class Cap {
    public:
        Cap(CandidateRuns& runs, long most);
        ~Cap() { runs_.cap_ = previous_; }
        Cap(const Cap&) = delete;
        Cap& operator=(const Cap&) = delete;

    private:
        CandidateRuns& runs_;
        long previous_;
    };

private:
    void runInOrder(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out);
    void work(std::size_t worker);

    const Objective& objective_;
    const std::atomic<bool>* stop_;
    std::atomic<long> runs_{0};
    long cap_ = std::numeric_limits<long>::max();  // of runs_
    std::vector<std::unique_ptr<Objective::Evaluator>> evaluators_;
    std::vector<std::thread> threads_;

    // The batch being run: candidates taken eight at a time from `next_`.
    std::mutex mutex_;
    std::condition_variable started_, finished_;
    const std::vector<std::vector<int>>* candidates_ = nullptr;
    std::vector<Simulated>* out_ = nullptr;
    std::atomic<std::size_t> next_{0};
    unsigned long long batch_ = 0;
    std::size_t done_ = 0;  // workers through the batch
    bool quit_ = false;
};

}  // namespace arbolab
