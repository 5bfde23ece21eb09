// tilvora-tool anim: runs one animation script headless, as the game would,
// and prints what it did, one event per line: "TICK EVENT", TICK being the
// number of updates completed before the event.
#include "ToolCommands.h"

#include "app/GameData.h"
#include "audio/GameAudio.h"
#include "files/FatalMessage.h"
#include "files/Localization.h"
#include "files/PakInterface.h"
#include "platform/FileSystem.h"
#include "platform/GpuDevice.h"
#include "platform/WindowEvent.h"
#include "platform/null/NullGpuDevice.h"
#include "render/Assets.h"
#include "render/GLInterface.h"
#include "render/ImageFile.h"
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ScriptEvaluator.h"
#include "script/DialogMenu.h"
#include "script/Menu.h"
#include "script/MenuHost.h"
#include "script/ScriptHost.h"
#include "script/ScriptAudio.h"
#include "widgets/WidgetApplication.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>

using namespace tilvora;

namespace {

// Runs one animation script without the game around it. run() parses the options, then AnimRun
// prepares the data, the device, the catalogues and the library and builds the widget tree: a
// Backdrop with a bare HostWidget or a ToolMenu on it. Before each update the presses, typing and
// screenshots due are delivered; the widgets and the audio print events with the shared
// completedUpdates count. Events and final values go to standard output, problems to standard
// error. The script, audio, menu and application objects are installed through global setters, so
// Run clears these before the objects go.
const char* const usage =
    "anim SCRIPT [--data DIR] [--library FILE] [--ticks N] [--click T] [--press T ID] [--vars] [--objects] "
    "[--screenshot T OUT.png] [--menu Menu|DialogMenu|NoticeMenu NAME|ConfirmMenu] [--type T TEXT] "
    "[--var NAME VALUE] [--only-commands]";

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// Raised after an update has ended, so an event during the first update is printed with 0 and one
// delivered between the first and second with 1.
int completedUpdates = 0;
int reportedProblems = 0;  // messages of the readers, counted while the library is read

void printEvent(const std::string& text)
{
    std::printf("%d %s\n", completedUpdates, text.c_str());
    // Flushed line by line, so that events keep their place among the messages on standard error
    // when both go to the same terminal or file.
    std::fflush(stdout);
}

std::string withParameter(const std::string& head, const std::string& parameter)
{
    return parameter.empty() ? head : head + " " + parameter;
}

// Commands the game's own screens answer (the play screen, the level end
// and intro screens, the bonus list, the tutorials). Scripts run here by
// themselves, so these do nothing, and the objects they would make are
// missing; neither is reported.
const std::set<std::string, std::less<>> gameCommands = {
    "init-grid-holes", "add-grid", "add-hud", "show-grid", "enable-grid", "show-numbers", "wait-for-numbers",
    "add-status-button", "wait-for-art", "checkbox", "set-info", "set-column", "popup", "ok", "reveal", "mark",
    "do-tiles", "clear-tiles", "set-flash-groups", "highlight", "unhighlight", "reset-timer", "add-link",
    "remove-link",
};

// The game's catalogues and texts as scripts see them (no player), and
// which name each sound and music id was looked up by. Names a script
// cannot resolve and commands nothing answers go to standard error, each
// once.
class ToolHost : public ScriptHost {
public:
    void ReportScriptProblem(ScriptProblem problem, const std::string& name, const ScriptCommand& command,
                             const std::string& scriptName) override
    {
        // This test comes first, so a problem of any kind with one of the game's commands stays
        // silent. The id such a command would have given its object is kept, and later lookups of
        // that object are then not reported either.
        if (gameCommands.count(command.name)) {
            if (const std::string* id = command.FindAttribute("id"))
                madeByGame_.insert(*id);
            return;
        }
        if (problem == ScriptProblem::Object && madeByGame_.count(name))
            return;
        // Placed after the bookkeeping above, so ids of the game's commands are collected in this
        // mode too.
        if (onlyCommands && problem != ScriptProblem::UnknownCommand)
            return;
        // Indexed by the value of the ScriptProblem, so the texts must stay in the order of that
        // enumeration and a new enumerator needs a text here.
        static const char* const what[] = {"unknown command", "no image", "no font", "no script", "no sound",
                                           "no object named"};
        const std::string message = std::string(what[static_cast<int>(problem)]) + " '" + name + "'";
        // The key is the message without the script's name: a missing image used by two scripts is
        // reported once, under the script that met it first.
        if (!reported_.insert(message).second)
            return;
        std::fprintf(stderr, "tilvora-tool anim: script '%s': %s\n", scriptName.c_str(), message.c_str());
    }

    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    // Audio calls carry just the id, so the name is noted at lookup for ToolAudio to print later.
    int SoundId(const std::string& name) override { return remember(soundNames, GetSoundId(name), name); }
    int VoiceId(const std::string& name) override { return GetVoiceId(name); }
    int MusicId(const std::string& name) override { return remember(musicNames, GetMusicId(name), name); }
    int AmbienceId(const std::string& name) override { return GetAmbienceId(name); }

