// The animation library: every named script of the game, read from
// "animations.xml" and the files it includes (under "properties/").
// Scripts are shared and immutable once read, so a running script keeps
// the commands it walks even when a later file replaces it by name.
#pragma once

#include "files/Parser.h"
#include "script/ScriptCommand.h"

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
// elements append files that are read after the present one). In counting
// mode it only counts "animation" elements.
class AnimationStats : public Parser {
public:
    explicit AnimationStats(bool countOnly = false) : countOnly_(countOnly) {}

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

    bool countOnly_;
    int counted_ = 0;
    std::vector<std::string> files_;     // every file asked for, in order
    std::size_t nextFile_ = 0;
    std::shared_ptr<AnimationScript> script_;
    std::vector<ScriptCommand*> open_;   // the open command elements, innermost last
    int skippedDepth_ = 0;               // elements ignored outside any animation
};

}  // namespace tilvora
