// A whole file mapped read-only into memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tilvora {

class MappedFile {
public:
    // nullptr when the file cannot be opened or mapped. An empty file maps
    // to a zero-sized view.
    static std::unique_ptr<MappedFile> Open(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    std::uint64_t size() const { return size_; }

private:
    MappedFile() = default;
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

}  // namespace tilvora
