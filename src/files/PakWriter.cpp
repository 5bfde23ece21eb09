// Writes pack files: header, directory, then the entries' data, all scrambled.
#include "files/PakWriter.h"

#include "files/PakInterface.h"
#include "platform/FileSystem.h"

#include <cstdio>

namespace tilvora {

namespace {

// Builds a pack in memory and writes it out in one go. PackFolder walks a folder recursively into
// a list of entries and hands it to WritePack, which appends the header, one directory record per
// entry and then the data to a buffer that XORs each byte with the key. The directory stores sizes
// but no offsets, so the data must follow in directory order.
class ScrambledOutput {
public:
    void byte(std::uint8_t b) { bytes_.push_back(b ^ kPackKey); }
    // Lowest byte first: kPackMagic goes in as C0 4A C0 BA and is held as 37 BD 37 4D.
    void u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    void raw(const std::uint8_t* data, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i)
            byte(data[i]);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

bool readDiskFile(const std::string& path, std::vector<std::uint8_t>& out)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    out.clear();
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    // A read count of 0 means end of file or an error; only ferror tells them apart.
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

// relative: the path below folder with "/"; packedPrefix: the same with "\\".
bool collect(const std::string& folder, const std::string& relative, const std::string& packedPrefix,
             std::vector<PakWriterEntry>& entries, std::string& error)
{
    std::string path = relative.empty() ? folder : folder + "/" + relative;
    for (const DirectoryEntry& item : ListDirectory(path)) {
        std::string name = packedPrefix.empty() ? item.name : packedPrefix + "\\" + item.name;
        std::string itemRelative = relative.empty() ? item.name : relative + "/" + item.name;
        if (item.isDirectory) {
            // A folder adds no entry of its own, so empty folders leave no trace in the pack.
            if (!collect(folder, itemRelative, name, entries, error))
                return false;
            continue;
        }
        PakWriterEntry entry;
        entry.name = name;
        entry.fileTime = item.fileTime;
        if (!readDiskFile(folder + "/" + itemRelative, entry.data)) {
            error = "cannot read " + folder + "/" + itemRelative;
            return false;
        }
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace

bool WritePack(const std::string& path, const std::vector<PakWriterEntry>& entries, std::string& error)
{
    ScrambledOutput out;
    out.u32(kPackMagic);
    out.u32(0);
    for (const PakWriterEntry& entry : entries) {
        if (entry.name.empty() || entry.name.size() > 255) {
            error = "name does not fit a pack (1 to 255 bytes): " + entry.name;
            return false;
        }
        if (entry.data.size() > 0xFFFFFFFFu) {
            error = "file too large for a pack: " + entry.name;
            return false;
        }
        // A 0 byte opens each record; the 0x80 after the loop ends the directory.
        out.byte(0);
        out.byte(static_cast<std::uint8_t>(entry.name.size()));
        out.raw(reinterpret_cast<const std::uint8_t*>(entry.name.data()), entry.name.size());
        out.u32(static_cast<std::uint32_t>(entry.data.size()));
        out.u64(entry.fileTime);
    }
    out.byte(0x80);
    for (const PakWriterEntry& entry : entries)
        out.raw(entry.data.data(), entry.data.size());

    // The target is touched only by the final rename, so a failed write leaves an existing pack as
    // it was.
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(out.bytes().data(), 1, out.bytes().size(), file) == out.bytes().size();
    // fclose comes first in the expression so the file is closed even after a short write; it also
    // reports data that failed to flush.
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool PackFolder(const std::string& path, const std::string& folder, std::string& error)
{
    if (!IsDirectory(folder)) {
        error = "not a folder: " + folder;
        return false;
    }
    std::vector<PakWriterEntry> entries;
    // A folder with no files still gives a pack: 4 + 4 header bytes and the end byte, 9 in all.
    if (!collect(folder, "", "", entries, error))
        return false;
    return WritePack(path, entries, error);
}

}  // namespace tilvora
