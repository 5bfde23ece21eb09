// tilvora-tool play: one puzzle of the data on the real play screen and
// board, headless, driven by actions read from standard input and answering
// on standard output (see the README for the actions and the answers).
#include "ToolCommands.h"

#include "app/GameData.h"
#include "files/FatalMessage.h"
#include "files/Localization.h"
#include "files/PakInterface.h"
#include "platform/FileSystem.h"
#include "platform/null/NullGpuDevice.h"
#include "puzzle/PlayTileGrid.h"
#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/GLInterface.h"
#include "screens/PlayHud.h"
#include "screens/PlayPuzzleMenu.h"
#include "screens/ScreenFlow.h"
#include "script/AnimationLibrary.h"
#include "script/MenuHost.h"
#include "script/Random.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetApplication.h"
#include "widgets/RemovalListener.h"
#include "widgets/WidgetManager.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tilvora;

namespace {

// Runs one puzzle without a window: it loads the data, updates the real menu until play begins,
// then turns input lines into mouse events, hint clicks or frame updates. PlayRun holds the
// session, and the small Tool classes serve as the script host, application and screen flow that
// are registered globally for it. The board is described into stored strings before removed
// widgets are deleted, so print still answers once the board is gone. Loading comes first, then
// seeding, the library check and the opening; the destructor withdraws the registrations.
const char* const usage = "play MODE SET PUZZLE [--data DIR] [--toggle] [--seed N] [--notices]";

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
// Bounds an opening that does not reach play, so that it ends in an error instead of a hang.
constexpr int kOpeningLimit = 100000;  // updates the opening may take
constexpr int kSettleLimit = 10000;

int reportedProblems = 0;

struct Options {
    int mode = 0;
    int set = 0;
    int puzzle = 0;
    std::string data;
    bool toggle = false;
    bool notices = false;
    std::uint32_t seed = 1;
};

// Succeeds only when the whole text is a decimal number from low to high, and leaves out unchanged
// otherwise. 12a fails because strtol stops at the a; empty text needs its own test, since strtol
// then stops at the terminator just as it does after a good number.
bool parseNumber(const std::string& text, long low, long high, long& out)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

// Options and numbers may be mixed; the three plain numbers fill mode, set and puzzle in that
// order. A fourth number, an unknown word or an option without its value reaches the last branch
// and fails the parse.
bool parseOptions(const std::vector<std::string>& args, Options& options)
{
    std::vector<long> indices;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool hasNext = i + 1 < args.size();
        long value = 0;
        if (word == "--data" && hasNext) {
            options.data = args[++i];
        } else if (word == "--toggle") {
            options.toggle = true;
        } else if (word == "--notices") {
            options.notices = true;
        } else if (word == "--seed" && hasNext) {
            if (!parseNumber(args[++i], 0, 4294967295L, value))
                return false;
            options.seed = static_cast<std::uint32_t>(value);
        } else if (indices.size() < 3 && parseNumber(word, 0, 1000000, value)) {
            indices.push_back(value);
        } else {
            return false;
        }
    }
    if (indices.size() != 3)
        return false;
    options.mode = static_cast<int>(indices[0]);
    options.set = static_cast<int>(indices[1]);
    options.puzzle = static_cast<int>(indices[2]);
    return true;
}

// The catalogues and texts as scripts see them, and the fresh player's globals.
class ToolHost : public ScriptHost {
public:
    std::string LocalizedText(const std::string& key) override { return GetText(key); }
    // Null until openScreen() sets player, so there are no player globals while the library loads.
    VariableTable* PlayerGlobals() override { return player ? &player->globals : nullptr; }
    int SoundId(const std::string& name) override { return GetSoundId(name); }
    int VoiceId(const std::string& name) override { return GetVoiceId(name); }
    int MusicId(const std::string& name) override { return GetMusicId(name); }
    int AmbienceId(const std::string& name) override { return GetAmbienceId(name); }
    PlayerState* player = nullptr;
};

// Deletes removed widgets after each step, as the game's loop does.
class ToolApplication : public WidgetApplication {
public:
    ~ToolApplication() override { Flush(); }
    void DeleteWidgetLater(Widget* widget) override { pending_.push_back(widget); }
    bool IsGamePaused() const override { return false; }
    int GetCursorKind() const override { return 0; }
    void SetCursorKind(int) override {}
    void Flush()
    {
        while (!pending_.empty()) {
            std::vector<Widget*> due;
            // Deleting a widget may queue more of them, and growing the vector during the loop
            // over it would invalidate its iterators. The batch is therefore swapped out first,
            // and the outer loop runs until nothing new arrives.
            due.swap(pending_);
            for (Widget* widget : due)
                delete widget;
        }
    }

private:
    std::vector<Widget*> pending_;
};

