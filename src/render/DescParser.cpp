// The descriptor language reader: statements, tokens, lists and values.
#include "render/DescParser.h"

#include "files/FatalMessage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tilvora {

namespace {

// Reads text made of statements that end in semicolons and keeps the values they name. run() cuts
// the characters into statements, Tokenize() turns each into a nested list of tokens, and
// HandleCommand() carries it out before the next one is read. A DEFINE stores an evaluated copy
// under an upper-case name, so a list can use only names defined before it. The first statement
// that fails is reported through Error() and ends the load.
std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A comma counts as a blank, and several separators in a row make no empty element: (1,,2) has
// two. Carriage returns need no test because run() drops them.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == ',';
}

// The first character alone decides, so 3abc is a Number here and ParseNumber() refuses it later.
// An opening quote comes first: "12" in quotes is Quoted.
SingleDataElement::Kind kindOf(const std::string& token, bool startsQuoted)
{
    if (startsQuoted)
        return SingleDataElement::Kind::Quoted;
    const char first = token.empty() ? '\0' : token[0];
    if (std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+')
        return SingleDataElement::Kind::Number;
    return SingleDataElement::Kind::Name;
}

}  // namespace

int WholePart(double value)
{
    // NaN is the one value that differs from itself, and it must not reach the conversion. The
    // clamp keeps the result within int, and the cast drops the fraction towards zero: -2.7 gives
    // -2.
    if (!(value == value))
        return 0;
    return static_cast<int>(std::clamp(value, -1e9, 1e9));
}

DataElement::~DataElement() = default;

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const
{
    return std::make_unique<SingleDataElement>(value, kind);
}

std::unique_ptr<DataElement> ListDataElement::Duplicate() const
{
    // Nested lists are copied too, so the copy shares no element with the original and may outlive
    // it.
    auto copy = std::make_unique<ListDataElement>();
    copy->elements.reserve(elements.size());
    for (const auto& element : elements)
        copy->elements.push_back(element->Duplicate());
    return copy;
}

std::string DescribeDataElement(const DataElement& element)
{
    // isList decides which of the two casts is valid. The function calls itself for nested lists,
    // giving text such as (a, (b, c)).
    if (!element.isList)
        return static_cast<const SingleDataElement&>(element).value;
    std::string out = "(";
    const auto& list = static_cast<const ListDataElement&>(element);
    for (std::size_t i = 0; i < list.elements.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += DescribeDataElement(*list.elements[i]);
    }
    return out + ")";
}

DescParser::DescParser() = default;
DescParser::~DescParser() = default;

bool DescParser::LoadDescriptor(const std::string& path)
{
    descriptorPath = path;
    // The prefix is set before opening, so that a failure to open names the file as well.
    errorPrefix = "Font Descriptor Error in " + path + "\r\n";
    if (!Open(path)) {
        Error(ErrorText());
        return false;
    }
    return run();
}

bool DescParser::LoadDescriptorBuffer(std::string bytes, const std::string& name)
{
    descriptorPath = name;
    errorPrefix = "Font Descriptor Error in " + name + "\r\n";
    OpenBuffer(std::move(bytes), name);
    return run();
}

const DataElement* DescParser::FindDefine(const std::string& name) const
{
    // Definitions are stored in upper case, so lookups ignore case. The element still belongs to
    // defines, and the pointer is good only until that name is defined again.
    auto found = defines.find(upper(name));
    return found == defines.end() ? nullptr : found->second.get();
}

