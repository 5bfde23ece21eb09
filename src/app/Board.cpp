// The game board.
#include "app/Board.h"

#include "app/GameApp.h"
#include "files/Localization.h"
#include "puzzle/PlayerState.h"
#include "render/Color.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "screens/ScreenFlow.h"

#include <cstdio>
#include <limits>

namespace tilvora {

namespace {
// Above every menu and dialog.
constexpr int kPausedPriority = 1 << 20;
}  // namespace

// Each carry happens only when the smaller unit is full, hence the early returns. At 0 minutes and
// 5999 hundredths, one call gives 1 minute and 0; at 59 minutes and 5999, it gives one hour more
// with both others at 0. Hours stop at the largest int instead of overflowing.
void AdvancePlayClock(BasicPlayerState& player)
{
    player.centiseconds += 1;
    if (player.centiseconds < 6000)
        return;
    player.centiseconds = 0;
    player.minutes += 1;
    if (player.minutes < 60)
        return;
    player.minutes = 0;
    if (player.hours < std::numeric_limits<int>::max())  // a hand-edited profile may hold anything
        player.hours += 1;
}

// Whole seconds only: 1 hour, 2 minutes and 345 hundredths print as 1:02:03.
std::string PlayTimeLine(const BasicPlayerState& player)
{
    char line[96];
    std::snprintf(line, sizeof line, "Total play time: %d:%02d:%02d", player.hours, player.minutes,
                  player.centiseconds / 100);
    return line;
}

Board::Board(GameApp& app) : app_(app)
{
    Resize(0.0f, 0.0f, app.width, app.height);
    mouseVisible = false;
}

Board::~Board()
{
    // Cleared only if it still points here, so a newer board that has taken the place keeps it.
    if (app_.board == this)
        app_.board = nullptr;
}

void Board::Update()
{
    if (PlayerState* player = CurrentPlayer())
        AdvancePlayClock(*player);
}

void Board::Draw(Graphics& graphics)
{
    if (!paused_)
        return;
    graphics.SetColor(Color(0, 0, 0, 128));
    graphics.FillRect(0, 0, width, height);
    Font* font = GetFont("large");
    if (!font)
        return;
    const std::string text = GetText("paused");
    graphics.SetFont(font);
    graphics.SetColor(Color::White());
    const float textWidth = font->StringWidth(text);
    // DrawString takes the baseline: with a height of 600, a font height of 40 and an ascent of
    // 30, the line's top is at 280 and its baseline at 310.
    const float baseline = (static_cast<float>(height) - font->GetHeight()) / 2.0f + font->GetAscent();
    graphics.DrawString(text, (static_cast<float>(width) - textWidth) / 2.0f, baseline);
}

void Board::RemovedFromManager(WidgetManager* oldManager)
{
    Widget::RemovedFromManager(oldManager);
    // A move within the widget tree also passes through here and is not a real departure. The flag
    // keeps the line to one per board.
    if (IsBeingMoved() || playTimeLogged_)
        return;
    playTimeLogged_ = true;
    if (PlayerState* player = CurrentPlayer())
        app_.Log(PlayTimeLine(*player));
}

void Board::SetPaused(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    mouseVisible = paused;
    SetPriority(paused ? kPausedPriority : 0);
    if (!paused) {
        if (WidgetContainer* container = GetParent())
            container->BringToBack(this);
    }
    MarkDirty();
}

void Board::ShowMainMenu()
{
    CurrentScreenFlow().ShowMainMenu();
}

void Board::LeaveMainMenu()
{
    CurrentScreenFlow().LeaveMainMenu();
}

PlayerState* Board::CurrentPlayer()
{
    // The namespace is needed: without it the method would call itself without end.
    return tilvora::CurrentPlayer();
}

}  // namespace tilvora
