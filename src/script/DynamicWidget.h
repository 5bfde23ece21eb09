// The animated object: a widget with an image and a set of numeric
// properties that scripts set, change over time, oscillate and bind; two
// frame cyclers (image and mask), flashing, clipping, a blend mode, an
// optional shader and a drawing transform built from the properties.
//
// Property writes only set dirty bits (one of four groups); the drawing
// transform and its inverse are rebuilt when the transform group is dirty.
#pragma once

#include "render/Rect.h"
#include "render/Transform.h"
#include "script/PropertyReference.h"
#include "widgets/PassiveWidget.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace tilvora {

class Graphics;
class Image;
class ImageSurface;
class CommandAttributes;
class EasingCurve;
class Shader;
struct GraphicsState;

// The dirty groups of the properties.
namespace DirtyGroup {
constexpr int Position = 0x1;
constexpr int Transform = 0x2;
constexpr int Colour = 0x4;
constexpr int Clip = 0x8;
constexpr int All = 0xF;
}  // namespace DirtyGroup

// What moves an object's properties over time (timed changes, oscillations,
// clamps, controllers). The object owns one at most and runs it in its update.
class PropertyMotions {
public:
    virtual ~PropertyMotions() = default;
    // Steps 2-4 of the object's update: take the oscillations' and clamps'
    // last effect out, advance the timed changes (deleting finished ones),
    // advance and apply the oscillations, apply the clamps.
    virtual void Update(float elapsedTicks) = 0;
    // A running timed change or motion that counts as changing.
    virtual bool IsChanging() const = 0;
    // Deletes every timed change (oscillations and clamps stay).
    virtual void StopAllChanges() = 0;
};

// A colour with float channels; values above 1 brighten.
struct FloatColor {
    float red = 1;
    float green = 1;
    float blue = 1;
    float alpha = 1;
    bool IsWhite() const { return red == 1 && green == 1 && blue == 1 && alpha == 1; }
    bool Exceeds1() const { return red > 1 || green > 1 || blue > 1; }
};

// One of the two frame cyclers.
struct FrameCycler {
    int frame = 0;
    int cycles = 0;        // remaining cycles; 0 = endless
    int step = 1;          // +1 or -1
    int mode = 1;          // 1 forward, -1 back, 0 both ways, 2 random
    int first = 0;
    int last = 0;
    float accumulator = 0; // ticks
    float interval = 0;    // ticks per frame; 0 = stopped ("frame_rate" / "mask_frame_rate")

    bool IsRunning() const { return interval > 0; }
    // Limited cycles left: the owner counts as changing.
    bool IsCounting() const { return interval > 0 && cycles != 0; }
    // Moves on by whole intervals of the accumulated time; answers whether
    // the frame moved. randomBelow(n) gives 0..n-1.
    bool Advance(float elapsedTicks, const std::function<int(int)>& randomBelow);
    // One frame move (the accumulator already reduced).
    void Tick(const std::function<int(int)>& randomBelow);
};

// Flashing: shows and hides the object on integer ticks.
struct FlashState {
    int counter = 0;
    int doubledInterval = 0;  // 0 = not flashing
    int remaining = 0;        // flashes left; 0 = endless

    bool IsActive() const { return doubledInterval > 0; }
    // Starts flashing; answers whether the object is shown at once.
    bool Start(int interval, int cycles, int timerInit);
    // One integer tick while active; answers the new visibility, or -1 when
    // it does not change at this tick.
    int Tick();
};

class DynamicWidget : public PassiveWidget {
public:
    // opacity is taken as its absolute value.
    DynamicWidget(float atX, float atY, Image* image, float opacity = 1.0f);
    ~DynamicWidget() override;

    // --- Properties ---------------------------------------------------------
    // A reference to the named property, marking its group dirty; none for an
    // unknown name.
    float* GetProperty(std::string_view name);
    // The same without marking; group (when given) receives its dirty group
    // (0 for properties outside the groups).
    float* FindProperty(std::string_view name, int* group = nullptr);
    // A property reference (script int) to the named property; 0 when unknown.
    int GetPropertyHandle(std::string_view name);
    // Marks groups dirty after writing properties through references.
    void MarkGroupsDirty(int groups);
    int DirtyGroups() const { return dirtyGroups_; }

