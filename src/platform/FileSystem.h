// Small file-system services the engine needs: directory listings, file
// times, the working directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tilvora {

struct DirectoryEntry {
    std::string name;
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::uint64_t fileTime = 0;  // FILETIME: 100 ns ticks since 1601-01-01
};

// The entries of one folder (without "." and ".."), sorted by name.
// Empty when the folder cannot be read.
std::vector<DirectoryEntry> ListDirectory(const std::string& folder);

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
bool GetFileTime(const std::string& path, std::uint64_t& fileTime);
bool SetFileTime(const std::string& path, std::uint64_t fileTime);
bool MakeDirectories(const std::string& path);  // like mkdir -p; 0700 folders
std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

// Converts between FILETIME ticks and Unix seconds.
std::uint64_t UnixSecondsToFileTime(std::int64_t seconds);
std::int64_t FileTimeToUnixSeconds(std::uint64_t fileTime);

}  // namespace tilvora