    std::map<int, std::string> soundNames;
    std::map<int, std::string> musicNames;
    bool onlyCommands = false;  // names the script's screen would give it are not checked

private:
    std::set<std::string, std::less<>> reported_;
    std::set<std::string, std::less<>> madeByGame_;  // ids named by game commands
    static int remember(std::map<int, std::string>& names, int id, const std::string& name)
    {
        // If two names lead to the same id, the one looked up last is printed.
        names[id] = name;
        return id;
    }
};

// The game's script audio, printing the sounds that really play and the music started.
class ToolAudio : public GameScriptAudio {
public:
    ToolAudio(GameAudio& audio, ToolHost& host) : GameScriptAudio(audio), host_(host) {}

    bool PlaySound(int id, int minGapUpdates, double volume) override
    {
        const bool played = GameScriptAudio::PlaySound(id, minGapUpdates, volume);
        // The base class may turn a sound down; the event is printed when it reports that the
        // sound was played.
        if (played)
            printEvent("sound " + host_.soundNames[id]);
        return played;
    }
    void FadeInMusic(int id, double speed, bool loop) override
    {
        GameScriptAudio::FadeInMusic(id, speed, loop);
        if (id > 0)
            printEvent("music " + host_.musicNames[id]);
    }

private:
    ToolHost& host_;
};

// Deletes removed widgets after each update, as the game's loop does.
class ToolApplication : public WidgetApplication {
public:
    // Widgets still queued when the run ends are deleted here.
    ~ToolApplication() override { Flush(); }
    void DeleteWidgetLater(Widget* widget) override { pending_.push_back(widget); }
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return 0; }
    void SetCursorKind(int) override {}
    void Flush()
    {
        // Deleting a widget may queue others. The list is swapped out first, so such additions go
        // to a fresh pending_ instead of the vector being walked, and the loop repeats until
        // nothing is left.
        while (!pending_.empty()) {
            std::vector<Widget*> due;
            due.swap(pending_);
            for (Widget* widget : due)
                delete widget;
        }
    }

private:
    std::vector<Widget*> pending_;
};

// The screen behind the script: takes clicks wherever they land and
// prints what the script tells its listener.
class Backdrop : public Widget, public AnimationListener {
public:
    Backdrop() { Resize(0, 0, kScreenWidth, kScreenHeight); }
    void AnimationComplete(int) override { printEvent("complete"); }
    void AnimationPersist(int) override { printEvent("persist"); }
    void AnimationSignal(int, const std::string& message) override { printEvent("signal " + message); }
};

// The full-screen widget that runs the script; it stays when done.
class HostWidget : public AnimationWidget {
public:
    HostWidget() : AnimationWidget(0, 0, nullptr, 1.0f) { Resize(0, 0, kScreenWidth, kScreenHeight); }
    void OnFinished() override { printEvent("finished"); }
    // Actions are printed and go no further; there is no menu here to carry them out.
    void DoAction(const std::string& action, const std::string& parameter, int) override
    {
        printEvent(withParameter("do " + action, parameter));
    }
};