// The level end screens are not opened and nothing is saved.
class ToolFlow : public ScreenFlow {
public:
    void SaveProfiles() override {}
    void OpenLevelComplete(const PuzzleResult&, PlayArtGrid*, bool) override {}
    void OpenLevelFail(const PuzzleResult&) override {}
    void OpenOptions(const std::string&, int, int) override {}
    void OpenConfirmMainMenu(Menu*) override {}
    void OpenConfirmPuzzleSelect(int, int, Menu*) override {}
};

bool mentions(const std::vector<ScriptCommand>& commands, const std::string& name)
{
    for (const ScriptCommand& command : commands)
        if (command.name == name || mentions(command.children, name))
            return true;
    return false;
}

char cellMark(const PlayRules& rules, CellPos cell)
{
    // Tested first, so the outcome of an unopened cell is not shown.
    if (!rules.IsOpened(cell))
        return '.';
    switch (rules.OutcomeAt(cell)) {
    case CellOutcome::solid: return '#';
    case CellOutcome::invalidHole: return 'X';
    case CellOutcome::invalidSolid: return '*';
    default: return 'x';
    }
}

// Writes one group per line, each after a space, with 1 for a satisfied clue and 0 for another. A
// line with one of each followed by an empty line gives " 10 -".
std::string clueFlags(const std::vector<ClueLine>& lines)
{
    std::string text;
    for (const ClueLine& line : lines) {
        text += ' ';
        if (line.empty())
            text += '-';
        for (const ClueRun& clue : line)
            text += clue.satisfied ? '1' : '0';
    }
    return text;
}

// One session from loading to teardown. It keeps a reference to the options, so they must outlive
// it. It registers its own members as global hosts, so they must be withdrawn before they are
// destroyed. screen_ and board_ are plain pointers to widgets, which are deleted through the
// application's queue and not through these pointers.
class PlayRun {
public:
    explicit PlayRun(const Options& options) : options_(options) {}
    ~PlayRun();

    int Run();

private:
    bool openData();
    void loadCatalogues();
    bool checkLibrary();
    bool openScreen();
    void update();
    void act(const std::string& line);
    bool mousePress(const std::string& button, int cellX, int cellY);
    void mouseDrag(int cellX, int cellY);
    void mouseRelease(int cellX, int cellY);
    void useHint();
    void settle();
    // The board and the hint meter as they are now; once the board is gone
    // the last description stands.
    void describe();
    FPoint cellCentre(int cellX, int cellY) const;
    // The board until it has left the screen (it is still whole until the
    // next clean-up point, so the last look at it is taken before that).
    PlayTileGrid* board() const { return board_; }
    void flush();

    const Options& options_;
    std::string cacheFolder_;
    PakInterface pak_;
    GLInterface display_{kScreenWidth, kScreenHeight};
    std::unique_ptr<ShippedData> data_;
    ToolHost host_;
    ToolApplication application_;
    ToolFlow flow_;
    MenuHost menuHost_;
    std::unique_ptr<WidgetManager> manager_;
    PlayerState player_;
    PlayPuzzleMenu* screen_ = nullptr;
    PlayTileGrid* board_ = nullptr;
    struct BoardWatch : RemovalListener {
        void WidgetRemoved(int) override { removed = true; }
        bool removed = false;
    } boardWatch_;
    // Codes of the buttons now down, oldest first; mouseRelease() lets them go from the back.
    std::vector<int> heldCodes_;
    std::string stateText_;
    std::string hintsText_ = "hints=-";
    std::string gridText_;
    std::string clueText_;
};

// Widgets go first, while the application, hosts and player they may use are still registered. The
// registrations are cleared next, before the members behind them are destroyed, and the cache
// folder is removed after data_. A run that failed before openScreen() made the manager has no
// widgets to remove.
PlayRun::~PlayRun()
{
    if (manager_) {
        manager_->RemoveAllWidgets();
        application_.Flush();
        manager_.reset();
    }
    SetScreenFlow(nullptr);
    SetMenuHost(nullptr);
    SetWidgetApplication(nullptr);
    ForgetCurrentPlayer(&player_);
    SetScriptHost(nullptr);
    data_.reset();
    std::error_code ignored;
    if (!cacheFolder_.empty())
        std::filesystem::remove_all(cacheFolder_, ignored);
}

