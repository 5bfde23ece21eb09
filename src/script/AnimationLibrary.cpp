// The animation library and its reader.
#include "script/AnimationLibrary.h"

#include "files/FatalMessage.h"
#include "files/XMLParser.h"
#include "script/VariableTable.h"

#include <map>
#include <mutex>

namespace tilvora {

namespace {

// The loading thread fills the library while the first screens run.
std::mutex libraryLock;

// Built on the first call, so it is ready however early it is used. It takes no lock itself:
// callers hold libraryLock for as long as they use the map.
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

// Takes no lock here, because FindAnimationIfPresent locks for itself and a std::mutex must not be
// locked twice by one thread.
ScriptRef FindAnimation(const std::string& name)
{
    ScriptRef found = FindAnimationIfPresent(name);
    return found ? found : emptyScript(name);
}

ScriptRef FindAnimationIfPresent(const std::string& name)
{
    std::lock_guard<std::mutex> guard(libraryLock);
    const auto it = library().find(name);
    return it == library().end() ? nullptr : it->second;
}

bool HasAnimation(const std::string& name)
{
    std::lock_guard<std::mutex> guard(libraryLock);
    return library().count(name) != 0;
}

void StoreAnimation(ScriptRef script)
{
    if (!script)
        return;
    std::lock_guard<std::mutex> guard(libraryLock);
    // std::move is only a cast, so the name is still there to serve as the key before the pointer
    // is handed over.
    library()[script->name] = std::move(script);
}

void ClearAnimations()
{
    std::lock_guard<std::mutex> guard(libraryLock);
    library().clear();
}

int CountAnimations()
{
    std::lock_guard<std::mutex> guard(libraryLock);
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
    // Counts this file as already read, so readIncludes starts with the names it appends and
    // doesn't look for it under "properties/".
    nextFile_ = files_.size();
    if (!ParseFile(path))
        ShowFatalMessage(FormatParseError("Could not open the animation file", 0, path));
    finishScript();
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
        const std::size_t index = nextFile_++;
        // A copy, since parsing appends to files_ and may move its strings. Files come in order of
        // request: if the first includes a and b, those are read before anything a includes.
        const std::string file = files_[index];
        // The first file may be absent (no library); an include must exist.
        if (!ParsePropertiesFile(file) && index > 0)
            ShowFatalMessage(FormatParseError("Could not open the included file", 0, "properties/" + file));
        finishScript();  // an animation left open by a damaged file still counts
    }
}

// Called at an animation's end, before the next begins and after each file. Moving script_ out
// leaves it null, so a second call stores nothing. open_ is emptied because it points into the
// finished script.
void AnimationStats::finishScript()
{
    if (script_) {
        StoreAnimation(std::move(script_));
        if (onProgress)
            onProgress();
    }
    script_.reset();
    open_.clear();
}

void AnimationStats::fail(const std::string& text)
{
    parseError = text;
    stopParsing = true;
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
    // Inside an open command an "animation" element is an ordinary command. Counting mode opens no
    // commands, so there nested ones are counted too.
    if (name == "animation" && open_.empty()) {
        if (countOnly_) {
            counted_ += 1;
            return;
        }
        finishScript();
        if (GetAttribute("name").empty()) {
            fail("Animation without a name");
            return;
        }
        script_ = std::make_shared<AnimationScript>();
        script_->name = GetAttribute("name");
        counted_ += 1;
        return;
    }
    if (countOnly_)
        return;
    if (!script_) {
        fail("Command '" + name + "' outside any animation");
        return;
    }
    if (open_.size() >= kMaxNesting) {
        fail("Commands nested too deeply");
        return;
    }
    // Growing this list may move its earlier elements, but those are closed by now. open_ holds
    // only ancestors, and their lists don't grow while a child is open, so its pointers stay
    // valid.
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
    // Checked before the name, so a nested "animation" command closes itself and not the script.
    // For a command b inside a, open_ goes 1, 2, 1, 0, and the next "animation" end finishes the
    // script.
    if (!open_.empty()) {
        open_.pop_back();
        return;
    }
    if (name == "animation")
        finishScript();
}

}  // namespace tilvora
