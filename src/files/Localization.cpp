// Readers of "localization.xml" and the text tables they fill.
#include "files/Localization.h"

#include <map>
#include <mutex>
#include <utility>

namespace tilvora {

namespace {

// The tables are filled on the loading thread while the first screens
// already show text (and GetText enters unknown keys), so every access
// takes this lock.
std::mutex& tableLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::string>& textTable()
{
    static std::map<std::string, std::string> table;
    return table;
}

std::map<std::string, SetTextRecord>& setTextTable()
{
    static std::map<std::string, SetTextRecord> table;
    return table;
}

}  // namespace

std::string GetText(const std::string& key)
{
    std::lock_guard<std::mutex> guard(tableLock());
    return textTable()[key];
}

void SetText(const std::string& key, const std::string& text)
{
    std::lock_guard<std::mutex> guard(tableLock());
    textTable()[key] = text;
}

bool HasText(const std::string& key)
{
    std::lock_guard<std::mutex> guard(tableLock());
    return textTable().count(key) != 0;
}

std::string CountedTextKey(const std::string& key,
                           std::initializer_list<std::pair<const char*, int>> counts)
{
    std::string form = key;
    for (const auto& [word, count] : counts)
        if (count == 1)
            form += std::string("_") + word;
    // a form looked up before (and so entered empty) is not defined
    return form != key && HasText(form) && !GetText(form).empty() ? form : key;
}

void ClearTexts()
{
    std::lock_guard<std::mutex> guard(tableLock());
    textTable().clear();
}

namespace {

SetTextRecord& setRecord(const std::string& setName)  // tableLock() held
{
    auto [it, inserted] = setTextTable().try_emplace(setName);
    if (inserted)
        it->second.name = setName;
    return it->second;
}

}  // namespace

SetTextRecord& GetSetTexts(const std::string& setName)
{
    std::lock_guard<std::mutex> guard(tableLock());
    return setRecord(setName);
}

void AddPuzzleText(const std::string& setName, const std::string& text)
{
    std::lock_guard<std::mutex> guard(tableLock());
    setRecord(setName).puzzleTexts.push_back(text);
}

std::string GetPuzzleText(const std::string& setName, int index)
{
    std::lock_guard<std::mutex> guard(tableLock());
    const SetTextRecord& record = setRecord(setName);
    if (index < 0 || static_cast<std::size_t>(index) >= record.puzzleTexts.size())
        return {};
    return record.puzzleTexts[static_cast<std::size_t>(index)];
}

void ClearSetTexts()
{
    std::lock_guard<std::mutex> guard(tableLock());
    setTextTable().clear();
}

std::string ConvertText(const std::string& text)
{
    static const std::string lineBreak = "[br]";
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t found = text.find(lineBreak, pos);
        if (found == std::string::npos) {
            result.append(text, pos, std::string::npos);
            break;
        }
        result.append(text, pos, found - pos);
        result.push_back('\n');
        pos = found + lineBreak.size();
    }
    return result;
}

void Localization::OnElementStart(const std::string& name)
{
    if (name == "id") {
        SetText(GetAttribute("tag"), ConvertText(GetAttribute("value")));
        return;
    }
    if (name == "pair") {
        const std::string tag = GetAttribute("tag");
        SetText(tag + "_title", ConvertText(GetAttribute("title")));
        SetText(tag + "_text", ConvertText(GetAttribute("text")));
        return;
    }
    currentKey = name;
}

// A text piece belongs to the element opened last; the key is then used up,
// so the second piece of a text split by a comment lands under "".
void Localization::OnText(const std::string& text)
{
    SetText(currentKey, ConvertText(text));
    currentKey.clear();
}

MyLocalization::MyLocalization()
{
    ParsePropertiesFile("localization.xml");
}

MyLocalization::MyLocalization(std::string bytes, const std::string& name)
{
    ParseBuffer(std::move(bytes), name);
}

void MyLocalization::OnElementStart(const std::string& name)
{
    if (name == "set") {
        currentSet = GetAttribute("name");
        GetSetTexts(currentSet);
        return;
    }
    Localization::OnElementStart(name);
}

void MyLocalization::OnText(const std::string& text)
{
    if (currentKey == "puzzle") {
        AddPuzzleText(currentSet, ConvertText(text));
        return;
    }
    Localization::OnText(text);
}

}  // namespace tilvora
