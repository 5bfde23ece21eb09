// The base of every definition-file reader: runs the XML reader over one
// file and calls the element callbacks; errors go to the fatal-message route.
#pragma once

#include "files/XMLParser.h"

#include <string>

namespace tilvora {

class Parser {
public:
    virtual void OnElementStart(const std::string& name);
    virtual void OnElementEnd(const std::string& name);
    virtual void OnText(const std::string& text);

    // false when the file could not be opened (not reported here).
    bool ParsePropertiesFile(const std::string& name);  // "properties/" + name
    bool ParseFile(const std::string& path);
    // Parses bytes already in memory; name appears in messages.
    void ParseBuffer(std::string bytes, const std::string& name);

    // Valid inside OnElementStart.
    bool HasAttribute(const std::string& name) const;
    std::string GetAttribute(const std::string& name) const;
    int GetAttributeInt(const std::string& name) const;
    int GetAttributeInt(const std::string& name, int defaultValue) const;
    bool GetAttributeBool(const std::string& name) const;
    bool GetAttributeBool(const std::string& name, bool defaultValue) const;
    float GetAttributeFloat(const std::string& name) const;
    int GetAttributeMusicId(const std::string& name) const;

    const XMLEvent& CurrentEvent() const { return event_; }

protected:
    Parser() = default;
    ~Parser() = default;  // readers are destroyed as their own type

    bool stopParsing = false;
    std::string parseError;

private:
    void run(XMLParser& reader);

    XMLEvent event_;
};

// The process-wide table from music names to music ids, filled by the
// asset catalogue. Lookup enters an unknown name with id 0.
int LookupMusicId(const std::string& name);
void SetMusicId(const std::string& name, int id);
void RemoveMusicId(const std::string& name);
void ClearMusicIds();

}  // namespace tilvora
