// The world map: every set of mode 0 that has a place on the map is a
// button, open or locked by the player's progress; the last open one is the
// one the map's script moves to.
#pragma once

#include "screens/ScreenButtons.h"
#include "script/Menu.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvora {

class AnimationWidget;
class ButtonWidget;
class Image;
class ImageSurface;

class MapMenu : public InterpreterMenu {
public:
    struct MapButton {
        ButtonWidget* button = nullptr;
        int buttonId = -1;
        int set = -1;
        std::string setName;
    };

    // previousScreen (may be none; copied) is the picture the map animates
    // from; setName names the set just completed (may be empty).
    MapMenu(Image* previousScreen, const std::string& setName);
    ~MapMenu() override;

    Menu* GetTransition() override;
    // The buttons are made when the map enters the widget tree.
    void AddedToParent(WidgetContainer* container) override;
    void ButtonPressed(int id) override;
    void ButtonEntered(int id) override;
    // A locked set pointed at shows that it is unknown yet.
    void Update() override;
    void AnimationSignal(int owner, const std::string& message) override;

    const std::vector<MapButton>& Buttons() const { return buttons_; }
    AnimationWidget* MapObject() const { return map_; }
    AnimationWidget* SetNameObject() const { return setNameObject_; }

private:
    void makeButtons();
    const MapButton* buttonWith(int id) const;
    void showSetName(const std::string& key);

    std::vector<MapButton> buttons_;
    std::vector<ButtonWidget*> lockedButtons_;
    LockedButtonPointer lockedPointer_;
    bool buttonsMade_ = false;
    AnimationWidget* map_ = nullptr;
    AnimationWidget* setNameObject_ = nullptr;
    Widget* transitionPicture_ = nullptr;
    std::unique_ptr<ImageSurface> previousScreen_;
};

}  // namespace tilvora
