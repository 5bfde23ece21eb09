// The registry behind property reference handles.
#include "script/PropertyReference.h"

#include "script/ScriptValue.h"

#include <vector>

namespace tilvora {

namespace {

// Gives out int handles for the addresses of live numbers and reads the numbers back through them.
// Binding takes a released slot if there is one, otherwise a new one, and packs slot and
// generation into the handle. Each read or release first passes the handle through find, which
// checks it against the slot's current state. Releasing moves the slot to its next generation, so
// the handle just released no longer matches when the slot is used again.
constexpr int kSlotBits = 20;
constexpr int kSlotMask = (1 << kSlotBits) - 1;
constexpr int kMaxGeneration = 2047;  // keeps every handle a positive int

struct Slot {
    enum class Type : std::uint8_t { Free, Float, Double, Int };
    Type type = Type::Free;
    int generation = 1;
    const void* address = nullptr;
};

struct Registry {
    std::vector<Slot> slots;
    std::vector<int> freeSlots;
};

Registry& registry()
{
    // Built on first use, so a binding made during static initialization already finds it.
    static Registry instance;
    return instance;
}

int bind(Slot::Type type, const void* address)
{
    if (address == nullptr)
        return 0;
    Registry& r = registry();
    int index;
    if (!r.freeSlots.empty()) {
        index = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        // The last index allowed is kSlotMask - 1, so index + 1 still fits in the low 20 bits.
        if (r.slots.size() >= static_cast<std::size_t>(kSlotMask))
            return 0;  // a million live references: nothing more is bound
        index = static_cast<int>(r.slots.size());
        r.slots.emplace_back();
    }
    // Taken only after emplace_back, which can move the slots and leave an earlier reference
    // dangling.
    Slot& slot = r.slots[static_cast<std::size_t>(index)];
    slot.type = type;
    slot.address = address;
    // The first slot gives (1 << 20) | 1 = 1048577; after one release, its next handle is 2097153.
    return (slot.generation << kSlotBits) | (index + 1);
}

const Slot* find(int handle)
{
    // Turns away 0, negative ints and small ints, none of which carries a generation.
    if (handle <= kSlotMask)
        return nullptr;
    Registry& r = registry();
    // Slot bits of 0 give -1, which becomes a huge index as std::size_t and fails the range check
    // below.
    std::size_t index = static_cast<std::size_t>((handle & kSlotMask) - 1);
    if (index >= r.slots.size())
        return nullptr;
    const Slot& slot = r.slots[index];
    if (slot.type == Slot::Type::Free || slot.generation != (handle >> kSlotBits))
        return nullptr;
    return &slot;
}

double readValue(const Slot& slot)
{
    switch (slot.type) {
    case Slot::Type::Float: return *static_cast<const float*>(slot.address);
    case Slot::Type::Double: return *static_cast<const double*>(slot.address);
    case Slot::Type::Int: return *static_cast<const int*>(slot.address);
    case Slot::Type::Free: break;
    }
    return 0.0;
}

}  // namespace

int BindProperty(const float* property)
{
    return bind(Slot::Type::Float, property);
}

int BindProperty(const double* property)
{
    return bind(Slot::Type::Double, property);
}

int BindProperty(const int* property)
{
    return bind(Slot::Type::Int, property);
}

void ReleaseProperty(int handle)
{
    if (find(handle) == nullptr)
        return;
    Registry& r = registry();
    int index = (handle & kSlotMask) - 1;
    Slot& slot = r.slots[static_cast<std::size_t>(index)];
    slot.type = Slot::Type::Free;
    slot.address = nullptr;
    // Wraps to 1, not 0, because find refuses a handle whose generation is 0.
    slot.generation = slot.generation >= kMaxGeneration ? 1 : slot.generation + 1;
    r.freeSlots.push_back(index);
}

bool IsPropertyHandle(int handle)
{
    return find(handle) != nullptr;
}

int ReadPropertyInt(int handle)
{
    const Slot* slot = find(handle);
    if (slot == nullptr)
        return 0;
    if (slot->type == Slot::Type::Int)
        return *static_cast<const int*>(slot->address);
    return RealToInt(readValue(*slot));
}

float ReadPropertyReal(int handle)
{
    const Slot* slot = find(handle);
    return slot == nullptr ? 0.0f : static_cast<float>(readValue(*slot));
}

PropertyBinding& PropertyBinding::operator=(PropertyBinding&& other) noexcept
{
    // Without this test, moving a binding onto itself would release its own handle and then clear
    // it.
    if (this != &other) {
        ReleaseProperty(handle_);
        handle_ = other.handle_;
        other.handle_ = 0;
    }
    return *this;
}

}  // namespace tilvora
