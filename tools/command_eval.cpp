// tilvora-tool eval: evaluates a script expression the way an animation
// script would, and prints the kind and value of the result.
#include "ToolCommands.h"

#include "files/PakInterface.h"
#include "script/Constants.h"
#include "script/ScriptEvaluator.h"
#include "script/VariableTable.h"

#include <cstdio>

using namespace tilvora;

namespace {

// Splits the arguments into an optional constants file, one expression and the NAME=EXPR words
// that follow it, then prints one typed result. The assignments fill a shared variable table from
// left to right. The expression, though written first, is evaluated last so that it sees them all.
// Usage errors return 2.
const char* const usage = "eval [--constants FILE] EXPR [NAME=EXPR ...]";

void printValue(const ScriptValue& value)
{
    switch (value.kind()) {
    case ScriptValue::Kind::Bool: std::printf("bool %s\n", value.toBool() ? "true" : "false"); break;
    case ScriptValue::Kind::Int: std::printf("int %d\n", value.toInt()); break;
    // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
    case ScriptValue::Kind::Real: std::printf("real %g\n", static_cast<double>(value.toReal())); break;
    case ScriptValue::Kind::String:
        std::fputs("string ", stdout);
        std::fwrite(value.text().data(), 1, value.text().size(), stdout);  // raw bytes, zeros included
        std::fputc('\n', stdout);
        break;
    case ScriptValue::Kind::Color: {
        const Color& c = value.color();
        std::printf("color %d,%d,%d,%d\n", c.red, c.green, c.blue, c.alpha);
        break;
    }
    }
}

int run(const std::vector<std::string>& args)
{
    std::string constantsFile;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // As the last word, --constants has no file to take and is kept as an ordinary word.
        if (args[i] == "--constants" && i + 1 < args.size())
            constantsFile = args[++i];
        else
            words.push_back(args[i]);
    }
    if (words.empty()) {
        std::fprintf(stderr, "usage: tilvora-tool %s\n", usage);
        return 2;
    }

    PakInterface pak;
    (void)pak.AddPack("main.pak");  // loose files work without a pack
    if (!constantsFile.empty())
        Constants constants(constantsFile);

    // Each variable is evaluated against the table built so far.
    VariableTable table;
    for (std::size_t i = 1; i < words.size(); ++i) {
        std::size_t equals = words[i].find('=');
        // The first equals sign splits the word, so a=b==c gives the name a and the expression
        // b==c, while =3 has no name and is refused.
        if (equals == std::string::npos || equals == 0) {
            std::fprintf(stderr, "eval: \"%s\" is not NAME=EXPR\n", words[i].c_str());
            return 2;
        }
        std::string name = words[i].substr(0, equals);
        // The right side is evaluated before the name is stored, so it can use only names set by
        // earlier words.
        table.Set(name, Evaluate(std::string_view(words[i]).substr(equals + 1), table));
    }
    printValue(Evaluate(words[0], table));
    return 0;
}

tool::CommandRegistration registration({"eval", usage, run});

}  // namespace
