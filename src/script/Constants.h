// The program's script constants: one table, filled from "constants.xml",
// read by the built-in constant() and by engine and game code by name.
#pragma once

#include "files/Parser.h"
#include "script/ScriptValue.h"

#include <string>
#include <string_view>

namespace tilvora {

class VariableTable;

// Reads a constants file and merges its definitions into the table; later
// definitions overwrite earlier ones of the same name. Each attribute of a
// "define" element is one constant, evaluated as an expression against the
// constants table itself, attributes in byte order of their names.
class Constants : public Parser {
public:
    Constants();                                  // "properties/constants.xml"
    explicit Constants(const std::string& path);  // any file, through the pack layer

    void OnElementStart(const std::string& name) override;
};

// Get-or-create lookups: a missing name is entered with int 0.
ScriptValue GetConstant(std::string_view name);
int GetConstantInt(std::string_view name);
void SetConstant(std::string_view name, ScriptValue value);
void ClearConstants();

// The table is shared by the loading thread (which reads the file) and the
// main thread (which reads constants meanwhile): whoever touches it holds
// this lock. The lock is recursive, so a constants file can use constant().
class ConstantsLock {
public:
    ConstantsLock();
    ~ConstantsLock();
    ConstantsLock(const ConstantsLock&) = delete;
    ConstantsLock& operator=(const ConstantsLock&) = delete;

    VariableTable& table();
};

}  // namespace tilvora
