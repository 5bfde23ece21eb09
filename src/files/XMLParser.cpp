// The in-house XML reader: decoders, the event tokenizer and the shared
// text conversions.
#include "files/XMLParser.h"

#include "files/Pack.h"

#include <charconv>

namespace tilvora {

namespace {

// Turns the bytes of a file or buffer into XML events. EncodingParser loads everything at once,
// picks a decoder from the byte-order mark and hands out 16-bit characters, counting lines and
// taking characters back. XMLParser reads those characters until one event is complete and keeps
// the path of open elements in section_, against which end tags are checked. An error sticks: once
// SetError has run, ReadChar fails until Reset. The conversions at the end are plain functions
// with no shared state.
constexpr char16_t kLineFeed = 10;

bool isWhiteSpace(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Tab, line feed and carriage return (9, 10, 13) are left out because the tokenizer treats them as
// white space.
bool isControl(char16_t c)
{
    return c <= 8 || c == 11 || c == 12 || (c >= 14 && c <= 31);
}

bool endsWith(const std::u16string& text, const char* tail)
{
    std::size_t n = std::char_traits<char>::length(tail);
    if (text.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (text[text.size() - n + i] != static_cast<char16_t>(tail[i]))
            return false;
    return true;
}

// Element names, text and instructions keep the low 8 bits of each character.
std::string lowBytes(const std::u16string& text)
{
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(text[i] & 0xFF);
    return out;
}

// Attribute names and values convert as a plain 8-bit locale would: any
// character above U+00FF makes the whole string empty.
std::string attributeBytes(const std::u16string& text)
{
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] > 0xFF)
            return std::string();
        out[i] = static_cast<char>(text[i]);
    }
    return out;
}

// One pass for both string widths. An entity that is not in the table leaves a single '&' and its
// name is dropped: "a&foo;b" gives "a&b".
template <typename String>
String decodeEntitiesImpl(const String& text)
{
    using Char = typename String::value_type;
    if (text.find(Char('&')) == String::npos)
        return text;
    // Decoding runs after the tokenizer has folded white space, so spaces written as "&nbsp;"
    // survive: "a&nbsp;&nbsp;b" keeps both.
    static const struct { const char* name; char value; } entities[] = {
        {"lt", '<'}, {"amp", '&'}, {"gt", '>'}, {"quot", '"'},
        {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'},
    };
    String out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        Char c = text[i];
        if (c != Char('&')) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t semicolon = text.find(Char(';'), i + 1);
        // With no ';' anywhere after it, the '&' stands for itself.
        if (semicolon == String::npos) {
            out.push_back(c);
            ++i;
            continue;
        }
        Char replacement = Char('&');
        std::size_t nameLength = semicolon - i - 1;
        for (const auto& entity : entities) {
            if (std::char_traits<char>::length(entity.name) != nameLength)
                continue;
            bool same = true;
            for (std::size_t k = 0; k < nameLength && same; ++k)
                same = text[i + 1 + k] == Char(entity.name[k]);
            if (same) {
                replacement = Char(entity.value);
                break;
            }
        }
        out.push_back(replacement);
        // Goes on behind the ';', so a decoded character is never decoded again: "&amp;lt;" gives
        // "&lt;", not "<".
        i = semicolon + 1;
    }
    return out;
}

}  // namespace

void XMLEvent::clear()
{
    kind = None;
    section.clear();
    value.clear();
    instruction.clear();
    attributes.clear();
    attributeOrder.clear();
}

// ---------------------------------------------------------------- decoding

EncodingParser::~EncodingParser()
{
    close();
}

void EncodingParser::close()
{
    if (file_) {
        PackClose(file_);
        file_ = nullptr;
    }
}

// Leaves the buffer, its position and the decoder alone; Open and OpenBuffer set those themselves
// around this call.
void EncodingParser::Reset()
{
    lineNumber_ = 1;
    failed_ = false;
    errorText_.clear();
    atFirstChar_ = true;
    bigEndian_ = false;
    pushBack_.clear();
}

