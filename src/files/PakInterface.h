// The pack archive: one or more pack files mapped into memory, their
// directories merged into one catalogue, loose files on disk preferred.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tilvora {

class MappedFile;
struct PakFile;

// Every byte of a pack is stored XOR-ed with this key.
constexpr std::uint8_t kPackKey = 0xF7;
constexpr std::uint32_t kPackMagic = 0xBAC04AC0;

struct PakCollection {
    std::unique_ptr<MappedFile> mapping;  // the whole file, read-only
    const std::uint8_t* data = nullptr;
    std::uint64_t size = 0;
};

struct PakRecord {
    PakCollection* collection = nullptr;
    std::string name;           // as stored, "\\" separators
    std::uint64_t fileTime = 0; // FILETIME: 100 ns ticks since 1601-01-01
    std::uint64_t start = 0;    // absolute offset in the pack file
    std::uint64_t size = 0;
};

// What FindFirstEntry/FindNextEntry report about one entry.
struct PakFindData {
    static constexpr std::uint32_t kDirectoryAttribute = 16;
    std::string name;  // the part after the last separator
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual int Reserved() { return 0; }  // never called
    virtual PakFile* OpenFile(const std::string& name, const char* mode) = 0;
    virtual void CloseFile(PakFile* file) = 0;
    virtual int SeekFile(PakFile* file, long offset, int origin) = 0;
    virtual long TellFile(PakFile* file) = 0;
    virtual std::size_t ReadBytes(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) = 0;
    virtual int ReadByte(PakFile* file) = 0;
    virtual int UnreadByte(int ch, PakFile* file) = 0;
    virtual wchar_t* ReadLineWide(wchar_t* buffer, int capacity, PakFile* file) = 0;
    virtual char* ReadLine(char* buffer, int capacity, PakFile* file) = 0;
    virtual bool AtEnd(PakFile* file) = 0;
    virtual std::intptr_t FindFirstEntry(const std::string& pattern, PakFindData& findData) = 0;
    virtual bool FindNextEntry(std::intptr_t handle, PakFindData& findData) = 0;
    virtual void EndFind(std::intptr_t handle) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    PakInterface();   // registers itself when no other interface is registered
    ~PakInterface() override;  // unregisters, releases every mapping
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Adds a pack; false (catalogue unchanged) when it is missing or invalid.
    bool AddPack(const std::string& path);

    PakFile* OpenFile(const std::string& name, const char* mode) override;
    void CloseFile(PakFile* file) override;
    int SeekFile(PakFile* file, long offset, int origin) override;
    long TellFile(PakFile* file) override;
    std::size_t ReadBytes(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file) override;
    int ReadByte(PakFile* file) override;
    int UnreadByte(int ch, PakFile* file) override;
    wchar_t* ReadLineWide(wchar_t* buffer, int capacity, PakFile* file) override;
    char* ReadLine(char* buffer, int capacity, PakFile* file) override;
    bool AtEnd(PakFile* file) override;
    std::intptr_t FindFirstEntry(const std::string& pattern, PakFindData& findData) override;
    bool FindNextEntry(std::intptr_t handle, PakFindData& findData) override;
    void EndFind(std::intptr_t handle) override;

    // The catalogue key of a name: separators folded to one "\\", ".."
    // applied (never above the top), upper case.
    static std::string NormalizeName(const std::string& name);

    const std::map<std::string, PakRecord>& Catalogue() const { return catalogue_; }

private:
    struct Search;
    bool findNextPacked(Search& search, PakFindData& findData);
    bool FindNextEntryIn(Search& search, PakFindData& findData);

    std::vector<std::unique_ptr<PakCollection>> collections_;
    std::map<std::string, PakRecord> catalogue_;
    std::map<std::intptr_t, std::unique_ptr<Search>> searches_;
    std::intptr_t nextSearchHandle_ = 1;
    std::mutex searchLock_;  // searches may run on the loading thread
};

// The process-wide registered interface, or nullptr.
PakInterfaceBase* RegisteredPakInterface();

}  // namespace tilvora
