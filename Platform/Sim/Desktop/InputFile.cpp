#include "Platform/Sim/Desktop/InputFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lv::sim {

std::optional<std::string> readInputFile(const std::filesystem::path& file, std::uintmax_t limit,
                                         std::string& why) {
    // Opened without waiting, so a pipe with no writer answers at once; the kind is judged on
    // what was opened, not on the name, which may change meanwhile.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(info.st_mode)) {
        why = "is a folder";
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "is not a regular file";
        return std::nullopt;
    }
    const std::string tooLarge = "is larger than " + std::to_string(limit >> 20) + " MB";
    if (std::uintmax_t(info.st_size) > limit) {
        why = tooLarge;
        return std::nullopt;
    }
    std::string contents;
    contents.reserve(std::size_t(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (contents.size() + std::size_t(n) > limit) {
            why = tooLarge;
            return std::nullopt;
        }
        contents.append(buffer, std::size_t(n));
    }
    return contents;
}

}  // namespace lv::sim
