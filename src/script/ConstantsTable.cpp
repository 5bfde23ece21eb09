// The program's constants table and the lock that guards it.
#include "script/Constants.h"

#include "script/VariableTable.h"

#include <mutex>

namespace tilvora {

namespace {

// Made on first call, so code that runs during static initialisation elsewhere can already take
// the lock.
std::recursive_mutex& constantsMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

VariableTable& constantsTable()
{
    static VariableTable table;
    return table;
}

}  // namespace

// Holds the mutex for the object's whole lifetime; a reference got from table() should not be used
// beyond it.
ConstantsLock::ConstantsLock()
{
    constantsMutex().lock();
}

ConstantsLock::~ConstantsLock()
{
    constantsMutex().unlock();
}

VariableTable& ConstantsLock::table()
{
    return constantsTable();
}

// The value is copied into the result before the lock is released, so the caller holds nothing
// inside the table.
ScriptValue GetConstant(std::string_view name)
{
    ConstantsLock lock;
    return lock.table()[name];
}

int GetConstantInt(std::string_view name)
{
    ConstantsLock lock;
    return lock.table()[name].toInt();
}

void SetConstant(std::string_view name, ScriptValue value)
{
    ConstantsLock lock;
    lock.table().Set(name, std::move(value));
}

void ClearConstants()
{
    ConstantsLock lock;
    lock.table().Clear();
}

}  // namespace tilvora
