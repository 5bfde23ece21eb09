// Object commands whose result is pixels, drawn on a real OpenGL context and
// read back: merging one object into another's picture (with and without
// growing it) and the drawing cache, which must show what drawing the
// object directly shows, also after something inside it moved, a plain
// widget as well as a script object.
#include "script/AnimatorTestSupport.h"

#include "render/GLTestSupport.h"
#include "render/Assets.h"
#include "render/DrawMode.h"
#include "render/GLInterface.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "script/DynamicWidget.h"
#include "widgets/Widget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {
namespace {

constexpr std::uint32_t kBlack = 0xff000000u;
constexpr std::uint32_t kRed = 0xffff0000u;
constexpr std::uint32_t kBlue = 0xff0000ffu;
constexpr std::uint32_t kGreen = 0xff00ff00u;

// A plain widget (no script object): a filled square whose colour can change.
class Patch : public Widget {
public:
    explicit Patch(const Color& colour) : colour_(colour) { Resize(0, 0, 3, 3); }
    void Draw(Graphics& graphics) override
    {
        graphics.SetColor(colour_);
        graphics.FillRect(0, 0, width, height);
    }
    void Paint(const Color& colour)
    {
        colour_ = colour;
        MarkDirty();
    }

private:
    Color colour_;
};

// The device comes first and goes last: every picture of the scripts lives on it.
class GLBase {
public:
    GLBase()
    {
        gl = std::make_unique<GLInterface>();
        if (!test::StartOffscreen(*gl, 256, 256)) {
            gl.reset();
            return;
        }
        buffer = gl->GetDrawBuffer();
    }
    ~GLBase()
    {
        SetRenderDevice(nullptr);
        gl.reset();
    }

    std::unique_ptr<GLInterface> gl;
    ImageSurface* buffer = nullptr;
};

// Catalogue pictures: "red" 4 x 4 and "blue" 8 x 8, opaque.
class ObjectPixelsTest : public ::testing::Test, public GLBase, public test::ScriptFixture {
protected:
    ObjectPixelsTest()
    {
        AssetServices services;
        services.loadImage = [](const ImageDecl& decl) {
            const bool red = decl.declaredName == "red";
            const int side = red ? 4 : 8;
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(side * side), red ? kRed : kBlue);
            auto image = std::make_unique<ImageSurface>();
            image->SetPixels(false, pixels.data(), side, side);
            image->name = decl.name;
            return image;
        };
        SetAssetServices(std::move(services));
        Assets pass(false, R"(<assets><game><image path="i" name="red"/><image path="i" name="blue"/></game></assets>)",
                    "assets.xml");
    }
    ~ObjectPixelsTest() override
    {
        manager.RemoveAllWidgets();
        app.Flush();
        ReleaseAllAssets();
        SetAssetServices({});
    }
    void SetUp() override { ASSERT_NE(buffer, nullptr) << "no OpenGL 3.3 context"; }

    // The script's objects drawn over black, as the tree draws them.
    void DrawScreen()
    {
        Graphics g(buffer);
        g.SetDrawMode(DrawMode::None);
        g.SetColor(Color(0, 0, 0, 255));
        g.FillRect(0, 0, 256, 256);
        g.SetDrawMode(DrawMode::Normal);
        g.Translate(probe->GetX(), probe->GetY());
        ModalFlags flags;
        probe->DrawAll(flags, g);
        g.FlushBatch();
        pixels_.clear();
        ASSERT_TRUE(gl->ReadSurface(*buffer->GetRenderSurface(), pixels_, 256, 256));
    }
    std::uint32_t At(int x, int y) const { return pixels_.at(static_cast<std::size_t>(y) * 256 + x); }
    DynamicWidget* Dynamic(const std::string& name)
    {
        return dynamic_cast<DynamicWidget*>(probe->FindObjectByName(name));
    }

    std::vector<std::uint32_t> pixels_;
};

TEST_F(ObjectPixelsTest, MergeDrawsTheObjectIntoAPrivateCopyOfTheOthersPicture)
{
    Library(R"(<animation name="main">
        <add image="blue" x="10" y="10" id="b"/><add image="red" x="12" y="12" id="r"/>
        <merge id="r" with="b"/>
        <add image="red" x="16" y="30" id="r2"/><add image="blue" x="10" y="30" id="b2"/>
        <merge id="r2" with="b2" expand="true"/>
        <add image="red" x="13" y="50" id="r3"/><add image="blue" x="10" y="50" id="b3"/>
        <merge id="r3" with="b3" remove="false"/><hide id="r3"/>
        <add image="blue" x="40" y="10" id="untouched"/>
        <persist/></animation>)");
    Start("main");
    Ticks(1);
    EXPECT_EQ(probe->FindObjectByName("r"), nullptr) << "merged objects are removed";
    ASSERT_NE(Dynamic("r3"), nullptr) << "unless asked to stay";
    ASSERT_NE(Dynamic("b2"), nullptr);
    EXPECT_EQ(Dynamic("b2")->GetWidth(), 10);  // 10..18 grown to 10..20
    EXPECT_FLOAT_EQ(Dynamic("b2")->GetX(), 10);
    DrawScreen();
    const struct {
        int x, y;
        std::uint32_t colour;
    } expected[] = {
        {10, 10, kBlue}, {12, 12, kRed}, {15, 15, kRed}, {16, 16, kBlue}, {17, 17, kBlue},
        {10, 30, kBlue}, {16, 30, kRed}, {19, 33, kRed}, {19, 34, kBlack}, {17, 37, kBlue},
        {13, 50, kRed},  {12, 50, kBlue},
        {40, 10, kBlue}, {42, 12, kBlue},  // the catalogue's picture is not drawn into
    };
    for (const auto& e : expected)
        EXPECT_EQ(At(e.x, e.y), e.colour) << e.x << "," << e.y;
}

