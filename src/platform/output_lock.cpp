#include "platform/output_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/text_checks.hpp"

namespace arbolab {
namespace {

// The locks this process holds, by the folder's device and inode: flock
// conflicts between two descriptors of one process as between processes.
struct Held {
    int fd;
    int count;
    std::string file, folder;
    bool madeFolder, keepFile;
};
std::mutex heldMutex;
using Key = std::tuple<dev_t, ino_t, std::string>;
std::map<Key, Held>& held() {
    static std::map<Key, Held> map;
    return map;
}

std::string holderOf(int fd) {
    char text[32] = {};
    // The holder writes its pid right after taking the lock: a moment's wait
    // for it rather than a message without it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
        if (n > 0) {
            std::string pid(text, static_cast<std::size_t>(n));
            while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
            return "pid " + pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "pid unknown";
}

}  // namespace

OutputLock::OutputLock(const std::string& folder, Mode mode, Kind kind, const std::string& name)
    : folder_(folder.empty() ? "." : folder) {
    checkFileName(folder_);
    std::unique_lock<std::mutex> guard(heldMutex);
    file_ = folder_ + "/" + name;
    const int how = kind == Kind::Shared ? LOCK_SH : LOCK_EX;
    bool said = false;
    for (;;) {
        // Made anew where the writer before removed the folder it had made.
        std::error_code ec;
        const bool existed = std::filesystem::exists(folder_, ec);
        if (existed && !std::filesystem::is_directory(folder_, ec))
            throw InputOutputError("Cannot create the folder \"" + folder_ + "\": a file of that name is in the way");
        std::filesystem::create_directories(folder_, ec);
        if (ec || !std::filesystem::is_directory(folder_))
            throw InputOutputError("Cannot create the folder \"" + folder_ + "\": " +
                                   (ec ? ec.message() : std::string("it is not a folder")));
        if (!existed) madeFolder_ = true;
        struct stat dir {};
        if (::stat(folder_.c_str(), &dir) != 0)
            throw InputOutputError("Cannot open the folder \"" + folder_ + "\": " + std::strerror(errno));
        const Key key{dir.st_dev, dir.st_ino, name};
        if (auto it = held().find(key); it != held().end()) {
            ++it->second.count;
            fd_ = it->second.fd;
            madeFolder_ = false;
            return;
        }
        fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            throw InputOutputError("Cannot write in the folder \"" + folder_ + "\": " + std::strerror(errno));
        if (::flock(fd_, how | LOCK_NB) != 0) {
            const std::string who = holderOf(fd_);
            if (mode == Mode::Refuse) {
                ::close(fd_);
                throw InputOutputError("The folder \"" + folder_ + "\" is being written by another Arbolab (" + who + ")");
            }
            if (!said)
                std::fprintf(stderr, "arbolab: the folder \"%s\" is being written by another Arbolab (%s); waiting for it\n",
                             folder_.c_str(), who.c_str());
            said = true;
            guard.unlock();  // the locks of this process's other threads come and go meanwhile
            while (::flock(fd_, how) != 0 && errno == EINTR) {
            }
            guard.lock();
        }
        // The holder before removed the file as it let go: this lock is on
        // a name no other writer opens any more. Take the one in the folder.
        struct stat mine {}, named {};
        if (::fstat(fd_, &mine) == 0 && ::stat(file_.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            held()[key] = {fd_, 1, file_, folder_, madeFolder_, kind == Kind::Shared};
            break;
        }
        ::close(fd_);
    }
    // (A shared lock's file stays at release: removed under a holder still
    // at work, it would let an exclusive writer in beside it.)
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Shared holders write over each other: the last one is named.
    if (::ftruncate(fd_, 0) != 0 || ::pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The lock holds without the pid; a waiting writer says "pid unknown".
    }
}

OutputLock::~OutputLock() {
    std::lock_guard<std::mutex> guard(heldMutex);
    for (auto it = held().begin(); it != held().end(); ++it) {
        if (it->second.fd != fd_) continue;
        if (--it->second.count > 0) return;
        const Held last = it->second;
        held().erase(it);
        // Removed before it is let go, so a writer that opens the folder's
        // lock file next opens a new one (and one waiting on this file sees
        // it gone).
        if (!last.keepFile) ::unlink(last.file.c_str());
        ::close(last.fd);
        if (last.madeFolder) ::rmdir(last.folder.c_str());  // only where nothing went in
        return;
    }
}

void refuseOutputOverInput(const std::string& output, std::initializer_list<std::string> inputs) {
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (!input.empty() && std::filesystem::equivalent(output, input, ec) && !ec)
            throw InputError("The output \"" + output + "\" is the input \"" + input +
                             "\": writing it would destroy what is read; name another file");
    }
}

}  // namespace arbolab