// A folder is preferred to a pack. Without --data the folder named data is tried first and then
// main.pak; a folder named with --data has no such fallback. Changing into the folder makes later
// relative paths start there.
bool PlayRun::openData()
{
    const std::string folder = options_.data.empty() ? std::string("data") : options_.data;
    if (IsDirectory(folder))
        return ChangeDirectory(folder);
    if (!options_.data.empty()) {
        std::fprintf(stderr, "tilvora-tool play: no data folder '%s'\n", folder.c_str());
        return false;
    }
    if (!pak_.AddPack("main.pak")) {
        std::fprintf(stderr, "tilvora-tool play: no data folder 'data' and no main.pak\n");
        return false;
    }
    return true;
}

void PlayRun::loadCatalogues()
{
    // The random number keeps simultaneous runs apart; in a shared folder, the first to finish
    // would delete the cache of the other.
    cacheFolder_ = std::filesystem::temp_directory_path().string() + "/tilvora-play-" +
                   std::to_string(std::random_device()());
    data_ = std::make_unique<ShippedData>(cacheFolder_);
    data_->LoadTables();
    data_->LoadPuzzles();
    // Registered before the library loads, so that scripts can reach the host, and after the
    // tables, so that its lookups have something to answer from.
    SetScriptHost(&host_);
    data_->LoadLibrary();
}

bool PlayRun::checkLibrary()
{
    const std::string scene = PlayPuzzleMenu::SceneScriptName(options_.mode, options_.set);
    const ScriptRef sceneScript = FindAnimationIfPresent(scene);
    if (!sceneScript || sceneScript->commands.empty()) {
        std::fprintf(stderr, "tilvora-tool play: the library has no script '%s' to stage the puzzle\n",
                     scene.c_str());
        return false;
    }
    const ScriptRef intro = FindAnimationIfPresent("play_intro");
    // It is not enough that the intro exists: show-numbers must occur in it, at whatever depth of
    // nested commands.
    if (!intro || !mentions(intro->commands, "show-numbers")) {
        std::fprintf(stderr, "tilvora-tool play: the library has no 'play_intro' that shows the numbers\n");
        return false;
    }
    return true;
}

bool PlayRun::openScreen()
{
    if (!GameCatalogue().GetPuzzleInfo(options_.mode, options_.set, options_.puzzle)) {
        std::fprintf(stderr, "tilvora-tool play: the data has no puzzle %d of set %d of mode %d\n", options_.puzzle,
                     options_.set, options_.mode);
        return false;
    }
    player_ = PlayerState::FromCatalogue(GameCatalogue());
    player_.toggleMode = options_.toggle;
    player_.madeMistake = !options_.notices;
    player_.seenHint = !options_.notices;
    player_.MakeCurrent();
    host_.player = &player_;

    // The application, manager, menu host and flow are in place before the menu is built, because
    // showing it goes through menuHost_ and its parent.
    SetWidgetApplication(&application_);
    manager_ = std::make_unique<WidgetManager>(&application_);
    manager_->Resize(kScreenWidth, kScreenHeight);
    menuHost_.menuParent = manager_.get();
    SetMenuHost(&menuHost_);
    SetScreenFlow(&flow_);

    screen_ = new PlayPuzzleMenu(options_.mode, options_.set, options_.puzzle);
    menuHost_.ShowMenu(screen_);
    for (int i = 0; i < kOpeningLimit && screen_->GetState() < PlayPuzzleMenu::Playing; ++i)
        update();
    board_ = screen_->Board();
    // The loop may also have ended at its limit, so the state is tested again along with the
    // board.
    if (screen_->GetState() < PlayPuzzleMenu::Playing || !board_ || board_->IsDisabled()) {
        std::fprintf(stderr, "tilvora-tool play: the opening did not enable the board\n");
        board_ = nullptr;
        return false;
    }
    board_->AddRemovalListener(&boardWatch_);
    // Gives print an answer before the first action; the updates above ran with board_ null and
    // stored nothing.
    describe();
    return true;
}

void PlayRun::update()
{
    manager_->UpdateFrame();
    manager_->UpdateFrameF(1.0);
    flush();
}

// The order matters. A board removed in this step is still whole until Flush() deletes it, so it
// is described first. Its pointer is dropped last, or board() would go on returning a deleted
// widget.
void PlayRun::flush()
{
    describe();
    application_.Flush();
    if (boardWatch_.removed)
        board_ = nullptr;
}

