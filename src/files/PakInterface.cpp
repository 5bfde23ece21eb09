// The pack archive: mapped packs, their merged catalogue, and stream
// operations over packed entries.
#include "files/PakInterface.h"

#include "files/PakFileInternal.h"
#include "platform/FileSystem.h"
#include "platform/MappedFile.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tilvora {

namespace {

// Serves files out of memory-mapped packs through the same operations as disk files. AddPack
// checks a pack's directory and merges its entries into one catalogue keyed by upper-case name;
// OpenFile tries the disk first and then that catalogue. An open packed file is just a catalogue
// record and a position, and the read functions undo the XOR with kPackKey byte by byte as they
// copy out of the mapping. Searches go through the catalogue first and turn to the disk only when
// nothing packed matches. The first interface constructed registers itself here for the Pack
// functions.
std::atomic<PakInterfaceBase*> registeredInterface{nullptr};

// Changes ASCII letters only and ignores the locale, so catalogue keys come out the same on every
// system.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string text)
{
    for (char& c : text)
        c = upper(c);
    return text;
}

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Reads the unscrambled directory of a pack held in memory.
class DirectoryReader {
public:
    DirectoryReader(const std::uint8_t* data, std::uint64_t size) : data_(data), size_(size) {}

    // Every read is checked against the size, so a truncated directory ends in false instead of a
    // read past the mapping. After a failure the position may lie inside a field, so the caller
    // has to give up.
    bool byte(std::uint8_t& out)
    {
        if (pos_ >= size_)
            return false;
        out = data_[pos_++] ^ kPackKey;
        return true;
    }

    bool u32(std::uint32_t& out)
    {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b))
                return false;
            // The lowest byte comes first: the decoded bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
            out |= static_cast<std::uint32_t>(b) << (8 * i);
        }
        return true;
    }

    bool u64(std::uint64_t& out)
    {
        std::uint32_t low, high;
        if (!u32(low) || !u32(high))
            return false;
        out = (static_cast<std::uint64_t>(high) << 32) | low;
        return true;
    }

    bool text(std::size_t length, std::string& out)
    {
        // pos_ never exceeds size_, so the subtraction cannot wrap, whereas pos_ + length is never
        // formed before the check.
        if (size_ - pos_ < length)
            return false;
        out.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            out[i] = static_cast<char>(data_[pos_ + i] ^ kPackKey);
        pos_ += length;
        return true;
    }

    std::uint64_t position() const { return pos_; }

private:
    const std::uint8_t* data_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

// '*' and '?' wildcards over one file name, for the disk search.
bool wildcardMatch(const char* pattern, const char* name)
{
    if (*pattern == '\0')
        return *name == '\0';
    // A star either stands for nothing, and the rest of the pattern must match here, or it
    // swallows one character and is tried again. "*.xml" thus passes over "a" in "A.XML" and then
    // matches the remainder regardless of case.
    if (*pattern == '*')
        return wildcardMatch(pattern + 1, name) || (*name && wildcardMatch(pattern, name + 1));
    if (*name == '\0')
        return false;
    if (*pattern == '?' || upper(*pattern) == upper(*name))
        return wildcardMatch(pattern + 1, name + 1);
    return false;
}

}  // namespace

PakInterfaceBase* RegisteredPakInterface()
{
    // The acquire load pairs with the release in the constructor's exchange, so another thread
    // that sees the pointer also sees what was written before it was published.
    return registeredInterface.load(std::memory_order_acquire);
}

// The state of one search between calls. A packed search resumes from lastKey, a disk search from
// diskNext in a list collected once at the start; packed tells which of the two applies.
struct PakInterface::Search {
    std::string pattern;   // normalised
    std::string prefix;    // text before the first '*'
    std::string suffix;    // text after it
    bool hasStar = false;
    std::string lastKey;   // packed search: continue after this key
    bool packed = true;
    std::vector<DirectoryEntry> diskEntries;  // disk search: remaining matches
    std::size_t diskNext = 0;
};

PakInterface::PakInterface()
{
    PakInterfaceBase* expected = nullptr;
    // Succeeds only while nothing is registered, so a second interface leaves the first in place.
    registeredInterface.compare_exchange_strong(expected, this, std::memory_order_acq_rel);
}

