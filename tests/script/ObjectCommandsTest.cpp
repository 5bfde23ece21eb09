// Script object commands: making buttons, labels, rectangles and reading
// them back; setting properties by lists; button bindings; the object's
// scripts, size, image, flags and place in the tree.
#include "script/AnimatorTestSupport.h"
#include "script/ScriptTestSupport.h"
#include "render/RenderTestSupport.h"

#include "render/Assets.h"
#include "render/Fonts.h"
#include "render/Image.h"
#include "render/SysFont.h"
#include "script/ButtonWidget.h"
#include "script/NumericalTextWidget.h"
#include "script/TextLabel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {
namespace {

using test::FixedWidthFont;
using test::ScriptFixture;

// Texts for the lookups: "HELLO" and "BYE" are localised.
class TextHost : public test::LogHost {
public:
    // A key other than the two gives an empty string, so tests that want a caption shown exactly
    // as written pass lookup="false".
    std::string LocalizedText(const std::string& key) override
    {
        if (key == "HELLO")
            return "Hi there";
        return key == "BYE" ? "Bye" : std::string();
    }
};

// Catalogue images made by the test: "box" 40 x 20 opaque, "clear" 30 x 30
// fully transparent, "strip" three cels of 10 x 10 (30 x 10 in all), the
// plaque pieces "pl_*" and the frame pieces "fr_*".
class ObjectsTest : public ::testing::Test, public ScriptFixture {
protected:
    // The constructor body runs after all members are built, so the address of texts is valid when
    // it is handed over at the end, even though texts is declared further down the class.
    ObjectsTest()
    {
        AssetServices services;
        // Captures nothing, so the stored callback stays valid after this constructor returns.
        services.loadImage = [](const ImageDecl& decl) {
            struct Made {
                int width, height;
                std::uint32_t pixel;
            };
            // Built on the first picture asked for and shared by all later tests. The pixel has
            // its alpha in the top byte: 0xff808080 is opaque grey, 0 fully transparent, ~0u
            // opaque white.
            static const std::map<std::string, Made> made = {
                {"box", {40, 20, 0xff808080u}},  {"clear", {30, 30, 0}},          {"strip", {30, 10, 0xffffffffu}},
                {"pl_left", {8, 20, ~0u}},       {"pl_center", {30, 20, ~0u}},     {"pl_right", {10, 20, ~0u}},
                {"fr_lt", {4, 3, ~0u}},          {"fr_lc", {4, 3, ~0u}},           {"fr_lb", {2, 5, ~0u}},
                {"fr_rt", {6, 3, ~0u}},          {"fr_rc", {5, 3, ~0u}},           {"fr_rb", {6, 5, ~0u}},
                {"fr_ct", {3, 3, ~0u}},          {"fr_cb", {3, 5, ~0u}}};
            // The table goes by the name declared in the XML, while the picture made below carries
            // decl.name. A declaration missing from the table gives a null picture.
            const auto it = made.find(decl.declaredName);
            if (it == made.end())
                return std::unique_ptr<ImageSurface>();
            auto image = std::make_unique<ImageSurface>();
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(it->second.width * it->second.height),
                                              it->second.pixel);
            image->SetPixels(false, pixels.data(), it->second.width, it->second.height);
            image->name = decl.name;
            // The cel grid comes from the declaration, not from the table: cols="3" turns the 30 x
            // 10 "strip" into three cels, which is why the tests expect objects showing it to be
            // 10 wide.
            image->columns = decl.columns;
            image->rows = decl.rows;
            return image;
        };
        // Has to precede the Assets pass, so that the pictures it declares can be made by the
        // callback above.
        SetAssetServices(std::move(services));
        Assets pass(false,
                    R"(<assets><game><image path="i" name="box"/><image path="i" name="clear"/>
                       <image path="i" name="strip" cols="3"/><image path="i" name="pl_left"/>
                       <image path="i" name="pl_center"/><image path="i" name="pl_right"/>
                       <image path="i" name="fr_lt"/><image path="i" name="fr_lc"/><image path="i" name="fr_lb"/>
                       <image path="i" name="fr_rt"/><image path="i" name="fr_rc"/><image path="i" name="fr_rb"/>
                       <image path="i" name="fr_ct"/><image path="i" name="fr_cb"/></game></assets>)",
                    "assets.xml");
        // Ten pixels a character: this is the number behind the text widths expected below, such
        // as 20 for "OK" and 80 for "Hi there".
        SetFont("f10", std::make_unique<FixedWidthFont>(10));
        SetScriptHost(&texts);
    }
    ~ObjectsTest() override
    {
        // Widgets go before the fonts and images they show, and the asset services go last.
        // Releasing fonts or images first would leave live widgets pointing at them.
        manager.RemoveAllWidgets();
        app.Flush();
        DestroyFonts();
        ReleaseAllAssets();
        SetAssetServices({});
    }

    // Runs the script "main" (which should end in persist) for one update.
    void Run(const std::string& body, const std::string& moreScripts = "")
    {
        // The persist is appended here, so callers pass only the commands. It keeps the script
        // alive after its last command, and the objects it made can then be examined through
        // probe.
        Library(R"(<animation name="main">)" + body + "<persist/></animation>" + moreScripts);
        Start("main");
        Ticks(1);
    }
    TextHost texts;
    Widget* Object(const std::string& name) { return probe->FindObjectByName(name); }
    // Gives null both when the name is unknown and when the object is of another class, so a test
    // checks the result before using it.
    DynamicWidget* Dynamic(const std::string& name) { return dynamic_cast<DynamicWidget*>(Object(name)); }
    // Strips the tick in front of each log line, so "24 do stopped" becomes "do stopped", and
    // drops the persist entries that the scripts here produce. A line without a space is kept
    // whole, because npos + 1 wraps to 0. The result covers the whole log, not just what is new
    // since the last call.
    std::vector<std::string> Events() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log.lines) {
            const std::string event = line.substr(line.find(' ') + 1);
            if (event != "persist")
                out.push_back(event);
        }
        return out;
    }
};

