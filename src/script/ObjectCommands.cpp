// Creation commands (buttons, labels, rectangles, overlays, objects taken
// from another script) and the commands aimed at one object: its
// properties, when-done operations, scripts inside it, size and image,
// button and label settings, measuring and reading back, reparenting,
// order among siblings and random points on it.
#include "script/ObjectCommands.h"

#include "render/Assets.h"
#include "render/Font.h"
#include "render/Fonts.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/AnimationLibrary.h"
#include "script/AnimationWidget.h"
#include "script/ButtonWidget.h"
#include "script/CommandAttributes.h"
#include "script/Controllers.h"
#include "script/DynamicWidget.h"
#include "script/OverlayAnimation.h"
#include "script/Random.h"
#include "script/ScriptEvaluator.h"
#include "script/ScriptHost.h"
#include "script/TextLabel.h"
#include "widgets/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tilvora {

namespace {

// "center" 0, "right" 1, anything else -1 (justification and horizontal anchor).
int sideFromWord(const std::string& word, const char* farSide)
{
    if (word == "center")
        return 0;
    return word == farSide ? 1 : -1;
}

// A new image of the size filled with one colour (components 0..1).
Image* filledImage(int imageWidth, int imageHeight, float red, float green, float blue, float alpha)
{
    imageWidth = std::max(imageWidth, 0);
    imageHeight = std::max(imageHeight, 0);
    const auto channel = [](float value) {
        return static_cast<std::uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
    };
    const std::uint32_t colour =
        channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight),
                                      colour);
    auto* image = new ImageSurface(false);
    image->SetPixels(true, pixels.data(), imageWidth, imageHeight);
    return image;
}

// Property names that answer an image measure.
int imageMeasure(Image* image, std::string_view measure)
{
    if (!image)
        return 0;
    if (measure == "width")
        return image->GetWidth();
    if (measure == "height")
        return image->GetHeight();
    if (measure == "cols")
        return image->columns;
    if (measure == "rows")
        return image->rows;
    return image->GetCelCount();  // "frames"
}

}  // namespace

struct ObjectCommands::Impl {
    // ---- Shared pieces ----------------------------------------------------------

    // The variable a result goes to: the attribute's raw text.
    static void Store(Animator& a, const ScriptCommand& c, std::string_view attribute, ScriptValue value)
    {
        const std::string& target = Animator::RawAttribute(c, attribute);
        if (c.HasAttribute(attribute) && !target.empty())
            a.variables.Set(target, std::move(value));
    }

    // The alignment rule on the integer x and y of the command.
    static void Align(Animator& a, const ScriptCommand& c, Widget& object)
    {
        int left = a.GetInt(c, "x");
        int top = a.GetInt(c, "y");
        const std::string align = a.GetString(c, "align");
        const std::string valign = a.GetString(c, "valign");
        if (align == "center")
            left -= object.GetWidth() / 2;
        else if (align == "right")
            left -= object.GetWidth();
        if (valign == "center")
            top -= object.GetHeight() / 2;
        else if (valign == "bottom")
            top -= object.GetHeight();
        object.Move(static_cast<float>(left), static_cast<float>(top));
    }

    static std::string ShownText(Animator& a, const ScriptCommand& c)
    {
        return DisplayText(a.GetValue(c, "text"), a.GetBool(c, "lookup", true));
    }

    static void SetButtonFont(Animator& a, const ScriptCommand& c, ButtonWidget& button, const char* attribute,
                              int state)
    {
        if (!c.HasAttribute(attribute))
            return;
        if (Font* font = GetFont(a.GetString(c, attribute)))
            button.SetStateFont(state, font);
    }

