// The in-house XML reader: characters through the pack layer, decoded from
// single bytes, UTF-8 or UTF-16, turned into a stream of events. Not a
// conforming XML parser; the data files are written for exactly these rules.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tilvora {

struct PakFile;

struct XMLEvent {
    enum Kind { None = 0, Start = 1, End = 2, Text = 3, Instruction = 4, Comment = 5 };

    Kind kind = None;
    std::string section;      // open elements when the event began, joined by "/"
    std::string value;        // element name, text or instruction name
    std::string instruction;  // rest of an instruction, or a comment's body
    std::map<std::string, std::string> attributes;  // sorted by name, last value wins
    std::vector<std::string> attributeOrder;        // names in order of first appearance

    void clear();
};

class EncodingParser {
public:
    enum class Decoder { SingleByte, Utf8, Utf16 };

    EncodingParser() = default;
    virtual ~EncodingParser();
    EncodingParser(const EncodingParser&) = delete;
    EncodingParser& operator=(const EncodingParser&) = delete;

    // Opens through the pack layer and picks the decoder from the first bytes.
    bool Open(const std::string& fileName);
    // Reads from memory instead of a file (tools and tests); name is for messages.
    void OpenBuffer(std::string bytes, const std::string& name);
    // Forces a decoder for the next Open.
    void ForceDecoder(Decoder decoder);

    bool ReadChar(char16_t& out);
    void PushBack(char16_t ch);

    bool Failed() const { return failed_; }
    const std::string& ErrorText() const { return errorText_; }
    int LineNumber() const { return lineNumber_; }
    const std::string& FileName() const { return fileName_; }
    void SetError(const std::string& text);
    virtual void Reset();

private:
    void close();
    int nextByte();  // -1 at the end
    void chooseDecoder();
    bool decodeNext(char16_t& out);
    bool decodeUtf8(int lead, char16_t& out);

    std::string fileName_;
    std::string errorText_;
    bool failed_ = false;
    int lineNumber_ = 0;
    PakFile* file_ = nullptr;
    std::string buffer_;  // the whole input, read at Open
    std::size_t bufferPos_ = 0;
    std::vector<char16_t> pushBack_;
    Decoder decoder_ = Decoder::SingleByte;
    bool decoderForced_ = false;
    bool bigEndian_ = false;
    bool atFirstChar_ = true;
};

class XMLParser : public EncodingParser {
public:
    // Fills the event; false at the end of the input or on an error (Failed()).
    bool ReadEvent(XMLEvent& event);
    void Reset() override;

    bool returnComments = false;
    const std::string& Section() const { return section_; }

private:
    struct TagState;
    static void storeAttribute(TagState& state, XMLEvent& event);
    void addTagCharacter(XMLEvent& event, TagState& state, std::u16string& value, char16_t c);
    bool closeStartTag(XMLEvent& event, TagState& state, std::u16string& value);
    bool closeEndTag(const std::u16string& value);

    std::string section_;
};

// A reader's error as reported: text + " on Line %d" (when the line is
// above 0) + " in File '%s'" (when the name is not empty).
std::string FormatParseError(const std::string& text, int lineNumber, const std::string& fileName);

// One line describing an event, as tilvora-tool xml prints it: "start NAME"
// with ' KEY="VALUE"' per attribute in sorted order, "end NAME", "text VALUE",
// "instruction NAME"; in values a backslash, a double quote and a line feed
// print escaped with a backslash (a line feed as \n).
std::string DescribeEvent(const XMLEvent& event);

// Shared conversions of every reader.
bool StringToInt(const std::string& text, int& out);
bool StringToDouble(const std::string& text, double& out);
std::string DecodeEntities(const std::string& text);
std::u16string DecodeEntities(const std::u16string& text);

}  // namespace tilvora