PakInterface::~PakInterface()
{
    PakInterfaceBase* expected = this;
    // Clears the registration only if it is this object's own; destroying an unregistered
    // interface must not cut off the registered one.
    registeredInterface.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

// Builds the form in which names are looked up: upper case, single backslashes, ".." resolved.
// "images/../sounds//hit.ogg" drops IMAGES at the ".." and becomes "SOUNDS\HIT.OGG".
std::string PakInterface::NormalizeName(const std::string& name)
{
    std::string path = name;
    // An absolute name inside the working directory becomes relative to it.
    std::string cwd = !path.empty() && path[0] == '/' ? CurrentDirectory() : std::string();
    // The character after the prefix must be a separator, or "/game2/a" would count as lying
    // inside "/game".
    if (!cwd.empty() && path.size() > cwd.size() && path.compare(0, cwd.size(), cwd) == 0 &&
        isSeparator(path[cwd.size()]))
        path.erase(0, cwd.size() + 1);

    bool leadingSeparator = !path.empty() && isSeparator(path[0]);
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && isSeparator(path[i]))
            ++i;
        std::size_t start = i;
        while (i < path.size() && !isSeparator(path[i]))
            ++i;
        // Only separators were left, so there is no further component to add.
        if (i == start)
            break;
        std::string part = path.substr(start, i - start);
        if (part == "..") {
            // ".." never climbs above the top of the game folder.
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(upperCase(part));
    }
    // Without the check on parts, a path made of separators alone would get its backslash twice.
    bool trailingSeparator = !path.empty() && isSeparator(path.back()) && !parts.empty();
    std::string key = leadingSeparator ? "\\" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            key += '\\';
        key += parts[k];
    }
    if (trailingSeparator)
        key += '\\';
    return key;
}

bool PakInterface::AddPack(const std::string& path)
{
    std::unique_ptr<MappedFile> mapping = MappedFile::Open(path);
    if (!mapping)
        return false;

    // The whole directory is read and checked before anything is entered:
    // a damaged pack is rejected as a whole.
    DirectoryReader reader(mapping->data(), mapping->size());
    std::uint32_t magic, version;
    // The tests run left to right, so the version is read only after the magic number has matched.
    if (!reader.u32(magic) || magic != kPackMagic || !reader.u32(version) || version != 0)
        return false;
    struct Entry {
        std::string name;
        std::uint64_t size;
        std::uint64_t fileTime;
        std::uint64_t offset;
    };
    std::vector<Entry> entries;
    std::uint64_t runningOffset = 0;
    for (;;) {
        std::uint8_t flags, length;
        if (!reader.byte(flags))
            return false;  // no end flag
        // The top bit of the flag byte marks the end of the directory; no name or size follows it.
        if (flags & 0x80)
            break;
        Entry entry;
        std::uint32_t size;
        if (!reader.byte(length) || !reader.text(length, entry.name) || !reader.u32(size) ||
            !reader.u64(entry.fileTime))
            return false;
        entry.size = size;
        // The directory holds no offsets: the files' data lie one after another in directory
        // order. Sizes 100 and 50 give offsets 0 and 100, and if the directory ends at 60 the
        // files start at 60 and 160.
        entry.offset = runningOffset;
        runningOffset += size;
        entries.push_back(std::move(entry));
    }
    std::uint64_t dataStart = reader.position();
    // position() is at most the mapping's size, so the difference cannot wrap.
    if (runningOffset > mapping->size() - dataStart)
        return false;  // the data is cut short

    auto collection = std::make_unique<PakCollection>();
    // Pointer and size are taken before the mapping is moved into the collection, because the
    // local pointer is null afterwards. The mapped object itself stays where it is, so data
    // remains valid.
    collection->data = mapping->data();
    collection->size = mapping->size();
    collection->mapping = std::move(mapping);

    PakRecord self;
    self.collection = collection.get();
    self.name = path;
    self.start = 0;
    self.size = collection->size;
    // The pack is also entered under its own path, as one record that spans the whole mapping.
    catalogue_[upperCase(path)] = self;

    for (const Entry& entry : entries) {
        PakRecord record;
        record.collection = collection.get();
        record.name = entry.name;
        record.fileTime = entry.fileTime;
        record.start = dataStart + entry.offset;
        record.size = entry.size;
        // The key keeps the separators as the pack stores them, while OpenFile looks names up with
        // backslashes; entries in folders must therefore be stored with backslashes to be found.
        catalogue_[upperCase(entry.name)] = record;  // a later pack overrides an earlier one
    }
    // Moving the owning pointer does not move the collection, so the raw pointers already placed
    // in the records stay good.
    collections_.push_back(std::move(collection));
    return true;
}

PakFile* PakInterface::OpenFile(const std::string& name, const char* mode)
{
    // A loose file on disk wins over a packed one of the same name.
    if (PakFile* disk = diskfile::Open(name.c_str(), mode))
        return disk;
    std::string readMode = upperCase(mode ? mode : "");
    // Packed files are read-only, so any mode that could write ends here.
    if (readMode != "R" && readMode != "RB" && readMode != "RT")
        return nullptr;
    auto it = catalogue_.find(NormalizeName(name));
    if (it == catalogue_.end())
        return nullptr;
    PakFile* file = new PakFile;
    // Points at the catalogue's own record, not at a copy, so that entry has to outlive the open
    // file.
    file->record = &it->second;
    return file;
}

