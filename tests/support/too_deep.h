#pragma once
// A folder no one can read by its path, whoever runs the tests (root included):
// a chain of folders nested until the path is longer than the system opens.
// Made and removed through file descriptors, since no path reaches its end.

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vardolin::test {

class TooDeepFolder {
public:
    // Nests folders below AT until their paths are over 4,200 bytes long; the
    // first of them longer than the system opens (4,096 on Linux) cannot be read.
    explicit TooDeepFolder(const std::filesystem::path& at) : name_(200, 'd') {
        chain_.push_back(::open(at.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        std::size_t length = at.native().size();
        while (chain_.back() >= 0 && length < 4200) {
            if (::mkdirat(chain_.back(), name_.c_str(), 0755) != 0) break;
            chain_.push_back(::openat(chain_.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            length += name_.size() + 1;
        }
        made_ = chain_.back() >= 0 && length >= 4200;
    }
    ~TooDeepFolder() {
        for (std::size_t level = chain_.size() - 1; level > 0; --level) {
            if (chain_[level] >= 0) ::close(chain_[level]);
            ::unlinkat(chain_[level - 1], name_.c_str(), AT_REMOVEDIR);
        }
        if (chain_.front() >= 0) ::close(chain_.front());
    }
    TooDeepFolder(const TooDeepFolder&) = delete;
    TooDeepFolder& operator=(const TooDeepFolder&) = delete;

    bool made() const { return made_; }

private:
    std::string name_;
    std::vector<int> chain_;  // the folder given, then each folder made below it
    bool made_ = false;
};

}  // namespace vardolin::test
#endif