// A later call replaces the text of an earlier one.
void EncodingParser::SetError(const std::string& text)
{
    errorText_ = text;
    failed_ = true;
}

// Stays in force for every later Open or OpenBuffer, because Reset does not clear the flag and
// chooseDecoder returns early on it.
void EncodingParser::ForceDecoder(Decoder decoder)
{
    decoder_ = decoder;
    decoderForced_ = true;
}

bool EncodingParser::Open(const std::string& fileName)
{
    close();
    fileName_ = fileName;
    buffer_.clear();
    bufferPos_ = 0;
    PakFile* file = PackOpen(fileName, "rb");
    if (!file) {
        Reset();
        lineNumber_ = 0;
        SetError("Unable to open file " + fileName);
        return false;
    }
    // The whole file is read at once; the decoders then walk the buffer.
    char chunk[16384];
    std::size_t got;
    while ((got = PackRead(chunk, 1, sizeof chunk, file)) > 0)
        buffer_.append(chunk, got);
    // Handed to file_ only so that close() releases it; parsing needs nothing but the buffer.
    file_ = file;
    close();
    Reset();
    chooseDecoder();
    return true;
}

void EncodingParser::OpenBuffer(std::string bytes, const std::string& name)
{
    close();
    fileName_ = name;
    buffer_ = std::move(bytes);
    bufferPos_ = 0;
    Reset();
    chooseDecoder();
}

// Only looks at the mark; the bytes stay in the buffer and decodeNext skips them. Without a mark
// each byte is one character, so UTF-8 data that lacks EF BB BF is not decoded as UTF-8.
void EncodingParser::chooseDecoder()
{
    if (decoderForced_)
        return;
    decoder_ = Decoder::SingleByte;
    auto byteAt = [this](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
    if (buffer_.size() >= 2 && ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF)))
        decoder_ = Decoder::Utf16;
    else if (buffer_.size() >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
        decoder_ = Decoder::Utf8;
}

int EncodingParser::nextByte()
{
    if (bufferPos_ >= buffer_.size())
        return -1;
    return static_cast<unsigned char>(buffer_[bufferPos_++]);
}

// The lead byte gives the length and the top bits, each further byte adds six. E2 82 AC: length 3,
// value 2, then 2 << 6 | 2 = 0x82, then 0x82 << 6 | 0x2C = 0x20AC.
bool EncodingParser::decodeUtf8(int lead, char16_t& out)
{
    if (lead < 0x80) {
        out = static_cast<char16_t>(lead);
        return true;
    }
    int length;
    std::uint32_t value;
    if ((lead & 0xE0) == 0xC0) { length = 2; value = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; value = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; value = lead & 0x07; }
    else if ((lead & 0xFC) == 0xF8) { length = 5; value = lead & 0x03; }
    else if ((lead & 0xFE) == 0xFC) { length = 6; value = lead & 0x01; }
    else return false;  // a continuation byte, or 0xFE/0xFF, as a first byte
    for (int i = 1; i < length; ++i) {
        int next = nextByte();
        if (next < 0 || (next & 0xC0) != 0x80)
            return false;
        value = (value << 6) | static_cast<std::uint32_t>(next & 0x3F);
    }
    // Indexed by length: the smallest value that really needs that many bytes. C1 BF decodes to
    // 0x7F, below 0x80, and is refused.
    static const std::uint32_t smallest[7] = {0, 0, 0x80, 0x800, 0x10000, 0x200000, 0x4000000};
    if (value < smallest[length])
        return false;  // over-long
    // Surrogate halves and the two non-characters are refused even when their bytes are well
    // formed.
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
        return false;
    // Characters beyond 16 bits are outside what the data uses; they read
    // as the replacement character rather than as a truncated value.
    out = value > 0xFFFF ? char16_t(0xFFFD) : static_cast<char16_t>(value);
    return true;
}