    // The button settings of add-button and config-button: each present
    // attribute sets its setting.
    static void ConfigureButton(Animator& a, const ScriptCommand& c, ButtonWidget& button)
    {
        if (c.HasAttribute("text"))
            button.SetCaption(ShownText(a, c));
        SetButtonFont(a, c, button, "font", ButtonWidget::Normal);
        SetButtonFont(a, c, button, "font_over", ButtonWidget::Over);
        SetButtonFont(a, c, button, "font_down", ButtonWidget::Down);
        SetButtonFont(a, c, button, "font_disabled", ButtonWidget::Disabled);
        if (c.HasAttribute("width"))
            button.captionWidthLimit = a.GetInt(c, "width");
        if (c.HasAttribute("check_pixels"))
            button.checkPixels = a.GetBool(c, "check_pixels");
        if (c.HasAttribute("text_offset_x"))
            button.captionOffsetX = a.GetInt(c, "text_offset_x");
        if (c.HasAttribute("text_offset_y"))
            button.captionOffsetY = a.GetInt(c, "text_offset_y");
        if (c.HasAttribute("down_text_offset_x"))
            button.pressedOffsetX = a.GetInt(c, "down_text_offset_x");
        if (c.HasAttribute("down_text_offset_y"))
            button.pressedOffsetY = a.GetInt(c, "down_text_offset_y");
        if (c.HasAttribute("do_finger"))
            button.doFinger = a.GetBool(c, "do_finger");
        if (c.HasAttribute("sound"))
            button.soundsOn = a.GetBool(c, "sound");
        if (c.HasAttribute("sound_down"))
            button.clickSound = a.GetSoundId(c, "sound_down");
        if (c.HasAttribute("sound_over"))
            button.hoverSound = a.GetSoundId(c, "sound_over");
        button.MarkDirty();
    }

    // Every attribute but the skipped ones becomes a variable of the other script.
    static void PassVariables(Animator& a, const ScriptCommand& c, Animator& to,
                              std::initializer_list<std::string_view> skipped)
    {
        for (const auto& [key, text] : c.attributes) {
            if (std::find(skipped.begin(), skipped.end(), key) != skipped.end())
                continue;
            to.variables.Set(key, Evaluate(text, a.variables));
        }
    }

    // Up to `tries` random points inside the object's box until one hits it;
    // answers the point in the object's own coordinates.
    static bool RandomHit(Widget& object, int tries, int& hitX, int& hitY)
    {
        if (object.GetWidth() <= 0 || object.GetHeight() <= 0)
            return false;
        for (int i = 0; i < tries; ++i) {
            const int pointX = Random(object.GetWidth());
            const int pointY = Random(object.GetHeight());
            if (object.HitTest(static_cast<float>(pointX), static_cast<float>(pointY))) {
                hitX = pointX;
                hitY = pointY;
                return true;
            }
        }
        return false;
    }

    // ---- Creation ------------------------------------------------------------------

    static Flow Add(Animator& a, const ScriptCommand& c, Widget*)
    {
        if (c.HasAttribute("video"))
            return Flow::Next;  // there is no video player: nothing to show
        return a.addObject(c);
    }

    static Flow AddButton(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* button = new ButtonWidget(a.GetReal(c, "x"), a.GetReal(c, "y"), a.GetString(c, "type"),
                                        ShownText(a, c), false);
        if (c.HasAttribute("depth"))
            button->SetPriority(a.GetInt(c, "depth"));
        ConfigureButton(a, c, *button);
        button->Layout();
        if (c.HasAttribute("align") || c.HasAttribute("valign"))
            Align(a, c, *button);

        ButtonBinding binding;
        binding.button = button;
        binding.hoverScript = a.GetString(c, "hover");
        binding.leaveScript = a.GetString(c, "leave");
        const char* const kinds[] = {"launch", "call", "action"};
        for (int kind = 0; kind < 3; ++kind) {
            std::string target = a.GetString(c, kinds[kind]);
            if (!target.empty()) {
                binding.target = std::move(target);
                binding.kind = kind + 1;
                break;
            }
        }
        binding.parameter = a.GetString(c, "parameter");
        binding.object = a.GetInt(c, "object");
        Image* image = button->DynamicWidget::GetImage();
        binding.onRelease = a.GetBool(c, "depress", image && image->GetCelCount() >= 3);
        const int number = button->GetId();
        a.buttons[number] = binding;
        a.AddObject(button, a.GetString(c, "id"));
        const auto stored = a.buttons.find(number);
        if (stored != a.buttons.end())
            a.OnButtonAdded(stored->second);
        return Flow::Next;
    }

    static Flow AddLabel(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* label = new TextLabel(ShownText(a, c), a.GetReal(c, "x"), a.GetReal(c, "y"), a.GetString(c, "font"),
                                    a.GetInt(c, "width"), sideFromWord(a.GetString(c, "justification"), "right"),
                                    sideFromWord(a.GetString(c, "align"), "right"),
                                    sideFromWord(a.GetString(c, "valign"), "bottom"));
        if (c.HasAttribute("depth"))
            label->SetPriority(a.GetInt(c, "depth"));
        if (c.HasAttribute("opacity"))
            label->opacity = std::fabs(a.GetReal(c, "opacity"));
        a.AddObject(label, a.GetString(c, "id"));
        return Flow::Next;
    }

