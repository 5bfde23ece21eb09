// Transform arithmetic: folding, composition, rotation and inversion.
#include "render/Transform.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace tilvora {

namespace {

// Writes ones on the diagonal and zeros elsewhere. The other builders start from this and
// overwrite only the elements they need, so they don't depend on what out held before.
void setIdentity(float out[4][4])
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[r][c] = r == c ? 1.0f : 0.0f;
}

// Computes out = a x b, which on column vectors means b acts on the point first. out may be the
// same array as a or b.
void multiplyInto(const float a[4][4], const float b[4][4], float out[4][4])
{
    // The product is collected here because fold and applyAfter pass m both as b and as out;
    // writing straight into out would destroy elements that later sums still read.
    float result[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[r][k] * b[k][c];
            result[r][c] = sum;
        }
    // The size is taken from result, since the array parameter out is really a pointer and
    // sizeof(out) would give only the pointer's size.
    std::memcpy(out, result, sizeof(result));
}

// The offsets go into the last column, where they are multiplied by a point's w of 1: with x = 10
// the point (2, 5, 0) lands on (12, 5, 0).
void translation(float out[4][4], float x, float y, float z)
{
    setIdentity(out);
    out[0][3] = x;
    out[1][3] = y;
    out[2][3] = z;
}

// A quarter turn takes (1, 0) to about (0, 1). The tiny residue in the cosine is not snapped here;
// it touches only x and y terms, which IsFlat does not look at.
void rotationZ(float out[4][4], float radians)
{
    setIdentity(out);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    out[0][0] = c;
    out[0][1] = -s;
    out[1][0] = s;
    out[1][1] = c;
}

// Sine and cosine leave tiny residues (cos 90 degrees is not 0 in floats);
// an off-diagonal term within 0.00001 above a whole number is snapped to it,
// so right-angle rotations stay exact and IsFlat answers as expected.
float snapResidue(float value)
{
    // trunc goes towards zero, so only a magnitude slightly above a whole number is snapped:
    // 0.0000004 becomes 0 and -1.000001 becomes -1, but 0.999999 truncates to 0, is far from it
    // and stays as it is.
    const float whole = std::trunc(value);
    return std::fabs(value - whole) < 0.00001f ? whole : value;
}

}  // namespace

void Transform::Reset()
{
    // The matrix and all simple-form fields go back to identity together; forceComplex is
    // deliberately left alone, as it has to outlive the reset.
    setIdentity(m);
    preTranslateX = preTranslateY = 0;
    postTranslateX = postTranslateY = 0;
    scaleX = scaleY = 1;
    rotation = 0;
    hasRotation = false;
    hasScale = false;
    complex = false;
    dirty = true;
    // complex was cleared above, so MakeComplex does its full work here: it folds the identity and
    // sets the flag again.
    if (forceComplex)
        MakeComplex();
}

// Rebuilds m from the simple-form fields when they have changed. It is const, and m and dirty are
// mutable, so that read-only calls such as Get or TransformPoint can fold on demand.
void Transform::fold() const
{
    // A complex transform must never be folded: its matrix holds operations the simple fields know
    // nothing of, and rebuilding would lose them.
    if (complex || !dirty)
        return;
    // Each new operation is multiplied on the left, so it acts after the earlier ones. With
    // pre-translation (10, 0), a quarter turn and post-translation (5, 5), the origin goes to (10,
    // 0), then about (0, 10), then (5, 15).
    setIdentity(m);
    m[0][3] = preTranslateX;
    m[1][3] = preTranslateY;
    float op[4][4];
    // At most one of the two flags is set: Scale keeps the simple form only without a rotation,
    // and RotateZ only without a scale.
    if (hasScale) {
        m[0][0] = scaleX;
        m[1][1] = scaleY;
    } else if (hasRotation) {
        rotationZ(op, rotation);
        multiplyInto(op, m, m);
    }
    if (postTranslateX != 0 || postTranslateY != 0) {
        translation(op, postTranslateX, postTranslateY, 0);
        multiplyInto(op, m, m);
    }
    dirty = false;
}

