// What the fuzz targets that run scripts in a widget tree share: a quiet
// message handler, a backdrop that takes clicks, and the script names of
// the input.
#pragma once

#include "files/FatalMessage.h"
#include "widgets/Widget.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tilvora::fuzz {

// The readers' messages are not printed (set once per process).
inline void QuietMessages()
{
    static const bool quiet = [] {
        SetFatalMessageHandler([](const std::string&) {});
        return true;
    }();
    (void)quiet;
}

// A plain widget behind everything, so that clicks find a pointer.
class Backdrop : public Widget {
public:
    Backdrop() { Resize(0, 0, 1024, 768); }
};

// The first `count` script names in the order of the text (the library
// keeps them by name); "" for each one missing.
inline std::vector<std::string> ScriptNamesIn(const std::string& text, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t at = text.find("name=\""); at != std::string::npos && names.size() < count;
         at = text.find("name=\"", at + 6)) {
        const std::size_t end = text.find('"', at + 6);
        if (end == std::string::npos)
            break;
        names.push_back(text.substr(at + 6, end - at - 6));
    }
    names.resize(count);
    return names;
}

}  // namespace tilvora::fuzz
