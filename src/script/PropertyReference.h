// Property references: an int that scripts can store and pass around like
// any other int, but that designates a live numeric property of an object
// ("x_ptr", "opacity_ptr", a binder's "time_ptr"...). The built-ins intptr
// and realptr read the property's current value through it.
//
// A handle is (generation << 20) | (slot + 1) with a generation of 1..2047,
// so a handle is always at least 2^20 and positive. When the object goes
// away it releases its handles; a released handle, a handle of a reused
// slot (another generation) and an int that was never a handle all read
// as 0. The registry belongs to the main thread, like the scripts.
#pragma once

#include <cstdint>

namespace tilvora {

// Registers a property; the address must stay valid until the handle is released.
int BindProperty(const float* property);
int BindProperty(const double* property);
int BindProperty(const int* property);
void ReleaseProperty(int handle);  // unknown or already released handles are ignored

bool IsPropertyHandle(int handle);      // bound and not released
int ReadPropertyInt(int handle);        // truncated toward zero; 0 when not bound
float ReadPropertyReal(int handle);     // 0.0 when not bound

// Owns one handle: binds on construction, releases on destruction. An
// object keeps one per property it offers to scripts.
class PropertyBinding {
public:
    PropertyBinding() = default;
    explicit PropertyBinding(const float* property) : handle_(BindProperty(property)) {}
    explicit PropertyBinding(const double* property) : handle_(BindProperty(property)) {}
    explicit PropertyBinding(const int* property) : handle_(BindProperty(property)) {}
    ~PropertyBinding() { ReleaseProperty(handle_); }

    PropertyBinding(PropertyBinding&& other) noexcept : handle_(other.handle_) { other.handle_ = 0; }
    PropertyBinding& operator=(PropertyBinding&& other) noexcept;
    PropertyBinding(const PropertyBinding&) = delete;
    PropertyBinding& operator=(const PropertyBinding&) = delete;

    int handle() const { return handle_; }  // 0 when nothing is bound

private:
    int handle_ = 0;
};

}  // namespace tilvora