// A menu of the given class hosting the script: prints the actions that
// reach it ("close" and "ok" still do what they do in the game), the end of
// its script and its removal.
template <typename Base>
class ToolMenu : public Base {
public:
    template <typename... Args>
    explicit ToolMenu(Args&&... args) : Base(std::forward<Args>(args)...)
    {
    }
    void OnFinished() override
    {
        // Printed before the base class acts, so that anything the base class sets off, such as
        // the menu's removal, appears after it.
        printEvent("finished");
        Base::OnFinished();
    }
    void DoAction(const std::string& action, const std::string& parameter, int object) override
    {
        printEvent(withParameter("action " + action, parameter));
        Base::DoAction(action, parameter, object);
    }
    void RemovedFromManager(WidgetManager* oldManager) override
    {
        // Read before the base class handles the removal. A menu that merely changes its parent
        // also passes through here and must not be printed as removed.
        const bool moved = this->IsBeingMoved();
        Base::RemovedFromManager(oldManager);
        if (!moved && !takingDown)
            printEvent("removed");
    }
    // Set during the final teardown to keep that removal out of the output. Each Base has its own
    // copy of this flag, so Run sets all four.
    static inline bool takingDown = false;
};

// An event at T happens once T updates are complete, before the next one. The multimaps keep
// events of the same T in the order given on the command line.
struct Options {
    std::string script;
    std::string menuKind;   // empty: the bare script widget
    std::string noticeName;
    std::multimap<int, std::string> typing;  // after T updates: the text typed
    std::string data;
    std::string library;
    int ticks = 1000;
    // The empty name stands for a click, which is why --press refuses an empty ID.
    std::multimap<int, std::string> presses;  // after T updates: an object name, or "" for a click
    std::multimap<int, std::string> screenshots;
    std::vector<std::pair<std::string, std::string>> variables;  // defined before the script runs
    bool vars = false;
    bool objects = false;
    bool onlyCommands = false;
};

// Accepts whole decimal numbers from 0 to 100000000 and leaves out untouched on failure. "12x"
// fails because the parse stops at the x. The empty text needs its own test, as strtol would give
// 0 for it with nothing left over.
bool parseCount(const std::string& text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 100000000)
        return false;
    out = static_cast<int>(value);
    return true;
}

// Fixes a path to the folder the tool was started in. openData may change the current directory
// later, and a relative library or screenshot path would then point into the data folder. If the
// path cannot be resolved it is returned unchanged.
std::string absolute(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.string();
}

// Reads the words from left to right, with ++i stepping over the values an option uses. An option
// that lacks its values matches no branch and ends in the final return false, as does a second
// script name. Options may stand before or after the script.
bool parseOptions(const std::vector<std::string>& args, Options& options)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasNext = i + 1 < args.size();
        int tick = 0;
        if (word == "--data" && hasNext) {
            options.data = args[++i];
        } else if (word == "--library" && hasNext) {
            options.library = absolute(args[++i]);
        } else if (word == "--ticks" && hasNext) {
            if (!parseCount(args[++i], options.ticks))
                return false;
        } else if (word == "--click" && hasNext) {
            if (!parseCount(args[++i], tick))
                return false;
            options.presses.emplace(tick, std::string());
        } else if (word == "--press" && i + 2 < args.size()) {
            // After the ++i, args[i + 1] is the object's ID; it exists because the branch asked
            // for two more words.
            if (!parseCount(args[++i], tick) || args[i + 1].empty())
                return false;
            options.presses.emplace(tick, args[++i]);
        } else if (word == "--screenshot" && i + 2 < args.size()) {
            if (!parseCount(args[++i], tick))
                return false;
            options.screenshots.emplace(tick, absolute(args[++i]));
        } else if (word == "--menu" && hasNext) {
            options.menuKind = args[++i];
            if (options.menuKind == "NoticeMenu") {
                // NoticeMenu takes a second word, its name. i now stands on the menu kind, so the
                // name has to be at i + 1.
                if (!hasNext || i + 1 >= args.size())
                    return false;
                options.noticeName = args[++i];
            } else if (options.menuKind != "Menu" && options.menuKind != "DialogMenu" &&
                       options.menuKind != "ConfirmMenu") {
                return false;
            }
        } else if (word == "--type" && i + 2 < args.size()) {
            if (!parseCount(args[++i], tick))
                return false;
            options.typing.emplace(tick, args[++i]);
        } else if (word == "--var" && i + 2 < args.size()) {
            // The name must not be empty, while the value may be; it is evaluated later, in
            // defineVariables.
            if (args[i + 1].empty())
                return false;
            options.variables.emplace_back(args[i + 1], args[i + 2]);
            i += 2;
        } else if (word == "--only-commands") {
            options.onlyCommands = true;
        } else if (word == "--vars") {
            options.vars = true;
        } else if (word == "--objects") {
            options.objects = true;
        } else if (options.script.empty() && !word.empty() && word[0] != '-') {
            options.script = word;
        } else {
            return false;
        }
    }
    return !options.script.empty();
}

