// The module-level file functions: through the registered pack interface,
// or straight to disk when there is none.
#include "files/Pack.h"

#include "files/PakFileInternal.h"
#include "files/PakInterface.h"
#include "platform/FileSystem.h"

namespace tilvora {

namespace diskfile {

// Gives game code one set of stream functions, whether a file lies on disk or in a pack. Each Pack
// function looks up the registered interface anew and passes the call on, or uses the diskfile
// functions when none is registered. The diskfile functions work on file->disk, which is null for
// a packed file, so packed files must be closed while their interface is still registered. The
// whole-file readers are built on the same functions and therefore serve both kinds.
PakFile* Open(const char* name, const char* mode)
{
    // Data files may write folders with backslashes; on disk they are slashes.
    std::string path = name;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // On some platforms fopen succeeds on a folder and only the reads fail, so folders are turned
    // away before a stream exists.
    if (IsDirectory(path))
        return nullptr;
    std::FILE* stream = std::fopen(path.c_str(), mode);
    if (!stream)
        return nullptr;
    PakFile* file = new PakFile;
    file->disk = stream;
    return file;
}

void Close(PakFile* file)
{
    // Open allocates both the stream and the PakFile, so both are released here and the pointer is
    // dead afterwards.
    std::fclose(file->disk);
    delete file;
}

int Seek(PakFile* file, long offset, int origin)
{
    return std::fseek(file->disk, offset, origin);
}

long Tell(PakFile* file)
{
    return std::ftell(file->disk);
}

std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file)
{
    return std::fread(buffer, elementSize, count, file->disk);
}

int GetChar(PakFile* file)
{
    return std::fgetc(file->disk);
}

int UngetChar(int ch, PakFile* file)
{
    return std::ungetc(ch, file->disk);
}

char* GetLine(char* buffer, int capacity, PakFile* file)
{
    return std::fgets(buffer, capacity, file->disk);
}

bool AtEnd(PakFile* file)
{
    // feof turns true only after a read has run into the end, so a file just read to its last byte
    // may still answer false.
    return std::feof(file->disk) != 0;
}

}  // namespace diskfile

PakFile* PackOpen(const std::string& name, const char* mode)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->OpenFile(name, mode);
    return diskfile::Open(name.c_str(), mode);
}

void PackClose(PakFile* file)
{
    if (!file)
        return;
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        pak->CloseFile(file);
    else
        diskfile::Close(file);
}

int PackSeek(PakFile* file, long offset, int origin)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->SeekFile(file, offset, origin);
    return diskfile::Seek(file, offset, origin);
}

long PackTell(PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->TellFile(file);
    return diskfile::Tell(file);
}

std::size_t PackRead(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->ReadBytes(buffer, elementSize, count, file);
    return diskfile::Read(buffer, elementSize, count, file);
}

int PackGetChar(PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->ReadByte(file);
    return diskfile::GetChar(file);
}

int PackUngetChar(int ch, PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->UnreadByte(ch, file);
    return diskfile::UngetChar(ch, file);
}

char* PackGetLine(char* buffer, int capacity, PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->ReadLine(buffer, capacity, file);
    return diskfile::GetLine(buffer, capacity, file);
}

bool PackEof(PakFile* file)
{
    if (PakInterfaceBase* pak = RegisteredPakInterface())
        return pak->AtEnd(file);
    return diskfile::AtEnd(file);
}

// Container is a byte vector or a string; both offer the resize, data and insert used here. Old
// content is dropped even when the open fails.
template <typename Container>
static bool readAll(const std::string& name, Container& out)
{
    out.clear();
    PakFile* file = PackOpen(name, "rb");
    if (!file)
        return false;
    // The size is found by seeking to the end and asking for the position. A negative or zero
    // answer skips the sized read and leaves all the work to the loop below.
    PackSeek(file, 0, 2);
    long size = PackTell(file);
    PackSeek(file, 0, 0);
    if (size > 0) {
        out.resize(static_cast<std::size_t>(size));
        // The second resize cuts the container to the bytes that really arrived when the read
        // falls short.
        out.resize(PackRead(out.data(), 1, out.size(), file));
    }
    // A stream whose size is unknown is read to its end.
    char chunk[16384];
    std::size_t got;
    // After a complete sized read this normally gets 0 at once; it also picks up bytes beyond the
    // size that was reported.
    while ((got = PackRead(chunk, 1, sizeof chunk, file)) > 0)
        out.insert(out.end(), chunk, chunk + got);
    PackClose(file);
    return true;
}

bool PackReadAll(const std::string& name, std::vector<std::uint8_t>& out)
{
    return readAll(name, out);
}

bool PackReadAll(const std::string& name, std::string& out)
{
    return readAll(name, out);
}

bool PackExists(const std::string& name)
{
    // Existence means that the file can be opened for reading, so a folder on disk does not count.
    PakFile* file = PackOpen(name, "rb");
    if (!file)
        return false;
    PackClose(file);
    return true;
}

}  // namespace tilvora
