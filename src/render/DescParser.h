// The font descriptor language: statements read from a text file, split
// into tokens and nested lists, and handed to the command interpreter.
#pragma once

#include "files/XMLParser.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

// A value of the descriptor language: one token or text, or a list.
class DataElement {
public:
    explicit DataElement(bool list) : isList(list) {}
    virtual ~DataElement();
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;

    const bool isList;
};

class SingleDataElement : public DataElement {
public:
    // How a raw token reads (Quoted keeps its quotes until evaluated);
    // evaluated values, and everything a definition holds, are Text.
    enum class Kind { Text, Quoted, Number, Name };

    SingleDataElement(std::string text, Kind tokenKind) : DataElement(false), value(std::move(text)), kind(tokenKind) {}
    std::unique_ptr<DataElement> Duplicate() const override;

    std::string value;
    Kind kind;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    std::unique_ptr<DataElement> Duplicate() const override;

    std::vector<std::unique_ptr<DataElement>> elements;
};

// The whole part of a number, kept within +-1e9 (not a number gives 0), so
// that any descriptor value converts safely.
int WholePart(double value);

// A definition as GetDefine shows it: a list as "(a, b, c)", a value as its text.
std::string DescribeDataElement(const DataElement& element);

// Reads the statements of a descriptor and executes each one in turn.
class DescParser : public EncodingParser {
public:
    DescParser();
    ~DescParser() override;

    // Reads a whole file (through the pack layer) or bytes already in
    // memory. false when it cannot be opened or a statement fails; the
    // error has then been reported through Error.
    bool LoadDescriptor(const std::string& path);
    bool LoadDescriptorBuffer(std::string bytes, const std::string& name);

    // The defined value under an upper-cased name, or null.
    const DataElement* FindDefine(const std::string& name) const;

    // Splits one statement into tokens and lists; false with the message in
    // error on a malformed statement.
    static bool Tokenize(const std::string& statement, ListDataElement& out, std::string& error);

protected:
    // Runs one tokenized statement (its first element is the command
    // name); false with the message in error.
    virtual bool HandleCommand(const ListDataElement& params, std::string& error);
    // Reports a failure: the descriptor's path, the message and, while a
    // statement runs, its line and text.
    virtual void Error(const std::string& message);

    // Values (Algorithm of the descriptor language: quoted texts, numbers,
    // names looked up in the definitions).
    bool EvalText(const DataElement& element, std::string& out, std::string& error) const;
    // A list with every name replaced by its definition, recursively.
    bool EvalList(const DataElement& element, std::unique_ptr<ListDataElement>& out, std::string& error) const;
    // A number written as the token itself.
    static bool EvalNumber(const DataElement& element, double& out);
    static bool ParseNumber(const std::string& text, double& out);
    static std::string Unquote(const std::string& token);

    std::map<std::string, std::unique_ptr<DataElement>> defines;
    std::string descriptorPath;
    std::string errorPrefix;
    std::string currentStatement;
    bool inStatement = false;

private:
    bool run();
    bool execute(const std::string& statement);
};

}  // namespace tilvora