void PlayRun::describe()
{
    PlayTileGrid* grid = board();
    if (!grid)
        return;
    PlayRules& rules = grid->Rules();
    const int size = rules.Size();
    // The fixed text has 55 characters; three 32-bit numbers of up to 11 characters and two single
    // digits bring it to 90 at most.
    char head[160];
    std::snprintf(head, sizeof head, "state remaining=%d mistakes=%d allowance=%d finished=%d failed=%d",
                  rules.RemainingTiles(), rules.Mistakes(), rules.MistakeAllowance(), rules.IsFinished() ? 1 : 0,
                  rules.HasFailed() ? 1 : 0);
    stateText_ = head;
    // Without a meter the earlier text stays, which is hints=- from the start. Charges of 3 and 0
    // give hints=3,0.
    if (screen_->GetHintMeter() && rules.HasHintMeter()) {
        hintsText_ = "hints=";
        for (int i = 0; i < rules.Hints().IconCount(); ++i)
            hintsText_ += (i ? "," : "") + std::to_string(rules.Hints().Charge(i));
    }
    gridText_.clear();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            gridText_ += cellMark(rules, {x, y});
        gridText_ += '\n';
    }
    clueText_ = "rows" + clueFlags(rules.Clues().rows) + "\ncols" + clueFlags(rules.Clues().columns) + "\n";
}

// Finds the screen point at the middle of a cell: with tiles of 40, cell 2,1 is 100,60 on the
// board before LocalToScreen converts it. Cells are not checked against the board size, so -1
// gives -20, a point outside it. Without a board the result is a default point.
FPoint PlayRun::cellCentre(int cellX, int cellY) const
{
    const PlayTileGrid* grid = board();
    if (!grid)
        return {};
    const int tile = grid->TileSize();
    const WidgetRect at = grid->LocalToScreen(static_cast<float>(cellX * tile + tile / 2),
                                              static_cast<float>(cellY * tile + tile / 2));
    return {at.x, at.y};
}

// Left is 1, right -1 and middle 0. An unknown button returns false before any event is sent; true
// does not promise that a pointer was found.
bool PlayRun::mousePress(const std::string& button, int cellX, int cellY)
{
    int code = 0;
    if (button == "left")
        code = 1;
    else if (button == "right")
        code = -1;
    else if (button != "middle")
        return false;
    const FPoint at = cellCentre(cellX, cellY);
    const int px = static_cast<int>(at.x);
    const int py = static_cast<int>(at.y);
    if (PointerState* pointer = manager_->GetMousePointer(px, py)) {
        manager_->MouseMove(pointer, px, py);
        manager_->MouseDown(pointer, code, px, py);
        // Recorded only when the press was sent, so a later release has a press to match.
        heldCodes_.push_back(code);
    }
    flush();
    return true;
}

void PlayRun::mouseDrag(int cellX, int cellY)
{
    const FPoint at = cellCentre(cellX, cellY);
    const int px = static_cast<int>(at.x);
    const int py = static_cast<int>(at.y);
    if (PointerState* pointer = manager_->GetMousePointer(px, py)) {
        // With no button down, a drag line is only a move.
        if (heldCodes_.empty())
            manager_->MouseMove(pointer, px, py);
        else
            manager_->MouseDrag(pointer, px, py);
    }
    flush();
}

// Releases all held buttons, newest first: left and then right pressed leaves 1, -1, and the
// releases send -1, then 1. With none held no event is sent.
void PlayRun::mouseRelease(int cellX, int cellY)
{
    const FPoint at = cellCentre(cellX, cellY);
    const int px = static_cast<int>(at.x);
    const int py = static_cast<int>(at.y);
    // The last button let go is the one that started the stroke.
    while (!heldCodes_.empty()) {
        const int code = heldCodes_.back() > 0 ? 1 : heldCodes_.back();
        // Popped whether or not a pointer is found, or the loop would not end.
        heldCodes_.pop_back();
        if (PointerState* pointer = manager_->GetMousePointer(px, py))
            manager_->MouseUp(pointer, px, py, code);
        // A release may remove the board, so clean-up follows each one.
        flush();
    }
    describe();
}

// Uses the first usable hint through the meter's own click handler, so it takes the same path as a
// click. It prints only when there is no hint to use: the board is gone, play is over, or there is
// no meter or usable icon.
void PlayRun::useHint()
{
    PlayTileGrid* grid = board();
    HintMeter* meter = screen_->GetHintMeter();
    if (!grid) {
        std::printf("no hint\n");
        return;
    }
    // After the end of the puzzle (in either outcome) no hint is usable.
    const bool playing = screen_->GetState() == PlayPuzzleMenu::Playing && !grid->Rules().IsFinished();
    const int icon = grid && meter && playing ? grid->Rules().Hints().FirstUsable() : -1;
    if (icon < 0) {
        std::printf("no hint\n");
        return;
    }
    // What a click on the icon does (an icon without a picture cannot be hit).
    if (meter->onHintClicked)
        meter->onHintClicked(icon, meter->TrailTarget(icon));
    flush();
}

