// Colour, rectangle and transform arithmetic.
#include "render/Color.h"
#include "render/Rect.h"
#include "render/Transform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tilvora;

namespace tilvora {
// Checks value types by exact numbers: how colours are packed and multiplied, where rectangles
// meet, and how transforms combine. The printer lets GoogleTest show colours in failed
// comparisons. Transform has two states that many of the tests turn on: a simple form, which keeps
// scale, rotation and translations apart and folds them when a point is transformed, and a complex
// form held as a matrix. The tests build their own values and share no state, so they can run in
// any order.
void PrintTo(const Color& c, std::ostream* out)
{
    *out << "(" << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha
         << (c.premultiplied ? ", premultiplied)" : ")");
}
}  // namespace tilvora

TEST(Color, packsPremultipliedForTheDevice)
{
    // The packed word holds alpha in the top byte, then red, green and blue. In the first case 100
    // x 128 / 255 gives 50 (0x32) and 50 x 128 / 255 gives 25 (0x19), both rounded down.
    const struct { Color color; std::uint32_t packed; } cases[] = {
        {Color(100, 50, 0, 128), 0x80321900u},          // alpha x component / 255
        {Color(100, 50, 7, 255), 0xFF643207u},          // opaque: as is
        {Color(100, 50, 7, 0), 0u},                     // transparent: zero
        {Color(100, 50, 7, 128, true), 0x80643207u},    // already premultiplied: as is
        {Color(255, 255, 255, 1), 0x01010101u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.color.ToPremultipliedARGB(), c.packed) << std::hex << c.packed;
}

TEST(Color, constructorsFromPackedAndFloats)
{
    EXPECT_EQ(Color(0x00FF0000u), Color(255, 0, 0, 255));          // alpha byte 0 means opaque
    EXPECT_EQ(Color(0x80102030u), Color(0x10, 0x20, 0x30, 0x80));
    // Only an alpha byte of exactly 0 is read as opaque; 1 stays 1.
    EXPECT_EQ(Color(0x01000000u).alpha, 1);

    const Color c = Color::FromFloats(1.0f, 0.5f, -0.2f, 2.0f);
    // 0.5 x 255 + 0.5 is 128, while -0.2 and 2.0 are clamped to 0 and 255. Colours built from
    // floats are marked premultiplied.
    EXPECT_EQ(c, Color(255, 128, 0, 255, true));
    EXPECT_EQ(Color::FromFloats(0.0019f, 0.002f, 0, 0).red, 0);    // 0.48 + 0.5 -> 0
    EXPECT_EQ(Color::FromFloats(0.0019f, 0.002f, 0, 0).green, 1);  // 0.51 + 0.5 -> 1

    EXPECT_EQ(Color::White(), Color(255, 255, 255, 255, false));
    EXPECT_EQ(Color::Black(), Color(0, 0, 0, 255, false));
    // The flag takes part in comparison, because the same four numbers mean different colours with
    // and without it.
    EXPECT_NE(Color(1, 2, 3, 4, true), Color(1, 2, 3, 4, false));
}

TEST(Color, premultiplyAndMultiply)
{
    // Opaque components do not change, but the flag is still set, so the result differs from its
    // input.
    EXPECT_EQ(Color(200, 100, 50, 255).Premultiplied(), Color(200, 100, 50, 255, true));
    EXPECT_EQ(Color(200, 100, 50, 128).Premultiplied(), Color(100, 50, 25, 128, true));
    // Premultiplying twice must change nothing, or the colour would be darkened by its alpha
    // again.
    EXPECT_EQ(Color(200, 100, 50, 128, true).Premultiplied(), Color(200, 100, 50, 128, true));

    // Same flags: component products, flag kept.
    EXPECT_EQ(Color::Multiply(Color(255, 128, 10, 255), Color(128, 128, 255, 128)),
              Color(128, 64, 10, 128, false));
    // Mixed flags: the straight one is premultiplied first; the result is premultiplied.
    EXPECT_EQ(Color(255, 255, 255, 255, true) * Color(200, 100, 50, 128),
              Color(100, 50, 25, 128, true));
    // The left colour becomes (100, 50, 25, 128) first; scaling by the right one then leaves the
    // components and gives alpha 128 x 128 / 255 = 64.
    EXPECT_EQ(Color(200, 100, 50, 128) * Color(255, 255, 255, 128, true),
              Color(100, 50, 25, 64, true));
}

TEST(FRect, intersectionAndContainment)
{
    const FRect a(0, 0, 10, 10);
    // x runs from 5 to 10 and y from 0 to 5, which is the overlap of the two ranges.
    EXPECT_EQ(a.Intersection(FRect(5, -5, 10, 10)), FRect(5, 0, 5, 5));
    EXPECT_EQ(a.Intersection(FRect(2, 3, 4, 4)), FRect(2, 3, 4, 4));
    // Touching edges give a zero-width rectangle on the edge, not the empty one.
    EXPECT_EQ(a.Intersection(FRect(10, 2, 5, 5)), FRect(10, 2, 0, 5));
    EXPECT_EQ(a.Intersection(FRect(2, 10, 5, 5)), FRect(2, 10, 5, 0));
    // A gap gives (0, 0, 0, 0).
    EXPECT_EQ(a.Intersection(FRect(11, 2, 5, 5)), FRect());
    // A height of -1 puts the bottom at 1, above the top at 2, and this counts as a gap.
    EXPECT_EQ(a.Intersection(FRect(2, 2, 5, -1)), FRect());

    // The left and top edges belong to the rectangle and the right and bottom ones do not, so a
    // point on a shared edge lies in just one of two neighbours.
    EXPECT_TRUE(a.Contains(0, 0));
    EXPECT_TRUE(a.Contains(9.99f, 9.99f));
    EXPECT_FALSE(a.Contains(10, 5));
    EXPECT_FALSE(a.Contains(5, 10));
    EXPECT_FALSE(a.Contains(-0.01f, 5));
    EXPECT_EQ(FRect(Rect(1, 2, 3, 4)), FRect(1, 2, 3, 4));
}

// Takes the expected values row by row: element 6 is row 1, column 2. The array reference makes
// the compiler reject a list with more than 16 values.
static void expectMatrix(const Transform& t, const float (&expected)[16])
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(t.Get(i / 4, i % 4), expected[i], 1e-5f) << "element " << i;
}

