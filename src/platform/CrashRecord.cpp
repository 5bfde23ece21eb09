// Reading a crash capture back in the reporter process.
#include "platform/CrashRecord.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tilvora {

namespace {

// Rebuilds a CrashCapture from a descriptor and answers 8-byte lookups in it. Header and module
// entries must arrive complete, while the chunk loop keeps whatever whole chunks it got. ReadWord
// then searches those chunks by address. The two limits bound the memory that chunk sizes taken
// from the input can claim.
constexpr std::uint32_t kMaxChunkBytes = 64 * 1024;
constexpr std::size_t kMaxMemoryBytes = 8 * 1024 * 1024;

bool ReadAll(int fd, void* data, std::size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        ssize_t got = ::read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        // End of input before size bytes is a failure too, so a partly filled record is not taken
        // as complete.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool CrashCapture::ReadWord(std::uint64_t address, std::uint64_t& word) const
{
    for (const CrashMemory& chunk : memory) {
        // The first test keeps the unsigned subtraction from wrapping. A 16-byte chunk at 0x1000
        // serves words starting at 0x1000 through 0x1008.
        if (address >= chunk.address && address - chunk.address + 8 <= chunk.bytes.size()) {
            std::memcpy(&word, chunk.bytes.data() + (address - chunk.address), 8);
            return true;
        }
    }
    // A word may straddle two chunks that follow each other.
    std::uint8_t bytes[8];
    // Each byte is looked up on its own, so chunk order does not matter; one missing byte fails
    // the call and leaves word unchanged.
    for (int i = 0; i < 8; ++i) {
        bool found = false;
        for (const CrashMemory& chunk : memory) {
            if (address + i >= chunk.address && address + i - chunk.address < chunk.bytes.size()) {
                bytes[i] = chunk.bytes[address + i - chunk.address];
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    std::memcpy(&word, bytes, 8);
    return true;
}

bool ReadCrashCapture(int fd, CrashCapture& capture)
{
    if (!ReadAll(fd, &capture.header, sizeof capture.header) || capture.header.magic != kCrashRecordMagic ||
        capture.header.moduleCount > kCrashMaxModules)
        return false;
    // These arrays arrive as raw bytes, so a final zero is forced to keep string reads inside
    // them.
    capture.header.app.productName[sizeof capture.header.app.productName - 1] = '\0';
    capture.header.app.productVersion[sizeof capture.header.app.productVersion - 1] = '\0';
    capture.header.app.dataFolder[sizeof capture.header.app.dataFolder - 1] = '\0';
    capture.header.app.display[sizeof capture.header.app.display - 1] = '\0';
    capture.modules.resize(capture.header.moduleCount);
    for (CrashModuleEntry& module : capture.modules) {
        if (!ReadAll(fd, &module, sizeof module))
            return false;
        module.path[sizeof module.path - 1] = '\0';
    }
    // The stack is welcome but not required: a capture cut short still
    // makes a report.
    std::size_t total = 0;
    for (;;) {
        CrashChunkHeader chunk;
        if (!ReadAll(fd, &chunk, sizeof chunk) || chunk.size == 0 || chunk.size > kMaxChunkBytes ||
            total + chunk.size > kMaxMemoryBytes)
            break;
        CrashMemory memory;
        memory.address = chunk.address;
        memory.bytes.resize(chunk.size);
        // A chunk is stored only once all its bytes are in; a partial one is dropped.
        if (!ReadAll(fd, memory.bytes.data(), chunk.size))
            break;
        total += chunk.size;
        capture.memory.push_back(std::move(memory));
    }
    return true;
}

}  // namespace tilvora