// Two copies of one group, the left one ("g", at 20, 20) cached at once and
// the right one ("direct", at 60, 20) drawn directly; each holds a blue base
// with a red "dot" at (dot, dot).
class CachedPairTest : public ObjectPixelsTest {
protected:
    void StartCachedPair(int dot, DynamicWidget*& cached, DynamicWidget*& direct)
    {
        const std::string at = std::to_string(dot);
        Library(R"(<animation name="main">
            <add animation="group" x="20" y="20" id="g"/><add animation="group" x="60" y="20" id="direct"/>
            <pause time="1"/><cache id="g" immediate="true"/><persist/></animation>
            <animation name="group"><add image="blue" id="base"/><add image="red" x=")" + at + R"(" y=")" + at +
                R"(" id="dot"/><persist/></animation>)");
        Start("main");
        Ticks(2);
        cached = Dynamic("g");
        direct = Dynamic("direct");
        ASSERT_TRUE(cached && direct);
        ASSERT_TRUE(cached->HasDrawingCache());
    }
    // The cached copy shows on screen exactly what the direct one shows.
    void SameAsDirect(const std::string& when)
    {
        for (int y = 18; y < 32; ++y)
            for (int x = 18; x < 32; ++x)
                ASSERT_EQ(At(x, y), At(x + 40, y)) << when << " at " << x << "," << y;
    }
};

TEST_F(CachedPairTest, ACachedObjectShowsWhatDrawingItDirectlyShows)
{
    DynamicWidget* cached = nullptr;
    DynamicWidget* direct = nullptr;
    StartCachedPair(2, cached, direct);
    ASSERT_FALSE(HasFatalFailure());
    DrawScreen();
    EXPECT_EQ(cached->CacheSettleCount(), 0) << "filled at once";
    EXPECT_EQ(At(22, 22), kRed);
    SameAsDirect("filled");
    DrawScreen();
    SameAsDirect("shown from the cache");

    // Something inside moves: drawn directly while it settles, then cached again.
    for (DynamicWidget* group : {cached, direct}) {
        auto* scripts = dynamic_cast<Animator*>(group);
        ASSERT_NE(scripts, nullptr);
        scripts->FindObjectByName("dot")->Move(5, 4);
    }
    EXPECT_EQ(cached->CacheSettleCount(), 30);
    DrawScreen();
    EXPECT_EQ(At(25, 24), kRed);
    SameAsDirect("settling");
    for (int i = 0; i < 31; ++i)
        DrawScreen();
    EXPECT_EQ(cached->CacheSettleCount(), 0);
    EXPECT_EQ(At(25, 24), kRed);
    EXPECT_EQ(At(22, 22), kBlue);
    SameAsDirect("refilled");
}

TEST_F(CachedPairTest, ACachedObjectFollowsAPlainWidgetInsideIt)
{
    DynamicWidget* cached = nullptr;
    DynamicWidget* direct = nullptr;
    StartCachedPair(4, cached, direct);
    ASSERT_FALSE(HasFatalFailure());
    // The plain widgets sit deeper than the group's own objects: inside "dot".
    Patch* patches[2] = {};
    DrawScreen();
    ASSERT_EQ(cached->CacheSettleCount(), 0) << "filled at once";
    for (int i = 0; i < 2; ++i) {
        auto* scripts = dynamic_cast<Animator*>(i == 0 ? cached : direct);
        ASSERT_NE(scripts, nullptr);
        patches[i] = new Patch(Color(0, 255, 0));
        patches[i]->Move(1, 1);
        scripts->FindObjectByName("dot")->AddWidget(patches[i]);
    }
    EXPECT_EQ(cached->CacheSettleCount(), 30) << "adding a plain widget is a change inside";
    DrawScreen();
    EXPECT_EQ(At(25, 25), kGreen);
    SameAsDirect("added");

    struct Change {
        const char* name;
        std::function<void(Patch&)> apply;
        int x, y;
        std::uint32_t colour;  // at (x, y) afterwards
    };
    const Change changes[] = {
        {"moved", [](Patch& p) { p.Move(2, 2); }, 28, 28, kGreen},
        {"painted", [](Patch& p) { p.Paint(Color(0, 0, 0)); }, 26, 26, kBlack},
        {"resized", [](Patch& p) { p.Resize(2, 2, 1, 1); }, 27, 27, kRed},
        {"hidden", [](Patch& p) { p.SetVisible(false); }, 26, 26, kRed},
    };
    for (const Change& change : changes) {
        for (int i = 0; i < 31; ++i)
            DrawScreen();
        ASSERT_EQ(cached->CacheSettleCount(), 0) << change.name;
        for (Patch* patch : patches)
            change.apply(*patch);
        EXPECT_EQ(cached->CacheSettleCount(), 30) << change.name;
        DrawScreen();
        EXPECT_EQ(At(change.x, change.y), change.colour) << change.name;
        SameAsDirect(change.name);
        for (int i = 0; i < 31; ++i)
            DrawScreen();
        EXPECT_EQ(At(change.x, change.y), change.colour) << change.name << ", refilled";
        SameAsDirect(std::string(change.name) + ", refilled");
    }
}

}  // namespace
}  // namespace tilvora