void Transform::MakeComplex()
{
    if (complex)
        return;
    // Folding has to come before the flag is set, because fold returns at once on a complex
    // transform and pending simple changes would be lost. The simple fields keep their last
    // values; only the matrix is used from here on.
    fold();
    complex = true;
    dirty = false;
}

void Transform::ForceComplex()
{
    // No method clears this flag again, so every later Reset ends in the complex form.
    forceComplex = true;
    MakeComplex();
}

void Transform::applyAfter(const float op[4][4])
{
    // Pending simple-form changes must be in m before op is multiplied on, or op would act on a
    // stale matrix.
    MakeComplex();
    multiplyInto(op, m, m);
}

// The simple form holds a horizontal flip (scaleX exactly -1) but no other
// negative scale, and no scale together with a rotation or a pre-translation.
void Transform::Scale(float sx, float sy)
{
    // The sign test is made on the accumulated x scale. Scale(-1, 1) stays simple, and a second
    // one brings it back to 1; Scale(-1, 1) followed by Scale(2, 1) would give -2 and goes to the
    // matrix instead.
    const float newScaleX = scaleX * sx;
    // For y, testing the factor alone is enough: scaleY starts at 1 and is only ever multiplied
    // here by factors that are not negative.
    const bool simple = !complex && !hasRotation && preTranslateX == 0 && preTranslateY == 0 &&
                        (newScaleX >= 0 || newScaleX == -1.0f) && sy >= 0;
    if (simple) {
        scaleX = newScaleX;
        scaleY *= sy;
        hasScale = true;
        dirty = true;
        return;
    }
    float op[4][4];
    setIdentity(op);
    op[0][0] = sx;
    op[1][1] = sy;
    applyAfter(op);
}

void Transform::Translate(float x, float y, float z)
{
    // This makes the transform complex even for a zero offset. SetPreTranslate and
    // SetPostTranslate are the calls that keep the simple form.
    float op[4][4];
    translation(op, x, y, z);
    applyAfter(op);
}

void Transform::RotateDegrees(float angleDegrees, float axisX, float axisY, float axisZ)
{
    // The formula below needs an axis of length 1, so (0, 0, 2) is first reduced to (0, 0, 1). An
    // axis that already has length 1 skips the division and its rounding.
    const float squaredLength = axisX * axisX + axisY * axisY + axisZ * axisZ;
    if (squaredLength != 1.0f && squaredLength > 0) {
        const float length = std::sqrt(squaredLength);
        axisX /= length;
        axisY /= length;
        axisZ /= length;
    }
    // Worked in double so that a rotation about a principal axis leaves the
    // diagonal term of that axis at exactly 1.
    const double radians = angleDegrees * std::numbers::pi / 180.0;
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    const double t = 1.0 - c;
    const double x = axisX, y = axisY, z = axisZ;

    float op[4][4];
    setIdentity(op);
    // The axis-angle rotation matrix. For axis (0, 0, 1) and 90 degrees, t is 1, so op[0][1] is
    // -1, op[1][0] is 1 and op[2][2] is t + c = 1. Only the off-diagonal terms pass through
    // snapResidue.
    op[0][0] = static_cast<float>(t * x * x + c);
    op[0][1] = snapResidue(static_cast<float>(t * x * y - s * z));
    op[0][2] = snapResidue(static_cast<float>(t * x * z + s * y));
    op[1][0] = snapResidue(static_cast<float>(t * x * y + s * z));
    op[1][1] = static_cast<float>(t * y * y + c);
    op[1][2] = snapResidue(static_cast<float>(t * y * z - s * x));
    op[2][0] = snapResidue(static_cast<float>(t * x * z - s * y));
    op[2][1] = snapResidue(static_cast<float>(t * y * z + s * x));
    op[2][2] = static_cast<float>(t * z * z + c);
    applyAfter(op);
}

void Transform::RotateZ(float radians)
{
    // Angles add up in the simple form, so repeated turns cost no matrix products until the next
    // fold. A pre-translation is no obstacle, as fold rotates it along with the point.
    if (!complex && !hasScale) {
        rotation += radians;
        hasRotation = true;
        dirty = true;
        return;
    }
    float op[4][4];
    rotationZ(op, radians);
    applyAfter(op);
}

