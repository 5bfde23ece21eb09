// Menus that open over other menus: pop-ups with their intro and outro
// overlays, dialogs that cross-fade from the menu they cover, confirmations
// and notices.
#pragma once

#include "script/Menu.h"
#include "widgets/RemovalListener.h"

#include <memory>
#include <string>

namespace tilvora {

class ImageSurface;

// A modal, centred menu with an image. When attached it plays
// "popup_intro" in an overlay over itself (the popup is the overlay's object
// "menu"); Remove first plays "popup_outro" the same way and removes the
// popup when that overlay completes. A popup removed while its outro runs
// goes at once; the outro runs once.
class PopupMenu : public Menu {
public:
    explicit PopupMenu(Image* image);

    void AddedToManager(WidgetManager* newManager) override;
    void Remove() override;
    void AnimationComplete(int owner) override;

    bool animateInOut = true;

protected:
    bool IsOutroRunning() const { return outroNumber_ >= 0; }

private:
    int outroNumber_ = -1;  // the outro overlay's widget number
};

// A popup on the catalogue image "Dialog". With a covered menu it hides that
// menu and cross-fades from a picture of it to a picture of itself over the
// constant "dialog_fade_time" (update ticks), and fades out again on Close
// before it goes and gives the covered menu back its flags. While the covered
// menu is hidden the dialog stands on the catalogue image "DialogBackdrop",
// stretched over the screen (nothing when the catalogue has none), so a
// dialog smaller than the screen is not left on an empty one.
class DialogMenu : public PopupMenu, public RemovalListener {
public:
    enum FadeState : int { NoFade = 0, FadingIn = 1, Shown = 2, FadingOut = 3 };

    explicit DialogMenu(Menu* coveredMenu);
    ~DialogMenu() override;

    void AddedToManager(WidgetManager* newManager) override;
    void RemovedFromManager(WidgetManager* oldManager) override;
    void UpdateF(double elapsedTicks) override;
    void Update() override;
    void DrawAll(ModalFlags& flags, Graphics& graphics) override;

    // Removes the dialog, after its fade-out when it covers a menu.
    virtual void Close();
    // "close" closes the dialog; other actions go to the parent.
    void DoAction(const std::string& action, const std::string& parameter, int object) override;
    void WidgetRemoved(int id) override;

    Menu* GetCoveredMenu() const { return coveredMenu_; }
    int GetFadeState() const { return fadeState_; }
    // 0..1 along the running fade.
    float GetFadeProgress() const { return fadeProgress_; }

protected:
    // Drawn over the backdrop and under everything else of the dialog,
    // the cross-fade pictures included; nothing by default.
    virtual void DrawBelow(Graphics& graphics);

private:
    void drawBackdrop(Graphics& graphics);
    void startCrossFade();
    void hideCoveredMenu();
    void restoreCoveredMenu();
    void drawPictures(Graphics& graphics);
    std::unique_ptr<ImageSurface> takePicture(WidgetContainer& shown);

    Menu* coveredMenu_;
    int fadeState_ = NoFade;
    float fadeProgress_ = 0;
    float fadeTicks_ = 0;
    bool coveredHidden_ = false;
    int coveredFlagsAdd_ = 0;
    int coveredFlagsRemove_ = 0;
    std::unique_ptr<ImageSurface> coveredPicture_;
    std::unique_ptr<ImageSurface> dialogPicture_;
};

// A dialog asking for a confirmation: its script variables "title", "text",
// "ok_text" and "cancel_text" hold the four texts and it plays
// "confirm_menu". The action "ok" calls Confirm.
class ConfirmMenu : public DialogMenu {
public:
    ConfirmMenu(const std::string& title, const std::string& text, const std::string& okText,
                const std::string& cancelText, Menu* coveredMenu);

    void DoAction(const std::string& action, const std::string& parameter, int object) override;
    // What the confirmation does; the base closes the dialog.
    virtual void Confirm();
};

// A confirmation that darkens everything below it.
class ShadedConfirmMenu : public ConfirmMenu {
public:
    using ConfirmMenu::ConfirmMenu;

protected:
    // Fills the 1024 x 768 screen area with black at alpha 150.
    void DrawBelow(Graphics& graphics) override;
};

// A dialog showing the localised texts name + "_title" and name + "_text"
// (script variables "title" and "text") in the font named by "text_font";
// it plays "notice_menu".
class NoticeMenu : public DialogMenu {
public:
    NoticeMenu(const std::string& name, Menu* coveredMenu, const std::string& textFont);
};

}  // namespace tilvora