    float z = 0;
    float angle = 0;          // degrees
    float scaleX = 1;
    float scaleY = 1;
    float shearX = 0;
    float shearY = 0;
    float shearXOffset = 0;   // pixels
    float shearYOffset = 0;
    float opacity = 1;
    float alpha = 1;
    float red = 1;
    float green = 1;
    float blue = 1;
    FRect absClip{-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f};  // parent coordinates (x1, y1, x2, y2)
    FRect relClip{-1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f};  // own coordinates
    float clock = 0;          // ticks
    float timer = 1;          // time scale of the children

    // --- Image and frames ---------------------------------------------------
    // Also resets an out-of-range frame to 0. With owns, the image is deleted
    // with the object or when replaced.
    void SetImage(Image* image) override;
    void SetOwnedImage(Image* image);
    bool OwnsImage() const { return ownsImage_; }
    int GetFrame() const { return frames_.frame; }
    void SetFrame(int frame);       // clears the accumulator and any crossfade
    int GetMaskFrame() const { return maskFrames_.frame; }
    void SetMaskFrame(int frame);   // clears the mask accumulator
    FrameCycler& Frames() { return frames_; }
    FrameCycler& MaskFrames() { return maskFrames_; }
    Image* GetMaskImage() const { return maskImage_; }
    void SetMaskImage(Image* mask);
    void SetMaskRect(const FRect& rect, bool use) { maskRect_ = rect; useMaskRect_ = use; }
    // fade-to-frame: crossfade from the current frame to frame over time
    // ticks along the curve (none: linear). The same frame does nothing.
    void FadeToFrame(int frame, float timeTicks, std::unique_ptr<EasingCurve> curve);
    void FadeToFrame(int frame, float timeTicks);  // linear
    float GetCrossfade() const { return crossfade_; }
    int GetFadeFromFrame() const { return fadeFromFrame_; }
    // Starts the frame cycler (cycle / cycle-mask). A negative last counts
    // from the end of the cels.
    void StartCycle(FrameCycler& cycler, Image* over, int mode, int first, int last, int cycles, float rate,
                    float accumulator);

    // --- Appearance ---------------------------------------------------------
    void Flip(bool vertical);
    float FlipX() const { return flipX_; }
    float FlipY() const { return flipY_; }
    // Centre offset for rotation and scale (pixels from the image centre).
    void SetCenterOffset(float offsetX, float offsetY, float offsetZ);
    Vector3 GetCenterOffset() const { return centerOffset_; }
    void SetRotationAxis(float axisX, float axisY, float axisZ);  // normalised
    Vector3 GetRotationAxis() const { return rotationAxis_; }
    int blendMode = 0;        // DrawMode
    bool culling = false;
    void SetShader(Shader* shader);
    Shader* GetShader() const { return shader_; }
    // Binds a shader constant to a live property reference (0 unbinds).
    void BindShaderConstant(const std::string& name, int propertyHandle);
    void SetTessellation(int rows, int columns);
    int TessellationRows() const { return tessRows_; }
    int TessellationColumns() const { return tessColumns_; }
    void StartFlash(int interval, int cycles, int timerInit = -20);
    const FlashState& Flash() const { return flash_; }

    bool recursiveTransform = false;
    int recursiveColor = 0;   // 0 off, 1 group, 2 inherit
    bool recursiveClipping = false;
    bool checkPixels = true;
    bool doFinger = false;
    std::string name;         // the script's id of the object
    ButtonListener* buttonListener = nullptr;

    // --- Changing and when-done --------------------------------------------
    // A running timed change or motion, an unfinished flash, or a cycler with
    // limited cycles left.
    bool IsChanging() const;
    void RemoveWhenDone(bool on);
    void HideWhenDone(bool on);
    void StopCrossfadingWhenDone(bool on);
    void StopRecursionWhenDone(bool on);
    void StopAllChanges();   // timed changes and the crossfade
    PropertyMotions* GetMotions() const { return motions_.get(); }
    void SetMotions(std::unique_ptr<PropertyMotions> motions);

    // --- Drawing cache --------------------------------------------------------
    // The object and its children drawn once into a picture of the given
    // size that is shown instead until something inside changes. The
    // picture is filled after 30 undisturbed draws, or at the next draw
    // when immediate.
    void EnableDrawingCache(int cacheWidth, int cacheHeight, bool immediate);
    void DisableDrawingCache();
    bool HasDrawingCache() const { return cache_ != nullptr; }
    // The draws left before the cache is filled (0: it is shown); -1 without one.
    int CacheSettleCount() const;

