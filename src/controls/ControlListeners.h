// What the standard controls report, each notice carrying the control's id.
#pragma once

#include <string>

namespace tilvora {

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;
    virtual void CheckboxChecked(int id, bool checked) { (void)id; (void)checked; }
};

class SliderListener {
public:
    virtual ~SliderListener() = default;
    // While the value moves, and once when it settles.
    virtual void SliderValueChanged(int id, double value) { (void)id; (void)value; }
    virtual void SliderValueFinal(int id, double value) { (void)id; (void)value; }
};

class EditListener {
public:
    virtual ~EditListener() = default;
    // Enter was pressed.
    virtual void EditEntered(int id, const std::string& text) { (void)id; (void)text; }
    virtual bool AllowKey(int id, int key) { (void)id; (void)key; return true; }
    virtual bool AllowCharacter(int id, char character) { (void)id; (void)character; return true; }
    // false refuses the change: the previous text comes back.
    virtual bool TextChanged(int id, const std::string& text) { (void)id; (void)text; return true; }
};

}  // namespace tilvora