    static Flow AddRect(Animator& a, const ScriptCommand& c, Widget*)
    {
        auto* rect = new DynamicWidget(a.GetReal(c, "x"), a.GetReal(c, "y"), nullptr);
        rect->SetOwnedImage(filledImage(a.GetInt(c, "width"), a.GetInt(c, "height"), a.GetReal(c, "red"),
                                        a.GetReal(c, "green"), a.GetReal(c, "blue"), a.GetReal(c, "alpha", 1.0f)));
        Align(a, c, *rect);
        if (c.HasAttribute("opacity"))
            rect->opacity = std::fabs(a.GetReal(c, "opacity"));
        if (c.HasAttribute("depth"))
            rect->SetPriority(a.GetInt(c, "depth"));
        a.AddObject(rect, a.GetString(c, "id"));
        return Flow::Next;
    }

    static Flow Overlay(Animator& a, const ScriptCommand& c, Widget*)
    {
        const std::string name = a.GetString(c, "animation");
        Widget* menu = a.GetMenu();
        WidgetContainer* place = menu ? static_cast<WidgetContainer*>(menu) : a.layer;
        if (!HasAnimation(name) || !place)
            return Flow::Next;
        auto* overlay = new OverlayAnimation(name);
        PassVariables(a, c, *overlay, {"id", "animation"});
        overlay->listener = dynamic_cast<AnimationListener*>(a.OwnerWidget());
        a.AddChildAnimation(overlay);
        if (c.HasAttribute("id"))
            a.Register(overlay, a.GetString(c, "id"));
        place->AddWidget(overlay);
        return Flow::Next;
    }

    static Flow GetObject(Animator& a, const ScriptCommand& c, Widget*)
    {
        const std::string name = a.GetString(c, "id");
        Widget* from = a.FindObject(c, "from");
        Animator* scripts = from ? Animator::scriptsOf(from) : nullptr;
        Widget* found = scripts ? scripts->FindObjectByName(name) : nullptr;
        if (found)
            a.Register(found, name);
        Store(a, c, "failed", ScriptValue(found == nullptr));
        return Flow::Next;
    }

    // ---- Object properties -------------------------------------------------------

    static Flow Set(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        const std::vector<std::string> names = Animator::GetNameList(c, "property");
        const CommandAttributes attributes(c, a.variables);
        const std::vector<float> values = attributes.GetRealList("value");
        const std::vector<float> offsets = values.empty() ? attributes.GetRealList("offset") : std::vector<float>();
        std::vector<std::string> aligns;
        if (!values.empty() && c.HasAttribute("align"))
            for (const ScriptValue& value : attributes.GetList("align"))
                aligns.push_back(value.toString());
        for (std::size_t i = 0; i < names.size(); ++i) {
            float* property = dynamic->GetProperty(names[i]);
            if (!property)
                continue;
            if (!values.empty())
                *property = values[std::min(i, values.size() - 1)];
            else if (!offsets.empty())
                *property += offsets[std::min(i, offsets.size() - 1)];
            if (aligns.empty())
                continue;
            const std::string& align = aligns[std::min(i, aligns.size() - 1)];
            if (names[i] == "x") {
                if (align == "center")
                    *property -= static_cast<float>(dynamic->GetWidth()) / 2.0f;
                else if (align == "right")
                    *property -= static_cast<float>(dynamic->GetWidth());
            } else if (names[i] == "y") {
                if (align == "center")
                    *property -= static_cast<float>(dynamic->GetHeight()) / 2.0f;
                else if (align == "bottom")
                    *property -= static_cast<float>(dynamic->GetHeight());
            }
        }
        dynamic->MarkGroupsDirty(DirtyGroup::Position);
        (void)dynamic->DrawTransform();
        return Flow::Next;
    }

