// The product's fixed configuration from "config.xml": window title, cursor
// hot spots and the data version whose change wipes the data folder.
#pragma once

#include "files/Parser.h"

#include <string>

namespace tilvora {

// The application's fields the configuration reads and writes.
struct ConfigFields {
    std::string dataFolder;   // wiped when the data version changes
    std::string windowTitle;  // set by "title"
    int dataVersion = 0;      // as stored in the settings; replaced by "config"
    // False when no version was stored (first start, settings lost): the
    // configuration's version is then adopted without wiping anything.
    bool hasStoredVersion = false;
};

class ConfigStats : public Parser {
public:
    explicit ConfigStats(ConfigFields& fields);  // "properties/config.xml"
    // Parses bytes already in memory (tools and tests); name is for messages.
    ConfigStats(ConfigFields& fields, std::string bytes, const std::string& name);

    void OnElementStart(const std::string& name) override;

private:
    ConfigFields& fields_;
};

// The hot spot of an image used as cursor; false when the image has no entry.
bool GetCursorHotSpot(const std::string& imageName, int& x, int& y);
void SetCursorHotSpot(const std::string& imageName, int x, int y);
void ClearCursorHotSpots();

// Removes the folder path with everything in it, but only when path is the
// data folder or lies inside it. Symbolic links are removed as links, never
// followed, and a path that is itself a link is refused. A path of at most
// one character is left alone. Failures to remove single entries are
// silent; the answer tells whether the folder is gone.
bool DeleteFolderTree(const std::string& path, const std::string& dataFolder);

// True when path names folder or something inside it, compared as absolute
// paths after folding repeated and trailing separators; "." and ".."
// components make the answer false.
bool IsPathInsideFolder(const std::string& path, const std::string& folder);

}  // namespace tilvora