void PakInterface::CloseFile(PakFile* file)
{
    if (!file)
        return;
    // A null record marks a disk file, here and in the functions below; its stream has to be
    // closed as well.
    if (!file->record) {
        diskfile::Close(file);
        return;
    }
    delete file;
}

int PakInterface::SeekFile(PakFile* file, long offset, int origin)
{
    if (!file->record)
        return diskfile::Seek(file, offset, origin);
    std::int64_t size = static_cast<std::int64_t>(file->record->size);
    std::int64_t position = static_cast<std::int64_t>(file->position);
    if (origin == 0)
        position = offset;
    else if (origin == 2)
        position = size + offset;
    else if (origin == 1)
        position += offset;
    // Keeps the position within 0..size, which ReadBytes relies on when it subtracts. In a file of
    // 100 bytes, seeking 20 past the end lands on 100 and still answers 0.
    file->position = static_cast<std::uint64_t>(std::clamp<std::int64_t>(position, 0, size));
    return 0;
}

long PakInterface::TellFile(PakFile* file)
{
    if (!file->record)
        return diskfile::Tell(file);
    return static_cast<long>(file->position);
}

std::size_t PakInterface::ReadBytes(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file)
{
    if (!file->record)
        return diskfile::Read(buffer, elementSize, count, file);
    if (elementSize == 0 || count == 0)
        return 0;
    const PakRecord& record = *file->record;
    std::uint64_t available = record.size - file->position;
    // A product too large for 64 bits is replaced by the maximum, which the next line cuts to what
    // is left in the file.
    std::uint64_t wanted = count > UINT64_MAX / elementSize ? UINT64_MAX : static_cast<std::uint64_t>(elementSize) * count;
    std::size_t n = static_cast<std::size_t>(std::min(wanted, available));
    const std::uint8_t* source = record.collection->data + record.start + file->position;
    std::uint8_t* target = static_cast<std::uint8_t*>(buffer);
    for (std::size_t i = 0; i < n; ++i)
        target[i] = source[i] ^ kPackKey;
    file->position += n;
    // Counts whole elements only, though the position moves over a partial one too: 3 elements of
    // 4 bytes with 10 bytes left copy 10 and answer 2.
    return n / elementSize;
}

int PakInterface::ReadByte(PakFile* file)
{
    if (!file->record)
        return diskfile::GetChar(file);
    const PakRecord& record = *file->record;
    const std::uint8_t* data = record.collection->data + record.start;
    while (file->position < record.size) {
        int ch = data[file->position++] ^ kPackKey;
        // Carriage returns are dropped here and in ReadLine but kept by ReadBytes, so byte counts
        // from the two ways of reading can differ.
        if (ch != '\r')
            return ch;
    }
    return -1;
}

int PakInterface::UnreadByte(int ch, PakFile* file)
{
    if (!file->record)
        return diskfile::UngetChar(ch, file);
    // ch is not stored; the position steps back instead. ReadByte stops right behind the byte it
    // returns, even after skipping carriage returns, so the next read yields that byte again.
    if (file->position > 0)
        --file->position;
    return ch;
}

wchar_t* PakInterface::ReadLineWide(wchar_t* buffer, int, PakFile*)
{
    return buffer;  // wide-character lines are not supported
}

char* PakInterface::ReadLine(char* buffer, int capacity, PakFile* file)
{
    if (!file->record)
        return diskfile::GetLine(buffer, capacity, file);
    if (capacity <= 0)
        return nullptr;
    const PakRecord& record = *file->record;
    const std::uint8_t* data = record.collection->data + record.start;
    int stored = 0;
    bool readAnything = false;
    // One place is kept for the terminating zero. With capacity 4, "abcdef" and a line feed arrive
    // as "abc", "def" and the line feed alone.
    while (stored < capacity - 1 && file->position < record.size) {
        char ch = static_cast<char>(data[file->position++] ^ kPackKey);
        readAnything = true;
        if (ch == '\r')
            continue;
        buffer[stored++] = ch;
        if (ch == '\n')
            break;
    }
    buffer[stored] = '\0';
    // Separates the end of the file from a last stretch of carriage returns, which gives an empty
    // string and not nullptr.
    if (!readAnything)
        return nullptr;
    return buffer;
}

bool PakInterface::AtEnd(PakFile* file)
{
    if (!file->record)
        return diskfile::AtEnd(file);
    // True as soon as the last byte has been consumed, without a further read as feof needs.
    return file->position >= file->record->size;
}

