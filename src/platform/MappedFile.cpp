// A whole file mapped read-only into memory (POSIX mmap).
#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tilvora {

// Opens a regular file, maps it whole and hands the view to a MappedFile that unmaps it on
// destruction, so pointers from data() are valid only while that object lives.
std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<MappedFile> file(new MappedFile());
    file->size_ = static_cast<std::uint64_t>(info.st_size);
    // mmap rejects length 0, so an empty file keeps a null data_, which the destructor takes as
    // nothing to unmap.
    if (file->size_ > 0) {
        void* view = ::mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            ::close(fd);
            return nullptr;
        }
        file->data_ = static_cast<const std::uint8_t*>(view);
    }
    ::close(fd);  // the mapping keeps the file alive
    return file;
}

MappedFile::~MappedFile()
{
    if (data_)
        ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

}  // namespace tilvora
