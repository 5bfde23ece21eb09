// Pop-ups, dialogs, confirmations and notices.
#include "script/DialogMenu.h"

#include "render/Assets.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/AnimationLibrary.h"
#include "script/Constants.h"
#include "script/OverlayAnimation.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace tilvora {

namespace {

// The covered menu neither draws nor takes the mouse while a dialog hides it.
constexpr int kHiddenFlags = WidgetFlag::Draw | WidgetFlag::Mouse;

// Read afresh when a fade begins, so a changed constant affects the next fade and not the running
// one. Zero or less means no fade.
float dialogFadeTicks()
{
    return static_cast<float>(GetConstant("dialog_fade_time").toReal());
}

// An overlay over the popup playing the named script with the popup as its
// object "menu"; none when the library lacks the script (an empty script
// would never complete).
OverlayAnimation* popupOverlay(PopupMenu& popup, const char* scriptName)
{
    if (!HasAnimation(scriptName))
        return nullptr;
    auto* overlay = new OverlayAnimation(scriptName);
    overlay->Register(&popup, "menu");
    return overlay;
}

}  // namespace

// ---- PopupMenu ---------------------------------------------------------------------

PopupMenu::PopupMenu(Image* image) : Menu(image, true, true) {}

// A popup that is merely being moved has already appeared, so it does not play its intro again;
// nor does one whose removal has been requested.
void PopupMenu::AddedToManager(WidgetManager* newManager)
{
    const bool moved = IsBeingMoved();
    Menu::AddedToManager(newManager);
    if (moved || !animateInOut || !GetManager() || removeRequested_)
        return;
    if (OverlayAnimation* intro = popupOverlay(*this, "popup_intro"))
        AddWidget(intro);
}

// Removal takes two calls when there is an outro: the first starts it and leaves the popup in
// place, then AnimationComplete calls again and IsOutroRunning leads to Menu::Remove. Calling
// Remove again during the outro therefore removes the popup at once.
void PopupMenu::Remove()
{
    if (!animateInOut || IsOutroRunning() || !GetManager() || !IsVisible()) {
        Menu::Remove();
        return;
    }
    OverlayAnimation* outro = popupOverlay(*this, "popup_outro");
    if (!outro) {
        Menu::Remove();
        return;
    }
    SetPauseWhenCovered(false);
    // The listener and the number are set before the overlay is added, so that its completion can
    // be recognised whenever it comes.
    outro->listener = this;
    outroNumber_ = outro->GetId();
    AddWidget(outro);
}

// The number is compared because other animations, such as an intro still playing, may finish
// during the outro and must not close the popup.
void PopupMenu::AnimationComplete(int owner)
{
    // The outro also completes when the popup is taken out of the tree with
    // it inside: there is nothing left to remove then.
    if (IsOutroRunning() && owner == outroNumber_) {
        if (GetParent() && !IsRemoving())
            Remove();
        return;
    }
    Menu::AnimationComplete(owner);
}

// ---- DialogMenu --------------------------------------------------------------------

DialogMenu::DialogMenu(Menu* coveredMenu) : PopupMenu(tilvora::GetImage("Dialog")), coveredMenu_(coveredMenu)
{
    // WidgetRemoved clears the pointer if the covered menu goes first, which keeps coveredMenu_
    // from dangling.
    if (coveredMenu_)
        coveredMenu_->AddRemovalListener(this);
}

// Covers deletion without a finished fade: the menu gets its flags back, and it must not keep a
// listener that no longer exists.
DialogMenu::~DialogMenu()
{
    if (coveredMenu_) {
        restoreCoveredMenu();
        coveredMenu_->RemoveRemovalListener(this);
    }
}

void DialogMenu::WidgetRemoved(int id)
{
    // With the pointer cleared, a later Close skips the fade and goes straight to Remove. Clearing
    // coveredHidden_ also stops DrawAll from painting the backdrop.
    if (coveredMenu_ && coveredMenu_->GetId() == id) {
        coveredMenu_ = nullptr;  // it is on its way to deletion
        coveredHidden_ = false;
    }
}

void DialogMenu::AddedToManager(WidgetManager* newManager)
{
    const bool moved = IsBeingMoved();
    PopupMenu::AddedToManager(newManager);
    // The state test keeps a dialog that has already faded in from starting over when it is added
    // again.
    if (!moved && coveredMenu_ && GetManager() && fadeState_ == NoFade)
        startCrossFade();
}

void DialogMenu::RemovedFromManager(WidgetManager* oldManager)
{
    if (!IsBeingMoved())
        restoreCoveredMenu();  // closed without its fade: the menu comes back anyway
    PopupMenu::RemovedFromManager(oldManager);
}

