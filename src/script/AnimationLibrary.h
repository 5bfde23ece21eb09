// The animation library: every named script of the game, read from
// "animations.xml" and the files it includes (under "properties/").
// Scripts are shared and immutable once read, so a running script keeps
// the commands it walks even when a later file replaces it by name.
#pragma once

#include "files/Parser.h"
#include "script/ScriptCommand.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

using ScriptRef = std::shared_ptr<const AnimationScript>;

// The script of that name; an empty script (never stored) when there is none.
ScriptRef FindAnimation(const std::string& name);
// nullptr when there is none.
ScriptRef FindAnimationIfPresent(const std::string& name);
bool HasAnimation(const std::string& name);
// Stores the script under its name, replacing any script of that name.
void StoreAnimation(ScriptRef script);
void ClearAnimations();
int CountAnimations();

// The reader. Each file is read once, whatever includes it ("include"
// elements append files that are read after the present one), so includes
// may nest and cycles end. In counting mode it only counts "animation"
// elements (includes are not followed). Damaged input is reported through
// the parser's message route: an include that cannot be read, an
// "animation" without a name, a command outside any animation, commands
// nested deeper than kMaxNesting; the reading of that file stops there and
// what was read before stays.
class AnimationStats : public Parser {
public:
    static constexpr std::size_t kMaxNesting = 10000;

    explicit AnimationStats(bool countOnly = false) : countOnly_(countOnly) {}

    // Called once per animation read (the loading bar).
    std::function<void()> onProgress;

    // "animations.xml" and its includes, under "properties/".
    void LoadAnimations();
    // One file by its path in the file system or the pack (not under
    // "properties/"), with the files it includes taken from "properties/".
    void LoadFile(const std::string& path);
    // Text in memory; name appears in messages.
    void LoadBuffer(std::string bytes, const std::string& name);

    int Counted() const { return counted_; }

    void OnElementStart(const std::string& name) override;
    void OnElementEnd(const std::string& name) override;

private:
    void readIncludes();
    void finishScript();
    void fail(const std::string& text);

    bool countOnly_;
    int counted_ = 0;
    std::vector<std::string> files_;     // every file asked for, in order
    std::size_t nextFile_ = 0;
    std::shared_ptr<AnimationScript> script_;
    std::vector<ScriptCommand*> open_;   // the open command elements, innermost last
};

}  // namespace tilvora