bool EncodingParser::decodeNext(char16_t& out)
{
    // Loops only to step over a byte-order mark; every other path returns.
    for (;;) {
        bool first = atFirstChar_;
        // Cleared before decoding, so only the very first character can be taken as a mark; a
        // later 0xFEFF is ordinary data.
        atFirstChar_ = false;
        switch (decoder_) {
        case Decoder::SingleByte: {
            int b = nextByte();
            if (b < 0)
                return false;
            out = static_cast<char16_t>(b);
            return true;
        }
        case Decoder::Utf16: {
            int lo = nextByte();
            int hi = nextByte();
            // A single byte left over at the end counts as end of file, not as an error.
            if (lo < 0 || hi < 0)
                return false;
            char16_t unit = static_cast<char16_t>(lo | (hi << 8));
            if (first && unit == 0xFEFF)
                continue;
            // Units are put together low byte first, so the bytes FE FF show up as 0xFFFE and
            // reveal big-endian data. From then on 00 41 is read as 0x4100 and swapped to 0x0041.
            if (first && unit == 0xFFFE) {
                bigEndian_ = true;
                continue;
            }
            if (bigEndian_)
                unit = static_cast<char16_t>((unit >> 8) | (unit << 8));
            out = unit;
            return true;
        }
        case Decoder::Utf8: {
            int lead = nextByte();
            if (lead < 0)
                return false;
            if (!decodeUtf8(lead, out)) {
                SetError("Illegal Character");
                return false;
            }
            if (first && out == 0xFEFF)
                continue;
            return true;
        }
        }
        return false;
    }
}

bool EncodingParser::ReadChar(char16_t& out)
{
    if (failed_)
        return false;
    // The first character has to go through decodeNext, which clears atFirstChar_. Pushed-back
    // characters also take the long way, because they come before the buffer.
    if (pushBack_.empty() && decoder_ == Decoder::SingleByte && !atFirstChar_) {
        // The common case, kept short: one byte is one character.
        if (bufferPos_ >= buffer_.size())
            return false;
        out = static_cast<unsigned char>(buffer_[bufferPos_++]);
        if (out == kLineFeed)
            ++lineNumber_;
        return true;
    }
    if (!pushBack_.empty()) {
        // Last in, first out: whoever pushes back several characters must push them in reverse.
        out = pushBack_.back();
        pushBack_.pop_back();
    } else if (!decodeNext(out)) {
        return false;
    }
    if (out == kLineFeed)
        ++lineNumber_;
    return true;
}

void EncodingParser::PushBack(char16_t ch)
{
    // A pushed-back line feed is counted again when it is read again.
    if (ch == kLineFeed)
        --lineNumber_;
    pushBack_.push_back(ch);
}

// --------------------------------------------------------------- tokenizer

void XMLParser::Reset()
{
    EncodingParser::Reset();
    section_.clear();
}

// The local state of one ReadEvent call.
struct XMLParser::TagState {
    // Toggled by '"' in tags and in text alike. While set, '<', '>', white space and control
    // characters have no special meaning.
    bool inQuote = false;
    // Marks a value as complete even when it is empty: in a="" b="1" it is what lets the space end
    // a.
    bool quoteClosed = false;
    // A run of white space is only noted here and acted on when the next ordinary character comes,
    // so white space at the end is dropped.
    bool pendingSpace = false;
    bool inAttributes = false;
    bool afterEquals = false;
    std::u16string name;   // current attribute name
    std::u16string value;  // current attribute value
    // Tells closeStartTag which stored value may carry the '/' of a self-closing tag.
    std::string lastAttribute;
    bool hasLastAttribute = false;
};

// Does nothing while no attribute is being collected, so finish can call it for every kind of
// event. A repeated name keeps its first place in attributeOrder but takes the later value; a name
// without '=' is stored with an empty value.
void XMLParser::storeAttribute(TagState& state, XMLEvent& event)
{
    if (state.name.empty() && state.value.empty())
        return;
    std::string name = attributeBytes(DecodeEntities(state.name));
    std::string value = attributeBytes(DecodeEntities(state.value));
    if (event.attributes.find(name) == event.attributes.end())
        event.attributeOrder.push_back(name);
    event.attributes[name] = value;
    state.lastAttribute = name;
    state.hasLastAttribute = true;
    state.name.clear();
    state.value.clear();
    state.afterEquals = false;
    state.quoteClosed = false;
}