    // --- Transform ------------------------------------------------------------
    // The drawing transform about the image centre; answers false (and the
    // identity) when every step was skipped.
    bool GetDrawTransform(Transform& out);
    const Transform& DrawTransform();
    bool HasDrawTransform();
    const Transform& InverseDrawTransform();
    // The four corners of the image drawn through the transform, in the
    // object's own coordinates (top-left, top-right, bottom-right, bottom-left).
    void TransformedCorners(Vector3 corners[4]);

    // --- Script commands ----------------------------------------------------
    // Answers a command aimed at this object (its name is
    // attributes.command().name); false when the command is not one of the
    // object's (the caller then tries its own).
    virtual bool HandleObjectCommand(const CommandAttributes& attributes);

    // --- Widget -------------------------------------------------------------
    void UpdateF(double elapsedTicks) override;
    void Update() override;
    void MarkDirty() override;
    void UpdateFAll(ModalFlags& flags, double elapsedTicks) override;
    void Draw(Graphics& graphics) override;
    void DrawAll(ModalFlags& flags, Graphics& graphics) override;
    bool HitTest(float localX, float localY) override;
    // The quick box test (parent coordinates): the scaled size about the
    // centre, or when turned a square of side scaled width + scaled height.
    bool Contains(int pointX, int pointY) override;
    WidgetRect LocalToParent(const WidgetRect& rect) const override;
    WidgetRect ParentToLocal(const WidgetRect& rect) const override;
    void MouseDown(float mouseX, float mouseY, int code) override;
    void MouseUp(float mouseX, float mouseY, int code) override;
    void MouseEnter() override;
    void MouseLeave() override;

    // Colour of the image draw (opacity times each channel); channels above 1
    // are drawn by extra additive passes.
    FloatColor DrawColour() const { return {opacity * red, opacity * green, opacity * blue, opacity * alpha}; }
    // Draws image cel at (x, y) (or through the transform) with colour,
    // adding the additive passes for channels above 1.
    static void DrawWithColour(Graphics& graphics, const FloatColor& colour, const std::function<void()>& draw);

protected:
    // Something to draw: an image here, text in the text objects.
    virtual bool hasContent() const { return GetImage() != nullptr; }
    // The effective clip of this object in its own coordinates.
    FRect ownClip() const;
    // Draws the current image (or the crossfade picture) with the mask,
    // composite, tessellation or transform path; the text objects draw their
    // text instead. The colour is already set.
    virtual void drawImage(Graphics& graphics);
    void drawCel(Graphics& graphics, Image* image, int cel);
    void composeCrossfade(Image* image);
    void drawAsGroup(ModalFlags& flags, Graphics& graphics, const FloatColor& colour);
    // The constant "opacity_threshold", read once.
    static int OpacityThreshold();
    bool carryOutWhenDone();  // answers true when the object removed itself
    bool drawFromCache(ModalFlags& flags, Graphics& graphics, const FloatColor& colour);
    void rebuildTransform();

private:
    bool ownsImage_ = false;
    FrameCycler frames_;
    FrameCycler maskFrames_;
    Image* maskImage_ = nullptr;
    FRect maskRect_;
    bool useMaskRect_ = false;
    int fadeFromFrame_ = 0;
    float crossfade_ = 0;
    float crossfadeProgress_ = 1;
    float crossfadeRate_ = 0;
    std::unique_ptr<EasingCurve> crossfadeCurve_;
    std::unique_ptr<ImageSurface> crossfadeSurface_;
    FlashState flash_;
    float flipX_ = 1;
    float flipY_ = 1;
    Vector3 centerOffset_;
    Vector3 rotationAxis_{0, 0, 1};
    Shader* shader_ = nullptr;
    std::map<std::string, int> shaderConstants_;  // constant name -> property reference
    int tessRows_ = 1;
    int tessColumns_ = 1;
    bool tessellated_ = false;
    bool removeWhenDone_ = false;
    bool hideWhenDone_ = false;
    bool stopCrossfadingWhenDone_ = false;
    bool stopRecursionWhenDone_ = false;
    std::unique_ptr<PropertyMotions> motions_;
    int dirtyGroups_ = DirtyGroup::All;
    Transform transform_;
    Transform inverse_;
    bool hasTransform_ = false;
    std::map<std::string, PropertyBinding, std::less<>> handles_;
    struct DrawingCache;
    std::unique_ptr<DrawingCache> cache_;
};

}  // namespace tilvora