// Updates until no cell animation or trail is pending. The test comes before the update, so a
// board at rest costs no frame, and a board that is gone ends the wait at once. After kSettleLimit
// updates it returns without a message.
void PlayRun::settle()
{
    for (int i = 0; i < kSettleLimit; ++i) {
        const PlayTileGrid* grid = board();
        if (!grid || (!grid->AnyCellAnimationPending() && grid->Rules().PendingTrailCount() == 0))
            return;
        update();
    }
}

void PlayRun::act(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    if (words.empty())
        return;
    // Numbers are collected apart from the words, and the branches test both counts. press left 3
    // 4 has three operands and two numbers and is accepted; press left 3 x has one number and is
    // not understood. The range also limits one ticks line to 1000 updates.
    std::vector<int> numbers;
    for (std::size_t i = 1; i < words.size(); ++i) {
        long value = 0;
        if (parseNumber(words[i], -1000, 1000, value))
            numbers.push_back(static_cast<int>(value));
    }
    const std::string& verb = words[0];
    const std::size_t count = words.size() - 1;
    if (verb == "press" && count == 3 && numbers.size() == 2) {
        if (!mousePress(words[1], numbers[0], numbers[1]))
            std::printf("error: unknown button '%s'\n", words[1].c_str());
    } else if (verb == "stroke" && count == 5 && numbers.size() == 4) {
        if (!mousePress(words[1], numbers[0], numbers[1])) {
            std::printf("error: unknown button '%s'\n", words[1].c_str());
            return;
        }
        mouseDrag(numbers[2], numbers[3]);
        mouseRelease(numbers[2], numbers[3]);
    } else if (verb == "drag" && count == 2 && numbers.size() == 2) {
        mouseDrag(numbers[0], numbers[1]);
    } else if (verb == "release" && count == 2 && numbers.size() == 2) {
        mouseRelease(numbers[0], numbers[1]);
    } else if (verb == "hint" && count == 0) {
        useHint();
    } else if (verb == "ticks" && count == 1 && numbers.size() == 1 && numbers[0] >= 0) {
        for (int i = 0; i < numbers[0]; ++i)
            update();
    } else if (verb == "settle" && count == 0) {
        settle();
    } else if (verb == "print" && count == 0) {
        // Prints the stored texts; those of the grid and clues already end in a newline.
        std::printf("%s\n%s\n%s%s", stateText_.c_str(), hintsText_.c_str(), gridText_.c_str(), clueText_.c_str());
    } else {
        std::printf("error: not understood: %s\n", line.c_str());
    }
    // Output to a pipe is buffered, so a program waiting for the answer could stall without this.
    std::fflush(stdout);
}

// Returns 1 when a stage of the setup fails and 0 at the end of input, whether the puzzle was
// finished, failed or left open. The outcome is seen only through print.
int PlayRun::Run()
{
    if (!openData())
        return 1;
    DisplayInfo info{kScreenWidth, kScreenHeight, kScreenWidth, kScreenHeight, 60};
    if (display_.Init(std::make_unique<NullGpuDevice>(), info, true, false) != GLInterface::RESULT_OK) {
        std::fprintf(stderr, "tilvora-tool play: the device layer did not start: %s\n",
                     display_.GetLastError().c_str());
        return 1;
    }
    loadCatalogues();
    // Seeded after loading, so numbers drawn there have no effect, and before the opening, so
    // equal seeds start it from equal random states.
    BoardRandom().seed(options_.seed);
    SeedRandom(options_.seed);
    if (!checkLibrary() || !openScreen())
        return 1;
    for (std::string line; std::getline(std::cin, line);)
        act(line);
    return 0;
}

int run(const std::vector<std::string>& args)
{
    Options options;
    if (!parseOptions(args, options)) {
        std::fprintf(stderr, "usage: tilvora-tool %s\n", usage);
        return 2;
    }
    reportedProblems = 0;
    SetFatalMessageHandler([](const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        ++reportedProblems;
    });
    int status = 0;
    {
        // The inner block destroys the runner while the handler is still set, so messages raised
        // during teardown are printed too.
        PlayRun runner(options);
        status = runner.Run();
    }
    SetFatalMessageHandler(nullptr);
    return status;
}

tool::CommandRegistration registration({"play", usage, run});

}  // namespace