// Reads exactly one event. event.kind doubles as the state: None becomes Start at '<' or Text at
// an ordinary character, and Start turns into End, Instruction or Comment once the next characters
// show it. event.section is copied before reading, so a Start event carries the path of its
// parents while an End event's path still includes the element being closed.
bool XMLParser::ReadEvent(XMLEvent& event)
{
    event.clear();
    event.section = section_;
    TagState state;
    std::u16string value;        // element name, text or instruction name
    std::u16string instruction;  // instruction rest or comment body
    bool instructionInName = true;

    auto finish = [&]() -> bool {
        // true: the event is complete and returned; false: it was a comment
        // that is not returned, and reading goes on.
        storeAttribute(state, event);
        if (event.kind == XMLEvent::Comment && !returnComments) {
            event.clear();
            event.section = section_;
            state = TagState();
            value.clear();
            instruction.clear();
            return false;
        }
        // The value is decoded only now, so an entity such as "&lt;" can never open a tag. The
        // instruction part is not decoded.
        event.value = lowBytes(DecodeEntities(value));
        event.instruction = lowBytes(instruction);
        return true;
    };

    char16_t c;
    for (;;) {
        if (!ReadChar(c)) {
            if (Failed())
                return false;
            // Trailing white space leaves the kind at None, so a file may end with blank lines;
            // ending inside a tag or text is an error.
            if (event.kind != XMLEvent::None)
                SetError("Unexpected End of File");
            return false;
        }

        // Comments take every character as it is, quotes and '<' included, until "-->". For <!-- a
        // --> the body is "a " because the first space was used up in recognising the comment.
        if (event.kind == XMLEvent::Comment) {
            instruction.push_back(c);
            if (c == '>' && endsWith(instruction, "-->")) {
                instruction.erase(instruction.size() - 3);
                if (finish())
                    return true;
            }
            continue;
        }

        if (event.kind == XMLEvent::Instruction) {
            // The first white space ends the name and itself goes into the rest: <?xml
            // version="1.0"?> gives the value xml and an instruction that starts with a space.
            if (instructionInName && isWhiteSpace(c))
                instructionInName = false;
            std::u16string& target = instructionInName ? value : instruction;
            target.push_back(c);
            if (endsWith(target, "?>")) {
                target.erase(target.size() - 2);
                if (finish())
                    return true;
            }
            continue;
        }

        bool inTag = event.kind == XMLEvent::Start || event.kind == XMLEvent::End;

        if (c == '"') {
            state.inQuote = !state.inQuote;
            if (!state.inQuote)
                state.quoteClosed = true;
            // Quotes in a tag are dropped here, so names and values never contain them.
            if (inTag)
                continue;
            // In text the quote character is part of the text.
        } else if (!state.inQuote) {
            if (c == '<') {
                if (event.kind == XMLEvent::Text) {
                    // The '<' belongs to the next event, so it goes back for the next call to
                    // read.
                    PushBack(c);
                    if (finish())
                        return true;
                    continue;
                }
                if (event.kind == XMLEvent::None) {
                    event.kind = XMLEvent::Start;
                    continue;
                }
                SetError("Unexpected '<'");
                return false;
            }
            if (c == '>') {
                if (event.kind == XMLEvent::Start) {
                    if (!closeStartTag(event, state, value))
                        return false;
                } else if (event.kind == XMLEvent::End) {
                    if (!closeEndTag(value))
                        return false;
                } else {
                    SetError("Unexpected '>'");
                    return false;
                }
                if (finish())
                    return true;
                continue;
            }
            // True until the first character of the name. A '/' that comes later is collected like
            // any other character and sorted out by closeStartTag.
            bool rightAfterOpen = event.kind == XMLEvent::Start && value.empty() && !state.inAttributes;
            if (c == '/' && rightAfterOpen) {
                event.kind = XMLEvent::End;
                continue;
            }
            if (c == '?' && rightAfterOpen) {
                event.kind = XMLEvent::Instruction;
                continue;
            }
            // Reached only outside quotes, comments and instructions, so control characters pass
            // unchecked inside those.
            if (isControl(c)) {
                SetError("Illegal Character");
                return false;
            }
            if (isWhiteSpace(c)) {
                // White space before the first character is not even noted, so the gaps between
                // tags produce no Text event.
                if (!value.empty())
                    state.pendingSpace = true;
                // A comment is recognised by the white space after "!--"; until then it is
                // collected like an element name.
                if (event.kind == XMLEvent::Start && value == u"!--" && !state.inAttributes) {
                    event.kind = XMLEvent::Comment;
                    state.pendingSpace = false;
                }
                continue;
            }
        }

        // An ordinary character (or any character inside quotes).
        if (event.kind == XMLEvent::None)
            event.kind = XMLEvent::Text;
        if (event.kind == XMLEvent::Start) {
            addTagCharacter(event, state, value, c);
            continue;
        }
        // Folds a run of white space to one space, and only between characters: "a \n b" gives "a
        // b", and </a > still gives the name a.
        if (state.pendingSpace) {
            value.push_back(' ');
            state.pendingSpace = false;
        }
        value.push_back(c);
    }
}