// A list shorter than the properties repeats its last entry: "1, 2" over x, y and angle gives
// angle 2. Alignment subtracts from the value by the box's 40 x 20 size: right takes 100 to 60,
// center takes (100, 40) to (80, 30), and bottom takes 40 to 20.
TEST_F(ObjectsTest, SetWritesListsOfValuesOrOffsetsAndAlignsOnlyWithValues)
{
    struct Case {
        const char* attributes;
        float x, y, angle;
    };
    // The box starts at (100, 50), 40 x 20, angle 0.
    const Case cases[] = {
        {R"(property="x, y" value="10")", 10, 10, 0},
        {R"(property="x, y" offset="5")", 105, 55, 0},
        {R"(property="x,y,angle" value="1, 2")", 1, 2, 2},
        {R"(property="x,y" offset="1,2" value="")", 101, 52, 0},
        {R"(property="x" value="100" align="right")", 60, 50, 0},
        {R"(property="x, y" value="100, 40" align="center")", 80, 30, 0},
        {R"(property="x, y" value="100, 40" align="right, bottom")", 60, 20, 0},
        {R"(property="x" offset="10" align="right")", 110, 50, 0},  // align needs values
        {R"(property="y, nothing, angle" value="7")", 100, 7, 7},   // unknown names are skipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The box is made anew for each case, because offsets are measured from its starting place
        // and a box already moved would shift the expected numbers.
        Run(std::string(R"(<add image="box" x="100" y="50" id="b"/><set id="b" )") + c.attributes + "/>");
        DynamicWidget* box = Dynamic("b");
        ASSERT_NE(box, nullptr);
        EXPECT_FLOAT_EQ(box->GetX(), c.x);
        EXPECT_FLOAT_EQ(box->GetY(), c.y);
        EXPECT_FLOAT_EQ(box->angle, c.angle);
        manager.RemoveAllWidgets();
        app.Flush();
        // RemoveAllWidgets took the layer away with everything else, so layer must point at a new
        // one in the manager before the next Run starts a script.
        layer = new test::ListeningLayer(log);
        manager.AddWidget(layer);
    }
}

