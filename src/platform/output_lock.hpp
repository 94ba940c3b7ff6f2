#pragma once
// One writer per output folder. Two programs writing one folder at once
// leave a table of one run beside the protocol of the other; a lock file in
// the folder (flock, released by the kernel when its holder dies, so a
// killed writer never leaves it taken) lets only one of them in.
#include <initializer_list>
#include <string>

namespace arbolab {

// The name of the lock file inside a locked folder: hidden, and skipped by
// whatever lists a folder's outputs.
inline constexpr const char* OUTPUT_LOCK_NAME = ".arbolab-lock";

class OutputLock {
public:
    enum class Mode { Wait, Refuse };
    // Shared: writers that split a folder among them (the shards of one
    // batch) hold it together, and keep out an exclusive writer.
    enum class Kind { Exclusive, Shared };
    // Takes the lock of `folder`, creating the folder where it is missing.
    // Wait: blocks until the other writer is done (saying so on standard
    // error once). Refuse: InputOutputError "<folder> is being written by
    // another Arbolab (pid N)". Locks of one folder taken again by the same
    // process are shared (a report over its own run's folder).
    explicit OutputLock(const std::string& folder, Mode mode = Mode::Wait, Kind kind = Kind::Exclusive,
                        const std::string& name = OUTPUT_LOCK_NAME);
    ~OutputLock();
    OutputLock(const OutputLock&) = delete;
    OutputLock& operator=(const OutputLock&) = delete;

    // Whether the folder was made by this lock; it is removed again at
    // release when nothing else went into it.
    bool madeFolder() const noexcept { return madeFolder_; }

private:
    std::string folder_, file_;
    int fd_ = -1;
    bool madeFolder_ = false;
};

// InputError when `output` names the same file as one of `inputs` (an
// import written over the file it reads). Paths that do not exist yet are
// no input.
void refuseOutputOverInput(const std::string& output, std::initializer_list<std::string> inputs);

}  // namespace arbolab