    static Flow WhenDone(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        if (c.HasAttribute("remove"))
            dynamic->RemoveWhenDone(a.GetBool(c, "remove"));
        if (c.HasAttribute("hide"))
            dynamic->HideWhenDone(a.GetBool(c, "hide"));
        if (c.HasAttribute("stop_crossfading"))
            dynamic->StopCrossfadingWhenDone(a.GetBool(c, "stop_crossfading"));
        if (c.HasAttribute("stop_recursion"))
            dynamic->StopRecursionWhenDone(a.GetBool(c, "stop_recursion"));
        return Flow::Next;
    }

    static Flow PlayIn(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Animator* scripts = object ? Animator::scriptsOf(object) : nullptr;
        if (!scripts)
            return Flow::Next;
        PassVariables(a, c, *scripts, {"id", "animation"});
        scripts->PlayAnimation(a.GetString(c, "animation"));
        return Flow::Next;
    }

    static Flow Resize(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (!object)
            return Flow::Next;
        object->Resize(a.GetInt(c, "width", object->GetWidth()), a.GetInt(c, "height", object->GetHeight()));
        if (auto* button = dynamic_cast<ButtonWidget*>(object))
            button->Layout();
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->MarkGroupsDirty(DirtyGroup::Transform);
        object->MarkDirty();
        return Flow::Next;
    }

    static Flow Replace(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (!dynamic)
            return Flow::Next;
        if (c.HasAttribute("image")) {
            dynamic->SetImage(a.GetImage(c, "image"));
        } else if (c.HasAttribute("width") && c.HasAttribute("height")) {
            dynamic->SetOwnedImage(filledImage(a.GetInt(c, "width"), a.GetInt(c, "height"), a.GetReal(c, "red"),
                                               a.GetReal(c, "green"), a.GetReal(c, "blue"),
                                               a.GetReal(c, "alpha", 1.0f)));
        }
        return Flow::Next;
    }

    static Flow CheckPixels(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->checkPixels = a.GetBool(c, "enable");
        return Flow::Next;
    }

    static Flow DoFinger(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->doFinger = a.GetBool(c, "enable");
        return Flow::Next;
    }

    static Flow ConfigButton(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (auto* button = dynamic_cast<ButtonWidget*>(object)) {
            ConfigureButton(a, c, *button);
            button->Layout();
        }
        return Flow::Next;
    }

    static Flow ConfigLabel(Animator& a, const ScriptCommand& c, Widget* object)
    {
        auto* label = dynamic_cast<TextLabel*>(object);
        if (!label)
            return Flow::Next;
        if (c.HasAttribute("font"))
            label->SetFontName(a.GetString(c, "font"));
        if (c.HasAttribute("text"))
            label->SetText(ShownText(a, c));
        if (c.HasAttribute("justification"))
            label->SetJustification(sideFromWord(a.GetString(c, "justification"), "right"));
        label->MarkDirty();
        return Flow::Next;
    }

    // ---- Reading back ------------------------------------------------------------------