TEST_F(ObjectsTest, ButtonBindingsLaunchCallOrActOnPressOrRelease)
{
    // The variable button_id holds the id of the pressed button, so "do launched b" proves both
    // that the script ran and that it was told which button. "other" persists after its action,
    // while "sub" ends and returns to its caller.
    const std::string scripts = R"(
      <animation name="other"><do action="launched" parameter="button_id"/><persist/></animation>
      <animation name="sub"><do action="called" parameter="button_id"/></animation>
      <animation name="over"><do action="hovered" parameter="button_id"/></animation>)";
    struct Case {
        const char* button;
        std::vector<std::string> afterPress;    // events after the press
        std::vector<std::string> afterRelease;  // events added by the release
    };
    const Case cases[] = {
        // An image of fewer than 3 cels acts on the press.
        {R"(type="box" launch="other")", {"do launched b"}, {}},
        // A call runs the called script and comes back to the command it waited on.
        {R"(type="box" call="sub")", {"do called b"}, {}},
        {R"(type="box" action="act" parameter="p" object="7")", {"do act p 7"}, {}},
        // Three cels: on release by default; depress="false" overrides.
        {R"(type="strip" action="act")", {}, {"do act"}},
        {R"(type="strip" action="act" depress="false")", {"do act"}, {}},
        {R"(type="box" action="act" depress="true")", {}, {"do act"}},
        // launch wins over call and action.
        {R"(type="box" action="act" call="sub" launch="other")", {"do launched b"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Events() reads the whole log, so entries of the previous case would otherwise show up in
        // this one.
        log.lines.clear();
        // The script waits at click. If a press on the button also ended that wait, "do back"
        // would be logged; no case expects it, so a bound button must leave the wait standing,
        // even when a called script has returned to it.
        Library(std::string(R"(<animation name="main"><add-button id="b" x="10" y="10" )") + c.button +
                R"(/><click/><do action="back"/><persist/></animation>)" + scripts);
        Start("main");
        Ticks(1);
        auto* button = dynamic_cast<ButtonWidget*>(Object("b"));
        ASSERT_NE(button, nullptr);
        button->MouseEnter();
        // The point is in the button's own coordinates. (5, 5) lies inside both the 40 x 20 box
        // and the 10 x 10 cel of the strip, so the same press serves every case.
        button->MouseDown(5, 5, 1);
        EXPECT_EQ(Events(), c.afterPress);
        // The second check compares everything logged since the start of the case, so a binding
        // that fires on the press and then again on the release fails here.
        std::vector<std::string> all = c.afterPress;
        all.insert(all.end(), c.afterRelease.begin(), c.afterRelease.end());
        button->MouseUp(5, 5, 1);
        EXPECT_EQ(Events(), all);
        // Only the script is taken down. The layer stays in the manager, so the next Start can use
        // it and no new one is needed.
        probe->RemoveSelf();
        app.Flush();
    }
}

TEST_F(ObjectsTest, AButtonWithoutAnImageTakesTheCaptionWidthAndItsFontsHeight)
{
    // A taller font than f10 (16) to tell the heights apart.
    struct TallFont : FixedWidthFont {
        // Twelve pixels a character and 30 high, so both measures differ from f10: "OK" is 24 wide
        // instead of 20, and "Caption" is 7 * 12 = 84.
        TallFont() : FixedWidthFont(12)
        {
            height = 30;
            ascent = 24;
        }
    };
    SetFont("tall", std::make_unique<TallFont>());
    // Measured at run time, since the size of a system font depends on the fonts of the machine.
    // The expected numbers of the case without a font are taken from this one.
    const SysFont system("Arial Unicode MS", 10, false, false, false);
    struct Case {
        const char* attributes;
        int width, height;
    };
    const Case cases[] = {
        {R"(text="OK" font="f10")", 20, 16},
        {R"(text="OK" font="tall")", 24, 30},
        {R"(text="Caption" font="tall")", 84, 30},
        // No font: the system font the caption is drawn in.
        {R"(text="OK")", static_cast<int>(system.StringWidth("OK")), static_cast<int>(system.GetHeight())},
        // An image keeps its own size whatever the font.
        {R"(text="OK" font="tall" type="box")", 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // With the lookup off the caption is measured as written; the width expected in each case
        // counts its characters.
        Run(std::string(R"(<add-button id="b" lookup="false" )") + c.attributes + "/>");
        auto* button = dynamic_cast<ButtonWidget*>(Object("b"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetWidth(), c.width);
        EXPECT_EQ(button->GetHeight(), c.height);
        manager.RemoveAllWidgets();
        app.Flush();
        // The layer was removed together with the button, and the next Run needs one in the
        // manager.
        layer = new test::ListeningLayer(log);
        manager.AddWidget(layer);
    }
    // If no face were found, the expected height in the case above could be 0 and the comparison
    // there would show nothing.
    EXPECT_GT(system.GetHeight(), 0) << "the system font resolves to a face";

    // config-button with a new font lays the button out again.
    Run(R"(<add-button id="b" text="OK" lookup="false" font="f10"/>)");
    Library(R"(<animation name="more"><config-button id="b" font="tall"/><persist/></animation>)");
    // No Ticks follows, so the commands up to the persist must run inside PlayAnimation itself.
    // The button goes from 20 x 16 to 24 x 30.
    probe->PlayAnimation("more");
    auto* button = dynamic_cast<ButtonWidget*>(Object("b"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 24);
    EXPECT_EQ(button->GetHeight(), 30);
}

TEST_F(ObjectsTest, HoverAndLeaveScriptsQueueWithTheButtonName)
{
    // The main script is resting at its persist when the pointer comes. Each "finished" in the
    // expected events marks the end of a hover or leave script, so the two must run one after the
    // other, in the order of the mouse calls, without any further update.
    Run(R"(<add-button id="ok" type="box" x="0" y="0" hover="in" leave="out"/>)",
        R"(<animation name="in"><do action="in" parameter="button_id"/></animation>
           <animation name="out"><do action="out" parameter="button_id"/></animation>)");
    auto* button = dynamic_cast<ButtonWidget*>(Object("ok"));
    ASSERT_NE(button, nullptr);
    button->MouseEnter();
    button->MouseLeave();
    EXPECT_EQ(Events(), (std::vector<std::string>{"do in ok", "finished", "do out ok", "finished"}));
}

TEST_F(ObjectsTest, ButtonsLabelsAndRectanglesTakeTheirSettings)
{
    // With f10, "OK" is 20 wide, so centring at 100 puts the button at 90. The rectangle is 20
    // wide and right aligned at 50, so it starts at 30. "HELLO" is a key and shows as "Hi there",
    // whereas "OK" is shown as written.
    Run(R"(<add-button id="plain" text="OK" lookup="false" font="f10" x="100" y="40" align="center" valign="bottom"
                       text_offset_x="3" down_text_offset_y="4" sound="false" sound_over="s5" depth="7"/>
           <add-button id="pic" type="box" text="HELLO" x="0" y="0" width="-1" check_pixels="false"/>
           <add-label id="l" text="HELLO" font="f10" x="200" y="100" align="right" valign="bottom"
                      justification="center" opacity="-0.5"/>
           <add-rect id="r" width="20" height="10" red="1" blue="0.5" alpha="0.5" x="50" y="50" align="right"/>)");
    auto* plain = dynamic_cast<ButtonWidget*>(Object("plain"));
    auto* pic = dynamic_cast<ButtonWidget*>(Object("pic"));
    auto* label = dynamic_cast<TextLabel*>(Object("l"));
    auto* rect = Dynamic("r");
    ASSERT_TRUE(plain && pic && label && rect);
    // No image: as wide as the caption in its font, then aligned.
    EXPECT_EQ(plain->GetCaption(), "OK");
    EXPECT_EQ(plain->GetWidth(), 20);
    EXPECT_FLOAT_EQ(plain->GetX(), 90);
    // Bottom alignment hangs the button above the given y, by whatever height the layout gave it.
    EXPECT_FLOAT_EQ(plain->GetY(), 40 - plain->GetHeight());
    EXPECT_EQ(plain->captionOffsetX, 3);
    EXPECT_EQ(plain->pressedOffsetY, 4);
    EXPECT_FALSE(plain->soundsOn);
    EXPECT_EQ(plain->hoverSound, 5);
    EXPECT_EQ(plain->GetPriority(), 7);
    // An image keeps the image's size; the caption is looked up.
    EXPECT_EQ(pic->GetCaption(), "Hi there");
    EXPECT_EQ(pic->GetWidth(), 40);
    EXPECT_EQ(pic->captionWidthLimit, -1);
    EXPECT_FALSE(pic->checkPixels);

    EXPECT_EQ(label->GetText(), "Hi there");
    EXPECT_EQ(label->GetJustification(), 0);
    // "Hi there" has 8 characters of 10 pixels, hence 80. Justification is a separate setting:
    // centred text does not change where the anchor puts the label.
    EXPECT_EQ(label->OffsetX(), -80);   // right anchor: the whole width to the left
    EXPECT_FLOAT_EQ(label->opacity, 0.5f);

    ASSERT_NE(rect->GetImage(), nullptr);
    // The filled picture is made for this object alone, so it owns it, unlike an object that shows
    // a catalogue image.
    EXPECT_TRUE(rect->OwnsImage());
    EXPECT_EQ(rect->GetWidth(), 20);
    EXPECT_FLOAT_EQ(rect->GetX(), 30);
    // Premultiplied: alpha 127, red 127 * 255 / 255, blue half of that.
    const std::uint32_t pixel = rect->GetImage()->GetPixel(3, 3, 0);
    // Alpha sits in the top byte, then red, green and blue. Half of 255 is cut to 127 and must
    // match exactly; the colour channels get a tolerance of 1 for rounding in the
    // premultiplication.
    EXPECT_EQ(pixel >> 24, 127u);
    EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xff), 127, 1);
    EXPECT_NEAR(static_cast<int>(pixel & 0xff), 63, 1);

    // config-* change only objects of their own class.
    log.lines.clear();
    // The label's text="t" names this variable; its value "BYE" is then looked up and shown as
    // "Bye". That covers both steps, the variable first and the localised text after it.
    probe->variables.Set("t", ScriptValue("BYE"));
    Library(R"(<animation name="more"><config-button id="plain" text="Longer" lookup="false"/>
               <config-label id="l" text="t" justification="right"/><config-label id="plain" text="x"/>
               <config-button id="l" text="y"/><persist/></animation>)");
    probe->PlayAnimation("more");
    // The two commands aimed at the wrong class run after the right ones, so if either took effect
    // the caption would read "y" or the label "x" instead of these values. "Longer" is 6
    // characters, so the button is laid out again at 60.
    EXPECT_EQ(plain->GetCaption(), "Longer");
    EXPECT_EQ(plain->GetWidth(), 60);
    EXPECT_EQ(label->GetText(), "Bye");
    EXPECT_EQ(label->GetJustification(), 1);
}

TEST_F(ObjectsTest, AnalyzeReadsPropertiesAndMeasures)
{
    // The strip shows one 10 x 10 cel at (10, 20), so its right edge is 20 and its middle 25.
    // "inner" keeps its screen place (5, 6) when attached to "h" at x 10, which makes its own x
    // -5. "hello world" does not fit 60 pixels and breaks into two lines, 50 wide and 34 high.
    Run(R"x(<add image="strip" x="10" y="20" id="s"/><add image="box" x="5" y="6" id="inner"/>
           <add image="box" x="10" y="20" id="h"/>
           <set id="s" property="angle, opacity" value="30, 0.5"/><set-frame id="s" frame="2"/>
           <flip id="s" dir="horizontal"/><attach id="inner" to="h"/>
           <analyze id="s" x="ax" right="ar" center_y="acy" width="aw" depth="ad" angle="aa" opacity="ao"
                    frame="af" image="ai" cols="ac" frames="an" flip_x="fx" flip_y="fy" changing="ch"
                    x_ptr="xp"/>
           <analyze id="inner" x="ix" abs_x="iax" abs_y="iay"/>
           <analyze image="strip" width="mw" height="mh" cols="mc" rows="mr" frames="mf"/>
           <analyze font="f10" text="literal(hello world)" lookup="false" maxwidth="60" width="tw" height="th" ascent="ta"/>
           <analyze id="nobody" x="never"/>)x");
    const std::map<std::string, std::string> expected = {
        {"ax", "real 10"},   {"ar", "real 20"},   {"acy", "real 25"}, {"aw", "int 10"},  {"ad", "int 0"},
        {"aa", "real 30"},   {"ao", "real 0.5"},  {"af", "int 2"},    {"ai", "string strip"},
        {"ac", "int 3"},     {"an", "int 3"},     {"fx", "bool true"}, {"fy", "bool false"},
        {"ch", "bool false"}, {"ix", "real -5"},  {"iax", "real 5"},  {"iay", "real 6"},
        {"mw", "int 10"},    {"mh", "int 10"},    {"mc", "int 3"},    {"mr", "int 1"},   {"mf", "int 3"},
        {"tw", "int 50"},    {"th", "int 34"},    {"ta", "int 12"},
    };
    // The description includes the type, so a position stored as an integer, or a width stored as
    // a real, fails even when the number is right.
    for (const auto& [name, value] : expected) {
        const ScriptValue* found = probe->variables.Find(name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(test::describe(*found), value) << name;
    }
    // An id that names no object leaves its variables unset rather than writing a zero.
    EXPECT_EQ(probe->variables.Find("never"), nullptr);
    // The reference follows the live property.
    const ScriptValue* reference = probe->variables.Find("xp");
    ASSERT_NE(reference, nullptr);
    // Moved after the analyze ran: a copied number would still read 10, while realptr follows the
    // reference to the present 77.
    Dynamic("s")->Move(77, 20);
    Library(R"x(<animation name="read"><assign name="x_now" value="realptr(xp)"/><persist/></animation>)x");
    probe->PlayAnimation("read");
    EXPECT_EQ(Var("x_now"), "77");
}

TEST_F(ObjectsTest, WhenDonePlayInResizeReplaceAndFlags)
{
    // Only "a" is a script object, so only its play-in can run "report", with speed 2 passed in as
    // a variable. The same command on the picture "b" logs nothing. All the later commands still
    // find "b", which remove="false" keeps in place.
    Run(R"(<add image="box" x="0" y="0" id="b"/><add animation="idle" x="0" y="0" id="a"/>
           <when-done id="b" hide="true" remove="false"/>
           <play-in id="a" animation="report" speed="2"/><play-in id="b" animation="report"/>
           <resize id="b" width="8"/>
           <add image="box" id="r1"/><replace id="r1" image="strip"/>
           <add image="box" id="r2"/><replace id="r2" width="3" height="4" green="1"/>
           <check-pixels id="b" enable="false"/><do-finger id="b" enable="true"/>
           <batch id="b" enable="false" disable="true"/><batch-by-depth id="b" enable="true"/>)",
        R"(<animation name="idle"><persist/></animation>
           <animation name="report"><do action="got" parameter="speed"/><persist/></animation>)");
    EXPECT_EQ(Events(), (std::vector<std::string>{"do got 2"}));
    DynamicWidget* box = Dynamic("b");
    ASSERT_NE(box, nullptr);
    // Only the width was given to resize, so the height stays at the image's 20.
    EXPECT_EQ(box->GetWidth(), 8);
    EXPECT_EQ(box->GetHeight(), 20);
    EXPECT_FALSE(box->checkPixels);
    EXPECT_TRUE(box->doFinger);
    // The batch command works on two separate masks: enable decides the flags added and disable
    // the flags removed. Here Batch must be absent from the first and present in the second.
    EXPECT_EQ(box->flagsAdd & WidgetFlag::Batch, 0);
    EXPECT_NE(box->flagsRemove & WidgetFlag::Batch, 0);
    EXPECT_NE(box->flagsAdd & WidgetFlag::Layer, 0);
    // Replacing by name shares the catalogue's picture, so the object must not own it. Replacing
    // by size and colour makes a new filled picture, which "r2" does own.
    EXPECT_EQ(Dynamic("r1")->GetImage(), GetImage("strip"));
    EXPECT_FALSE(Dynamic("r1")->OwnsImage());
    ASSERT_NE(Dynamic("r2")->GetImage(), nullptr);
    EXPECT_TRUE(Dynamic("r2")->OwnsImage());
    EXPECT_EQ(Dynamic("r2")->GetWidth(), 3);
    EXPECT_EQ(Dynamic("r2")->GetImage()->GetPixel(1, 1, 0), 0xff00ff00u);
}

TEST_F(ObjectsTest, GetPointFindsOnlyVisiblePixels)
{
    // On a fully transparent picture no try can hit a visible pixel, so found is false and the
    // point variables stay unset. With the pixel check off, any point counts and a single try is
    // enough.
    Run(R"(<add image="clear" x="100" y="100" id="c"/><add image="box" x="100" y="100" id="b"/>
           <get-point id="c" tries="50" x="cx" y="cy" found="cf"/>
           <check-pixels id="c" enable="false"/><get-point id="c" tries="1" found="cf2"/>
           <get-point id="b" x="bx" y="by" found="bf"/>)");
    EXPECT_EQ(Var("cf"), "false");
    EXPECT_EQ(Var("cx"), "<none>");
    EXPECT_EQ(Var("cf2"), "true");
    EXPECT_EQ(Var("bf"), "true");
    // Any visible pixel is a right answer, so the checks use the box's area on screen, with the
    // right and bottom edges excluded: 100 to 139 and 100 to 119.
    const int foundX = std::stoi(Var("bx"));
    const int foundY = std::stoi(Var("by"));
    EXPECT_TRUE(foundX >= 100 && foundX < 140) << foundX;
    EXPECT_TRUE(foundY >= 100 && foundY < 120) << foundY;
}

TEST_F(ObjectsTest, PickStartsAnimationsAtPointsOnTheObjectInTheTargetsCoordinates)
{
    // Without a target the new animations become children of the picked object itself. The unknown
    // script must add nothing, or "b" would have more than its 3 children.
    Run(R"x(<add image="box" x="100" y="100" id="b"/><add image="box" x="300" y="300" id="t"/>
            <pick id="b" animation="spark" points="3"/><pick id="b" target="t" animation="spark" points="2"/>
            <pick id="b" animation="no_such_script" points="2"/><add image="clear" id="c"/>
            <pick id="c" animation="spark" points="4" tries="20"/>)x",
        R"x(<animation name="spark"><persist/></animation>)x");
    const auto sparks = [&](const char* name) {
        std::vector<Widget*> found;
        for (Widget* child : Object(name)->GetChildren())
            if (dynamic_cast<AnimationWidget*>(child))
                found.push_back(child);
        return found;
    };
    // The three sparks come from the first pick alone: the second puts its own on "t", and the
    // third names no existing script.
    EXPECT_EQ(sparks("b").size(), 3u);
    EXPECT_EQ(sparks("c").size(), 0u) << "a fully transparent picture has no point to pick";
    const std::vector<Widget*> moved = sparks("t");
    ASSERT_EQ(moved.size(), 2u);
    // The picked points lie on "b", but "t" stands at (300, 300), so x runs from 100 - 300 = -200
    // up to, but not including, 140 - 300 = -160; y runs from -200 to below -180.
    for (Widget* spark : moved) {
        // A point of b (100..140, 100..120 on screen) in t's coordinates.
        EXPECT_TRUE(spark->GetX() >= -200 && spark->GetX() < -160) << spark->GetX();
        EXPECT_TRUE(spark->GetY() >= -200 && spark->GetY() < -180) << spark->GetY();
    }
}

TEST_F(ObjectsTest, AttachKeepsTheScreenPlaceAndReorderingFollowsNames)
{
    // By the last command "moved" is a child of "holder" and no longer a sibling of "b", so
    // reordering the two must change neither its parent nor the order of a, b and c.
    Run(R"(<add image="box" x="30" y="40" id="holder"/><add image="box" x="50" y="45" id="moved"/>
           <add image="box" id="a"/><add image="box" id="b"/><add image="box" id="c"/>
           <attach id="moved" to="holder"/>
           <put-behind id1="c" id2="a"/><put-in-front id1="a" id2="b"/>
           <put-in-front id1="moved" id2="b"/>)");
    Widget* holder = Object("holder");
    Widget* moved = Object("moved");
    ASSERT_TRUE(holder && moved);
    EXPECT_EQ(moved->GetParent(), holder);
    // The place on screen is kept by subtracting the holder's: 50 - 30 = 20 and 45 - 40 = 5.
    EXPECT_FLOAT_EQ(moved->GetX(), 20);
    EXPECT_FLOAT_EQ(moved->GetY(), 5);
    // Attaching is not a removal: the object is still known by its name.
    std::vector<std::string> order;
    // Walks the children from back to front and keeps the three named boxes, passing over the
    // holder. From a, b, c the first command gives c, a, b and the second c, b, a.
    for (Widget* child : probe->GetChildren())
        for (const char* name : {"a", "b", "c"})
            if (child == Object(name))
                order.push_back(name);
    // Later children are in front: c behind a, then a in front of b.
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(ObjectsTest, GetObjectBorrowsANameFromAnotherScript)
{
    // The get-object comes straight after the add with no wait between, so "maker" must already
    // have run its own commands by then. The flag named by failed is written either way: false
    // when the object was found, true when not.
    Run(R"(<add animation="maker" id="m"/>
           <get-object id="thing" from="m" failed="f1"/><get-object id="none" from="m" failed="f2"/>
           <set id="thing" property="x" value="33"/>)",
        R"(<animation name="maker"><add image="box" id="thing" x="1"/><persist/></animation>)");
    EXPECT_EQ(Var("f1"), "false");
    EXPECT_EQ(Var("f2"), "true");
    ASSERT_NE(Object("thing"), nullptr);
    EXPECT_FLOAT_EQ(Object("thing")->GetX(), 33);
    // Only the name is shared: "main" can now set the object's properties, but it stays in the
    // tree under the script that made it.
    EXPECT_EQ(Object("thing")->GetParent(), Object("m"));
}

// The fixed font: 10 pixels a character, one line 14 high, two lines 34.
TEST_F(ObjectsTest, TextPlaquesAndBoxesTakeTheSizeOfTheirTextAndPieces)
{
    struct Case {
        const char* command;
        int width, height;
    };
    // "a b" is 30 wide and fits the centre piece, so the plaque is 48. "aaaa bbbb" widens step by
    // step from 30 to 90, giving 108. Margins, when given, stand in for the side pieces' widths.
    // In a frame each column is as wide as its widest piece: 4, 4 and 2 give 4 on the left, 6, 5
    // and 6 give 6 on the right.
    const Case cases[] = {
        // Plaque: left piece + text + right piece; the text wraps in the
        // centre piece's width and widens by 10 until it fits one line.
        {R"x(<add textends="pl" text="literal(a b)" lookup="false" font="f10" id="t"/>)x", 8 + 30 + 10, 20},
        {R"x(<add textends="pl" text="literal(aaaa bbbb)" lookup="false" font="f10" id="t"/>)x", 8 + 90 + 10, 20},
        {R"x(<add textends="pl" text="literal(a b)" lookup="false" font="f10" min_width="50" margin_left="2"
               margin_right="3" id="t"/>)x", 2 + 50 + 3, 20},
        // Box: the wrapped text, in the frame's columns and rows.
        {R"x(<add text="literal(hello world)" lookup="false" font="f10" width="60" id="t"/>)x", 50, 34},
        {R"x(<add text="literal(hello world)" lookup="false" font="f10" id="t"/>)x", 110, 14},
        {R"x(<add text="literal(hello world)" lookup="false" font="f10" width="60" textbox="fr" id="t"/>)x",
         4 + 50 + 6, 3 + 34 + 5},
        {R"x(<add text="hello" lookup="false" font="f10" textbox="fr" force_width="80" height="20" id="t"/>)x",
         4 + 80 + 6, 20},
        {R"x(<add text="hello" lookup="false" font="f10" force-width="70" id="t"/>)x", 70, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Run(c.command);
        DynamicWidget* made = Dynamic("t");
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made->GetImage(), nullptr);
        EXPECT_TRUE(made->OwnsImage());
        EXPECT_EQ(made->GetWidth(), c.width);
        EXPECT_EQ(made->GetHeight(), c.height);
        // Each case names its object "t", so the script goes before the next one starts; the layer
        // remains for it.
        probe->RemoveSelf();
        app.Flush();
    }

    // Aligned like add; with `to` the text goes into that object's own copy
    // of its image and makes no object.
    Run(R"x(<add image="box" x="10" y="10" id="board"/>
            <add text="hi" lookup="false" font="f10" x="100" y="50" align="right" valign="bottom" id="t"/>
            <add text="hi" lookup="false" font="f10" x="12" y="12" to="board" id="u"/>)x");
    ASSERT_NE(Dynamic("t"), nullptr);
    // "hi" measures 20 x 14, so aligning it right and bottom at (100, 50) gives (80, 36).
    EXPECT_FLOAT_EQ(Dynamic("t")->GetX(), 80);
    EXPECT_FLOAT_EQ(Dynamic("t")->GetY(), 36);
    EXPECT_EQ(Object("u"), nullptr);
    // Drawing text into the catalogue's own image would change every object that shows "box", so
    // the board must have switched to a copy of the same size.
    EXPECT_TRUE(Dynamic("board")->OwnsImage());
    EXPECT_NE(Dynamic("board")->GetImage(), GetImage("box"));
    EXPECT_EQ(Dynamic("board")->GetWidth(), 40);
}

TEST_F(ObjectsTest, CounterMovesTowardTheLiveValueAndVideoMakesNothing)
{
    // x_ptr puts a reference to the source's x into "live", and both counters read their number
    // through it. That lets the test change the goal just by moving the source.
    Run(R"x(<add image="box" x="37" id="source"/><analyze id="source" x_ptr="live"/>
            <add template="literal(%d pts)" lookup="false" integer="live" font="f10" x="100" y="50" align="right"
                 speed="0" id="jump"/>
            <add template="literal(%d pts)" lookup="false" integer="live" font="f10" x="100" y="80" id="count"/>
            <add video="intro" width="100" height="100" id="film"/>)x");
    auto* jump = dynamic_cast<NumericalTextWidget*>(Object("jump"));
    auto* count = dynamic_cast<NumericalTextWidget*>(Object("count"));
    ASSERT_TRUE(jump && count);
    EXPECT_FLOAT_EQ(jump->GetY(), 46);
    EXPECT_EQ(jump->GetHeight(), 16);
    EXPECT_EQ(jump->GetText(), "37 pts");
    // 500 to go: steps of 10 (fewer than 100 steps), or all at once with speed 0.
    Dynamic("source")->Move(537, 0);
    // Each update moves "count" one step of 10, so three updates take it from 37 to 67, while
    // "jump" reaches 537 at once.
    Ticks(3);
    EXPECT_EQ(jump->ShownValue(), 537);
    EXPECT_EQ(count->ShownValue(), 67);
    EXPECT_EQ(count->GetText(), "67 pts");
    EXPECT_EQ(Object("film"), nullptr);
}

TEST_F(ObjectsTest, ChildImageCopiesAndCacheSettlesAgainOnAnyChangeInside)
{
    // The child-image command gives an object its own picture: with no image named it copies the
    // one shown, keeping cels and current frame; with image="strip" the box takes a copy of that
    // one and becomes 10 wide. The get-object lets the test reach "inside" by name later on.
    Run(R"x(<add image="strip" id="s"/><set-frame id="s" frame="2"/><child-image id="s"/>
            <add image="box" id="b"/><child-image id="b" image="strip"/>
            <add animation="holder" id="h"/><add image="box" id="plain"/><get-object id="inside" from="h"/>
            <pause time="1"/><cache id="h"/><cache id="plain" immediate="true"/>)x",
        R"x(<animation name="holder"><add image="box" id="inside"/><persist/></animation>)x");
    DynamicWidget* strip = Dynamic("s");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->OwnsImage());
    EXPECT_NE(strip->GetImage(), GetImage("strip"));
    EXPECT_EQ(strip->GetImage()->GetCelCount(), 3);
    EXPECT_EQ(strip->GetFrame(), 2);
    // The third argument is the cel, so this compares the copy with the original in the last cel,
    // the one on show.
    EXPECT_EQ(strip->GetImage()->GetPixel(5, 5, 2), GetImage("strip")->GetPixel(5, 5, 2));
    EXPECT_EQ(Dynamic("b")->GetWidth(), 10);
    EXPECT_TRUE(Dynamic("b")->OwnsImage());

    DynamicWidget* holder = Dynamic("h");
    ASSERT_NE(holder, nullptr);
    // The count is how many draws are still to go before the cache is filled: 30 normally, 1 when
    // immediate.
    EXPECT_EQ(holder->CacheSettleCount(), 30);
    EXPECT_EQ(Dynamic("plain")->CacheSettleCount(), 1);
    Graphics g;
    ModalFlags flags;
    for (int i = 0; i < 10; ++i)
        holder->DrawAll(flags, g);
    EXPECT_EQ(holder->CacheSettleCount(), 20);
    // Without the reset to 30 the cache would go on to hold a picture of the old arrangement.
    Dynamic("inside")->Move(5, 5);  // a change inside the cached object
    EXPECT_EQ(holder->CacheSettleCount(), 30);
    Library(R"x(<animation name="off"><cache id="h" enable="false"/><persist/></animation>)x");
    probe->PlayAnimation("off");
    // -1 stands for no cache at all, as distinct from 0, which the count reaches once settling is
    // over.
    EXPECT_EQ(holder->CacheSettleCount(), -1);
}

}  // namespace
}  // namespace tilvora
