// The world map.
#include "screens/MapMenu.h"

#include "puzzle/PlayerState.h"
#include "puzzle/PuzzleCatalogue.h"
#include "render/Assets.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "screens/ScreenButtons.h"
#include "screens/ScreenFlow.h"
#include "screens/ScreenTransition.h"
#include "script/AnimationWidget.h"
#include "script/ButtonWidget.h"

namespace tilvora {

namespace {

// A picture of its own for the map, whatever becomes of the given one:
// the pixels of a picture that has them, else a drawing of it.
std::unique_ptr<ImageSurface> copyOf(Image& image)
{
    if (auto* surface = dynamic_cast<ImageSurface*>(&image); surface && surface->HasDirectPixels()) {
        auto copy = std::make_unique<ImageSurface>();
        copy->SetPixels(false, surface->GetPixels(), surface->GetBitsWidth(), surface->GetBitsHeight());
        // The flag has to travel with the pixels, since it tells how their colour values relate to
        // their alpha.
        copy->premultiplied = surface->premultiplied;
        return copy;
    }
    auto copy = std::make_unique<ImageSurface>(true);
    copy->Resize(image.GetWidth(), image.GetHeight());
    Graphics graphics(copy.get());
    graphics.DrawImage(&image, 0, 0);
    // Queued drawing must reach the copy before the copy is handed out.
    graphics.FlushBatch();
    return copy;
}

}  // namespace

MapMenu::MapMenu(Image* previousScreen, const std::string& setName) : InterpreterMenu("map_menu")
{
    wantsTransition = true;
    listener = this;
    map_ = new AnimationWidget(0.0f, 0.0f, tilvora::GetImage("bg_worldselect"), 1.0f);
    AddWidget(map_);
    Register(map_, "map");
    setNameObject_ = new AnimationWidget(0.0f, 0.0f, nullptr, 1.0f);
    AddWidget(setNameObject_);

    // Without a previous screen the script gets false here, and neither "set_name" nor
    // "transition_bg" exists for it.
    variables.Set("animate_map", ScriptValue(previousScreen != nullptr));
    if (previousScreen) {
        if (!setName.empty())
            variables.Set("set_name", ScriptValue(setName));
        // previousScreen_ keeps the copy alive, because the widget made next receives only a bare
        // pointer to it.
        previousScreen_ = copyOf(*previousScreen);
        auto* picture = new DynamicWidget(0.0f, 0.0f, previousScreen_.get(), 1.0f);
        transitionPicture_ = picture;
        AddObject(picture, "transition_bg");
    }
}

MapMenu::~MapMenu()
{
    // The picture's object goes with the script's objects before the picture.
    Clear(true);
    // Members are destroyed before the base class, so a widget left until then could still point
    // at the freed previousScreen_.
    RemoveAllWidgets();
}

Menu* MapMenu::GetTransition()
{
    return new ScreenTransition(this, "map_transition");
}

void MapMenu::AddedToParent(WidgetContainer* container)
{
    InterpreterMenu::AddedToParent(container);
    // Entering a container as part of a move does not count, and buttonsMade_ keeps a later entry
    // from adding a second set of buttons.
    if (!buttonsMade_ && !IsBeingMoved())
        makeButtons();
}

void MapMenu::makeButtons()
{
    buttonsMade_ = true;
    const PuzzleCatalogue& catalogue = GameCatalogue();
    PlayerState* player = CurrentPlayer();
    for (int set = 0; set < catalogue.GetSetCount(0); ++set) {
        const SetInfo* info = catalogue.GetSetInfo(0, set);
        // Only a set with both coordinates at 0 has no place on the map; one at x 0, y 200 still
        // gets a button.
        if (!info || (info->x == 0 && info->y == 0))
            continue;
        const std::string name = "map_" + info->name + "_btn";
        auto* button = new ButtonWidget(static_cast<float>(info->x), static_cast<float>(info->y), name, "", false);
        button->variables.Set("set_name", ScriptValue(info->name));
        const SetProgress* record = player ? player->FindSet(0, set) : nullptr;
        // Locked unless the player has a record of the set with a non-zero unlock; without a
        // player every button is locked.
        button->SetDisabled(!record || record->unlock == 0);
        button->buttonListener = this;
        AddWidget(button);
        // The set index is stored because skipped sets make it differ from the position in the
        // list: if set 1 has no place, set 2 is entry 1.
        buttons_.push_back({button, button->GetId(), set, info->name});
        if (button->IsDisabled()) {
            lockedButtons_.push_back(button);
            continue;
        }
        // The last open set in set order is the selected one.
        map_->variables.Set("selected_btn_name", ScriptValue(name));
        map_->variables.Set("btn_x", ScriptValue(info->x));
        map_->variables.Set("btn_y", ScriptValue(info->y));
        // The middle of the button rather than its corner: x 300 with a width of 40 gives 320.
        variables.Set("new_btn_x", ScriptValue(info->x + button->GetWidth() / 2));
        variables.Set("new_btn_y", ScriptValue(info->y + button->GetHeight() / 2));
        showSetName(info->name);
    }
    // The picture of the screen before lies over everything until the script moves it.
    if (transitionPicture_)
        BringToFront(transitionPicture_);
}

void MapMenu::showSetName(const std::string& key)
{
    // The key is set before the animation is requested, so the animation finds the new name. While
    // the buttons are made this runs once for each open set, and the last key stays.
    setNameObject_->variables.Set("set_name", ScriptValue(key));
    setNameObject_->PlayOrQueue("update_set_name");
}

const MapMenu::MapButton* MapMenu::buttonWith(int id) const
{
    // Returns null for an id that belongs to none of the map's buttons; both callers test for
    // that.
    for (const MapButton& entry : buttons_)
        if (entry.buttonId == id)
            return &entry;
    return nullptr;
}

void MapMenu::ButtonEntered(int id)
{
    // A locked set shows a general text in place of its name.
    if (const MapButton* entry = buttonWith(id))
        showSetName(entry->button->IsDisabled() ? std::string("map_unknown_set") : entry->setName);
}

void MapMenu::Update()
{
    DynamicWidget::Update();
    // Locked buttons are polled here and passed to ButtonEntered, so open and locked sets share
    // one path to the name display.
    if (ButtonWidget* pointed = lockedPointer_.NewlyPointed(lockedButtons_))
        ButtonEntered(pointed->GetId());
}

void MapMenu::ButtonPressed(int id)
{
    const MapButton* entry = buttonWith(id);
    // Locked sets, foreign ids and presses after removal was requested are ignored, so only one
    // loading screen can open.
    if (!entry || entry->button->IsDisabled() || IsRemoveRequested())
        return;
    if (PlayerState* player = CurrentPlayer()) {
        // The choice is stored in the player before the loading screen opens.
        player->currentCountry = entry->set;
        // The map's sets are those of mode 0, whichever mode was played last.
        player->currentMode = 0;
    }
    CurrentScreenFlow().OpenSetLoading(-1);
    Remove();
}

void MapMenu::AnimationSignal(int owner, const std::string& message)
{
    (void)owner;
    // Once the map is leaving, for example after a set was chosen, the signal no longer opens the
    // main menu.
    if (message != "main_menu" || IsRemoveRequested())
        return;
    CurrentScreenFlow().ShowMainMenu(true);
    Remove();
}

}  // namespace tilvora
