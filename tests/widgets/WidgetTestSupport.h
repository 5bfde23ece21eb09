// A widget that writes what happens to it into a shared log, and a small
// application that keeps removed widgets until the test flushes them.
#pragma once

#include "widgets/Widget.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <functional>
#include <string>
#include <vector>

namespace tilvora::test {

using Log = std::vector<std::string>;

class LogWidget : public Widget {
public:
    LogWidget(Log& log, std::string name, float atX = 0, float atY = 0, int w = 100, int h = 100)
        : log_(log), name_(std::move(name))
    {
        Resize(atX, atY, w, h);
    }
    ~LogWidget() override { log_.push_back(name_ + " deleted"); }

    const std::string& Name() const { return name_; }
    void SetPriorityForTest(int p) { SetPriority(p); }

    void Update() override
    {
        log_.push_back(name_ + " update");
        if (onUpdate)
            onUpdate();
    }
    void AddedToManager(WidgetManager* m) override
    {
        log_.push_back(name_ + " added");
        if (onAdded)
            onAdded();
        (void)m;
    }
    void GotFocus() override { Widget::GotFocus(); log_.push_back(name_ + " gotfocus"); }
    void LostFocus() override { Widget::LostFocus(); log_.push_back(name_ + " lostfocus"); }
    void KeyDown(int key) override { Widget::KeyDown(key); log_.push_back(name_ + " keydown " + std::to_string(key)); }
    void KeyUp(int key) override { log_.push_back(name_ + " keyup " + std::to_string(key)); }
    void KeyChar(int c) override { log_.push_back(name_ + " char " + std::to_string(c)); }
    void MouseEnter() override { log_.push_back(name_ + " enter"); }
    void MouseLeave() override { log_.push_back(name_ + " leave"); }
    void MouseMove(float mx, float my) override { log_.push_back(name_ + " move " + pos(mx, my)); }
    void MouseDrag(float mx, float my) override { log_.push_back(name_ + " drag " + pos(mx, my)); }
    void MouseButtonDown(float mx, float my, int index, int count) override
    {
        log_.push_back(name_ + " down " + pos(mx, my) + " b" + std::to_string(index) + " c" + std::to_string(count));
    }
    void MouseButtonUp(float mx, float my, int index, int count) override
    {
        log_.push_back(name_ + " up " + pos(mx, my) + " b" + std::to_string(index) + " c" + std::to_string(count));
    }
    void MouseWheel(int notches) override { log_.push_back(name_ + " wheel " + std::to_string(notches)); }

    std::function<void()> onUpdate;
    std::function<void()> onAdded;

private:
    static std::string pos(float mx, float my)
    {
        return std::to_string(static_cast<int>(mx)) + "," + std::to_string(static_cast<int>(my));
    }
    Log& log_;
    std::string name_;
};

// The widget application while it lives. One made inside another's life
// (a second stage in the same test) hands the place back when it goes, so
// the widgets the first one removes later are still deleted, not orphaned.
class TestApplication : public WidgetApplication {
public:
    TestApplication() : previous_(GetWidgetApplication()) { SetWidgetApplication(this); }
    ~TestApplication() override
    {
        Flush();
        if (GetWidgetApplication() == this)
            SetWidgetApplication(previous_);
    }
    void DeleteWidgetLater(Widget* widget) override { pending.push_back(widget); }
    bool IsGamePaused() const override { return pauseCount > 0; }
    int GetCursorKind() const override { return cursorKind; }
    void SetCursorKind(int kind) override { cursorKind = kind; }
    // Deleting a widget queues its children, so this runs until nothing is left.
    void Flush()
    {
        while (!pending.empty()) {
            std::vector<Widget*> due;
            due.swap(pending);
            for (Widget* widget : due)
                delete widget;
        }
    }

    std::vector<Widget*> pending;
    int pauseCount = 0;
    int cursorKind = 0;

private:
    WidgetApplication* previous_;
};

// Entries of the log that start with a prefix, in order.
inline Log Filter(const Log& log, const std::string& prefix)
{
    Log out;
    for (const std::string& line : log)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

}  // namespace tilvora::test