// Quotes are followed here just to know whether a semicolon ends the statement or is part of a
// text. Quotes and backslashes stay in the statement for Tokenize() to interpret.
bool DescParser::run()
{
    std::string statement;
    bool atLineStart = true;
    bool inSingle = false;
    bool inDouble = false;
    char16_t wide;
    while (ReadChar(wide)) {
        char c = static_cast<char>(wide & 0xFF);
        if (c == '\r')
            continue;
        const bool quoted = inSingle || inDouble;
        // A # starts a comment only as the first non-blank character of a line and outside quotes;
        // elsewhere it is ordinary text. This also holds between the lines of one statement.
        if (atLineStart && !quoted) {
            if (c == ' ' || c == '\t' || c == '\n')
                continue;
            if (c == '#') {
                // The loop takes the newline too, so atLineStart stays true and the next line is
                // treated the same way.
                while (ReadChar(wide) && wide != '\n') {
                }
                continue;
            }
            atLineStart = false;
        }
        if (c == '\n') {
            atLineStart = true;
            // The newline is kept because it separates tokens, or belongs to a quoted text.
            statement += c;
            continue;
        }
        // Taking the next character here keeps an escaped semicolon from ending the statement and
        // an escaped quote from opening or closing a text.
        if (c == '\\') {
            // The backslash and the character after it go to the tokenizer.
            statement += c;
            if (ReadChar(wide)) {
                char next = static_cast<char>(wide & 0xFF);
                if (next == '\n')
                    atLineStart = true;
                if (next != '\r')
                    statement += next;
            }
            continue;
        }
        if (quoted) {
            // A doubled quote closes the text and opens it again at once, so the text goes on;
            // Unquote() later makes one quote of the two.
            if (c == '\'' && inSingle)
                inSingle = false;
            else if (c == '"' && inDouble)
                inDouble = false;
            statement += c;
            continue;
        }
        if (c == '\'')
            inSingle = true;
        else if (c == '"')
            inDouble = true;
        else if (c == ';') {
            // Running the statement at its semicolon means that LineNumber() in a message gives
            // the line where the statement ends.
            if (!execute(statement))
                return false;
            statement.clear();
            continue;
        }
        statement += c;
    }
    // ReadChar() may have stopped on an error instead of the end, and then the unfinished
    // statement must not run.
    if (Failed() && !ErrorText().empty()) {
        Error(ErrorText());
        return false;
    }
    // The last statement may lack its semicolon. When only blanks are left there are no tokens,
    // and execute() succeeds without doing anything.
    return execute(statement);
}

bool DescParser::execute(const std::string& statement)
{
    // Messages show the statement without the blanks around it.
    const std::size_t first = statement.find_first_not_of(" \t\n");
    const std::size_t last = statement.find_last_not_of(" \t\n");
    currentStatement = first == std::string::npos ? std::string() : statement.substr(first, last - first + 1);
    inStatement = true;
    ListDataElement tokens;
    std::string error;
    bool ok = Tokenize(statement, tokens, error);
    if (ok && !tokens.elements.empty()) {
        // HandleCommand() casts the first element to a single token without testing it, so a list
        // is turned away here.
        if (tokens.elements[0]->isList) {
            error = "Missing Command";
            ok = false;
        } else {
            ok = HandleCommand(tokens, error);
        }
    }
    // The report comes before inStatement is cleared, because Error() adds the line and the
    // statement only while it is set.
    if (!ok)
        Error(error);
    inStatement = false;
    currentStatement.clear();
    return ok;
}