// Splits a start tag: everything up to the first white space is the element name, the rest is
// attributes. A finished attribute is stored only when the next one begins; the last is left to
// closeStartTag.
void XMLParser::addTagCharacter(XMLEvent& event, TagState& state, std::u16string& value, char16_t c)
{
    if (state.pendingSpace) {
        if (!state.inAttributes) {
            state.inAttributes = true;
        } else {
            // After '=' a space ends the attribute only if a value has been seen, before '=' only
            // if something other than '=' follows. So a = "1" b="2" gives a and b, and in x y="1"
            // the x is stored without a value.
            bool newAttribute = state.afterEquals ? (!state.value.empty() || state.quoteClosed) : c != '=';
            if (newAttribute)
                storeAttribute(state, event);
        }
        state.pendingSpace = false;
    }
    if (!state.inAttributes) {
        value.push_back(c);
        return;
    }
    // Only the first '=' separates; further ones belong to the value, as in a="x=1".
    if (c == '=' && !state.afterEquals) {
        state.afterEquals = true;
        state.quoteClosed = false;
        return;
    }
    (state.afterEquals ? state.value : state.name).push_back(c);
}

// Finds the '/' of a self-closing tag in one of three places: as an attribute name of its own in
// <a b="1" />, at the end of the last value in <a b="1"/>, whose quotes are already gone, or at
// the end of the element name in <a/>. It is removed in each case.
bool XMLParser::closeStartTag(XMLEvent& event, TagState& state, std::u16string& value)
{
    bool selfClosing = false;
    if (state.name == u"/" && !state.afterEquals) {
        selfClosing = true;
        state.name.clear();
        state.value.clear();
    } else {
        storeAttribute(state, event);
        if (state.hasLastAttribute) {
            std::string& last = event.attributes[state.lastAttribute];
            if (!last.empty() && last.back() == '/') {
                last.pop_back();
                selfClosing = true;
            }
        } else if (!value.empty() && value.back() == '/') {
            value.pop_back();
            selfClosing = true;
        }
    }
    std::string name = lowBytes(DecodeEntities(value));
    if (selfClosing) {
        // The missing end tag is pushed back as text, last character first, so the next ReadEvent
        // reads </a> and callers get a normal End event. The name goes back undecoded because
        // closeEndTag decodes it itself.
        std::u16string closing = u"</" + value + u">";
        for (auto it = closing.rbegin(); it != closing.rend(); ++it)
            PushBack(*it);
    }
    // Inside "a", opening b makes the path "a/b"; closeEndTag cuts it back again.
    if (!section_.empty())
        section_ += '/';
    section_ += name;
    return true;
}