void Transform::SetPreTranslate(float x, float y)
{
    // The new offset replaces the old one instead of adding to it, and dirty makes the next fold
    // rebuild the matrix.
    preTranslateX = x;
    preTranslateY = y;
    dirty = true;
}

void Transform::SetPostTranslate(float x, float y)
{
    postTranslateX = x;
    postTranslateY = y;
    dirty = true;
}

Transform Transform::Multiply(const Transform& a, const Transform& b)
{
    // The product reads m directly, so both operands have to be folded first.
    a.fold();
    b.fold();
    Transform result;
    // The flags are set by hand because the matrix is overwritten at once. The result is a new
    // object, so a force-complex mark on a or b does not carry over.
    result.complex = true;
    result.dirty = false;
    multiplyInto(a.m, b.m, result.m);
    return result;
}

Transform Transform::Invert(bool* ok) const
{
    fold();
    // Cofactor expansion on the row-major 16 elements.
    const float* a = &m[0][0];
    // inv first receives the transposed cofactors; dividing them by the determinant gives the
    // inverse. For a scale of (2, 4, 1), inv[0] is 4 and the determinant 2 * 4 = 8, so element (0,
    // 0) becomes 0.5.
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];

    // Expansion along the first row, reusing the cofactors already worked out in the first column
    // of inv.
    const float determinant = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Transform result;
    // Made complex before the elements are written, otherwise the next fold would replace them
    // with the identity. It also leaves the identity ready for the failure return.
    result.MakeComplex();
    // An overflow or NaN in the elements shows up as a determinant that is not finite and is
    // treated like a singular matrix. Small non-zero determinants are accepted.
    if (determinant == 0 || !std::isfinite(determinant)) {
        if (ok)
            *ok = false;
        return result;
    }
    for (int i = 0; i < 16; ++i)
        result.m[i / 4][i % 4] = inv[i] / determinant;
    if (ok)
        *ok = true;
    return result;
}

Vector3 Transform::TransformPoint(float x, float y, float z) const
{
    // w is taken as 1, so the translation always applies. The bottom matrix row is not evaluated
    // and there is no division by w.
    fold();
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3],
            m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3],
            m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]};
}

Vector4 Transform::TransformPoint(float x, float y, float z, float w) const
{
    // With w = 0 the translation column drops out and the vector is transformed as a direction.
    // The resulting w is returned undivided.
    fold();
    return {m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3] * w,
            m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3] * w,
            m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3] * w,
            m[3][0] * x + m[3][1] * y + m[3][2] * z + m[3][3] * w};
}

bool Transform::IsFlat() const
{
    fold();
    // The comparisons are exact, which is why RotateDegrees snaps its residues. A rotation about z
    // passes; a translation with a non-zero z fails on m[2][3].
    return m[0][2] == 0 && m[1][2] == 0 && m[3][2] == 0 && m[2][0] == 0 && m[2][1] == 0 &&
           m[2][3] == 0 && m[2][2] == 1;
}

float Transform::Get(int row, int col) const
{
    // row and col must lie in 0 to 3; they are not checked.
    fold();
    return m[row][col];
}

void Transform::Set(int row, int col, float value)
{
    // Without this the next fold could overwrite the element just written.
    MakeComplex();
    m[row][col] = value;
}

const float* Transform::Matrix() const
{
    // The pointer leads into this object, so it lasts only as long as the transform, and later
    // changes and folds alter what it shows.
    fold();
    return &m[0][0];
}

bool Transform::operator==(const Transform& other) const
{
    // Both sides are folded first so that a stale matrix cannot make equal transforms differ. The
    // matrices are then compared byte by byte, with no tolerance; forceComplex is not part of the
    // comparison.
    fold();
    other.fold();
    return std::memcmp(m, other.m, sizeof(m)) == 0 && complex == other.complex &&
           hasRotation == other.hasRotation && hasScale == other.hasScale &&
           preTranslateX == other.preTranslateX && preTranslateY == other.preTranslateY &&
           postTranslateX == other.postTranslateX && postTranslateY == other.postTranslateY &&
           scaleX == other.scaleX && scaleY == other.scaleY && rotation == other.rotation;
}

}  // namespace tilvora
