// The animated object: properties, update, frame cyclers, flashing, the
// drawing transform, drawing and the appearance commands.
#include "script/DynamicWidget.h"

#include "render/DrawMode.h"
#include "render/Graphics.h"
#include "render/Image.h"
#include "render/Shader.h"
#include "script/Constants.h"
#include "script/Random.h"
#include "render/Assets.h"
#include "script/CommandAttributes.h"
#include "script/Controllers.h"
#include "script/Curves.h"
#include "script/ScriptCommand.h"
#include "script/ScriptShaders.h"
#include "widgets/WidgetManager.h"

#include <algorithm>
#include <cmath>

namespace tilvora {

namespace {

// The property table: script name, where the float lives, its dirty group.
struct PropertyEntry {
    std::string_view name;
    // Takes the object as an argument so one constant table serves all objects. The address points
    // into that object and is valid only while it lives.
    float* (*locate)(DynamicWidget&);
    // A group of 0 sets no dirty bit of its own; GetProperty still calls MarkDirty for such a
    // property.
    int group;
};

// x and y live in the widget base; everything else in the object.
struct PositionAccess : DynamicWidget {
    // The member is named through PositionAccess because a derived class may reach base members
    // that are closed to outsiders. The resulting pointer still belongs to the base, so it can be
    // applied to a plain DynamicWidget.
    static float* X(DynamicWidget& object) { return &(object.*(&PositionAccess::x)); }
    static float* Y(DynamicWidget& object) { return &(object.*(&PositionAccess::y)); }
};

// The lambda captures nothing, so it converts to the plain function pointer in the table. The
// expression has to call the object "o".
#define TILVORA_FIELD(expression) [](DynamicWidget& o) -> float* { return &(expression); }

// The clip rectangles hold two corners, not a corner and a size: "width" and "height" store x2 and
// y2, which clipCorners converts before use.
const PropertyEntry propertyTable[] = {
    {"x", PositionAccess::X, DirtyGroup::Position},
    {"y", PositionAccess::Y, DirtyGroup::Position},
    {"z", TILVORA_FIELD(o.z), DirtyGroup::Transform},
    {"angle", TILVORA_FIELD(o.angle), DirtyGroup::Transform},
    {"scale_x", TILVORA_FIELD(o.scaleX), DirtyGroup::Transform},
    {"scale_y", TILVORA_FIELD(o.scaleY), DirtyGroup::Transform},
    {"shear_x", TILVORA_FIELD(o.shearX), DirtyGroup::Transform},
    {"shear_y", TILVORA_FIELD(o.shearY), DirtyGroup::Transform},
    {"shear_x_offset", TILVORA_FIELD(o.shearXOffset), DirtyGroup::Transform},
    {"shear_y_offset", TILVORA_FIELD(o.shearYOffset), DirtyGroup::Transform},
    {"opacity", TILVORA_FIELD(o.opacity), DirtyGroup::Colour},
    {"alpha", TILVORA_FIELD(o.alpha), DirtyGroup::Colour},
    {"red", TILVORA_FIELD(o.red), DirtyGroup::Colour},
    {"green", TILVORA_FIELD(o.green), DirtyGroup::Colour},
    {"blue", TILVORA_FIELD(o.blue), DirtyGroup::Colour},
    {"frame_rate", TILVORA_FIELD(o.Frames().interval), 0},
    {"mask_frame_rate", TILVORA_FIELD(o.MaskFrames().interval), 0},
    {"abs_clip_x1", TILVORA_FIELD(o.absClip.x), DirtyGroup::Clip},
    {"abs_clip_y1", TILVORA_FIELD(o.absClip.y), DirtyGroup::Clip},
    {"abs_clip_x2", TILVORA_FIELD(o.absClip.width), DirtyGroup::Clip},
    {"abs_clip_y2", TILVORA_FIELD(o.absClip.height), DirtyGroup::Clip},
    {"rel_clip_x1", TILVORA_FIELD(o.relClip.x), DirtyGroup::Clip},
    {"rel_clip_y1", TILVORA_FIELD(o.relClip.y), DirtyGroup::Clip},
    {"rel_clip_x2", TILVORA_FIELD(o.relClip.width), DirtyGroup::Clip},
    {"rel_clip_y2", TILVORA_FIELD(o.relClip.height), DirtyGroup::Clip},
    {"clock", TILVORA_FIELD(o.clock), 0},
    {"timer", TILVORA_FIELD(o.timer), 0},
};

#undef TILVORA_FIELD

const PropertyEntry* findEntry(std::string_view name)
{
    for (const PropertyEntry& entry : propertyTable)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// Script attribute value meaning "keep the old value" (set-center).
constexpr float kKeepValue = 268435456.0f;

// More additive passes than this add nothing visible (each pass adds a
// whole 1.0 to a channel that is already saturated).
constexpr int kMaxExtraPasses = 8;

// Answers 0 for an empty range without calling Random.
int randomBelow(int n)
{
    return n > 0 ? Random(n) : 0;
}

// For example, corners (10, 20, 110, 70) become the rectangle at (10, 20) with size 100 x 50.
FRect clipCorners(const FRect& corners)  // (x1, y1, x2, y2) -> rectangle
{
    return FRect(corners.x, corners.y, corners.width - corners.x, corners.height - corners.y);
}

}  // namespace

// ---------------------------------------------------------------- frame cycler

void FrameCycler::Tick(const std::function<int(int)>& random)
{
    // Random mode draws a frame from first..last that differs from the current one. It never looks
    // at cycles, so it runs until the interval is cleared or another cycle is started.
    if (mode == 2) {
        const int count = last - first + 1;
        // With a single frame there is nothing different to pick, so the frame simply settles on
        // it.
        if (count <= 1) {
            frame = first;
            return;
        }
        // A frame outside the range needs no exclusion, so all count frames are candidates.
        if (frame < first || frame > last) {
            frame = first + random(count);
            return;
        }
        // Draws from one value fewer and skips over the current frame, so no retry is needed. With
        // first 2, last 5 and frame 3, random(3) gives 2, 3 or 4, and the shift turns these into
        // 2, 4 or 5.
        int next = first + random(count - 1);
        if (next >= frame)
            ++next;
        frame = next;
        return;
    }
    frame += step;
    bool counted = false;
    bool wrapped = false;
    // Mode 0 runs there and back. It turns on reaching an end, not on passing it, so the end
    // frames are not doubled: 0..3 plays 0 1 2 3 2 1 0 1. Each turn uses up one cycle, so a full
    // trip there and back costs two.
    if (mode == 0) {
        if (step > 0 && frame >= last) {
            step = -1;
            counted = true;
        } else if (step < 0 && frame <= first) {
            step = 1;
            counted = true;
        }
        // Pulls in a frame that started outside the range, and holds a one-frame range still while
        // the step keeps turning.
        if (frame > last)
            frame = last;
        if (frame < first)
            frame = first;
    } else if (step > 0) {
        // Only running past the last frame counts as a cycle. A frame below first, such as 0 in a
        // range 5..9, jumps to first without using one up.
        if (frame > last || frame < first) {
            counted = frame > last;
            wrapped = true;
        }
    } else if (frame < first || frame > last) {
        // The mirror case for running backwards: passing below first counts, coming in from above
        // last does not.
        counted = frame < first;
        wrapped = true;
    }
    // A cycles value of 0 means endless, because the decrement is then not reached. Using up the
    // last cycle clears interval, which is what stops Advance.
    if (counted && cycles != 0 && --cycles == 0) {
        interval = 0;
        // The frame has already stepped out of the range, so the step is undone: one forward cycle
        // over 0..3 reaches 4 and ends on 3. In mode 0 the frame already stands on an end.
        if (wrapped)
            frame -= step;  // stays on the frame before the wrap
        return;
    }
    if (wrapped)
        frame = step > 0 ? first : last;
}

// The interval is the number of ticks one frame lasts, and what is left over carries to the next
// call. With interval 5, empty accumulator and 12 elapsed ticks, the frame moves twice and 2 ticks
// remain. Zero or less means the cycler stands still.
bool FrameCycler::Advance(float elapsedTicks, const std::function<int(int)>& random)
{
    if (interval <= 0)
        return false;
    accumulator += elapsedTicks;
    bool moved = false;
    // The interval is tested again on each pass because Tick may clear it. Without that test the
    // loop would subtract 0 for ever.
    while (interval > 0 && accumulator >= interval) {
        accumulator -= interval;
        Tick(random);
        moved = true;
    }
    return moved;
}

// ---------------------------------------------------------------- flash

bool FlashState::Start(int interval, int cycles, int timerInit)
{
    // The counter runs through a period of twice the interval, shown in the first half and hidden
    // in the second. A cycles value of 0 flashes without end, and an interval of 0 or less turns
    // flashing off.
    counter = timerInit;
    doubledInterval = interval > 0 ? 2 * interval : 0;
    remaining = cycles;
    // Answers whether the object is to be visible right away. A negative timerInit therefore
    // starts hidden and delays the first appearance until the counter reaches 0.
    return doubledInterval == 0 || (0 <= timerInit && timerInit < interval);
}

// Answers 1 to show, 0 to hide and -1 to leave the visibility as it is.
int FlashState::Tick()
{
    if (doubledInterval <= 0)
        return -1;
    const int half = doubledInterval / 2;
    ++counter;
    // Visibility can change only at multiples of the half period. With interval 10 starting at 0,
    // tick 10 hides and tick 20 wraps the counter to 0 and shows again. A start at -20 answers
    // hidden at -10 and shown at 0.
    if (counter % half != 0)
        return -1;
    if (counter >= doubledInterval) {
        counter = 0;
        // Ending the last cycle clears the period, which also makes the test below answer shown,
        // so a counted flash ends visible.
        if (remaining != 0 && --remaining == 0)
            doubledInterval = 0;
    }
    const bool hidden = doubledInterval > 0 && (counter < 0 || counter >= half);
    return hidden ? 0 : 1;
}

// ---------------------------------------------------------------- object

DynamicWidget::DynamicWidget(float atX, float atY, Image* image, float startOpacity)
    : PassiveWidget(atX, atY, image, false)
{
    // Only the magnitude counts: a start opacity of -0.5 gives 0.5.
    opacity = std::fabs(startOpacity);
}

DynamicWidget::~DynamicWidget()
{
    // Resetting here destroys the motions while the object's other members still exist; member
    // destruction begins only after this body.
    motions_.reset();
    // An image given through plain SetImage stays with its owner; only one taken by SetOwnedImage
    // is deleted here.
    if (ownsImage_)
        delete GetImage();
}

float* DynamicWidget::FindProperty(std::string_view propertyName, int* group)
{
    // Looks up without marking anything dirty. An unknown name gives nullptr and group 0.
    const PropertyEntry* entry = findEntry(propertyName);
    if (group)
        *group = entry ? entry->group : 0;
    return entry ? entry->locate(*this) : nullptr;
}

float* DynamicWidget::GetProperty(std::string_view propertyName)
{
    // The caller gets a writable address, and a write through it can't be noticed, so the group is
    // marked dirty in advance. A pointer kept and written later marks nothing by itself; use
    // MarkGroupsDirty then.
    int group = 0;
    float* property = FindProperty(propertyName, &group);
    if (property)
        MarkGroupsDirty(group);
    return property;
}

int DynamicWidget::GetPropertyHandle(std::string_view propertyName)
{
    // One binding is kept per name, so asking again for the same property gives the same handle.
    // An unknown name gives 0, which BindShaderConstant takes as "unbind".
    const auto it = handles_.find(propertyName);
    if (it != handles_.end())
        return it->second.handle();
    float* property = FindProperty(propertyName);
    if (!property)
        return 0;
    // The handle is read from the binding stored in the map, not from the temporary, so it lasts
    // as long as the map entry.
    return handles_.emplace(std::string(propertyName), PropertyBinding(property)).first->second.handle();
}

void DynamicWidget::MarkGroupsDirty(int groups)
{
    // The bits only record what has to be recomputed. The Transform bit is cleared by
    // rebuildTransform when the transform is next asked for.
    dirtyGroups_ |= groups;
    MarkDirty();
}

// ---------------------------------------------------------------- image and frames

void DynamicWidget::SetImage(Image* image)
{
    // An owned image is deleted when another replaces it. Setting the same image again keeps it
    // alive but drops the ownership, so the caller is then responsible for it.
    Image* old = GetImage();
    if (ownsImage_ && old != image)
        delete old;
    ownsImage_ = false;
    PassiveWidget::SetImage(image);
    // The new image may have fewer cels than the old one, so a frame outside it falls back to 0.
    if (image && (frames_.frame < 0 || frames_.frame >= image->GetCelCount()))
        frames_.frame = 0;
    MarkGroupsDirty(DirtyGroup::Transform);
}

void DynamicWidget::SetOwnedImage(Image* image)
{
    // SetImage has to come first because it clears ownsImage_; the other way round the ownership
    // would be lost. A null image owns nothing.
    SetImage(image);
    ownsImage_ = image != nullptr;
}

void DynamicWidget::SetFrame(int frame)
{
    // Also ends a running cross-fade at once, and clears the accumulator so that the new frame
    // gets its full interval in a running cycle.
    frames_.frame = frame;
    frames_.accumulator = 0;
    crossfade_ = 0;
    crossfadeRate_ = 0;
    crossfadeProgress_ = 1;
    MarkDirty();
}

void DynamicWidget::SetMaskFrame(int frame)
{
    maskFrames_.frame = frame;
    maskFrames_.accumulator = 0;
    MarkDirty();
}

void DynamicWidget::SetMaskImage(Image* mask)
{
    maskImage_ = mask;
    MarkDirty();
}

void DynamicWidget::FadeToFrame(int frame, float timeTicks)
{
    FadeToFrame(frame, timeTicks, nullptr);
}

void DynamicWidget::FadeToFrame(int frame, float timeTicks, std::unique_ptr<EasingCurve> curve)
{
    // During a fade the current frame is already the target, so asking for the same target again
    // leaves the running fade undisturbed.
    if (frame == frames_.frame)
        return;
    // When a fade is still running, its target becomes the frame the new fade starts from.
    fadeFromFrame_ = frames_.frame;
    frames_.frame = frame;
    // The value is the weight of the old frame: 1 shows only the old one, 0 only the new one.
    crossfade_ = 1;
    crossfadeCurve_ = std::move(curve);
    // Progress grows by 1 / time per tick: over 20 ticks that is 0.05 a tick, so after 5 ticks
    // without a curve progress is 0.25 and the old frame still weighs 0.75. A time of 0 or less
    // finishes after one tick, not immediately.
    if (timeTicks > 0) {
        crossfadeProgress_ = 0;
        crossfadeRate_ = 1.0f / timeTicks;
    } else {
        crossfadeProgress_ = 0;
        crossfadeRate_ = 1;
    }
    MarkDirty();
}

void DynamicWidget::StartCycle(FrameCycler& cycler, Image* over, int mode, int first, int last, int cycles,
                               float rate, float accumulator)
{
    // Without an image the range is resolved as if there were one cel. The current frame is not
    // moved here; the next Tick brings it into the range.
    const int celCount = over ? over->GetCelCount() : 1;
    cycler.mode = mode;
    cycler.step = mode == -1 ? -1 : 1;
    cycler.first = first;
    // A negative last counts from the end: with 8 cels, -1 means frame 7 and -2 frame 6.
    cycler.last = last < 0 ? celCount + last : last;
    cycler.cycles = cycles;
    cycler.interval = rate;
    cycler.accumulator = accumulator;
    MarkDirty();
}

// ---------------------------------------------------------------- appearance

void DynamicWidget::Flip(bool vertical)
{
    // The flip is a sign kept apart from the scale, so a motion that writes scale_x or scale_y
    // doesn't undo it. Flipping twice restores the picture.
    if (vertical)
        flipY_ = -flipY_;
    else
        flipX_ = -flipX_;
    MarkGroupsDirty(DirtyGroup::Transform);
}

void DynamicWidget::SetCenterOffset(float offsetX, float offsetY, float offsetZ)
{
    // The offset runs from the pivot to the middle of the object, so (0, 0, 0) scales and rotates
    // around the middle.
    centerOffset_ = {offsetX, offsetY, offsetZ};
    MarkGroupsDirty(DirtyGroup::Transform);
}

void DynamicWidget::SetRotationAxis(float axisX, float axisY, float axisZ)
{
    // The axis is stored with length 1. A zero vector has no direction and falls back to the z
    // axis, a turn within the screen plane.
    const float length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    if (length > 0)
        rotationAxis_ = {axisX / length, axisY / length, axisZ / length};
    else
        rotationAxis_ = {0, 0, 1};
    MarkGroupsDirty(DirtyGroup::Transform);
}

void DynamicWidget::SetShader(Shader* shader)
{
    shader_ = shader;
    MarkDirty();
}

void DynamicWidget::BindShaderConstant(const std::string& constantName, int propertyHandle)
{
    // The constant stores a handle, not a value; Draw reads the property anew each time, so the
    // constant follows its changes. A handle of 0 removes the binding.
    if (propertyHandle == 0)
        shaderConstants_.erase(constantName);
    else
        shaderConstants_[constantName] = propertyHandle;
}

void DynamicWidget::SetTessellation(int rows, int columns)
{
    // Counts below 1 are raised to 1, and a 1 x 1 grid turns tessellation off again.
    tessRows_ = std::max(rows, 1);
    tessColumns_ = std::max(columns, 1);
    tessellated_ = tessRows_ > 1 || tessColumns_ > 1;
    MarkDirty();
}

void DynamicWidget::StartFlash(int interval, int cycles, int timerInit)
{
    SetVisible(flash_.Start(interval, cycles, timerInit));
}

// ---------------------------------------------------------------- changing

bool DynamicWidget::IsChanging() const
{
    // This decides when the "when done" requests are carried out. An endless flash is left out, as
    // waiting for it would postpone them for ever.
    if (motions_ && motions_->IsChanging())
        return true;
    if (crossfadeRate_ > 0)
        return true;
    if (flash_.IsActive() && flash_.remaining != 0)
        return true;
    return frames_.IsCounting() || maskFrames_.IsCounting();
}

void DynamicWidget::SetMotions(std::unique_ptr<PropertyMotions> motions)
{
    motions_ = std::move(motions);
}

void DynamicWidget::StopAllChanges()
{
    // The cross-fade jumps to its target frame. Flashing and frame cycling are not touched here,
    // so IsChanging may still answer true afterwards.
    if (motions_)
        motions_->StopAllChanges();
    crossfade_ = 0;
    crossfadeRate_ = 0;
    crossfadeProgress_ = 1;
    MarkDirty();
}

void DynamicWidget::RemoveWhenDone(bool on)
{
    removeWhenDone_ = on;
    // With nothing in progress the removal happens within this call, so a caller must expect the
    // object to have left its parent on return.
    if (on && !IsChanging())
        carryOutWhenDone();
}

void DynamicWidget::HideWhenDone(bool on)
{
    // If the object is idle, carryOutWhenDone runs now and handles whatever other requests are
    // pending too, a removal first.
    hideWhenDone_ = on;
    if (on && !IsChanging())
        carryOutWhenDone();
}

void DynamicWidget::StopCrossfadingWhenDone(bool on)
{
    stopCrossfadingWhenDone_ = on;
    if (on && !IsChanging())
        carryOutWhenDone();
}

void DynamicWidget::StopRecursionWhenDone(bool on)
{
    stopRecursionWhenDone_ = on;
    if (on && !IsChanging())
        carryOutWhenDone();
}

bool DynamicWidget::carryOutWhenDone()
{
    // Each request is cleared before it is acted on, so it takes effect once. Removal comes first
    // and returns immediately, so nothing of the object is touched after RemoveSelf; the answer
    // true tells that it was removed.
    if (removeWhenDone_) {
        removeWhenDone_ = false;
        RemoveSelf();
        return true;
    }
    if (hideWhenDone_) {
        hideWhenDone_ = false;
        SetVisible(false);
    }
    if (stopCrossfadingWhenDone_) {
        stopCrossfadingWhenDone_ = false;
        flagsAdd &= ~WidgetFlag::Group;
        MarkDirty();
    }
    // From here on transform, colour and clip apply to the object's own image in Draw and no
    // longer to its children.
    if (stopRecursionWhenDone_) {
        stopRecursionWhenDone_ = false;
        recursiveTransform = false;
        recursiveColor = 0;
        recursiveClipping = false;
        MarkDirty();
    }
    return false;
}

// ---------------------------------------------------------------- update

void DynamicWidget::UpdateF(double elapsed)
{
    const float elapsedTicks = static_cast<float>(elapsed);
    clock += elapsedTicks;
    if (motions_)
        motions_->Update(elapsedTicks);
    if (crossfadeRate_ > 0) {
        // Progress stops at exactly 1 even when a long update overshoots it.
        crossfadeProgress_ = std::min(1.0f, crossfadeProgress_ + crossfadeRate_ * elapsedTicks);
        const float covered = crossfadeCurve_ ? crossfadeCurve_->Evaluate(crossfadeProgress_) : crossfadeProgress_;
        crossfade_ = 1 - covered;
        // The end state is set outright, so the old frame is gone even if the curve does not
        // answer 1 at its end.
        if (crossfadeProgress_ >= 1) {
            crossfade_ = 0;
            crossfadeRate_ = 0;
        }
        MarkDirty();
    }
    static const std::function<int(int)> random = randomBelow;
    if (frames_.Advance(elapsedTicks, random))
        MarkDirty();
    if (maskFrames_.Advance(elapsedTicks, random))
        MarkDirty();
    // Checked last, so that a change which ended in this very update is acted on without delay,
    // and because a removal must not be followed by further work on the object.
    if ((removeWhenDone_ || hideWhenDone_ || stopCrossfadingWhenDone_ || stopRecursionWhenDone_) && !IsChanging())
        carryOutWhenDone();
}

void DynamicWidget::Update()
{
    // The flash advances one step per Update call, not by elapsed time. Between its turning points
    // it leaves the visibility alone.
    if (flash_.IsActive()) {
        const int shown = flash_.Tick();
        if (shown >= 0)
            SetVisible(shown == 1);
    }
    // Repeats on each update while the button is held, and pauses while the pointer is off the
    // object.
    if (isDown && isOver && buttonListener)
        buttonListener->ButtonHeldTick(id);
}

void DynamicWidget::UpdateFAll(ModalFlags& flags, double elapsed)
{
    // The modal flags are shared along the walk over the widgets, so over and under are put back
    // at the end to keep this object's changes from its siblings.
    ModalFlags saved = flags;
    flags.Modify(flagsAdd, flagsRemove);
    if ((flags.Get() & WidgetFlag::Update) && static_cast<WidgetContainer*>(manager) != this)
        UpdateFChecked(elapsed);
    // The timer property scales time for the children only; the object itself received the plain
    // elapsed time. With timer 0.5 and 2 elapsed ticks the children get 1, and with 0 their time
    // stands still.
    updateChildren(flags, true, elapsed * timer);
    flags.over = saved.over;
    flags.under = saved.under;
}

// ---------------------------------------------------------------- transform

void DynamicWidget::rebuildTransform()
{
    // Builds the transform in coordinates whose origin is the middle of the object. The order is
    // shear, move the pivot to the origin, flip and scale, rotate, move back, then shift by z.
    // Changing the order changes the picture: scale and rotation have to stand between the two
    // pivot moves, or they would also displace the pivot.
    dirtyGroups_ &= ~DirtyGroup::Transform;
    transform_.Reset();
    bool any = false;
    if (shearX != 0 || shearY != 0) {
        // x' = x + shear_x (y - shear_y_offset), y' = y + shear_y (x - shear_x_offset)
        transform_.MakeComplex();
        transform_.Set(0, 1, shearX);
        transform_.Set(0, 3, -shearX * shearYOffset);
        transform_.Set(1, 0, shearY);
        transform_.Set(1, 3, -shearY * shearXOffset);
        any = true;
    }
    // With width 100 and a pivot at x 20, the offset is 30: the pivot lies at -30 from the middle
    // and this move takes it to 0.
    const bool hasCentre = centerOffset_.x != 0 || centerOffset_.y != 0 || centerOffset_.z != 0;
    if (hasCentre) {
        transform_.Translate(centerOffset_.x, centerOffset_.y, centerOffset_.z);
        any = true;
    }
    // A flip is a negative scale, so it goes around the same pivot as the scaling.
    const float sx = scaleX * flipX_;
    const float sy = scaleY * flipY_;
    if (sx != 1 || sy != 1) {
        transform_.Scale(sx, sy);
        any = true;
    }
    if (angle != 0) {
        transform_.RotateDegrees(angle, rotationAxis_.x, rotationAxis_.y, rotationAxis_.z);
        any = true;
    }
    if (hasCentre)
        transform_.Translate(-centerOffset_.x, -centerOffset_.y, -centerOffset_.z);
    if (z != 0) {
        transform_.Translate(0, 0, z);
        any = true;
    }
    // When no step applied, drawing can take its untransformed path. The inverse is kept in step
    // here because hit tests and ParentToLocal read it directly.
    hasTransform_ = any;
    if (any)
        inverse_ = transform_.Invert();
    else
        inverse_.Reset();
}

bool DynamicWidget::HasDrawTransform()
{
    // The one place where a pending rebuild is carried out. Code reading transform_ or inverse_
    // directly has to call this first.
    if (dirtyGroups_ & DirtyGroup::Transform)
        rebuildTransform();
    return hasTransform_;
}

const Transform& DynamicWidget::DrawTransform()
{
    HasDrawTransform();
    return transform_;
}

bool DynamicWidget::GetDrawTransform(Transform& out)
{
    // The output is filled even when the answer is false; it then holds the reset transform.
    const bool has = HasDrawTransform();
    out = transform_;
    return has;
}

const Transform& DynamicWidget::InverseDrawTransform()
{
    HasDrawTransform();
    return inverse_;
}

void DynamicWidget::TransformedCorners(Vector3 corners[4])
{
    // The transform works around the middle, so half the size is subtracted before and added
    // after. The results are relative to the object's own corner: x and y are not included.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float points[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    const Transform& t = DrawTransform();
    for (int i = 0; i < 4; ++i) {
        Vector3 p = t.TransformPoint(points[i][0] - w / 2, points[i][1] - h / 2);
        corners[i] = {p.x + w / 2, p.y + h / 2, p.z};
    }
}

WidgetRect DynamicWidget::LocalToParent(const WidgetRect& rect) const
{
    // Without recursiveTransform the transform affects only the object's own image, so its
    // children sit at their plain positions.
    if (!recursiveTransform)
        return PassiveWidget::LocalToParent(rect);
    // A const method may still have to trigger the postponed rebuild, hence the cast.
    auto* self = const_cast<DynamicWidget*>(this);
    if (!self->HasDrawTransform())
        return PassiveWidget::LocalToParent(rect);
    const float halfW = static_cast<float>(width) / 2, halfH = static_cast<float>(height) / 2;
    const Vector4 p = transform_.TransformPoint(rect.x - halfW, rect.y - halfH, 0, rect.w);
    WidgetRect result = rect;
    // Divides out the homogeneous coordinate, since a turn or shift out of the plane can change w.
    // A w of 0 is treated as 1 to avoid dividing by zero.
    const float w = p.w != 0 ? p.w : 1;
    result.x = p.x / w + halfW + x;
    result.y = p.y / w + halfH + y;
    result.w = 1;
    return result;
}

WidgetRect DynamicWidget::ParentToLocal(const WidgetRect& rect) const
{
    if (!recursiveTransform)
        return PassiveWidget::ParentToLocal(rect);
    auto* self = const_cast<DynamicWidget*>(this);
    if (!self->HasDrawTransform())
        return PassiveWidget::ParentToLocal(rect);
    const float halfW = static_cast<float>(width) / 2, halfH = static_cast<float>(height) / 2;
    // Undoes LocalToParent in reverse order: take off the position and half the size, apply the
    // inverse, then add half the size back.
    const Vector4 p = inverse_.TransformPoint(rect.x - x - halfW, rect.y - y - halfH, 0, rect.w);
    WidgetRect result = rect;
    const float w = p.w != 0 ? p.w : 1;
    result.x = p.x / w + halfW;
    result.y = p.y / w + halfH;
    result.w = 1;
    return result;
}

// ---------------------------------------------------------------- hit test

bool DynamicWidget::HitTest(float localX, float localY)
{
    Image* image = GetImage();
    if (!image)
        return Widget::HitTest(localX, localY);
    // The clip is tested before the transform is undone, because Draw also sets it in
    // untransformed coordinates.
    if (!ownClip().Contains(localX, localY))
        return false;
    float imageX = localX, imageY = localY;
    // Maps the point back onto the untransformed image. With recursiveTransform it is
    // ParentToLocal that undoes the transform, and doing it here too would apply the inverse
    // twice.
    if (!recursiveTransform && HasDrawTransform()) {
        const float halfW = static_cast<float>(width) / 2, halfH = static_cast<float>(height) / 2;
        const Vector3 p = inverse_.TransformPoint(localX - halfW, localY - halfH);
        imageX = p.x + halfW;
        imageY = p.y + halfH;
    }
    if (imageX < 0 || imageY < 0 || imageX >= static_cast<float>(width) || imageY >= static_cast<float>(height))
        return false;
    // Without a pixel check, or without pixels to read, the whole image rectangle counts as a hit.
    if (!checkPixels || !image->HasDirectPixels())
        return true;
    if (opacity <= 0)
        return false;
    const std::uint32_t pixel =
        image->GetPixel(static_cast<int>(imageX), static_cast<int>(imageY), frames_.frame);
    // The top byte is the pixel's alpha. The comparison is strict, so with a threshold of 0 fully
    // transparent pixels miss and alpha 1 already hits.
    return static_cast<int>(pixel >> 24) > OpacityThreshold();
}

bool DynamicWidget::Contains(int pointX, int pointY)
{
    // A coarse box test around the middle that ignores shear, pivot and pixels.
    const float scaledWidth = static_cast<float>(width) * std::fabs(scaleX);
    const float scaledHeight = static_cast<float>(height) * std::fabs(scaleY);
    const float centreX = x + static_cast<float>(width) / 2;
    const float centreY = y + static_cast<float>(height) / 2;
    float halfWidth = scaledWidth / 2, halfHeight = scaledHeight / 2;
    // A rotated object is tested against a square large enough for any turn around its middle: at
    // 30 x 40 the half side is 35, while the corners are only 25 away from the middle.
    if (angle != 0)
        halfWidth = halfHeight = (scaledWidth + scaledHeight) / 2;
    const float px = static_cast<float>(pointX), py = static_cast<float>(pointY);
    return px >= centreX - halfWidth && px < centreX + halfWidth && py >= centreY - halfHeight &&
           py < centreY + halfHeight;
}

int DynamicWidget::OpacityThreshold()
{
    // The constant is read on the first call and kept for all objects, so later changes to it have
    // no effect. Negative values become 0, which also keeps -1 free to mean "not read yet".
    static int threshold = -1;
    if (threshold < 0)
        threshold = std::max(0, GetConstantInt("opacity_threshold"));
    return threshold;
}

// ---------------------------------------------------------------- mouse

void DynamicWidget::MouseDown(float mouseX, float mouseY, int code)
{
    PassiveWidget::MouseDown(mouseX, mouseY, code);
    if (buttonListener)
        buttonListener->ButtonPressedCode(id, code);
}

void DynamicWidget::MouseUp(float mouseX, float mouseY, int code)
{
    PassiveWidget::MouseUp(mouseX, mouseY, code);
    // A release away from the object is not reported, so dragging off it cancels the press.
    if (buttonListener && isOver)
        buttonListener->ButtonDepressed(id);
}

void DynamicWidget::MouseEnter()
{
    PassiveWidget::MouseEnter();
    if (buttonListener)
        buttonListener->ButtonEntered(id);
}

void DynamicWidget::MouseLeave()
{
    PassiveWidget::MouseLeave();
    if (buttonListener)
        buttonListener->ButtonLeft(id);
}

// ---------------------------------------------------------------- drawing

FRect DynamicWidget::ownClip() const
{
    // The absolute clip is given in the parent's coordinates and is shifted into the object's own:
    // abs_clip_x1 at 100 with x at 30 becomes 70. Both clips apply, so only their overlap remains.
    FRect absolute = clipCorners(absClip);
    absolute.x -= x;
    absolute.y -= y;
    return absolute.Intersection(clipCorners(relClip));
}

void DynamicWidget::DrawWithColour(Graphics& graphics, const FloatColor& colour, const std::function<void()>& draw)
{
    // Colours brighter than 1 are built from several passes. Red 2.5 with green and blue at 1
    // draws white first, then adds red 1, then red 0.5. Draw mode and colour stay changed
    // afterwards, so callers that go on drawing have to restore them.
    auto clamped = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
    graphics.SetColorizeImages(true);
    graphics.SetColor(
        Color::FromFloats(clamped(colour.red), clamped(colour.green), clamped(colour.blue), clamped(colour.alpha)));
    draw();
    FloatColor extra = colour;
    for (int pass = 0; extra.Exceeds1() && pass < kMaxExtraPasses; ++pass) {
        extra.red -= 1;
        extra.green -= 1;
        extra.blue -= 1;
        graphics.SetDrawMode(DrawMode::Additive);
        graphics.SetColor(Color::FromFloats(clamped(extra.red), clamped(extra.green), clamped(extra.blue), 0));
        draw();
    }
}

void DynamicWidget::Draw(Graphics& graphics)
{
    if (!hasContent() || opacity <= 0)
        return;
    // With recursiveClipping DrawAll has already set the clip, for the children as well.
    if (!recursiveClipping) {
        const FRect clip = ownClip();
        graphics.ClipRect(clip.x, clip.y, clip.width, clip.height);
    }
    graphics.SetDrawMode(blendMode);
    graphics.SetCulling(culling);
    // Bound constants are refreshed before each draw, so a motion on the property animates the
    // shader.
    if (shader_) {
        for (const auto& [constantName, handle] : shaderConstants_)
            shader_->SetFloat(constantName, ReadPropertyReal(handle));
        graphics.SetShader(shader_);
    }
    // A recursive colour is applied to the whole subtree by DrawAll or the cache; using it here as
    // well would apply it twice.
    const FloatColor colour = recursiveColor != 0 ? FloatColor{} : DrawColour();
    DrawWithColour(graphics, colour, [&] { drawImage(graphics); });
}

void DynamicWidget::drawImage(Graphics& graphics)
{
    Image* image = GetImage();
    int cel = frames_.frame;
    // Only a real mix needs the extra surface. At 1 or more, which a curve dipping below 0 can
    // also produce, the old cel is drawn directly, and at 0 or less the new one.
    if (crossfade_ > 0 && crossfade_ < 1) {
        composeCrossfade(image);
        if (crossfadeSurface_) {
            image = crossfadeSurface_.get();
            cel = 0;
        }
    } else if (crossfade_ >= 1) {
        cel = fadeFromFrame_;
    }
    drawCel(graphics, image, cel);
}

// The two cels are added with weights crossfade and 1 - crossfade into a
// cleared picture, so the mix is a true blend whatever lies behind.
void DynamicWidget::composeCrossfade(Image* image)
{
    const int w = image->GetWidth(), h = image->GetHeight();
    if (w <= 0 || h <= 0)
        return;
    // The surface is kept between draws. When its size still fits it has to be cleared, or the new
    // sum would be added on top of the previous picture.
    if (!crossfadeSurface_) {
        crossfadeSurface_ = std::make_unique<ImageSurface>(true);
        crossfadeSurface_->Resize(w, h);
    } else if (crossfadeSurface_->GetWidth() != w || crossfadeSurface_->GetHeight() != h) {
        crossfadeSurface_->Resize(w, h);
    } else {
        crossfadeSurface_->Clear();
    }
    Graphics layer(crossfadeSurface_.get());
    layer.SetDrawMode(DrawMode::Additive);
    layer.SetColorizeImages(true);
    const float from = crossfade_, to = 1 - crossfade_;
    // All four channels get the same weight, so alpha mixes along with the colour. At a crossfade
    // of 0.25 the picture holds a quarter of the old cel and three quarters of the new.
    layer.SetColor(Color::FromFloats(from, from, from, from));
    layer.DrawImage(image, 0, 0, fadeFromFrame_);
    layer.SetColor(Color::FromFloats(to, to, to, to));
    layer.DrawImage(image, 0, 0, frames_.frame);
    // The surface is about to be used as an image, so pending draws have to reach it first.
    layer.FlushBatch();
}

void DynamicWidget::drawCel(Graphics& graphics, Image* image, int cel)
{
    const float centreX = static_cast<float>(image->GetWidth()) / 2;
    const float centreY = static_cast<float>(image->GetHeight()) / 2;
    // The cases are tried in a fixed order and the first that fits wins: mask, composite mode,
    // tessellation, plain image.
    if (maskImage_) {
        const FRect maskSource = useMaskRect_ ? maskRect_ : FRect(maskImage_->GetCelRect(maskFrames_.frame));
        graphics.DrawImageMasked(image, maskImage_, maskSource, 0, 0, FRect(image->GetCelRect(cel)));
        return;
    }
    // With recursiveTransform the transform already sits in the graphics state, set by DrawAll, so
    // it must not be applied to the image again. The call also brings transform_ up to date for
    // the uses below.
    const bool transformed = !recursiveTransform && HasDrawTransform();
    if (IsCompositeDrawMode(blendMode)) {
        if (transformed)
            graphics.DrawImageCompositeTransformed(image, transform_, cel, centreX, centreY);
        else
            graphics.DrawImageComposite(image, 0, 0, FRect(0, 0, centreX * 2, centreY * 2), cel);
        return;
    }
    if (tessellated_) {
        graphics.DrawImageTessellated(image, cel, recursiveTransform ? Transform() : DrawTransform(), tessRows_,
                                      tessColumns_, centreX, centreY);
        return;
    }
    if (!transformed)
        graphics.DrawImage(image, 0, 0, cel);
    else
        graphics.DrawImageTransformed(image, transform_, cel, centreX, centreY);
}

void DynamicWidget::DrawAll(ModalFlags& flags, Graphics& graphics)
{
    // Set before the transform is multiplied in, and valid for the object and its children
    // together.
    if (recursiveClipping) {
        const FRect clip = ownClip();
        graphics.ClipRect(clip.x, clip.y, clip.width, clip.height);
    }
    const FloatColor colour = DrawColour();
    // Mode 2 multiplies the colour into the graphics state, so each widget below is tinted
    // separately. The colour is clamped, so it can't brighten beyond 1. Mode 1 treats the subtree
    // as one picture instead.
    if (recursiveColor == 2) {
        if (opacity <= 0)
            return;
        auto clamped = [](float value) { return std::clamp(value, 0.0f, 1.0f); };
        graphics.ModulateColor(
            Color::FromFloats(clamped(colour.red), clamped(colour.green), clamped(colour.blue), clamped(colour.alpha)));
    }
    if (recursiveTransform && HasDrawTransform()) {
        // The graphics transform works in target coordinates, while transform_ expects the
        // object's middle at the origin. The middle is therefore moved to the origin, transformed
        // and moved back; an object of 100 x 60 at (200, 100) turns around (250, 130).
        const float pointX = graphics.GetTranslateX() + static_cast<float>(width) / 2;
        const float pointY = graphics.GetTranslateY() + static_cast<float>(height) / 2;
        Transform about;
        about.Translate(-pointX, -pointY);
        about = Transform::Multiply(transform_, about);
        about.Translate(pointX, pointY);
        graphics.MultiplyTransform(about);
    }
    // Tried before the group colour because drawFromCache applies that colour itself.
    if (cache_ && drawFromCache(flags, graphics, colour))
        return;
    // A white colour changes nothing, so the detour over a surface is spared.
    if (recursiveColor == 1 && !colour.IsWhite()) {
        if (opacity <= 0)
            return;
        drawAsGroup(flags, graphics, colour);
        return;
    }
    PassiveWidget::DrawAll(flags, graphics);
}

// ---------------------------------------------------------------- drawing cache

namespace {
constexpr int kCacheSettleDraws = 30;
}

struct DynamicWidget::DrawingCache {
    // The watcher lasts exactly as long as the cache, and while one exists marks climb the parent
    // chain to reach it. Copying is forbidden so that the calls stay paired.
    DrawingCache() { AddSubtreeWatcher(); }
    ~DrawingCache() { RemoveSubtreeWatcher(); }
    DrawingCache(const DrawingCache&) = delete;
    DrawingCache& operator=(const DrawingCache&) = delete;

