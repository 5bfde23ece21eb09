// 4x4 drawing transforms on column vectors, with a lazily folded simple form.
#pragma once

namespace tilvora {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 1;
};

// A transform starts in a simple form (translation before, an optional scale
// or z rotation, translation after) that is folded into the matrix only when
// the matrix is needed. Any operation the simple form cannot express makes it
// "complex": from then on only the matrix counts. Graphics checks the simple
// form to draw untransformed images by the fast path.
//
// "Applied after" means the new matrix is Op x M: a point goes through M first.
class Transform {
public:
    Transform() { Reset(); }

    // Identity; a transform marked force-complex is complex again at once.
    void Reset();
    // Folds the simple form into the matrix; only the matrix is used afterwards.
    void MakeComplex();
    // Keeps the transform complex across Reset.
    void ForceComplex();

    // Keeps the simple form when possible (see the .cpp); otherwise applies
    // a scale (sx, sy, 1) after the transform.
    void Scale(float sx, float sy);
    void Translate(float x, float y, float z = 0);
    // Rotation by angleDegrees about (axisX, axisY, axisZ), applied after.
    void RotateDegrees(float angleDegrees, float axisX, float axisY, float axisZ);
    // Rotation about z: kept in the simple form on a simple transform without
    // a scale, applied after the matrix otherwise.
    void RotateZ(float radians);

    // Simple-form translations (ignored once the transform is complex).
    void SetPreTranslate(float x, float y);
    void SetPostTranslate(float x, float y);

    // A x B: B is applied to the point first. The result is complex.
    static Transform Multiply(const Transform& a, const Transform& b);
    Transform operator*(const Transform& other) const { return Multiply(*this, other); }
    // The general inverse. A singular matrix has none: the answer is the
    // identity and ok (when given) is set to false.
    Transform Invert(bool* ok = nullptr) const;

    Vector3 TransformPoint(float x, float y, float z = 0) const;
    Vector4 TransformPoint(float x, float y, float z, float w) const;

    // A 2D affine transform: z passes through untouched and nothing mixes into w.
    bool IsFlat() const;

    // Matrix element (row, col), folding the simple form when needed.
    float Get(int row, int col) const;
    // Writes one element; the transform becomes complex first.
    void Set(int row, int col, float value);
    // The 16 elements, row by row (m00, m01, m02, m03, m10, ...).
    const float* Matrix() const;

    bool IsComplex() const { return complex; }
    bool IsForcedComplex() const { return forceComplex; }
    bool HasRotation() const { return hasRotation; }
    bool HasScale() const { return hasScale; }
    float PreTranslateX() const { return preTranslateX; }
    float PreTranslateY() const { return preTranslateY; }
    float PostTranslateX() const { return postTranslateX; }
    float PostTranslateY() const { return postTranslateY; }
    float ScaleX() const { return scaleX; }
    float ScaleY() const { return scaleY; }
    float Rotation() const { return rotation; }   // radians

    // Same matrix (after folding) and same simple form.
    bool operator==(const Transform& other) const;

private:
    void fold() const;
    void applyAfter(const float op[4][4]);

    mutable float m[4][4];
    mutable bool dirty = true;
    bool complex = false;
    bool forceComplex = false;
    bool hasRotation = false;
    bool hasScale = false;
    float preTranslateX = 0, preTranslateY = 0;
    float postTranslateX = 0, postTranslateY = 0;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;   // radians
};

}  // namespace tilvora