bool DescParser::Tokenize(const std::string& statement, ListDataElement& out, std::string& error)
{
    // The bottom entry is the caller's list and each further one points into open, so stack is one
    // longer than open. The text define A (1, 2) ends as three elements, the last a list of two.
    std::vector<ListDataElement*> stack{&out};
    std::vector<std::unique_ptr<ListDataElement>> open;   // lists being filled, innermost last
    std::string token;
    bool tokenStarted = false;
    bool tokenQuoted = false;
    bool inSingle = false;
    bool inDouble = false;
    bool escaped = false;

    auto flush = [&]() {
        if (tokenStarted)
            stack.back()->elements.push_back(
                std::make_unique<SingleDataElement>(token, kindOf(token, tokenQuoted)));
        token.clear();
        tokenStarted = false;
        tokenQuoted = false;
    };

    for (char c : statement) {
        // An escaped character joins the token without its backslash and loses any special
        // meaning, inside quotes as well as outside.
        if (escaped) {
            token += c;
            escaped = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
            tokenStarted = true;
            continue;
        }
        if (c == '\'' && !inDouble) {
            // Only a quote that begins the token makes it Quoted; in ab"c" the kind follows from
            // the letter a. The quotes stay in the token for Unquote() to remove.
            if (!tokenStarted)
                tokenQuoted = true;
            inSingle = !inSingle;
            token += c;
            tokenStarted = true;
            continue;
        }
        if (c == '"' && !inSingle) {
            if (!tokenStarted)
                tokenQuoted = true;
            inDouble = !inDouble;
            token += c;
            tokenStarted = true;
            continue;
        }
        if (inSingle || inDouble) {
            token += c;
            continue;
        }
        if (isSeparator(c)) {
            flush();
            continue;
        }
        if (c == '(') {
            // A list needs a separator before it: A (1) is read, A(1) is refused.
            if (tokenStarted) {
                error = "Unexpected List Start";
                return false;
            }
            open.push_back(std::make_unique<ListDataElement>());
            stack.push_back(open.back().get());
            continue;
        }
        if (c == ')') {
            // In (1 2) the 2 is still pending at the bracket and has to enter the inner list
            // before that list closes.
            flush();
            if (stack.size() == 1) {
                error = "Unexpected List End";
                return false;
            }
            // Ownership moves out before the pop, which would otherwise destroy the list. With
            // stack popped as well, its back is the parent that receives it.
            std::unique_ptr<ListDataElement> done = std::move(open.back());
            open.pop_back();
            stack.pop_back();
            stack.back()->elements.push_back(std::move(done));
            continue;
        }
        token += c;
        tokenStarted = true;
    }
    if (inSingle) {
        error = "Unterminated Single Quotes";
        return false;
    }
    if (inDouble) {
        error = "Unterminated Double Quotes";
        return false;
    }
    // The last token may have no separator after it.
    flush();
    if (stack.size() > 1) {
        error = "Unterminated List";
        return false;
    }
    return true;
}

bool DescParser::HandleCommand(const ListDataElement& params, std::string& error)
{
    const auto& command = static_cast<const SingleDataElement&>(*params.elements[0]);
    if (upper(command.value) != "DEFINE") {
        error = "Unknown Command";
        return false;
    }
    // The three are the command itself, the name and one value; several values have to be put in a
    // list.
    if (params.elements.size() != 3) {
        error = "Invalid Number of Parameters";
        return false;
    }
    const DataElement& nameElement = *params.elements[1];
    // A name that starts with a digit, sign or quote would get another kind when used, and so
    // would never be looked up.
    if (nameElement.isList || static_cast<const SingleDataElement&>(nameElement).kind != SingleDataElement::Kind::Name) {
        error = "Invalid Parameter Type";
        return false;
    }
    const std::string name = upper(static_cast<const SingleDataElement&>(nameElement).value);
    const DataElement& value = *params.elements[2];
    std::unique_ptr<DataElement> stored;
    if (value.isList) {
        std::unique_ptr<ListDataElement> list;
        if (!EvalList(value, list, error))
            return false;
        stored = std::move(list);
    } else {
        const auto& single = static_cast<const SingleDataElement&>(value);
        // A lone name without a definition is stored as its own text, whereas an undefined name
        // inside a list is an error. DEFINE A B copies the value of B, or stores the text B when
        // there is none.
        const DataElement* existing =
            single.kind == SingleDataElement::Kind::Name ? FindDefine(single.value) : nullptr;
        if (existing) {
            stored = existing->Duplicate();
        } else if (single.kind == SingleDataElement::Kind::Quoted) {
            // Stored values have the kind Text, which tells later readers that the quotes are
            // already gone.
            stored = std::make_unique<SingleDataElement>(Unquote(single.value), SingleDataElement::Kind::Text);
        } else {
            stored = std::make_unique<SingleDataElement>(single.value, SingleDataElement::Kind::Text);
        }
    }
    // The new value is complete before the old one is replaced, so DEFINE X (X 1) can build on the
    // earlier X.
    defines[name] = std::move(stored);
    return true;
}

void DescParser::Error(const std::string& message)
{
    std::string text = errorPrefix + message;
    if (inStatement)
        text += " on Line " + std::to_string(LineNumber()) + ":\r\n\r\n" + currentStatement;
    ShowFatalMessage(text);
}