// Gives the type and the value for a --vars line, such as "int 5" or "bool true". The buffer holds
// the longest colour: 6 characters of text, four numbers of up to 11 and three commas make 53.
std::string describeValue(const ScriptValue& value)
{
    char number[64];
    switch (value.kind()) {
    case ScriptValue::Kind::Bool: return value.toBool() ? "bool true" : "bool false";
    case ScriptValue::Kind::Int: return "int " + std::to_string(value.toInt());
    case ScriptValue::Kind::Real:
        std::snprintf(number, sizeof number, "real %g", static_cast<double>(value.toReal()));
        return number;
    case ScriptValue::Kind::String: return "string " + value.text();
    case ScriptValue::Kind::Color: {
        const Color& c = value.color();
        std::snprintf(number, sizeof number, "color %d,%d,%d,%d", c.red, c.green, c.blue, c.alpha);
        return number;
    }
    }
    return {};
}

void printObject(const std::string& name, Widget* object)
{
    // A plain Widget has no angle, scale or opacity. The cast then gives null and the line shows
    // neutral values, angle 0 and scale 1, so each object line has the same fields.
    const auto* dynamic = dynamic_cast<const DynamicWidget*>(object);
    const auto* changing = dynamic_cast<DynamicWidget*>(object);
    std::printf("object %s x=%g y=%g angle=%g scale_x=%g scale_y=%g opacity=%g alpha=%g frame=%d visible=%d "
                "changing=%d\n",
                name.c_str(), static_cast<double>(object->GetX()), static_cast<double>(object->GetY()),
                dynamic ? static_cast<double>(dynamic->angle) : 0.0, dynamic ? static_cast<double>(dynamic->scaleX) : 1.0,
                dynamic ? static_cast<double>(dynamic->scaleY) : 1.0,
                dynamic ? static_cast<double>(dynamic->opacity) : 1.0, dynamic ? static_cast<double>(dynamic->alpha) : 1.0,
                dynamic ? dynamic->GetFrame() : 0, object->IsVisible() ? 1 : 0,
                changing && changing->IsChanging() ? 1 : 0);
}

// Everything one run needs, in the order it is made and unmade.
class AnimRun {
public:
    explicit AnimRun(const Options& options) : options_(options) {}
    ~AnimRun()
    {
        // The error_code form keeps a file system failure from throwing out of the destructor. The
        // folder name is empty if the run stopped before loadCatalogues, and then there is nothing
        // to remove.
        std::error_code ignored;
        if (!cacheFolder_.empty())
            std::filesystem::remove_all(cacheFolder_, ignored);
    }

    int Run();

private:
    bool openData();
    bool startDisplay();
    void loadCatalogues();
    bool loadLibrary();
    void deliver(int tick);
    void press(const std::string& objectName);
    void type(const std::string& text);
    AnimationWidget* makeHost();
    void defineVariables(AnimationWidget& host);
    void screenshot(const std::string& path);
    void update();
    void printEnd();

    // A reference, so the Options must outlive the run; run() declares them before the runner.
    const Options& options_;
    std::string cacheFolder_;
    int problems_ = 0;
    PakInterface pak_;
    GLInterface display_{kScreenWidth, kScreenHeight};
    std::unique_ptr<ShippedData> data_;
    // Declared before scriptAudio_, which keeps a reference to it, and therefore destroyed after
    // it.
    ToolHost host_;
    std::unique_ptr<ToolAudio> scriptAudio_;
    ToolApplication application_;
    std::unique_ptr<WidgetManager> manager_;
    MenuHost menuHost_;
    // Owned by the widget tree once attached, not by this class. The script may remove it at any
    // tick, so hostWatch_.gone has to be checked before it is used.
    AnimationWidget* widget_ = nullptr;
    struct HostWatch : RemovalListener {
        void WidgetRemoved(int) override { gone = true; }
        bool gone = false;
    } hostWatch_;
};

