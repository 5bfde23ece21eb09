// What an open file is, shared by the pack interface and the module-level
// Pack* functions. Not for use outside src/files/.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tilvora {

struct PakRecord;

struct PakFile {
    const PakRecord* record = nullptr;  // packed file; nullptr for a disk file
    std::uint64_t position = 0;         // packed files only
    std::FILE* disk = nullptr;          // disk files only
};

// The standard file functions, used for disk files with or without a pack.
namespace diskfile {
PakFile* Open(const char* name, const char* mode);
void Close(PakFile* file);
int Seek(PakFile* file, long offset, int origin);
long Tell(PakFile* file);
std::size_t Read(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file);
int GetChar(PakFile* file);
int UngetChar(int ch, PakFile* file);
char* GetLine(char* buffer, int capacity, PakFile* file);
bool AtEnd(PakFile* file);
}  // namespace diskfile

}  // namespace tilvora