std::string DescParser::Unquote(const std::string& token)
{
    // The outer characters are removed without a test, so callers pass only tokens that began with
    // a quote. A shorter token has no pair to remove.
    if (token.size() < 2)
        return token;
    const char quote = token[0];
    std::string inner = token.substr(1, token.size() - 2);
    std::string out;
    out.reserve(inner.size());
    for (std::size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        // Skipping the second of two quotes turns 'it''s' into it's.
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote)
            ++i;
    }
    return out;
}

bool DescParser::EvalText(const DataElement& element, std::string& out, std::string& error) const
{
    if (element.isList) {
        error = "Invalid Parameter Type";
        return false;
    }
    const auto& single = static_cast<const SingleDataElement&>(element);
    switch (single.kind) {
    case SingleDataElement::Kind::Quoted:
        out = Unquote(single.value);
        return true;
    case SingleDataElement::Kind::Text:
    case SingleDataElement::Kind::Number:
        out = single.value;
        return true;
    case SingleDataElement::Kind::Name:
        break;
    }
    // Just one lookup is needed, since a stored value is already evaluated and is never itself a
    // name to follow.
    const DataElement* defined = FindDefine(single.value);
    if (!defined) {
        error = "Unable to Dereference \"" + single.value + "\"";
        return false;
    }
    if (defined->isList) {
        error = "Invalid Parameter Type";
        return false;
    }
    out = static_cast<const SingleDataElement&>(*defined).value;
    return true;
}

bool DescParser::EvalList(const DataElement& element, std::unique_ptr<ListDataElement>& out,
                          std::string& error) const
{
    if (!element.isList) {
        const auto& single = static_cast<const SingleDataElement&>(element);
        if (single.kind != SingleDataElement::Kind::Name) {
            error = "Invalid Parameter Type";
            return false;
        }
        const DataElement* defined = FindDefine(single.value);
        if (!defined) {
            error = "Unable to Dereference \"" + single.value + "\"";
            return false;
        }
        // This test also makes the cast below valid.
        if (!defined->isList) {
            error = "Invalid Parameter Type";
            return false;
        }
        // Definitions are stored already evaluated.
        out.reset(static_cast<ListDataElement*>(defined->Duplicate().release()));
        return true;
    }
    // The list is built apart and handed over at the end, so out is left as it was when an item
    // fails.
    auto result = std::make_unique<ListDataElement>();
    for (const auto& item : static_cast<const ListDataElement&>(element).elements) {
        if (item->isList) {
            std::unique_ptr<ListDataElement> nested;
            if (!EvalList(*item, nested, error))
                return false;
            result->elements.push_back(std::move(nested));
            continue;
        }
        const auto& single = static_cast<const SingleDataElement&>(*item);
        if (single.kind == SingleDataElement::Kind::Name) {
            const DataElement* defined = FindDefine(single.value);
            if (!defined) {
                error = "Unable to Dereference \"" + single.value + "\"";
                return false;
            }
            // A name may stand for a list here, and that list goes in as one nested element: with
            // A defined as (1 2), the list (A 3) becomes ((1 2) 3).
            result->elements.push_back(defined->Duplicate());
            continue;
        }
        std::string text;
        if (!EvalText(single, text, error))
            return false;
        result->elements.push_back(std::make_unique<SingleDataElement>(text, SingleDataElement::Kind::Text));
    }
    out = std::move(result);
    return true;
}

// Names are not looked up, and a failure sets no message, so the caller has to report it.
bool DescParser::EvalNumber(const DataElement& element, double& out)
{
    if (element.isList)
        return false;
    const auto& single = static_cast<const SingleDataElement&>(element);
    if (single.kind == SingleDataElement::Kind::Name)
        return false;
    return ParseNumber(single.kind == SingleDataElement::Kind::Quoted ? Unquote(single.value) : single.value, out);
}

bool DescParser::ParseNumber(const std::string& text, double& out)
{
    // Decimal: optional sign, digits, optional fraction.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            digits = true;
        }
    }
    // The whole text must match and hold at least one digit: 5. and -.5 pass, while a lone point
    // and 1e3 do not. strtod alone would also take exponents, hexadecimal and leading blanks. On
    // failure out keeps its value.
    if (!digits || i != text.size())
        return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

}  // namespace tilvora
