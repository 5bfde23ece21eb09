// Reading game files: from disk when a loose file exists, else from the
// registered pack ("main.pak"). Every reader of game data goes through
// these functions instead of the standard file functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tilvora {

struct PakFile;  // an open file, packed or on disk

// Opens for binary reading. nullptr when the file is neither on disk nor packed.
PakFile* PackOpen(const std::string& name, const char* mode = "rb");
void PackClose(PakFile* file);
int PackSeek(PakFile* file, long offset, int origin);  // origin: 0 set, 1 current, 2 end
long PackTell(PakFile* file);
std::size_t PackRead(void* buffer, std::size_t elementSize, std::size_t count, PakFile* file);
int PackGetChar(PakFile* file);  // 0..255, -1 at the end; packed files skip carriage returns
int PackUngetChar(int ch, PakFile* file);
// Reads one line into buffer (capacity bytes with the terminating zero),
// carriage returns skipped, the line feed kept. nullptr at the end.
char* PackGetLine(char* buffer, int capacity, PakFile* file);
bool PackEof(PakFile* file);

// Convenience: the whole file. false when it cannot be opened.
bool PackReadAll(const std::string& name, std::vector<std::uint8_t>& out);
bool PackReadAll(const std::string& name, std::string& out);
bool PackExists(const std::string& name);

}  // namespace tilvora
