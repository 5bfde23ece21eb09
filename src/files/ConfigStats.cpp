// Reader of "config.xml", the cursor hot-spot table and the guarded wipe of
// the data folder.
#include "files/ConfigStats.h"

#include "platform/FolderTree.h"

#include <map>
#include <utility>
#include <vector>

namespace tilvora {

namespace {

struct HotSpot {
    int x = 0;
    int y = 0;
};

// Filled before the display layer starts; no lock.
std::map<std::string, HotSpot>& hotSpotTable()
{
    static std::map<std::string, HotSpot> table;
    return table;
}

// The components of an absolute path; false for a relative path or one
// with "." or ".." in it.
bool splitAbsolutePath(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    if (path.empty() || path[0] != '/')
        return false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        if (end > pos) {
            std::string part = path.substr(pos, end - pos);
            if (part == "." || part == "..")
                return false;
            parts.push_back(std::move(part));
        }
        pos = end + 1;
    }
    return true;
}

}  // namespace

bool GetCursorHotSpot(const std::string& imageName, int& x, int& y)
{
    auto it = hotSpotTable().find(imageName);
    if (it == hotSpotTable().end())
        return false;
    x = it->second.x;
    y = it->second.y;
    return true;
}

void SetCursorHotSpot(const std::string& imageName, int x, int y)
{
    hotSpotTable()[imageName] = HotSpot{x, y};
}

void ClearCursorHotSpots()
{
    hotSpotTable().clear();
}

bool IsPathInsideFolder(const std::string& path, const std::string& folder)
{
    std::vector<std::string> pathParts;
    std::vector<std::string> folderParts;
    if (!splitAbsolutePath(path, pathParts) || !splitAbsolutePath(folder, folderParts))
        return false;
    if (pathParts.size() < folderParts.size())
        return false;
    for (std::size_t i = 0; i < folderParts.size(); ++i) {
        if (pathParts[i] != folderParts[i])
            return false;
    }
    return true;
}

bool DeleteFolderTree(const std::string& path, const std::string& dataFolder)
{
    if (path.size() <= 1)
        return false;
    // The root itself is never a data folder, whatever the caller says.
    std::vector<std::string> folderParts;
    if (!splitAbsolutePath(dataFolder, folderParts) || folderParts.empty())
        return false;
    if (!IsPathInsideFolder(path, dataFolder))
        return false;
    std::string folder = path;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return RemoveFolderTreeNoFollow(folder);
}

ConfigStats::ConfigStats(ConfigFields& fields) : fields_(fields)
{
    ParsePropertiesFile("config.xml");
}

ConfigStats::ConfigStats(ConfigFields& fields, std::string bytes, const std::string& name)
    : fields_(fields)
{
    ParseBuffer(std::move(bytes), name);
}

void ConfigStats::OnElementStart(const std::string& name)
{
    if (name == "config") {
        if (!HasAttribute("version"))
            return;
        int version = 0;
        StringToInt(GetAttribute("version"), version);
        if (version != fields_.dataVersion || !fields_.hasStoredVersion) {
            // A lost settings file is not a new data version: wiping then
            // would erase every player's progress.
            if (fields_.hasStoredVersion)
                DeleteFolderTree(fields_.dataFolder, fields_.dataFolder);
            fields_.dataVersion = version;
            fields_.hasStoredVersion = true;
        }
        return;
    }
    if (name == "title") {
        fields_.windowTitle = GetAttribute("name");
        return;
    }
    if (name == "cursor")
        SetCursorHotSpot(GetAttribute("name"), GetAttributeInt("x"), GetAttributeInt("y"));
}

}  // namespace tilvora