// Uses the folder from --data, or "data" in the current folder, and makes it the current
// directory. A missing folder is an error if it was asked for; otherwise main.pak is added
// instead.
bool AnimRun::openData()
{
    std::string folder = options_.data.empty() ? std::string("data") : options_.data;
    if (IsDirectory(folder))
        return ChangeDirectory(folder);
    if (!options_.data.empty()) {
        std::fprintf(stderr, "tilvora-tool anim: no data folder '%s'\n", folder.c_str());
        return false;
    }
    (void)pak_.AddPack("main.pak");
    return true;
}

bool AnimRun::startDisplay()
{
    std::unique_ptr<GpuDevice> gpu;
    // Without screenshots nothing has to be drawn for real, so the null device does and the run
    // needs no display.
    if (options_.screenshots.empty())
        gpu = std::make_unique<NullGpuDevice>();
    else
        gpu = CreateOffscreenGpuDevice(kScreenWidth, kScreenHeight);
    if (!gpu) {
        std::fprintf(stderr, "tilvora-tool anim: no OpenGL 3.3 context for --screenshot (is there a display?)\n");
        return false;
    }
    DisplayInfo info{kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, 60};
    if (display_.Init(std::move(gpu), info, true, false) != GLInterface::RESULT_OK) {
        std::fprintf(stderr, "tilvora-tool anim: the device layer did not start: %s\n", display_.GetLastError().c_str());
        return false;
    }
    return true;
}

void AnimRun::loadCatalogues()
{
    // Sounds are cached below a folder of this run's own.
    cacheFolder_ = std::filesystem::temp_directory_path().string() + "/tilvora-anim-" +
                              std::to_string(std::random_device()());
    data_ = std::make_unique<ShippedData>(cacheFolder_);
    data_->LoadTables();
    host_.onlyCommands = options_.onlyCommands;
    scriptAudio_ = std::make_unique<ToolAudio>(data_->Audio(), host_);
    // Installed before the library is read and before a script runs, so that names are resolved
    // through this host from the start.
    SetScriptHost(&host_);
    SetScriptAudio(scriptAudio_.get());
}

bool AnimRun::loadLibrary()
{
    // The readers report trouble through the message handler, which counts it, so success is
    // judged by comparing counts. Messages from earlier steps are part of the starting value: with
    // 2 before and 2 after, the library is good.
    const int before = reportedProblems;
    data_->LoadLibrary();
    if (reportedProblems != before)
        return false;
    if (options_.library.empty())
        return true;
    // Checked here so that a wrong path gets a message naming the file.
    if (!IsRegularFile(options_.library)) {
        std::fprintf(stderr, "tilvora-tool anim: cannot read the library file '%s'\n", options_.library.c_str());
        return false;
    }
    AnimationStats extra;
    extra.LoadFile(options_.library);
    return reportedProblems == before;
}

// An empty name clicks the middle of the screen through the manager, at (512, 384), so normal hit
// testing decides who gets it. A named object gets the press directly at its own centre, whatever
// lies on top of it. An unknown name is reported and the run goes on.
void AnimRun::press(const std::string& objectName)
{
    if (objectName.empty()) {
        const int atX = kScreenWidth / 2;
        const int atY = kScreenHeight / 2;
        PointerState* pointer = manager_->GetMousePointer(atX, atY);
        manager_->MouseDown(pointer, 1, atX, atY);
        manager_->MouseUp(pointer, atX, atY, 1);
        return;
    }
    Widget* object = hostWatch_.gone ? nullptr : widget_->FindObjectByName(objectName);
    if (!object) {
        std::fprintf(stderr, "tilvora-tool anim: --press: no object named '%s'\n", objectName.c_str());
        return;
    }
    const float centreX = object->GetWidth() / 2.0f;
    const float centreY = object->GetHeight() / 2.0f;
    object->MouseDown(centreX, centreY, 1);
    // The press may have run script commands that removed the host or replaced the object. The
    // release is sent only if the same name still leads to the same widget.
    if (!hostWatch_.gone && widget_->FindObjectByName(objectName) == object)
        object->MouseUp(centreX, centreY, 1);
}