// Draws the container into a new screen-sized picture at its place on the screen. When it is this
// dialog, the call comes back through DialogMenu::DrawAll, so no fade state may be set yet or the
// old pictures would be drawn instead of the contents.
std::unique_ptr<ImageSurface> DialogMenu::takePicture(WidgetContainer& shown)
{
    WidgetManager* manager = GetManager();
    auto picture = std::make_unique<ImageSurface>(true);
    picture->Resize(CurrentMenuHost().ScreenWidth(), CurrentMenuHost().ScreenHeight());
    Graphics graphics(picture.get());
    float left = shown.GetX();
    float top = shown.GetY();
    // A widget's own position may be relative to a parent, so its origin is converted to screen
    // coordinates.
    if (const auto* widget = dynamic_cast<const Widget*>(&shown)) {
        const WidgetRect origin = widget->LocalToScreen(0.0f, 0.0f);
        left = origin.x;
        top = origin.y;
    }
    graphics.Translate(left, top);
    ModalFlags flags = manager ? manager->InitialFlags() : ModalFlags();
    shown.DrawAll(flags, graphics);
    // Drawing still held in the batch has to reach the picture before it is returned.
    graphics.FlushBatch();
    return picture;
}

// The order matters. The covered menu is pictured while it can still draw, then hidden; the dialog
// is pictured after that, so that its picture includes the backdrop; FadingIn is set only once
// both exist. The caller has checked that coveredMenu_ is not null.
void DialogMenu::startCrossFade()
{
    coveredPicture_ = takePicture(*coveredMenu_);
    hideCoveredMenu();
    dialogPicture_ = takePicture(*this);
    fadeTicks_ = dialogFadeTicks();
    fadeProgress_ = 0;
    fadeState_ = FadingIn;
    SetFadeMouseIgnored(true);
    if (fadeTicks_ <= 0)
        DialogMenu::Update();  // no fade time: shown at once
    MarkDirty();
}

void DialogMenu::hideCoveredMenu()
{
    // A second call would save the hidden flags as the original ones, and restoring them would
    // leave the menu hidden.
    if (!coveredMenu_ || coveredHidden_)
        return;
    coveredFlagsAdd_ = coveredMenu_->flagsAdd;
    coveredFlagsRemove_ = coveredMenu_->flagsRemove;
    // The flags are taken out of the added set as well as put in the removed set, so the menu's
    // own additions do not compete with the hiding.
    coveredMenu_->flagsAdd &= ~kHiddenFlags;
    coveredMenu_->flagsRemove |= kHiddenFlags;
    coveredHidden_ = true;
    coveredMenu_->MarkDirty();
}

// May be called repeatedly, since only the first call after a hide does anything. The saved values
// replace both flag sets whole, so changes made to them while the menu was hidden are lost.
void DialogMenu::restoreCoveredMenu()
{
    if (!coveredMenu_ || !coveredHidden_)
        return;
    coveredMenu_->flagsAdd = coveredFlagsAdd_;
    coveredMenu_->flagsRemove = coveredFlagsRemove_;
    coveredHidden_ = false;
    coveredMenu_->MarkDirty();
}

void DialogMenu::UpdateF(double elapsedTicks)
{
    PopupMenu::UpdateF(elapsedTicks);
    if (fadeState_ != FadingIn && fadeState_ != FadingOut)
        return;
    // With a fade of 25 ticks, one elapsed tick adds 0.04. The limit of 1 keeps both picture
    // opacities within 0 to 1; the change of state is left to Update.
    fadeProgress_ = fadeTicks_ > 0 ? std::min(1.0f, fadeProgress_ + static_cast<float>(elapsedTicks) / fadeTicks_)
                                   : 1.0f;
    MarkDirty();
}

void DialogMenu::Update()
{
    DynamicWidget::Update();
    if (fadeTicks_ <= 0)
        fadeProgress_ = 1.0f;
    if (fadeProgress_ < 1.0f)
        return;
    // In the states Shown and NoFade neither branch applies, so a progress left at 1 has no
    // further effect.
    if (fadeState_ == FadingIn) {
        fadeState_ = Shown;
        SetFadeMouseIgnored(false);
        MarkDirty();
    } else if (fadeState_ == FadingOut) {
        // Leaving the fading state first makes the dialog draw its live contents again if
        // PopupMenu::Remove plays an outro, and lets a further Close go straight to Remove.
        fadeState_ = NoFade;
        restoreCoveredMenu();
        PopupMenu::Remove();
    }
}

void DialogMenu::Close()
{
    // Repeated calls must not restart a fade-out already under way.
    if (fadeState_ == FadingOut)
        return;
    // Without a covered menu, a fade begun earlier or a manager there is nothing to fade between,
    // so the dialog is removed directly.
    if (!coveredMenu_ || fadeState_ == NoFade || !GetManager()) {
        Remove();
        return;
    }
    // Has to come before FadingOut is set, because takePicture draws through DrawAll. A picture
    // still held from the fade-in is reused.
    if (!dialogPicture_)
        dialogPicture_ = takePicture(*this);
    // A fade-in cut short fades out from where it stands.
    fadeProgress_ = fadeState_ == FadingIn ? 1.0f - fadeProgress_ : 0.0f;
    fadeTicks_ = dialogFadeTicks();
    fadeState_ = FadingOut;
    SetFadeMouseIgnored(true);
    if (fadeTicks_ <= 0)
        DialogMenu::Update();
    MarkDirty();
}

void DialogMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (action == "close") {
        Close();
        return;
    }
    PopupMenu::DoAction(action, parameter, object);
}

// The backdrop and DrawBelow come first, so they lie behind the half-transparent pictures as well
// as behind the live contents. During a fade the pictures stand in for the contents, and flags is
// left unchanged.
void DialogMenu::DrawAll(ModalFlags& flags, Graphics& graphics)
{
    if (coveredHidden_)
        drawBackdrop(graphics);
    DrawBelow(graphics);
    if (fadeState_ == FadingIn || fadeState_ == FadingOut) {
        drawPictures(graphics);
        return;
    }
    PopupMenu::DrawAll(flags, graphics);
}

// Draws nothing by default; ShadedConfirmMenu puts its shade here.
void DialogMenu::DrawBelow(Graphics&) {}

void DialogMenu::drawBackdrop(Graphics& graphics)
{
    Image* backdrop = tilvora::GetImage("DialogBackdrop");
    if (!backdrop)
        return;
    // Drawing is relative to the dialog, so the screen's corner is needed in local coordinates:
    // for an unscaled dialog at (200, 100) it is (-200, -100).
    const WidgetRect screen = ScreenToLocal(0.0f, 0.0f);
    graphics.DrawImageScaled(backdrop, screen.x, screen.y, static_cast<float>(CurrentMenuHost().ScreenWidth()),
                             static_cast<float>(CurrentMenuHost().ScreenHeight()));
}

void DialogMenu::drawPictures(Graphics& graphics)
{
    // The pictures are screen-sized; this dialog draws at its own place.
    const WidgetRect screen = ScreenToLocal(0.0f, 0.0f);
    // The dialog's share of the blend. A fade-in closed at 0.3 continues as a fade-out at 0.7, and
    // 1 - 0.7 is again 0.3, so the picture does not jump.
    const float shown = fadeState_ == FadingIn ? fadeProgress_ : 1.0f - fadeProgress_;
    // Lets the colour's alpha act on the images. It is switched off again at the end because the
    // caller goes on using the same Graphics.
    graphics.SetColorizeImages(true);
    if (coveredPicture_) {
        const float covered = 1.0f - shown;
        graphics.SetColor(Color::FromFloats(1, 1, 1, covered));
        graphics.DrawImage(coveredPicture_.get(), static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    if (dialogPicture_) {
        graphics.SetColor(Color::FromFloats(1, 1, 1, shown));
        graphics.DrawImage(dialogPicture_.get(), static_cast<int>(screen.x), static_cast<int>(screen.y));
    }
    graphics.SetColorizeImages(false);
}

// ---- ConfirmMenu -------------------------------------------------------------------

ConfirmMenu::ConfirmMenu(const std::string& title, const std::string& text, const std::string& okText,
                         const std::string& cancelText, Menu* coveredMenu)
    : DialogMenu(coveredMenu)
{
    // The variables are set before PlayAnimation so that the script finds them from its start.
    variables.Set("title", ScriptValue(title));
    variables.Set("text", ScriptValue(text));
    variables.Set("ok_text", ScriptValue(okText));
    variables.Set("cancel_text", ScriptValue(cancelText));
    PlayAnimation("confirm_menu");
}

void ConfirmMenu::DoAction(const std::string& action, const std::string& parameter, int object)
{
    if (action == "ok") {
        Confirm();
        return;
    }
    DialogMenu::DoAction(action, parameter, object);
}

// Does no more than close, so here "ok" ends the dialog just as "close" does.
void ConfirmMenu::Confirm()
{
    Close();
}

void ShadedConfirmMenu::DrawBelow(Graphics& graphics)
{
    const WidgetRect screen = ScreenToLocal(0.0f, 0.0f);
    // Works on a copy so that the shade's colour does not carry over into the caller's later
    // drawing.
    Graphics shade(graphics);
    shade.SetColor(Color(0, 0, 0, 150));
    shade.FillRect(static_cast<int>(screen.x), static_cast<int>(screen.y), 1024, 768);
}

// ---- NoticeMenu --------------------------------------------------------------------

NoticeMenu::NoticeMenu(const std::string& name, Menu* coveredMenu, const std::string& textFont)
    : DialogMenu(coveredMenu)
{
    ScriptHost& host = CurrentScriptHost();
    // The name is a key prefix: "welcome" looks up "welcome_title" and "welcome_text". The texts
    // are fetched once, when the notice is made.
    variables.Set("title", ScriptValue(host.LocalizedText(name + "_title")));
    variables.Set("text", ScriptValue(host.LocalizedText(name + "_text")));
    variables.Set("text_font", ScriptValue(textFont));
    PlayAnimation("notice_menu");
}

}  // namespace tilvora
