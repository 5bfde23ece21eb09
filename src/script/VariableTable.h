// A table of named script values, ordered by the bytes of the names. Reading
// a missing name through get-or-create enters it with int 0.
#pragma once

#include "script/ScriptValue.h"

#include <map>
#include <string>
#include <string_view>

namespace tilvora {

// Plain unsigned byte order, inline (names are short; a library call per
// comparison would cost more than the comparison).
struct ByteOrder {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept
    {
        const std::size_t common = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < common; ++i) {
            const unsigned char x = static_cast<unsigned char>(a[i]);
            const unsigned char y = static_cast<unsigned char>(b[i]);
            if (x != y)
                return x < y;
        }
        return a.size() < b.size();
    }
};

class VariableTable {
public:
    using Map = std::map<std::string, ScriptValue, ByteOrder>;

    // Get-or-create: a missing name is entered with int 0.
    ScriptValue& operator[](std::string_view name);
    ScriptValue& GetOrCreate(std::string_view name) { return (*this)[name]; }

    // nullptr when the name is absent; never enters it.
    const ScriptValue* Find(std::string_view name) const;
    ScriptValue* Find(std::string_view name);
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }

    void Set(std::string_view name, ScriptValue value);
    bool Remove(std::string_view name);  // false when it was absent
    void Clear()
    {
        values_.clear();
        mayHoldNumberNames_ = false;
    }

    // False when no name made only of digits and "." was ever entered, so
    // that the evaluator can read a number without looking it up first.
    bool MayHoldNumberNames() const { return mayHoldNumberNames_; }

    bool empty() const { return values_.empty(); }
    std::size_t size() const { return values_.size(); }
    Map::const_iterator begin() const { return values_.begin(); }
    Map::const_iterator end() const { return values_.end(); }

private:
    Map values_;
    bool mayHoldNumberNames_ = false;
};

}  // namespace tilvora