bool PakInterface::findNextPacked(Search& search, PakFindData& findData)
{
    // A pattern without a star is never looked up in the catalogue, so FindFirstEntry takes it to
    // the disk.
    if (!search.hasStar)
        return false;
    // Keys are sorted, so the search starts at the first key not below the prefix and later goes
    // on just behind the last key it reported.
    auto it = search.lastKey.empty() ? catalogue_.lower_bound(search.prefix)
                                     : catalogue_.upper_bound(search.lastKey);
    for (; it != catalogue_.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, search.prefix.size(), search.prefix) != 0)
            break;  // keys are ordered: no later key has the prefix
        // An empty suffix or ".*" accepts every key with the prefix, even names without a dot;
        // other suffixes must equal the end of the key.
        bool matches = search.suffix.empty() || search.suffix == ".*" ||
                       (key.size() >= search.suffix.size() &&
                        key.compare(key.size() - search.suffix.size(), search.suffix.size(), search.suffix) == 0);
        if (!matches)
            continue;
        const PakRecord& record = it->second;
        std::size_t lastSeparator = record.name.find_last_of("\\/");
        findData.name = lastSeparator == std::string::npos ? record.name : record.name.substr(lastSeparator + 1);
        findData.attributes = key.find('\\', search.prefix.size()) != std::string::npos
                                  ? PakFindData::kDirectoryAttribute : 0;
        findData.size = record.size;
        findData.creationTime = findData.accessTime = findData.writeTime = record.fileTime;
        search.lastKey = key;
        return true;
    }
    return false;
}

std::intptr_t PakInterface::FindFirstEntry(const std::string& pattern, PakFindData& findData)
{
    auto search = std::make_unique<Search>();
    search->pattern = NormalizeName(pattern);
    std::size_t star = search->pattern.find('*');
    search->hasStar = star != std::string::npos;
    if (search->hasStar) {
        search->prefix = search->pattern.substr(0, star);
        search->suffix = search->pattern.substr(star + 1);
    }
    if (!findNextPacked(*search, findData)) {
        // Nothing packed: the operating system's own search on the same pattern.
        search->packed = false;
        // The disk search starts from the caller's spelling, as the normalised pattern is in upper
        // case and would miss folders where case matters. "saves\*.dat" splits into folder "saves"
        // and name pattern "*.dat".
        std::string diskPattern = pattern;
        std::replace(diskPattern.begin(), diskPattern.end(), '\\', '/');
        std::size_t slash = diskPattern.rfind('/');
        std::string folder = slash == std::string::npos ? "" : diskPattern.substr(0, slash);
        std::string namePattern = slash == std::string::npos ? diskPattern : diskPattern.substr(slash + 1);
        for (DirectoryEntry& entry : ListDirectory(folder))
            if (wildcardMatch(namePattern.c_str(), entry.name.c_str()))
                search->diskEntries.push_back(std::move(entry));
        // With no match on disk either, the search is freed on return and -1 is no handle to pass
        // on.
        if (!FindNextEntryIn(*search, findData))
            return -1;
    }
    std::lock_guard<std::mutex> guard(searchLock_);
    // Handles are drawn and entered under one lock, so searches begun on different threads get
    // different ones.
    std::intptr_t handle = nextSearchHandle_++;
    searches_[handle] = std::move(search);
    return handle;
}

bool PakInterface::FindNextEntryIn(Search& search, PakFindData& findData)
{
    // The source chosen by the first call stays fixed: a packed search that runs out does not go
    // on to the disk.
    if (search.packed)
        return findNextPacked(search, findData);
    if (search.diskNext >= search.diskEntries.size())
        return false;
    const DirectoryEntry& entry = search.diskEntries[search.diskNext++];
    findData.name = entry.name;
    findData.attributes = entry.isDirectory ? PakFindData::kDirectoryAttribute : 0;
    findData.size = entry.size;
    findData.creationTime = findData.accessTime = findData.writeTime = entry.fileTime;
    return true;
}

bool PakInterface::FindNextEntry(std::intptr_t handle, PakFindData& findData)
{
    Search* search;
    {
        std::lock_guard<std::mutex> guard(searchLock_);
        auto it = searches_.find(handle);
        if (it == searches_.end())
            return false;
        // The lock covers only the table, not the search itself. A handle must therefore not be
        // ended, or advanced by another thread, while this call is using it.
        search = it->second.get();
    }
    return FindNextEntryIn(*search, findData);
}

void PakInterface::EndFind(std::intptr_t handle)
{
    std::lock_guard<std::mutex> guard(searchLock_);
    // Frees the search with its remaining disk entries; a handle that is not in the table is
    // ignored.
    searches_.erase(handle);
}

}  // namespace tilvora
