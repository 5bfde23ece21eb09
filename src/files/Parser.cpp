// The base of every definition-file reader.
#include "files/Parser.h"

#include "files/FatalMessage.h"

#include <map>
#include <mutex>

namespace tilvora {

// Drives the XML reader and passes each event to virtual callbacks that do nothing unless a reader
// overrides them. ParseFile and ParseBuffer both end in run, which keeps the current event in
// event_, where the attribute getters look things up during a callback. A callback ends the parse
// with stopParsing; parseError alone only sets the message shown afterwards. The music-name table
// below is separate, shared by the whole process under one mutex.
void Parser::OnElementStart(const std::string&) {}
void Parser::OnElementEnd(const std::string&) {}
void Parser::OnText(const std::string&) {}

bool Parser::ParsePropertiesFile(const std::string& name)
{
    return ParseFile("properties/" + name);
}

bool Parser::ParseFile(const std::string& path)
{
    XMLParser reader;
    if (!reader.Open(path))
        return false;  // a missing file is not reported
    run(reader);
    return true;
}

void Parser::ParseBuffer(std::string bytes, const std::string& name)
{
    XMLParser reader;
    reader.OpenBuffer(std::move(bytes), name);
    run(reader);
}

void Parser::run(XMLParser& reader)
{
    stopParsing = false;
    parseError.clear();
    while (reader.ReadEvent(event_)) {
        switch (event_.kind) {
        case XMLEvent::Start: OnElementStart(event_.value); break;
        case XMLEvent::End: OnElementEnd(event_.value); break;
        case XMLEvent::Text: OnText(event_.value); break;
        default: break;
        }
        if (stopParsing)
            break;
    }
    // After a stopped parse the getters would otherwise still answer from the last element.
    event_.attributes.clear();
    event_.attributeOrder.clear();
    // ReadEvent returns false at a normal end of file too, so Failed decides whether it was an
    // error.
    if (!reader.Failed() && parseError.empty())
        return;
    ShowFatalMessage(FormatParseError(parseError.empty() ? reader.ErrorText() : parseError,
                                      reader.LineNumber(), reader.FileName()));
}

bool Parser::HasAttribute(const std::string& name) const
{
    return event_.attributes.count(name) != 0;
}

std::string Parser::GetAttribute(const std::string& name) const
{
    auto it = event_.attributes.find(name);
    return it == event_.attributes.end() ? std::string() : it->second;
}

int Parser::GetAttributeInt(const std::string& name) const
{
    int value = 0;
    // Takes leading digits only: "12px" gives 12; a missing attribute gives 0.
    StringToInt(GetAttribute(name), value);
    return value;
}

int Parser::GetAttributeInt(const std::string& name, int defaultValue) const
{
    // The default covers a missing attribute, not a bad one: a present "abc" gives 0.
    return HasAttribute(name) ? GetAttributeInt(name) : defaultValue;
}

bool Parser::GetAttributeBool(const std::string& name) const
{
    auto it = event_.attributes.find(name);
    return it != event_.attributes.end() && (it->second == "true" || it->second == "1");
}

bool Parser::GetAttributeBool(const std::string& name, bool defaultValue) const
{
    return HasAttribute(name) ? GetAttributeBool(name) : defaultValue;
}

float Parser::GetAttributeFloat(const std::string& name) const
{
    double value = 0;
    // Stricter than the integer getter: "1.5x" is refused and leaves 0.
    StringToDouble(GetAttribute(name), value);
    return static_cast<float>(value);
}

int Parser::GetAttributeMusicId(const std::string& name) const
{
    return LookupMusicId(GetAttribute(name));
}

// ------------------------------------------------------- music-name table

namespace {
std::mutex musicLock;
std::map<std::string, int>& musicIds()
{
    // Built on first use, so calls during static initialisation work; hold musicLock for as long
    // as the returned reference is used.
    static std::map<std::string, int> table;
    return table;
}
}  // namespace

int LookupMusicId(const std::string& name)
{
    std::lock_guard<std::mutex> guard(musicLock);
    return musicIds()[name];  // an unknown name is entered with 0
}

void SetMusicId(const std::string& name, int id)
{
    std::lock_guard<std::mutex> guard(musicLock);
    musicIds()[name] = id;
}

void RemoveMusicId(const std::string& name)
{
    std::lock_guard<std::mutex> guard(musicLock);
    musicIds().erase(name);
}

void ClearMusicIds()
{
    std::lock_guard<std::mutex> guard(musicLock);
    musicIds().clear();
}

}  // namespace tilvora
