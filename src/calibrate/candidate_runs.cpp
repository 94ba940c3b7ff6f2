#include "calibrate/candidate_runs.hpp"

#include <algorithm>

namespace arbolab {

CandidateRuns::CandidateRuns(const Objective& objective, int threads, const std::atomic<bool>* stop)
    : objective_(objective), stop_(stop) {
    const int n = std::max(1, threads);
    for (int t = 0; t < n; ++t) evaluators_.push_back(std::make_unique<Objective::Evaluator>(objective));
    // The calling thread is the first worker; the others wait for batches.
    for (int t = 1; t < n; ++t) threads_.emplace_back([this, t] { work(static_cast<std::size_t>(t)); });
}

CandidateRuns::~CandidateRuns() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    started_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void CandidateRuns::work(std::size_t worker) {
    unsigned long long seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            started_.wait(lock, [&] { return quit_ || batch_ != seen; });
            if (quit_) return;
            seen = batch_;
        }
        Objective::Evaluator& evaluator = *evaluators_[worker];
        std::vector<std::vector<int>> group;
        std::vector<Simulated> results;
        for (;;) {
            const std::size_t first = next_.fetch_add(LOCKSTEP_LANES);
            if (first >= candidates_->size()) break;
            if (interrupted()) continue;  // the rest stays undefined
            const std::size_t last = std::min(first + LOCKSTEP_LANES, candidates_->size());
            group.assign(candidates_->begin() + static_cast<std::ptrdiff_t>(first), candidates_->begin() + static_cast<std::ptrdiff_t>(last));
            evaluator.run(group, results);
            std::copy(results.begin(), results.end(), out_->begin() + static_cast<std::ptrdiff_t>(first));
            runs_.fetch_add(static_cast<long>(last - first), std::memory_order_relaxed);
        }
        {
            std::lock_guard lock(mutex_);
            ++done_;  // every worker passes through every batch, with work left or not
        }
        finished_.notify_all();
        if (worker == 0) return;  // the calling thread goes back to its caller
    }
}

void CandidateRuns::run(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out) {
    if (!objective_.climateFree() || candidates.size() < 2) return runInOrder(candidates, out);
    // Sets of one climate side by side, so that each worker's eight share
    // it; the answers go back to the candidates' order. The cap takes the
    // first candidates as given, the order of the runs does not matter.
    const long room = std::max(0L, cap_ - runs());
    const std::size_t n = std::min(candidates.size(), static_cast<std::size_t>(room));
    std::vector<std::size_t> order(n);
    std::vector<int> keys(n);
    for (std::size_t c = 0; c < n; ++c) order[c] = c, keys[c] = objective_.climateKey(candidates[c]);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<std::vector<int>> sorted(n);
    for (std::size_t c = 0; c < n; ++c) sorted[c] = candidates[order[c]];
    std::vector<Simulated> results;
    runInOrder(sorted, results);
    out.assign(candidates.size(), Simulated{});
    for (std::size_t c = 0; c < n; ++c) out[order[c]] = results[c];
}

void CandidateRuns::runInOrder(const std::vector<std::vector<int>>& candidates, std::vector<Simulated>& out) {
    const long room = std::max(0L, cap_ - runs());
    if (static_cast<long>(candidates.size()) > room) {  // the first that fit under the cap; the rest undefined
        runInOrder(std::vector<std::vector<int>>(candidates.begin(), candidates.begin() + room), out);
        out.resize(candidates.size());
        return;
    }
    out.assign(candidates.size(), Simulated{});
    if (candidates.empty()) return;
    {
        std::lock_guard lock(mutex_);
        candidates_ = &candidates;
        out_ = &out;
        next_.store(0);
        done_ = 0;
        ++batch_;
    }
    started_.notify_all();
    work(0);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_ == evaluators_.size(); });
    candidates_ = nullptr;
    out_ = nullptr;
}

CandidateRuns::Cap::Cap(CandidateRuns& runs, long most) : runs_(runs), previous_(runs.cap_) {
    const long now = runs.runs();
    runs.cap_ = most >= previous_ - now ? previous_ : now + std::max(0L, most);
}

Simulated CandidateRuns::run(const std::vector<int>& candidate) {
    std::vector<Simulated> out;
    run({candidate}, out);
    return out.front();
}

}  // namespace arbolab