    static Flow Analyze(Animator& a, const ScriptCommand& c, Widget* object)
    {
        if (!object)
            return Measure(a, c);
        auto* dynamic = dynamic_cast<DynamicWidget*>(object);
        if (dynamic && c.HasAttribute("oscillation") && c.HasAttribute("timer")) {
            const PropertyControllers* controllers =
                dynamic_cast<const PropertyControllers*>(dynamic->GetMotions());
            const Oscillation* oscillation =
                controllers ? controllers->FindOscillation(a.GetString(c, "oscillation")) : nullptr;
            if (oscillation)
                Store(a, c, "timer", ScriptValue(static_cast<float>(oscillation->ElapsedTicks())));
            return Flow::Next;
        }
        const float left = object->GetX();
        const float top = object->GetY();
        const int objectWidth = object->GetWidth();
        const int objectHeight = object->GetHeight();
        const WidgetRect onScreen = object->LocalToScreen(0, 0);
        const auto real = [](float value) { return ScriptValue(value); };
        const std::pair<std::string_view, ScriptValue> plain[] = {
            {"x", real(left)},
            {"y", real(top)},
            {"right", real(left + static_cast<float>(objectWidth))},
            {"bottom", real(top + static_cast<float>(objectHeight))},
            {"center_x", real(left + static_cast<float>(objectWidth) / 2.0f)},
            {"center_y", real(top + static_cast<float>(objectHeight) / 2.0f)},
            {"abs_x", real(onScreen.x)},
            {"abs_y", real(onScreen.y)},
            {"width", ScriptValue(objectWidth)},
            {"height", ScriptValue(objectHeight)},
            {"depth", ScriptValue(object->GetPriority())},
        };
        for (const auto& [attribute, value] : plain)
            if (c.HasAttribute(attribute))
                Store(a, c, attribute, value);
        if (!dynamic)
            return Flow::Next;
        // Real properties read by their own names.
        for (const char* name : {"z", "opacity", "angle", "scale_x", "scale_y", "clock", "frame_rate", "abs_clip_x1",
                                 "abs_clip_y1", "abs_clip_x2", "abs_clip_y2", "rel_clip_x1", "rel_clip_y1",
                                 "rel_clip_x2", "rel_clip_y2"}) {
            if (!c.HasAttribute(name))
                continue;
            const float* property = dynamic->FindProperty(name);
            Store(a, c, name, ScriptValue(property ? *property : 0.0f));
        }
        if (c.HasAttribute("frame"))
            Store(a, c, "frame", ScriptValue(dynamic->GetFrame()));
        if (c.HasAttribute("frame_timer"))
            Store(a, c, "frame_timer", ScriptValue(dynamic->Frames().accumulator));
        Image* image = dynamic->GetImage();
        if (c.HasAttribute("image"))
            Store(a, c, "image", ScriptValue(image ? image->name : std::string()));
        for (const char* measure : {"cols", "rows", "frames"})
            if (c.HasAttribute(measure))
                Store(a, c, measure, ScriptValue(imageMeasure(image, measure)));
        if (c.HasAttribute("flip_x"))
            Store(a, c, "flip_x", ScriptValue(dynamic->FlipX() < 0));
        if (c.HasAttribute("flip_y"))
            Store(a, c, "flip_y", ScriptValue(dynamic->FlipY() < 0));
        if (c.HasAttribute("changing"))
            Store(a, c, "changing", ScriptValue(dynamic->IsChanging()));
        const std::pair<const char*, const char*> references[] = {
            {"x_ptr", "x"},           {"y_ptr", "y"},           {"opacity_ptr", "opacity"}, {"angle_ptr", "angle"},
            {"scale_x_ptr", "scale_x"}, {"scale_y_ptr", "scale_y"}, {"timer_ptr", "timer"},
        };
        for (const auto& [attribute, property] : references)
            if (c.HasAttribute(attribute))
                Store(a, c, attribute, ScriptValue(dynamic->GetPropertyHandle(property)));
        return Flow::Next;
    }

    // analyze without id: the measures of an image, or of a text in a font.
    static Flow Measure(Animator& a, const ScriptCommand& c)
    {
        if (c.HasAttribute("image")) {
            Image* image = a.GetImage(c, "image");
            for (const char* measure : {"width", "height", "cols", "rows", "frames"})
                Store(a, c, measure, ScriptValue(imageMeasure(image, measure)));
            return Flow::Next;
        }
        if (!c.HasAttribute("font") || !c.HasAttribute("text"))
            return Flow::Next;
        Font* font = GetFont(a.GetString(c, "font"));
        int textWidth = 0;
        int textHeight = 0;
        int ascent = 0;
        if (font) {
            const std::string text = ShownText(a, c);
            Graphics measuring;
            measuring.SetFont(font);
            const int wrapAt = c.HasAttribute("maxwidth") ? a.GetInt(c, "maxwidth") : 1000000;
            textHeight = measuring.GetWordWrappedHeight(wrapAt, text, -1, &textWidth);
            ascent = static_cast<int>(font->GetAscent());
        }
        Store(a, c, "width", ScriptValue(textWidth));
        Store(a, c, "height", ScriptValue(textHeight));
        Store(a, c, "ascent", ScriptValue(ascent));
        return Flow::Next;
    }

    // ---- Tree -----------------------------------------------------------------------------

    static Flow Attach(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* to = a.FindObject(c, "to");
        if (!object || !to || to == object || to->IsInside(object))
            return Flow::Next;
        const WidgetRect before = object->LocalToScreen(0, 0);
        const auto entry = a.objectsByNumber_.find(object->GetId());
        const bool owned = entry != a.objectsByNumber_.end() && entry->second.owned;
        const std::string name = a.NameOf(object->GetId());
        WidgetContainer* const savedLayer = a.layer;
        a.layer = to;
        // AddWidget moves a widget that has a parent without removal notices.
        a.enter(object, name, owned);
        to->AddWidget(object);
        a.layer = savedLayer;
        const WidgetRect after = object->LocalToScreen(0, 0);
        object->Move(object->GetX() + before.x - after.x, object->GetY() + before.y - after.y);
        if (auto* dynamic = dynamic_cast<DynamicWidget*>(object))
            dynamic->MarkGroupsDirty(DirtyGroup::Position);
        return Flow::Next;
    }