bool XMLParser::closeEndTag(const std::u16string& value)
{
    if (section_.empty()) {
        SetError("Unexpected End");
        return false;
    }
    // For "a/b" the innermost name is b and the path shrinks to "a"; without a slash the path is
    // the name itself and becomes empty.
    std::size_t slash = section_.rfind('/');
    std::string innermost = slash == std::string::npos ? section_ : section_.substr(slash + 1);
    std::string name = lowBytes(DecodeEntities(value));
    if (name != innermost) {
        SetError("End '" + name + "' Doesn't Match Start '" + innermost + "'");
        return false;
    }
    section_.resize(slash == std::string::npos ? 0 : slash);
    return true;
}

// ------------------------------------------------------------- conversions

static std::string escapedValue(const std::string& value)
{
    std::string out;
    for (char c : value) {
        // The backslash is doubled too, so that a written \n can be told from an escaped line
        // feed.
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// One line of text per event, for which line feeds in values are escaped. Attributes come in the
// order of the attributes container, not of attributeOrder; an event of kind None gives an empty
// string.
std::string DescribeEvent(const XMLEvent& event)
{
    switch (event.kind) {
    case XMLEvent::Start: {
        std::string line = "start " + event.value;
        for (const auto& [name, value] : event.attributes)
            line += " " + name + "=\"" + escapedValue(value) + "\"";
        return line;
    }
    case XMLEvent::End: return "end " + event.value;
    case XMLEvent::Text: return "text " + escapedValue(event.value);
    case XMLEvent::Instruction: return "instruction " + event.value;
    case XMLEvent::Comment: return "comment " + escapedValue(event.instruction);
    default: return std::string();
    }
}

std::string FormatParseError(const std::string& text, int lineNumber, const std::string& fileName)
{
    std::string message = text;
    if (lineNumber > 0)
        message += " on Line " + std::to_string(lineNumber);
    if (!fileName.empty())
        message += " in File '" + fileName + "'";
    return message;
}

// Reads as far as the digits go and ignores the rest: "12px" gives 12 and "abc" gives 0, both with
// true. Only an empty text returns false.
bool StringToInt(const std::string& text, int& out)
{
    out = 0;
    if (text.empty())
        return false;
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    unsigned int value = 0;  // unsigned: overflow wraps instead of being undefined
    bool hex = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        // An x counts as a hex prefix only as the second character with nothing but zero before
        // it: "0x1F" gives 31, while "1x5" stops at 1.
        if (!hex && i == 1 && (c == 'x' || c == 'X') && value == 0) {
            hex = true;
            continue;
        }
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = value * (hex ? 16u : 10u) + static_cast<unsigned int>(digit);
    }
    // Negated while still unsigned, so "-2147483648" comes out as the smallest int without signed
    // overflow.
    if (negative)
        value = 0u - value;
    out = static_cast<int>(value);
    return true;
}

// Unlike StringToInt, the whole text must fit: an optional '-', digits and at most one point.
// "1.5x", "1e5" and "+1" return false and leave out at 0.
bool StringToDouble(const std::string& text, double& out)
{
    out = 0;
    if (text.empty())
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    bool seenPoint = false;
    bool seenDigit = false;
    for (std::size_t k = i; k < text.size(); ++k) {
        char c = text[k];
        if (c >= '0' && c <= '9') {
            seenDigit = true;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else {
            return false;
        }
    }
    if (!seenDigit)
        return true;  // "-" or "." alone reads as 0
    double value = 0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    if (*begin == '.') {
        // from_chars wants a digit first
        std::string padded = "0" + text.substr(i);
        std::from_chars(padded.data(), padded.data() + padded.size(), value);
    } else {
        std::from_chars(begin, end, value);
    }
    // The sign was skipped before the conversion, so i == 1 is what remembers it.
    out = i == 1 ? -value : value;
    return true;
}

std::string DecodeEntities(const std::string& text)
{
    return decodeEntitiesImpl(text);
}

std::u16string DecodeEntities(const std::u16string& text)
{
    return decodeEntitiesImpl(text);
}

}  // namespace tilvora