TEST(Transform, scaleKeepsTheSimpleFormOnlyForPlainScalesAndFlips)
{
    Transform flip;
    // Mirroring x alone on a fresh transform is the one negative scale here that keeps the simple
    // form.
    flip.Scale(-1, 1);
    EXPECT_FALSE(flip.IsComplex());
    EXPECT_TRUE(flip.HasScale());
    expectMatrix(flip, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

    Transform twice;
    twice.Scale(2, 3);
    twice.Scale(0.5f, 2);
    EXPECT_FALSE(twice.IsComplex());
    // Scales multiply per axis: 2 x 0.5 = 1 and 3 x 2 = 6. These values are exact in binary, so
    // plain equality works.
    EXPECT_EQ(twice.ScaleX(), 1.0f);
    EXPECT_EQ(twice.ScaleY(), 6.0f);

    // Other negative scales move to the matrix. The point (1, 1) must then land on (sx, sy), so
    // the change of form does not alter the result.
    const struct { float sx, sy; } complexCases[] = {{-2, 1}, {1, -1}, {-1, -1}};
    for (const auto& c : complexCases) {
        Transform t;
        t.Scale(c.sx, c.sy);
        EXPECT_TRUE(t.IsComplex()) << c.sx << "," << c.sy;
        const Vector3 p = t.TransformPoint(1, 1);
        EXPECT_FLOAT_EQ(p.x, c.sx);
        EXPECT_FLOAT_EQ(p.y, c.sy);
    }

    Transform preTranslated;
    preTranslated.SetPreTranslate(5, 0);
    preTranslated.Scale(2, 2);
    EXPECT_TRUE(preTranslated.IsComplex());
    // Pre-translation first, then the scale: (1 + 5) x 2.
    EXPECT_FLOAT_EQ(preTranslated.TransformPoint(1, 0).x, 12);

    // A scale after a rotation cannot stay in the simple form either.
    Transform rotated;
    rotated.RotateZ(0.5f);
    rotated.Scale(2, 2);
    EXPECT_TRUE(rotated.IsComplex());
}

TEST(Transform, simpleFormFoldsLazily)
{
    Transform t;
    // RotateZ takes radians and leaves the transform simple, whereas RotateDegrees in a later test
    // makes it complex.
    t.RotateZ(std::numbers::pi_v<float> / 2);
    t.SetPreTranslate(1, 0);
    t.SetPostTranslate(10, 20);
    EXPECT_FALSE(t.IsComplex());
    // (0,0) -> pre (1,0) -> rotate 90 (0,1) -> post (10,21)
    const Vector3 p = t.TransformPoint(0, 0);
    EXPECT_NEAR(p.x, 10, 1e-5f);
    EXPECT_NEAR(p.y, 21, 1e-5f);

    t.SetPostTranslate(0, 0);   // the simple form is folded again after a change
    EXPECT_NEAR(t.TransformPoint(0, 0).y, 1, 1e-5f);

    Transform later;
    later.Scale(2, 2);
    // Folds the scale into the matrix, so (1, 1) still maps to x = 2; had the later translation
    // counted, it would be 102.
    later.MakeComplex();
    later.SetPostTranslate(100, 100);   // ignored once complex
    EXPECT_FLOAT_EQ(later.TransformPoint(1, 1).x, 2);
}

TEST(Transform, resetAndForceComplex)
{
    Transform t;
    t.Scale(3, 3);
    t.Translate(1, 2);
    t.Reset();
    EXPECT_FALSE(t.IsComplex());
    EXPECT_EQ(t, Transform());

    // Unlike an ordinary change to the complex form, this one survives Reset.
    t.ForceComplex();
    t.Reset();
    EXPECT_TRUE(t.IsComplex());
    t.Scale(2, 2);   // must go to the matrix, not the simple form
    EXPECT_FLOAT_EQ(t.Get(0, 0), 2);
    // HasScale looks at the simple form only, so it stays false although the matrix now scales by
    // 2.
    EXPECT_FALSE(t.HasScale());
}

TEST(Transform, rotationsSnapOffDiagonalResidues)
{
    Transform z;
    z.RotateDegrees(90, 0, 0, 1);
    EXPECT_TRUE(z.IsComplex());
    // Compared exactly, not within a tolerance, since the rotation is expected to remove small
    // rounding errors.
    EXPECT_EQ(z.Get(0, 1), -1.0f);
    EXPECT_EQ(z.Get(1, 0), 1.0f);
    EXPECT_TRUE(z.IsFlat());

    // A non-unit axis is normalised: 30 degrees about (0, 0, 5) is the same
    // as about z, and negative off-diagonal terms that are not residues stay.
    Transform thirty;
    thirty.RotateDegrees(30, 0, 0, 5);
    EXPECT_NEAR(thirty.Get(0, 1), -0.5f, 1e-6f);
    EXPECT_NEAR(thirty.Get(1, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(thirty.Get(0, 0), std::sqrt(3.0f) / 2, 1e-6f);

    Transform x;
    EXPECT_TRUE(x.IsFlat());
    x.RotateDegrees(90, 1, 0, 0);
    // A quarter turn about x mixes y with z, so the result no longer stays in the plane; a shift
    // along z has the same effect further down.
    EXPECT_FALSE(x.IsFlat());
    EXPECT_EQ(x.Get(1, 2), -1.0f);
    EXPECT_EQ(x.Get(2, 1), 1.0f);

    Transform translated;
    translated.Translate(0, 0, 3);
    EXPECT_FALSE(translated.IsFlat());
}

TEST(Transform, multiplyAppliesTheRightOperandFirst)
{
    Transform scale;
    scale.Scale(2, 2);
    Transform move;
    move.Translate(10, 0);
    const Transform moveThenScale = Transform::Multiply(scale, move);
    // The move comes first: (1 + 10) x 2 = 22. In the next line the scale is on the right and
    // comes first: 1 x 2 + 10 = 12.
    EXPECT_FLOAT_EQ(moveThenScale.TransformPoint(1, 1).x, 22);
    EXPECT_FLOAT_EQ((move * scale).TransformPoint(1, 1).x, 12);

    // Operations apply after the current matrix.
    Transform t;
    t.Translate(10, 0);
    t.Scale(2, 2);
    EXPECT_FLOAT_EQ(t.TransformPoint(1, 1).x, 22);

    // The last argument is w. With w = 0 the translation is multiplied away, leaving 1 x 2.
    const Vector4 w = t.TransformPoint(1, 1, 0, 0);   // a direction: no translation
    EXPECT_FLOAT_EQ(w.x, 2);
    EXPECT_FLOAT_EQ(w.w, 0);
}

TEST(Transform, invert)
{
    Transform t;
    t.RotateDegrees(37, 0.3f, 0.2f, 1);
    t.Translate(5, -3, 2);
    // The uneven scale means the inverse cannot be had by merely transposing the rotation.
    t.Scale(2, 0.5f);
    bool ok = false;
    const Transform inverse = t.Invert(&ok);
    EXPECT_TRUE(ok);
    // Applies t first and its inverse after it, which must bring back the identity in all 16
    // elements.
    const Transform identity = Transform::Multiply(inverse, t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(identity.Get(r, c), r == c ? 1.0f : 0.0f, 1e-5f) << r << "," << c;

    Transform singular;
    // Scaling x to 0 loses that coordinate, so no inverse exists. ok is still true from the call
    // above, so the check shows that failure writes it.
    singular.Scale(0, 1);
    const Transform none = singular.Invert(&ok);
    EXPECT_FALSE(ok);
    // After a failure the first element is 1, not the 0 of the singular matrix.
    EXPECT_FLOAT_EQ(none.Get(0, 0), 1);
}