    // put-in-front / put-behind: both objects children of the layer.
    static Flow Reorder(Animator& a, const ScriptCommand& c, bool inFront)
    {
        Widget* moved = a.FindObject(c, "id1");
        Widget* reference = a.FindObject(c, "id2");
        WidgetContainer* layer = a.layer;
        if (!moved || !reference || moved == reference || !layer || !layer->HasChild(moved) ||
            !layer->HasChild(reference))
            return Flow::Next;
        if (inFront)
            layer->PutInFront(moved, reference);
        else
            layer->PutBehind(moved, reference);
        return Flow::Next;
    }
    static Flow PutInFront(Animator& a, const ScriptCommand& c, Widget*) { return Reorder(a, c, true); }
    static Flow PutBehind(Animator& a, const ScriptCommand& c, Widget*) { return Reorder(a, c, false); }

    static Widget* ObjectOrLayer(Animator& a, Widget* object)
    {
        return object ? object : dynamic_cast<Widget*>(a.layer);
    }

    static Flow GetPoint(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* target = ObjectOrLayer(a, object);
        int hitX = 0;
        int hitY = 0;
        const bool found = target && RandomHit(*target, a.GetInt(c, "tries", 100), hitX, hitY);
        if (found) {
            Store(a, c, "x", ScriptValue(static_cast<int>(target->GetX()) + hitX));
            Store(a, c, "y", ScriptValue(static_cast<int>(target->GetY()) + hitY));
        }
        Store(a, c, "found", ScriptValue(found));
        return Flow::Next;
    }

    static Flow Pick(Animator& a, const ScriptCommand& c, Widget* object)
    {
        Widget* source = ObjectOrLayer(a, object);
        if (!source)
            return Flow::Next;
        Widget* target = c.HasAttribute("target") ? a.FindObject(c, "target") : source;
        const std::string script = a.GetString(c, "animation");
        if (!target || !HasAnimation(script))
            return Flow::Next;
        const int points = a.GetInt(c, "points", 1);
        const int tries = a.GetInt(c, "tries", 100);
        for (int round = 0; round < points; ++round) {
            int hitX = 0;
            int hitY = 0;
            if (!RandomHit(*source, tries, hitX, hitY))
                continue;
            const WidgetRect onScreen = source->LocalToScreen(static_cast<float>(hitX), static_cast<float>(hitY));
            const WidgetRect there = target->ScreenToLocal(onScreen.x, onScreen.y);
            target->AddWidget(new AnimationWidget(script, there.x, there.y, true));
        }
        return Flow::Next;
    }
};

const ObjectCommands::Entry* ObjectCommands::Find(std::string_view name)
{
    static const std::unordered_map<std::string_view, Entry> table = {
        {"add", {Impl::Add, true}},
        {"add-button", {Impl::AddButton, true}},
        {"add-label", {Impl::AddLabel, true}},
        {"add-rect", {Impl::AddRect, true}},
        {"overlay", {Impl::Overlay, true}},
        {"get-object", {Impl::GetObject, true}},
        {"set", {Impl::Set, false}},
        {"when-done", {Impl::WhenDone, false}},
        {"play-in", {Impl::PlayIn, false}},
        {"resize", {Impl::Resize, false}},
        {"replace", {Impl::Replace, false}},
        {"check-pixels", {Impl::CheckPixels, false}},
        {"do-finger", {Impl::DoFinger, false}},
        {"config-button", {Impl::ConfigButton, false}},
        {"config-label", {Impl::ConfigLabel, false}},
        {"analyze", {Impl::Analyze, false}},
        {"attach", {Impl::Attach, false}},
        {"put-in-front", {Impl::PutInFront, false}},
        {"put-behind", {Impl::PutBehind, false}},
        {"get-point", {Impl::GetPoint, false}},
        {"pick", {Impl::Pick, false}},
    };
    const auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

}  // namespace tilvora