    std::unique_ptr<ImageSurface> image;
    FRect area;
    // When set, the picture holds the object at its place on the target, so moving the object
    // makes the picture out of date.
    bool followsOffset = true;
    float offsetX = 0;
    float offsetY = 0;
    bool offsetKnown = false;
    // Above 1 it counts down draws made directly, at 1 the next usable draw fills the picture, and
    // at 0 the picture is valid.
    int settle = kCacheSettleDraws;
};

void DynamicWidget::EnableDrawingCache(int cacheWidth, int cacheHeight, bool immediate)
{
    // A second call keeps the existing cache, its size included; disable it first to change these.
    if (cache_)
        return;
    cache_ = std::make_unique<DrawingCache>();
    cache_->image = std::make_unique<ImageSurface>(true);
    cache_->image->Resize(std::max(cacheWidth, 1), std::max(cacheHeight, 1));
    cache_->area = FRect(0, 0, static_cast<float>(std::max(cacheWidth, 1)), static_cast<float>(std::max(cacheHeight, 1)));
    // Immediate applies to the first fill only; after any later change the full count is waited
    // for again.
    cache_->settle = immediate ? 1 : kCacheSettleDraws;
}

void DynamicWidget::DisableDrawingCache()
{
    cache_.reset();
}

int DynamicWidget::CacheSettleCount() const
{
    return cache_ ? cache_->settle : -1;
}

// A change anywhere inside a cached object, of any widget class (marking
// goes up the parent chain while a cache exists), makes the cache settle
// again before it is refilled.
void DynamicWidget::MarkDirty()
{
    if (cache_)
        cache_->settle = kCacheSettleDraws;
    PassiveWidget::MarkDirty();
}

// Answers true when the cached picture was drawn instead of the object and
// its children; false when they are to be drawn directly.
bool DynamicWidget::drawFromCache(ModalFlags& flags, Graphics& graphics, const FloatColor& colour)
{
    const GraphicsState outer = graphics.GetState();
    // The picture is used only under a plain graphics state. Otherwise the object is drawn
    // directly and the count does not advance.
    if (outer.drawMode != DrawMode::Normal || outer.culling || outer.shader || outer.hasTransform)
        return false;
    DrawingCache& cache = *cache_;
    if (cache.followsOffset && (outer.translateX != cache.offsetX || outer.translateY != cache.offsetY)) {
        // The first draw only learns where the object is drawn; a later
        // move makes the picture settle again.
        if (cache.offsetKnown)
            cache.settle = kCacheSettleDraws;
        cache.offsetX = outer.translateX;
        cache.offsetY = outer.translateY;
    }
    cache.offsetKnown = true;
    // From 30, the first 29 undisturbed draws go directly and the 30th fills the picture, so an
    // object that changes constantly doesn't pay for refills.
    if (cache.settle > 1) {
        cache.settle -= 1;
        return false;
    }
    bool refill = cache.settle == 1;
    if (refill)
        cache.settle = 0;
    else
        refill = cache.image->GetRenderSurface() == nullptr;
    if (refill) {
        // Pending draws belong to the outer target and are sent before drawing switches to the
        // picture.
        graphics.FlushBatch();
        Graphics inner(cache.image.get());
        GraphicsState innerState = outer;
        innerState.translateX = 0;
        innerState.translateY = 0;
        innerState.batching = false;
        innerState.grouping = false;
        // The outer modulation is applied when the finished picture is drawn, so it is kept out of
        // the picture itself.
        innerState.hasModulation = false;
        inner.SetState(innerState);
        inner.SetClipRect(cache.area.x, cache.area.y, cache.area.width, cache.area.height);
        inner.ClearRect(static_cast<int>(cache.area.x), static_cast<int>(cache.area.y),
                        static_cast<int>(cache.area.width), static_cast<int>(cache.area.height));
        // Places the content relative to the corner of the cached area. With the area at (0, 0)
        // and the object at (200, 100), it lands at (200, 100) in the picture, which is then drawn
        // without translation.
        inner.Translate(-cache.area.x + (cache.followsOffset ? outer.translateX : 0.0f),
                        -cache.area.y + (cache.followsOffset ? outer.translateY : 0.0f));
        // The marks the drawing itself makes do not unsettle the new picture.
        const int settled = cache.settle;
        PassiveWidget::DrawAll(flags, inner);
        inner.FlushBatch();
        cache.settle = settled;
    }
    GraphicsState shown = outer;
    if (cache.followsOffset) {
        shown.translateX = 0;
        shown.translateY = 0;
    }
    graphics.SetState(shown);
    ImageSurface* picture = cache.image.get();
    const FRect source = cache.area;
    // The colour is applied to the finished picture, so changing it needs no different content. At
    // an opacity of 0 or less nothing is drawn, but the answer stays true because the object has
    // been dealt with.
    if (recursiveColor == 1 && !colour.IsWhite()) {
        if (opacity > 0)
            DrawWithColour(graphics, colour, [&] { graphics.DrawImageCel(picture, source.x, source.y, source); });
    } else {
        graphics.DrawImageCel(picture, source.x, source.y, source);
    }
    // Sends the picture under the state it was drawn with, before the outer state returns.
    graphics.FlushBatch();
    graphics.SetState(outer);
    return true;
}

// The object and its children are drawn into a pooled surface the size of
// the target, which is then drawn once with the colour, so that the group
// fades as one picture.
void DynamicWidget::drawAsGroup(ModalFlags& flags, Graphics& graphics, const FloatColor& colour)
{
    ImageRenderTarget* target = graphics.GetTarget();
    const int targetWidth = target ? target->GetWidth() : 1;
    const int targetHeight = target ? target->GetHeight() : 1;
    std::unique_ptr<ImageSurface> surface = TakeGroupSurface(targetWidth, targetHeight);
    const GraphicsState outer = graphics.GetState();
    graphics.FlushBatch();
    {
        // The inner state keeps the outer translation and transform, so each pixel lands where it
        // would on the target itself. The scope ends the inner graphics before the surface is
        // drawn.
        Graphics inner(surface.get());
        GraphicsState innerState = outer;
        innerState.batching = false;
        innerState.grouping = false;
        inner.SetState(innerState);
        PassiveWidget::DrawAll(flags, inner);
        inner.FlushBatch();
    }
    // Translation, transform, shader and draw mode already took effect inside the surface. They
    // are cleared so that the picture is laid over the target one to one.
    GraphicsState plain = outer;
    plain.translateX = 0;
    plain.translateY = 0;
    plain.hasTransform = false;
    plain.drawMode = DrawMode::Normal;
    plain.shader = nullptr;
    plain.culling = false;
    graphics.SetState(plain);
    const FRect whole(0, 0, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    DrawWithColour(graphics, colour, [&] { graphics.DrawImageCel(surface.get(), 0, 0, whole); });
    graphics.FlushBatch();
    graphics.SetState(outer);
    // The surface came from the pool and goes back only after the flush above, when no pending
    // draw needs it.
    ReturnGroupSurface(std::move(surface));
}

// ---------------------------------------------------------------- commands

namespace {

// The numbers are the modes FrameCycler::Tick distinguishes. Any other word, the empty one
// included, plays forward.
int cycleModeFromWord(const std::string& word)
{
    if (word == "back")
        return -1;
    if (word == "both")
        return 0;
    if (word == "random")
        return 2;
    return 1;
}

// 2 tints each widget below separately, 1 fades the subtree as one picture, and 0 colours only the
// object's own image.
int recursiveColorFromWord(const std::string& word)
{
    if (word == "inherit")
        return 2;
    if (word == "true")
        return 1;
    return 0;
}

}  // namespace

bool DynamicWidget::HandleObjectCommand(const CommandAttributes& attributes)
{
    // Answers true when the command was handled here; words not listed are passed on to
    // HandleMotionCommand, whose answer is returned.
    const std::string& word = attributes.command().name;
    if (word == "flip") {
        Flip(attributes.GetString("dir") == "vertical");
    } else if (word == "blend") {
        blendMode = DrawModeFromWord(attributes.GetString("mode"));
        MarkDirty();
    } else if (word == "cull") {
        culling = attributes.GetBool("enable", true);
        MarkDirty();
    } else if (word == "tesselate") {
        SetTessellation(attributes.GetInt("rows", 1), attributes.GetInt("cols", 1));
    } else if (word == "shader") {
        SetShader(FindScriptShader(attributes.GetString("name")));
    } else if (word == "set-shader-constant") {
        const std::string constantName = attributes.GetString("name");
        // With "real_ptr" the constant follows a property and is read again at each draw. With
        // "real" it is set once on the current shader, and without a shader nothing happens.
        if (attributes.HasAttribute("real_ptr"))
            BindShaderConstant(constantName, attributes.GetInt("real_ptr"));
        else if (shader_)
            shader_->SetFloat(constantName, attributes.GetReal("real"));
    } else if (word == "set-center") {
        // An axis missing from the command gets kKeepValue and keeps its old offset.
        const float cx = attributes.GetReal("x", kKeepValue);
        const float cy = attributes.GetReal("y", kKeepValue);
        const float cz = attributes.GetReal("z", kKeepValue);
        Vector3 offset = centerOffset_;
        // The script gives the pivot from the left edge, while the offset is measured to the
        // middle: width 100 and x 20 store 30.
        if (cx != kKeepValue)
            offset.x = static_cast<float>(width) / 2 - cx;
        if (cy != kKeepValue)
            offset.y = static_cast<float>(height) / 2 - cy;
        if (cz != kKeepValue)
            offset.z = -cz;
        SetCenterOffset(offset.x, offset.y, offset.z);
    } else if (word == "rotation-axis") {
        SetRotationAxis(attributes.GetReal("x"), attributes.GetReal("y"), attributes.GetReal("z"));
    } else if (word == "set-mask") {
        // A command without "image" removes the mask.
        SetMaskImage(attributes.HasAttribute("image") ? tilvora::GetImage(attributes.GetString("image")) : nullptr);
    } else if (word == "mask-rect") {
        SetMaskRect(FRect(attributes.GetReal("x"), attributes.GetReal("y"), attributes.GetReal("width"),
                          attributes.GetReal("height")),
                    attributes.GetBool("enable", true));
        MarkDirty();
    } else if (word == "recursive") {
        // Only the attributes present are changed, so a script can switch one kind of recursion
        // without disturbing the others.
        if (attributes.HasAttribute("transform"))
            recursiveTransform = attributes.GetBool("transform");
        if (attributes.HasAttribute("color"))
            recursiveColor = recursiveColorFromWord(attributes.GetString("color"));
        if (attributes.HasAttribute("clipping"))
            recursiveClipping = attributes.GetBool("clipping");
        MarkDirty();
    } else if (word == "flash") {
        // With the default of -20 and a positive interval the object starts hidden and first
        // appears after 20 updates.
        StartFlash(attributes.GetInt("interval"), attributes.GetInt("cycles"), attributes.GetInt("timer_init", -20));
    } else if (word == "cycle" || word == "cycle-mask") {
        const bool mask = word == "cycle-mask";
        // The frame has to be set first: SetFrame clears the accumulator, which StartCycle then
        // fills from "timer".
        if (attributes.HasAttribute("frame")) {
            if (mask)
                SetMaskFrame(attributes.GetInt("frame"));
            else
                SetFrame(attributes.GetInt("frame"));
        }
        // Left out, "max" is -1 and means the last cel, and "cycles" is 0 and means endless.
        StartCycle(mask ? maskFrames_ : frames_, mask ? maskImage_ : GetImage(),
                   cycleModeFromWord(attributes.GetString("dir")), attributes.GetInt("min"),
                   attributes.GetInt("max", -1), attributes.GetInt("cycles"), attributes.GetReal("rate"),
                   mask ? 0.0f : attributes.GetReal("timer"));
    } else if (word == "set-frame") {
        SetFrame(attributes.GetInt("frame"));
    } else if (word == "set-mask-frame") {
        SetMaskFrame(attributes.GetInt("frame"));
    } else if (word == "fade-to-frame") {
        FadeToFrame(attributes.GetInt("frame"), attributes.GetReal("time", 20.0f), CurveFromCommand(attributes));
    } else {
        return HandleMotionCommand(*this, attributes);
    }
    return true;
}

}  // namespace tilvora
