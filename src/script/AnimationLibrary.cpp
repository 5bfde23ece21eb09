// The animation library and its reader.
#include "script/AnimationLibrary.h"

#include "script/VariableTable.h"

#include <map>

namespace tilvora {

namespace {

std::map<std::string, ScriptRef, ByteOrder>& library()
{
    static std::map<std::string, ScriptRef, ByteOrder> scripts;
    return scripts;
}

ScriptRef emptyScript(const std::string& name)
{
    auto script = std::make_shared<AnimationScript>();
    script->name = name;
    return script;
}

}  // namespace

ScriptRef FindAnimation(const std::string& name)
{
    ScriptRef found = FindAnimationIfPresent(name);
    return found ? found : emptyScript(name);
}

ScriptRef FindAnimationIfPresent(const std::string& name)
{
    const auto it = library().find(name);
    return it == library().end() ? nullptr : it->second;
}

bool HasAnimation(const std::string& name)
{
    return library().count(name) != 0;
}

void StoreAnimation(ScriptRef script)
{
    if (script)
        library()[script->name] = std::move(script);
}

void ClearAnimations()
{
    library().clear();
}

int CountAnimations()
{
    return static_cast<int>(library().size());
}

// ---- Reader -----------------------------------------------------------------

void AnimationStats::LoadAnimations()
{
    files_.push_back("animations.xml");
    readIncludes();
}

void AnimationStats::LoadFile(const std::string& path)
{
    files_.push_back(path);
    ParseFile(path);
    finishScript();
    nextFile_ = files_.size();
    readIncludes();
}

void AnimationStats::LoadBuffer(std::string bytes, const std::string& name)
{
    files_.push_back(name);
    nextFile_ = files_.size();
    ParseBuffer(std::move(bytes), name);
    finishScript();
    readIncludes();
}

void AnimationStats::readIncludes()
{
    while (nextFile_ < files_.size()) {
        const std::string file = files_[nextFile_++];
        ParsePropertiesFile(file);
        finishScript();  // an animation left open by a damaged file still counts
    }
}

void AnimationStats::finishScript()
{
    if (script_)
        StoreAnimation(std::move(script_));
    script_.reset();
    open_.clear();
    skippedDepth_ = 0;
}

void AnimationStats::OnElementStart(const std::string& name)
{
    if (name == "include") {
        if (countOnly_)
            return;
        const std::string file = GetAttribute("file");
        for (const std::string& known : files_)
            if (known == file)
                return;  // each file once: no cycles, no repeats
        files_.push_back(file);
        return;
    }
    if (name == "animations")
        return;
    if (name == "animation" && open_.empty()) {
        if (countOnly_) {
            counted_ += 1;
            return;
        }
        finishScript();
        script_ = std::make_shared<AnimationScript>();
        script_->name = GetAttribute("name");
        counted_ += 1;
        return;
    }
    if (countOnly_)
        return;
    if (!script_) {
        skippedDepth_ += 1;  // a command outside any animation
        return;
    }
    std::vector<ScriptCommand>& siblings = open_.empty() ? script_->commands : open_.back()->children;
    ScriptCommand& command = siblings.emplace_back();
    command.name = name;
    for (const auto& [key, value] : CurrentEvent().attributes) {
        if (key == "if")
            command.ifText = value;
        else if (key == "unless")
            command.unlessText = value;
        else
            command.attributes.emplace(key, value);
    }
    open_.push_back(&command);
}

void AnimationStats::OnElementEnd(const std::string& name)
{
    if (countOnly_ || name == "animations" || name == "include")
        return;
    if (skippedDepth_ > 0) {
        skippedDepth_ -= 1;
        return;
    }
    if (!open_.empty()) {
        open_.pop_back();
        return;
    }
    if (name == "animation")
        finishScript();
}

}  // namespace tilvora