void AnimRun::screenshot(const std::string& path)
{
    ImageSurface* screen = display_.GetDrawBuffer();
    manager_->SetScreenImage(screen);
    // Without this, widgets that have not changed since the last draw could be left out of the
    // picture.
    manager_->MarkAllDirty();
    manager_->DrawScreen();
    std::vector<std::uint32_t> pixels;
    // The tests run from left to right: a missing surface stops the chain before it is read, and a
    // failed read stops it before a file is written.
    if (!screen || !screen->GetRenderSurface() ||
        !display_.ReadSurface(*screen->GetRenderSurface(), pixels, kScreenWidth, kScreenHeight) ||
        !WritePngFile(path, pixels.data(), kScreenWidth, kScreenHeight)) {
        std::fprintf(stderr, "tilvora-tool anim: cannot write '%s'\n", path.c_str());
        // A failed screenshot does not end the run, but it makes the exit code 1.
        problems_ += 1;
    }
}

// Characters to the focused widget; "\n" (or a line feed) is the Enter key.
// A menu host has the focus; the bare script object takes none, and a menu
// that has gone leaves nothing to type into.
void AnimRun::type(const std::string& text)
{
    if (!manager_->GetFocusWidget()) {
        std::fprintf(stderr, "tilvora-tool anim: --type: no widget has the focus\n");
        return;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Accepts a real line feed or the two characters backslash and n, as a shell usually
        // passes them. "ab\n" becomes a, b and Enter; a backslash before any other character is
        // typed as it is.
        const bool enter = text[i] == '\n' || (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n');
        if (enter) {
            // Steps over the n of the two-character form; a real line feed is a single character.
            i += text[i] == '\\' ? 1 : 0;
            manager_->KeyDown(vk::Return);
            manager_->KeyChar('\r');
            manager_->KeyUp(vk::Return);
        } else {
            // The cast keeps bytes above 127 from turning negative where char is signed.
            manager_->KeyChar(static_cast<unsigned char>(text[i]));
        }
        // Widgets that a key has removed are deleted before the next key arrives.
        application_.Flush();
    }
}

// --var NAME VALUE: VALUE is an expression, as a script's define would read it.
void AnimRun::defineVariables(AnimationWidget& host)
{
    // Evaluated in command line order against the variables set so far, so a later value can refer
    // to an earlier one.
    for (const auto& [name, text] : options_.variables)
        host.variables.Set(name, Evaluate(text, host.variables));
}

AnimationWidget* AnimRun::makeHost()
{
    const std::string& kind = options_.menuKind;
    if (kind.empty()) {
        auto* bare = new HostWidget();
        // Defined before PlayAnimation, so the script finds the variables from its first command
        // on. The widget is returned without a parent, and Run attaches it.
        defineVariables(*bare);
        bare->PlayAnimation(options_.script);
        return bare;
    }
    // parseOptions lets four kinds through, so the last branch stands for ConfirmMenu. A new kind
    // has to be added in both places.
    Menu* menu = nullptr;
    if (kind == "Menu")
        menu = new ToolMenu<Menu>(nullptr, false, false);
    else if (kind == "DialogMenu")
        menu = new ToolMenu<DialogMenu>(nullptr);
    else if (kind == "NoticeMenu")
        menu = new ToolMenu<NoticeMenu>(options_.noticeName, nullptr, "menu");
    else
        menu = new ToolMenu<ConfirmMenu>("", "", "", "", nullptr);
    // The class's own script gives way to the one asked for.
    defineVariables(*menu);
    menu->PlayAnimation(options_.script);
    return menu;
}

// Presses come before typing, and both before the screenshots, so a picture at T shows the effect
// of the input at T.
void AnimRun::deliver(int tick)
{
    const auto [pressFirst, pressLast] = options_.presses.equal_range(tick);
    for (auto it = pressFirst; it != pressLast; ++it)
        press(it->second);
    const auto [typeFirst, typeLast] = options_.typing.equal_range(tick);
    for (auto it = typeFirst; it != typeLast; ++it)
        type(it->second);
    // Deletes what the input removed before a picture is taken.
    application_.Flush();
    const auto [shotFirst, shotLast] = options_.screenshots.equal_range(tick);
    for (auto it = shotFirst; it != shotLast; ++it)
        screenshot(it->second);
}

void AnimRun::update()
{
    // The sound player first, then the widgets: the game's order.
    data_->Audio().Update();
    manager_->UpdateFrame();
    manager_->UpdateFrameF(1.0);
    application_.Flush();
}

// Called while the host is still in the tree, since both lists are read from the widget itself.
void AnimRun::printEnd()
{
    if (options_.vars)
        for (const auto& [name, value] : widget_->variables)
            std::printf("var %s %s\n", name.c_str(), describeValue(value).c_str());
    if (options_.objects)
        for (const auto& [name, object] : widget_->Objects())
            printObject(name, object);
}

int AnimRun::Run()
{
    // openData comes first because it sets the current directory from which the later steps read
    // their files.
    if (!openData() || !startDisplay())
        return 1;
    loadCatalogues();
    if (!loadLibrary())
        return 1;

    SetWidgetApplication(&application_);
    manager_ = std::make_unique<WidgetManager>(&application_);
    manager_->Resize(kScreenWidth, kScreenHeight);
    auto* backdrop = new Backdrop();
    // The backdrop must be in the tree before the host is added, as it is the host's parent and
    // also the parent given to menus through menuHost_.
    manager_->AddWidget(backdrop);
    menuHost_.menuParent = backdrop;
    SetMenuHost(&menuHost_);

    completedUpdates = 0;
    widget_ = makeHost();
    // A menu that is gone at the end is described by nothing.
    widget_->AddRemovalListener(&hostWatch_);
    // The watch is already in place here, so a host that removes itself while being attached is
    // noticed too.
    backdrop->AddWidget(widget_);
    if (!options_.menuKind.empty())
        manager_->SetFocus(widget_);
    for (int tick = 0; tick < options_.ticks; ++tick) {
        // With --ticks 3 the loop delivers events for 0, 1 and 2, each ahead of the update that
        // follows.
        deliver(tick);
        update();
        completedUpdates = tick + 1;
    }
    // Events whose T equals --ticks come after the last update, so a picture of the final state is
    // possible. Events with a larger T are not delivered.
    deliver(options_.ticks);
    // A host that is gone may already be deleted, so the pointer is dropped and not read again.
    if (hostWatch_.gone)
        widget_ = nullptr;
    else
        printEnd();

    if (widget_) {
        widget_->RemoveRemovalListener(&hostWatch_);
        widget_->listener = nullptr;  // taking the tree down is not the script's doing
    }
    ToolMenu<Menu>::takingDown = ToolMenu<DialogMenu>::takingDown = ToolMenu<NoticeMenu>::takingDown =
        ToolMenu<ConfirmMenu>::takingDown = true;
    manager_->RemoveAllWidgets();
    // Deletes the widgets while the manager, the script host and the audio still exist, as their
    // destructors may use them.
    application_.Flush();
    manager_.reset();
    SetMenuHost(nullptr);
    SetWidgetApplication(nullptr);
    // The global pointers are cleared before the objects behind them go. scriptAudio_ goes before
    // data_, because it was built on data_'s audio.
    SetScriptAudio(nullptr);
    SetScriptHost(nullptr);
    scriptAudio_.reset();
    data_.reset();
    return problems_ > 0 ? 1 : 0;
}

// Returns 2 for a wrong command line, 1 if the run could not start or a screenshot failed, and 0
// otherwise. Script problems on standard error do not change the code.
int run(const std::vector<std::string>& args)
{
    Options options;
    if (!parseOptions(args, options)) {
        std::fprintf(stderr, "usage: tilvora-tool %s\n", usage);
        return 2;
    }
    reportedProblems = 0;
    // Set before the runner is made, since loadLibrary relies on the count. A lambda without
    // captures has no state of its own, hence the counter at file level.
    SetFatalMessageHandler([](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        ++reportedProblems;
    });
    int status = 0;
    {
        // The inner block destroys the runner while the handler is still set, so messages from its
        // teardown are printed as well.
        AnimRun runner(options);
        status = runner.Run();
    }
    SetFatalMessageHandler(nullptr);
    return status;
}

// Puts the command into the table before main starts. The table keeps the two text pointers, which
// stay valid because they point to string literals.
tool::CommandRegistration registration({"anim", usage, run});

}  // namespace
