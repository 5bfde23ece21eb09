// Buttons: state scripts, sounds, state fonts and the caption.
#include "script/ButtonWidget.h"

#include "render/Assets.h"
#include "render/Font.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/SysFont.h"
#include "script/AnimationLibrary.h"
#include "script/Constants.h"
#include "script/ScriptAudio.h"
#include "script/ScriptHost.h"
#include "widgets/WidgetContainer.h"

#include <algorithm>

namespace tilvora {

namespace {

// Turns mouse and enabling events into script variables, state scripts, sounds and a choice of
// font, and draws the caption over the image. The event handlers mostly update the variables, play
// the script for the event, let chooseState derive the look from disabled, isDown and isOver, and
// then pass the event to the base class. Without an image the caption determines the size. The two
// derived widgets keep this event handling but have their own placement and drawing.
constexpr const char* kSystemFace = "Arial Unicode MS";
constexpr float kSystemFontSize = 10.0f;

void playSound(int id)
{
    // An id of 0 or less means silence, which is how ActiveWidget switches off its click sound.
    if (id > 0)
        CurrentScriptAudio().PlaySound(id, 0, 1.0);
}

}  // namespace

ButtonWidget::ButtonWidget(float atX, float atY, const std::string& typeName, const std::string& caption,
                           bool lookUp)
    : AnimationWidget(atX, atY, typeName.empty() ? nullptr : tilvora::GetImage(typeName), 1.0f),
      caption_(lookUp ? DisplayText(caption, true) : caption),
      typeName_(typeName)
{
    // Unlike other animated objects, buttons take part in the mouse search.
    mouseVisible = true;
    hoverSound = CurrentScriptHost().SoundId("Highlight");
    clickSound = CurrentScriptHost().SoundId("Button");
    Layout();
    // The variables are defined before the init script is started, so that it can already read
    // them.
    variables.Set("disabled", ScriptValue(false));
    variables.Set("mouse_over", ScriptValue(false));
    variables.Set("mouse_down", ScriptValue(false));
    PlayStateScript("init");
}

ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::Layout()
{
    // With an image, the size is not taken from the caption.
    if (DynamicWidget::GetImage())
        return;
    Font* font = CaptionFont();
    Resize(static_cast<int>(font ? font->StringWidth(caption_) : 0),
           static_cast<int>(font ? font->GetHeight() : 0));
    MarkDirty();
}

void ButtonWidget::SetCaption(const std::string& text)
{
    caption_ = text;
    Layout();
    // Needed although Layout marks the button too, because Layout returns early when there is an
    // image.
    MarkDirty();
}

void ButtonWidget::SetStateFont(int state, const Font* font)
{
    // States serve as array indexes from 0 to Disabled; a number outside that range is ignored.
    if (state < 0 || state > Disabled)
        return;
    stateFonts_[state] = font ? font->Duplicate() : nullptr;
    if (state == stateIndex_ && stateFonts_[state]) {
        font_ = stateFonts_[state].get();
        MarkDirty();
    }
}

const Font* ButtonWidget::GetStateFont(int state) const
{
    return state >= 0 && state <= Disabled ? stateFonts_[state].get() : nullptr;
}

// The font chosen for a state wins; otherwise a system font is made at the first need and kept.
// The result is never null, which CaptionPosition relies on.
Font* ButtonWidget::CaptionFont()
{
    if (font_)
        return font_;
    if (!systemFont_)
        systemFont_ = std::make_unique<SysFont>(kSystemFace, kSystemFontSize, false, false, false);
    return systemFont_.get();
}

void ButtonWidget::PlayStateScript(const std::string& event)
{
    // Buttons without a type name play no state scripts, not even the generic ones.
    if (typeName_.empty())
        return;
    auto names = stateScriptNames_.find(event);
    if (names == stateScriptNames_.end())
        names = stateScriptNames_.emplace(event, StateScriptNames{typeName_ + "_" + event, "button_" + event}).first;
    // A script for the button's own type comes before the shared one: type "ok" with event "hover"
    // tries "ok_hover", then "button_hover". Only the names are cached; whether a script exists is
    // asked each time.
    if (HasAnimation(names->second.own))
        PlayOrQueue(names->second.own);
    else if (HasAnimation(names->second.generic))
        PlayOrQueue(names->second.generic);
}

void ButtonWidget::chooseState()
{
    // Disabled outranks everything, and Down needs the pointer over the button: pressed with the
    // pointer moved away shows Normal.
    int state = Normal;
    if (disabled)
        state = Disabled;
    else if (isDown && isOver)
        state = Down;
    else if (isOver)
        state = Over;
    if (state != stateIndex_) {
        stateIndex_ = state;
        MarkDirty();
    }
    // A state without a font of its own keeps the one in use. With fonts for Normal and Over only,
    // pressing a hovered button keeps the Over font.
    if (stateFonts_[state] && font_ != stateFonts_[state].get()) {
        font_ = stateFonts_[state].get();
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool newDisabled)
{
    // Setting the same value again must not replay the enabled or disabled script.
    if (disabled == newDisabled)
        return;
    AnimationWidget::SetDisabled(newDisabled);
    variables.Set("disabled", ScriptValue(newDisabled));
    PlayStateScript(newDisabled ? "disabled" : "enabled");
    chooseState();
}

// The state's own work comes first: a listener may remove the button, after
// which nothing here touches it again.
void ButtonWidget::MouseEnter()
{
    isOver = true;
    variables.Set("mouse_over", ScriptValue(isOver));
    PlayStateScript("hover");
    // A disabled button still runs its hover script but makes no sound.
    if (soundsOn && !disabled)
        playSound(hoverSound);
    chooseState();
    AnimationWidget::MouseEnter();
}

void ButtonWidget::MouseLeave()
{
    isOver = false;
    variables.Set("mouse_over", ScriptValue(isOver));
    PlayStateScript("leave");
    chooseState();
    AnimationWidget::MouseLeave();
}

void ButtonWidget::MouseDown(float mouseX, float mouseY, int code)
{
    // Only code 1 counts as a press. Any other code clears isDown before chooseState runs, so the
    // button does not show its Down state for it.
    if (code == 1) {
        variables.Set("mouse_down", ScriptValue(true));
        PlayStateScript("down");
        if (soundsOn && !disabled)
            playSound(clickSound);
    } else {
        isDown = false;
    }
    chooseState();
    AnimationWidget::MouseDown(mouseX, mouseY, code);
}

void ButtonWidget::MouseUp(float mouseX, float mouseY, int code)
{
    variables.Set("mouse_down", ScriptValue(false));
    PlayStateScript("up");
    chooseState();
    AnimationWidget::MouseUp(mouseX, mouseY, code);
}

void ButtonWidget::Update()
{
    DynamicWidget::Update();
    // Sent on each update while the button is held with the pointer over it. The button's own
    // listener is preferred, then the parent if it can listen; with neither, no tick is sent.
    if (isDown && isOver && !disabled) {
        if (ButtonListener* to = buttonListener ? buttonListener : dynamic_cast<ButtonListener*>(GetParent()))
            to->ButtonHeldTick(id);
    }
}

bool ButtonWidget::hasContent() const
{
    return DynamicWidget::GetImage() != nullptr || !caption_.empty();
}

void ButtonWidget::CaptionPosition(int& left, int& baseline, int& limit)
{
    Font* font = CaptionFont();
    // A limit of 0 means the button's own width, a negative one 4096, which in practice keeps the
    // text from wrapping.
    limit = captionWidthLimit == 0 ? width : (captionWidthLimit < 0 ? 4096 : captionWidthLimit);
    // With width 100 and limit 60, centred text starts at 20 and right-aligned text at 40. A limit
    // wider than the button gives a negative start, such as -1998 for 4096, which keeps the text
    // centred on the button.
    if (justification == 0)
        left = (width - limit) / 2;
    else if (justification == 1)
        left = width - limit;
    else
        left = 0;
    left += captionOffsetX;
    Graphics measuring;
    measuring.SetFont(font);
    const int wrappedHeight = measuring.GetWordWrappedHeight(limit, caption_);
    const int ascent = static_cast<int>(font->GetAscent());
    const int fontHeight = static_cast<int>(font->GetHeight());
    const int padding = static_cast<int>(font->GetAscentPadding());
    // Centres the first line, then moves it up by half of what the wrapped text needs beyond one
    // line. Example: ascent 12 and height 40 give (12 + 40 - 2 - 1) / 2 = 24; with font height 16,
    // padding 2 and wrapped height 30, the baseline rises by 8 to 16.
    baseline = ((ascent + height - ascent / 6 - 1) / 2 + captionOffsetY) - (wrappedHeight - (fontHeight - padding)) / 2;
    // The same condition as for the Down state in chooseState, so the caption shifts together with
    // the pressed look.
    if (isDown && isOver && !disabled) {
        left += pressedOffsetX;
        baseline += pressedOffsetY;
    }
}

void ButtonWidget::drawImage(Graphics& graphics)
{
    if (DynamicWidget::GetImage())
        AnimationWidget::drawImage(graphics);
    if (caption_.empty())
        return;
    int left = 0, baseline = 0, limit = 0;
    CaptionPosition(left, baseline, limit);
    const int justify = justification == 0 ? Justify::Centre : (justification == 1 ? Justify::Right : Justify::Left);
    graphics.SetFont(CaptionFont());
    graphics.WriteWordWrappedAtBaseline(left, baseline, caption_, limit, justify);
}

// ---- ActiveWidget ----------------------------------------------------------------

ActiveWidget::ActiveWidget(float atX, float atY, const std::string& imageName, int n)
    : ButtonWidget(atX, atY, imageName, "", false)
{
    clickSound = 0;
    // The base constructor has already set the width from the image, which this shift needs.
    // Example: width 40 at x 200 moves to 180 for n 0 and to 160 for n 1. The home position is
    // recorded after the shift.
    Move(atX - static_cast<float>((n + 1) * width) / 2.0f, atY);
    homeX = x;
    homeY = y;
}

void ActiveWidget::MouseDown(float mouseX, float mouseY, int code)
{
    // Done before the press is passed on, because a listener may remove the button during that
    // call.
    if (bringToFrontOnPress && GetParent())
        GetParent()->BringToFront(this);
    ButtonWidget::MouseDown(mouseX, mouseY, code);
}

void ActiveWidget::drawImage(Graphics& graphics)
{
    // Draws just the current cel and no caption.
    if (Image* image = DynamicWidget::GetImage())
        graphics.DrawImage(image, 0, 0, cel);
}

// ---- HyperlinkWidget -------------------------------------------------------------

HyperlinkWidget::HyperlinkWidget(ButtonListener* listener) : ButtonWidget(0, 0, "", "", false)
{
    // The empty type name given to the base means that no image is loaded and no state scripts
    // play.
    buttonListener = listener;
    justification = GetConstantInt("justification");
}

// Call it after SetCaption, which sizes the widget for an unwrapped line. atX is the centre of the
// text: a measured width of 120 at 300 puts the left edge at 240.
void HyperlinkWidget::LayoutAt(int atX, int atY, int wrapWidth)
{
    Graphics measuring;
    measuring.SetFont(CaptionFont());
    int textWidth = 0;
    const int textHeight = measuring.GetWordWrappedHeight(wrapWidth, GetCaption(), lineSpacing, &textWidth);
    Resize(static_cast<float>(atX - textWidth / 2), static_cast<float>(atY), textWidth, textHeight);
}

void HyperlinkWidget::drawImage(Graphics& graphics)
{
    graphics.SetFont(CaptionFont());
    const int justify = justification == 0 ? Justify::Centre : (justification == 1 ? Justify::Right : Justify::Left);
    // Uses the same line spacing as LayoutAt, so the lines fill the height measured there.
    graphics.WriteWordWrapped(Rect{0, 0, width, height}, GetCaption(), lineSpacing, justify);
}

}  // namespace tilvora
