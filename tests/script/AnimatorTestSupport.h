// A script-running widget in a widget manager, with a library read from
// text, and every event the script causes written to one log as
// "TICK EVENT" (TICK: updates completed before the event).
#pragma once

#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetTestSupport.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tilvora::test {

struct EventLog {
    std::vector<std::string> lines;
    int tick = 0;
    void Add(const std::string& text) { lines.push_back(std::to_string(tick) + " " + text); }
};

// Sounds "s1".."s9" are ids 1..9, voice "v1" and music "m1" id 1; every
// other name is unknown (0). `playing` holds sound ids, 100 + voice ids and
// 200 + music ids.
class LogAudio : public ScriptAudio {
public:
    explicit LogAudio(EventLog& log) : log_(log) {}
    bool PlaySound(int id, int, double) override
    {
        log_.Add("sound " + std::to_string(id));
        return true;
    }
    bool IsSoundPlaying(int id) override { return playing.count(id) != 0; }
    bool IsVoicePlaying(int id) override { return playing.count(100 + id) != 0; }
    bool IsMusicPlaying(int id) override { return playing.count(200 + id) != 0; }
    void FadeInMusic(int id, double, bool loop) override
    {
        log_.Add("music " + std::to_string(id) + (loop ? " loop" : ""));
    }
    void StartSoundLoop(int id, double) override { loops[id] += 1; }
    void StopSoundLoop(int id, double) override { loops[id] -= 1; }

    std::set<int> playing;
    std::map<int, int> loops;

private:
    EventLog& log_;
};

class LogHost : public ScriptHost {
public:
    int SoundId(const std::string& name) override
    {
        return name.size() == 2 && name[0] == 's' && name[1] >= '1' && name[1] <= '9' ? name[1] - '0' : 0;
    }
    int VoiceId(const std::string& name) override { return name == "v1" ? 1 : 0; }
    int MusicId(const std::string& name) override { return name == "m1" ? 1 : 0; }
    VariableTable* PlayerGlobals() override { return &globals; }
    VariableTable globals;
};

// The widget under test: logs what reaches the animator's hooks.
class ProbeWidget : public AnimationWidget {
public:
    ProbeWidget(EventLog& log, const std::string& script) : AnimationWidget(script, 0, 0, false), log_(log) {}
    void OnFinished() override { log_.Add("finished"); }
    void DoAction(const std::string& action, const std::string& parameter, int object) override
    {
        log_.Add("do " + action + (parameter.empty() ? "" : " " + parameter) +
                 (object ? " " + std::to_string(object) : ""));
        if (onAction)
            onAction(action);
    }
    std::function<void(const std::string&)> onAction;

private:
    EventLog& log_;
};

// The probe's parent: told of signals, completion and persisting.
class ListeningLayer : public Widget, public AnimationListener {
public:
    explicit ListeningLayer(EventLog& log) : log_(log) { Resize(0, 0, 1024, 768); }
    void AnimationComplete(int) override { log_.Add("complete"); }
    void AnimationPersist(int) override { log_.Add("persist"); }
    void AnimationSignal(int, const std::string& message) override { log_.Add("signal " + message); }

private:
    EventLog& log_;
};

class ScriptFixture {
public:
    ScriptFixture() : audio(log)
    {
        manager.Resize(1024, 768);
        SetScriptHost(&host);
        SetScriptAudio(&audio);
        ClearAnimations();
        layer = new ListeningLayer(log);
        manager.AddWidget(layer);
    }
    ~ScriptFixture()
    {
        manager.RemoveAllWidgets();
        app.Flush();
        SetScriptAudio(nullptr);
        SetScriptHost(nullptr);
        ClearAnimations();
    }

    // Scripts from the text of a library file.
    void Library(const std::string& xml)
    {
        AnimationStats reader;
        reader.LoadBuffer("<animations>" + xml + "</animations>", "test.xml");
    }
    ProbeWidget* Start(const std::string& script)
    {
        probe = new ProbeWidget(log, script);
        probe->Resize(0, 0, 1024, 768);
        layer->AddWidget(probe);
        return probe;
    }
    // n updates of one tick each.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            manager.UpdateFrame();
            manager.UpdateFrameF(1.0);
            log.tick += 1;
        }
    }
    // A click anywhere (the animator counts presses it is told about).
    void Click()
    {
        PointerState* pointer = manager.GetMousePointer(512, 384);
        if (!pointer)
            return;
        manager.MouseDown(pointer, 1, 512, 384);
        manager.MouseUp(pointer, 512, 384, 1);
    }
    std::string Var(const std::string& name)
    {
        const ScriptValue* value = probe->variables.Find(name);
        return value ? value->toString() : "<none>";
    }

    TestApplication app;
    WidgetManager manager{&app};
    EventLog log;
    LogHost host;
    LogAudio audio;
    ListeningLayer* layer = nullptr;
    ProbeWidget* probe = nullptr;
};

}  // namespace tilvora::test
