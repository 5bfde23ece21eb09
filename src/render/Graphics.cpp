// Graphics: state handling, primitives, image paths, batching and grouping.
#include "render/Graphics.h"

#include "render/Font.h"
#include "render/Image.h"
#include "render/Transform.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>
#include <numeric>

namespace tilvora {

// The area a queued draw covers, in target pixels.
struct DrawBounds {
    float left = 0, top = 0, right = 0, bottom = 0;

    // Edges that just coincide do not count: a tile covering 0 to 16 and its neighbour covering 16
    // to 32 fail the test 16 < 16, so tiles laid side by side can still share an entry.
    bool Overlaps(const DrawBounds& other) const
    {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    // Touching or overlapping: the two may share one record of covered area.
    bool Meets(const DrawBounds& other) const
    {
        return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
    }
    // Grows to the box around both, which may take in corners neither of them covers. That errs on
    // the careful side: a box too large can cause an extra entry or an extra flush, but not hide a
    // real overlap.
    void Join(const DrawBounds& other)
    {
        left = std::min(left, other.left);
        top = std::min(top, other.top);
        right = std::max(right, other.right);
        bottom = std::max(bottom, other.bottom);
    }
};

// Image quads waiting to be drawn, grouped by layer, mode and texture. The
// storage (entries, quad lists, matrices) is kept when the batch is sent and
// when the batch goes back to the pool, so a steady frame allocates nothing.
//
// Grouping reorders draws: an entry is sent whole at the place of its layer
// and mode. Within a layer that never changes what reaches the screen: each
// entry keeps the areas its quads cover (consecutive quads that meet share
// one area), and a quad that would be sent before something queued earlier
// that it overlaps goes into a new entry sent after it, or first sends what
// waits (PlaceFor). Draws that are never batched send what waits when they
// overlap it (Covers).
class DrawBatch {
public:
    // Two-texture quads are sent with their second texture bound for the whole call, so within an
    // entry they are grouped once more by that texture.
    struct SecondEntry {
        Image* second = nullptr;
        std::vector<BatchQuad2> quads;
    };
    struct Entry {
        int layer = 0;
        int mode = 0;
        Image* texture = nullptr;
        std::vector<BatchQuad> quads;
        std::vector<SecondEntry> seconds;
        // The first secondsUsed slots of `seconds` are live. Those behind them are empty
        // leftovers, kept so that their quad vectors can be reused.
        std::size_t secondsUsed = 0;
        std::vector<DrawBounds> areas;
    };

    bool IsEmpty() const { return used == 0; }

    // Keeping overlapping draws in the order they were made (see PlaceFor
    // and Covers); without it the batch is sent in layer, mode and texture
    // order whatever overlaps.
    bool keepOrder = false;

    // Whether quads for that target in that state may join what waits: the
    // batch is sent to one target with one state (its mode aside).
    bool Accepts(const ImageRenderTarget* to, const DrawState& drawState) const
    {
        // An empty batch takes anything, because Begin then overwrites target and state. The draw
        // mode is left out, since Flush sets it per entry, and the matrices are compared just when
        // there is a transform, as otherwise the field has no meaning.
        return used == 0 || (to == target && drawState.culling == state.culling &&
                             drawState.shader == state.shader && drawState.hasTransform == state.hasTransform &&
                             (!drawState.hasTransform || drawState.matrix == state.matrix));
    }

    const ImageRenderTarget* Target() const { return target; }

    // The target and state of what waits, taken with the first quad.
    void Begin(ImageRenderTarget* to, const DrawState& drawState)
    {
        // Called before each quad, but it acts on the first one alone: once something waits,
        // Accepts has already shown that target and state agree, or the batch was flushed and is
        // empty again.
        if (used != 0)
            return;
        target = to;
        state = drawState;
    }

    // Where a quad covering `area` in (layer, mode, texture) may go. It joins
    // the last entry of its kind unless that would send it before a queued
    // quad of the same layer that it overlaps: then it starts a new entry of
    // its kind, sent after every entry of its layer and mode; when it also
    // overlaps a queued quad of a higher mode in its layer, what waits has to
    // be sent first.
    enum class Place { Join, NewEntry, FlushFirst };
    Place PlaceFor(int layer, int mode, Image* texture, const DrawBounds& area)
    {
        if (!keepOrder)
            return Place::Join;
        // `at` is the entry that entryFor would pick, so the search runs backwards to find the
        // newest of its kind; `used` stands for none.
        std::size_t at = used;
        for (std::size_t i = used; i-- > 0;) {
            const Entry& entry = entries[i];
            if (entry.layer == layer && entry.mode == mode && entry.texture == texture) {
                at = i;
                break;
            }
        }
        Place place = Place::Join;
        for (std::size_t i = 0; i < used; ++i) {
            const Entry& entry = entries[i];
            // What is skipped here is sent before the new quad anyway or is ordered by its layer:
            // lower modes, and entries of the same mode up to the one it would join. With no entry
            // of its kind the quad is appended and so follows every entry of its mode; then just
            // the higher modes are left to check.
            if (entry.layer != layer || entry.mode < mode || (entry.mode == mode && (at == used || i <= at)))
                continue;
            bool overlaps = false;
            for (const DrawBounds& taken : entry.areas)
                if (taken.Overlaps(area)) {
                    overlaps = true;
                    break;
                }
            if (!overlaps)
                continue;
            // A new entry would not help here, because Flush sends a higher mode after a lower one
            // whatever their positions in `entries`.
            if (entry.mode > mode)
                return Place::FlushFirst;
            // No early return: a later entry may have a higher mode and still call for FlushFirst.
            // Example with one layer and mode: entry 0 holds texture A, entry 1 texture B. An A
            // quad over a B quad has at = 0, overlaps entry 1 and gets entry 2, sent after B.
            place = Place::NewEntry;
        }
        return place;
    }

    // Whether anything queued overlaps `area`.
    bool Covers(const DrawBounds& area) const
    {
        // Answering false here also turns FlushBatchUnder into a no-op, so without keepOrder a
        // direct draw may reach the target before quads queued earlier.
        if (!keepOrder)
            return false;
        // Layers and modes play no part here: a direct draw reaches the target at once, so
        // anything still waiting would land on top of it.
        for (std::size_t i = 0; i < used; ++i)
            for (const DrawBounds& taken : entries[i].areas)
                if (taken.Overlaps(area))
                    return true;
        return false;
    }

    void Add(int layer, int mode, Image* texture, const BatchQuad& quad, const DrawBounds& area, bool newEntry)
    {
        entryFor(layer, mode, texture, area, newEntry).quads.push_back(quad);
    }

    void Add2(int layer, int mode, Image* texture, Image* second, const BatchQuad2& quad, const DrawBounds& area,
              bool newEntry)
    {
        Entry& entry = entryFor(layer, mode, texture, area, newEntry);
        for (std::size_t i = 0; i < entry.secondsUsed; ++i)
            if (entry.seconds[i].second == second) {
                entry.seconds[i].quads.push_back(quad);
                return;
            }
        // A new slot is added just when no leftover one is free. A reused slot has an empty quad
        // list, because Clear empties the lists before it sets secondsUsed to 0.
        if (entry.secondsUsed == entry.seconds.size())
            entry.seconds.emplace_back();
        SecondEntry& slot = entry.seconds[entry.secondsUsed++];
        slot.second = second;
        slot.quads.push_back(quad);
    }

    // A copy of a transformed quad's matrix, valid until the batch is sent.
    const Matrix16* KeepMatrix(const Matrix16& matrix)
    {
        // Quads hold plain pointers to their matrices, so the slots must not move as more are
        // added. The blocks are allocated one by one and stay put while matrixBlocks grows. The
        // 257th matrix has matricesUsed = 256, which adds a second block and gives slot 0 of block
        // 1. The block size must match the array size in the type of matrixBlocks.
        constexpr std::size_t kBlock = 256;
        if (matricesUsed == matrixBlocks.size() * kBlock)
            matrixBlocks.push_back(std::make_unique<std::array<Matrix16, kBlock>>());
        Matrix16& slot = (*matrixBlocks[matricesUsed / kBlock])[matricesUsed % kBlock];
        ++matricesUsed;
        slot = matrix;
        return &slot;
    }

    // Layers ascending, then modes ascending; textures in the order they
    // were first used. Sent to the target and in the state they were queued for.
    void Flush()
    {
        // Should sending lead back here, the inner call returns at once: the outer one is still
        // walking `order` and the entries, and clears them when it is done.
        if (flushing || used == 0)
            return;
        flushing = true;
        // A stable insertion sort: a batch has few entries, and a library
        // stable sort would allocate a buffer at every flush.
        order.resize(used);
        std::iota(order.begin(), order.end(), 0);
        // A strict comparison: entries equal in layer and mode are not before one another, so they
        // keep the order they were appended in. PlaceFor depends on that when it answers NewEntry.
        const auto before = [&](std::size_t a, std::size_t b) {
            if (entries[a].layer != entries[b].layer)
                return entries[a].layer < entries[b].layer;
            return entries[a].mode < entries[b].mode;
        };
        // Indices are sorted rather than the entries, which own vectors. Entries with (layer,
        // mode) of (1, 0), (0, 1), (0, 0) start as 0, 1, 2; moving 1 gives 1, 0, 2 and moving 2
        // gives 2, 1, 0.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::size_t moving = order[i];
            std::size_t at = i;
            for (; at > 0 && before(moving, order[at - 1]); --at)
                order[at] = order[at - 1];
            order[at] = moving;
        }
        // A copy, since the mode changes from entry to entry; shader, transform and culling are
        // the same for the whole batch, as Accepts made sure.
        DrawState sent = state;
        for (std::size_t index : order) {
            Entry& entry = entries[index];
            sent.drawMode = entry.mode;
            if (!entry.quads.empty())
                target->DrawImageBatch(entry.texture, entry.quads, sent);
            for (std::size_t i = 0; i < entry.secondsUsed; ++i)
                target->DrawImageBatch2(entry.texture, entry.seconds[i].second, entry.seconds[i].quads, sent);
        }
        // The quads must be emptied after they are sent and before the guard drops, so that a
        // flush that follows finds nothing to send twice.
        Clear();
        flushing = false;
    }

    // Drops what waits, keeping the storage.
    void Clear()
    {
        // Entries past `used` are empty already, as they were cleared when they were last live.
        // Clearing a vector keeps its capacity, which is what lets the next frame fill the same
        // storage. The old target pointer stays behind, but Accepts ignores it while nothing
        // waits.
        for (std::size_t i = 0; i < used; ++i) {
            Entry& entry = entries[i];
            entry.quads.clear();
            for (std::size_t k = 0; k < entry.secondsUsed; ++k)
                entry.seconds[k].quads.clear();
            entry.secondsUsed = 0;
            entry.areas.clear();
        }
        used = 0;
        lastEntry = 0;
        matricesUsed = 0;
    }

    // A plain counter without synchronisation, so the copies sharing a batch must not be made or
    // dropped on several threads at once.
    int references = 0;   // the Graphics copies sharing this batch

private:
    // The last entry of (layer, mode, texture), or a new one; its covered
    // areas take in `area`.
    Entry& entryFor(int layer, int mode, Image* texture, const DrawBounds& area, bool newEntry)
    {
        // newEntry carries the answer of PlaceFor. Searching for an existing entry in spite of it
        // would put the quad back before the one it has to cover.
        if (newEntry)
            return appendEntry(layer, mode, texture, area);
        // Shortcut for runs of quads of one kind. lastEntry is the newest entry of its kind: it is
        // set either by appending or by the backward search below, so taking it agrees with the
        // entry PlaceFor looked at.
        if (lastEntry < used) {
            Entry& last = entries[lastEntry];
            if (last.layer == layer && last.mode == mode && last.texture == texture) {
                // A row of touching tiles collapses into one area: 0 to 16 and then 16 to 32
                // become 0 to 32. This keeps the lists that PlaceFor and Covers walk short.
                if (!last.areas.empty() && last.areas.back().Meets(area))
                    last.areas.back().Join(area);
                else
                    last.areas.push_back(area);
                return last;
            }
        }
        for (std::size_t i = used; i-- > 0;) {
            Entry& entry = entries[i];
            if (entry.layer == layer && entry.mode == mode && entry.texture == texture) {
                lastEntry = i;
                // The quad before this one went to another entry, so the area is kept apart
                // instead of growing an older box that may lie far away.
                entry.areas.push_back(area);
                return entry;
            }
        }
        return appendEntry(layer, mode, texture, area);
    }

    Entry& appendEntry(int layer, int mode, Image* texture, const DrawBounds& area)
    {
        // Growing the vector may move its entries, so a reference returned from here or from
        // entryFor holds just until the next quad is added. A reused entry is empty, thanks to
        // Clear.
        if (used == entries.size())
            entries.emplace_back();
        Entry& entry = entries[used];
        entry.layer = layer;
        entry.mode = mode;
        entry.texture = texture;
        entry.areas.push_back(area);
        lastEntry = used++;
        return entry;
    }

    std::vector<Entry> entries;   // the first `used` are live
    std::size_t used = 0;
    ImageRenderTarget* target = nullptr;
    DrawState state;
    std::size_t lastEntry = 0;
    // A member rather than a local of Flush, so that its storage lasts from one flush to the next.
    std::vector<std::size_t> order;
    std::vector<std::unique_ptr<std::array<Matrix16, 256>>> matrixBlocks;
    std::size_t matricesUsed = 0;
    bool flushing = false;
};

namespace {

// Batches of finished Graphics, kept per thread for the next Graphics (a
// frame makes a new Graphics; its batch storage stays warm).
struct BatchPool {
    std::vector<DrawBatch*> spare;
    // Runs when the thread ends. It deletes the batches that were handed back; one still in use
    // belongs to its Graphics copies.
    ~BatchPool()
    {
        for (DrawBatch* batch : spare)
            delete batch;
    }
};

BatchPool& batchPool()
{
    // One pool per thread, so taking and returning a batch needs no lock. A batch goes to the pool
    // of the thread that releases it last.
    thread_local BatchPool pool;
    return pool;
}

DrawBatch* takeBatch()
{
    BatchPool& pool = batchPool();
    DrawBatch* batch = nullptr;
    if (!pool.spare.empty()) {
        // The batch returned last is handed out first.
        batch = pool.spare.back();
        pool.spare.pop_back();
    } else {
        batch = new DrawBatch;
    }
    // Both fields outlive a stay in the pool, so they are set anew here. Otherwise the order
    // setting of the former user would carry over to the next Graphics.
    batch->references = 1;
    batch->keepOrder = false;
    return batch;
}

void releaseBatch(DrawBatch* batch)
{
    // Null is accepted. While other copies still hold the batch, it keeps its quads and is not
    // touched any further.
    if (!batch || --batch->references > 0)
        return;
    // Anything still queued is dropped here, not drawn; the destructor and the assignment of
    // Graphics therefore flush before they release.
    batch->Clear();
    batchPool().spare.push_back(batch);
}

}  // namespace

// A group surface taken from the pool; it goes back when the last Graphics
// copy that draws into it lets go.
class GroupSurfaceLease {
public:
    explicit GroupSurfaceLease(std::unique_ptr<ImageSurface> taken) : surface(std::move(taken)) {}
    ~GroupSurfaceLease() { ReturnGroupSurface(std::move(surface)); }
    std::unique_ptr<ImageSurface> surface;
};

namespace {

// The layout that the corner sums below rely on: row by row, with the translation in m[3] and
// m[7].
Matrix16 toMatrix16(const Transform& transform)
{
    Matrix16 m;
    std::copy_n(transform.Matrix(), 16, m.begin());
    return m;
}

// Each field is cut toward zero by itself: x = 2.7 with width 3.6 becomes 2 and 3, so the result
// spans 2 to 5.
Rect wholePixels(const FRect& r)
{
    return Rect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                static_cast<int>(r.height));
}

// Indexed by the mode's distance from DrawMode::Multiply. The two functions below stay inside the
// array as long as IsCompositeDrawMode accepts no mode outside the three that start there. The
// shaders are not owned, so whoever sets one has to keep it alive or set null.
Shader* compositeShaders[3] = {nullptr, nullptr, nullptr};

}  // namespace

void SetCompositeShader(int drawMode, Shader* shader)
{
    if (IsCompositeDrawMode(drawMode))
        compositeShaders[drawMode - DrawMode::Multiply] = shader;
}

Shader* GetCompositeShader(int drawMode)
{
    return IsCompositeDrawMode(drawMode) ? compositeShaders[drawMode - DrawMode::Multiply] : nullptr;
}

// ---------------------------------------------------------------- state

Graphics::Graphics(ImageRenderTarget* drawTarget)
    : target(drawTarget ? drawTarget : &NullRenderTarget()), batch(takeBatch())
{
    // Needs the target, which the initialiser list has already replaced by the null target if none
    // was given. The other methods can therefore use `target` without a check.
    resetClip();
}

Graphics::Graphics(const Graphics& other)
    : state(other.state), target(other.target), savedTarget(other.savedTarget), batch(other.batch),
      group(other.group), ownsGroup(false)
{
    // The copy queues into the same batch and holds the same group surface. Since its ownsGroup is
    // false, its destructor leaves the group open, and the original is the one that composes it
    // when it ends.
    ++batch->references;
}

Graphics& Graphics::operator=(const Graphics& other)
{
    if (this == &other)
        return *this;
    // What this Graphics queued and grouped has to reach its old target first, since the fields
    // that lead there are overwritten below.
    FlushBatch();
    if (state.grouping && ownsGroup)
        endGroup();
    state = other.state;
    target = other.target;
    savedTarget = other.savedTarget;
    // Counted up before the old batch is released. If both sides share one batch, the count goes
    // 2, 3, 2 and the batch does not touch the pool.
    ++other.batch->references;
    releaseBatch(batch);
    batch = other.batch;
    group = other.group;
    ownsGroup = false;
    return *this;
}

Graphics::~Graphics()
{
    // The batch is shared, so a copy going out of scope also sends what the other copies have
    // queued. The batch is released last, as endGroup still flushes it.
    FlushBatch();
    if (state.grouping && ownsGroup)
        endGroup();
    releaseBatch(batch);
}

void Graphics::resetClip()
{
    state.clip = FRect(0, 0, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
}

bool Graphics::clipIsWholeTarget() const
{
    // Compared exactly. A clip even slightly smaller than the target counts as partial, and then
    // transformed quads may have to be drawn directly.
    return state.clip ==
           FRect(0, 0, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
}

namespace {

DrawBounds boundsOf(float x, float y, float width, float height)
{
    return DrawBounds{x, y, x + width, y + height};
}

// The quad of source's size turned by m about its centre placed at (x, y),
// with the half-pixel shift of the device and half a pixel to spare.
DrawBounds transformedBounds(const Matrix16& m, float x, float y, const FRect& source)
{
    const float halfWidth = source.width / 2, halfHeight = source.height / 2;
    const float corners[4][2] = {
        {-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}};
    // Starts inside out, so that the first Join takes over the first corner as it is. An
    // untransformed 10 x 10 quad placed at (50, 50) has corners from 45 to 55, shifted to 44.5 and
    // 54.5, and ends up as 44 to 55 with the spare half pixel.
    DrawBounds bounds{1e30f, 1e30f, -1e30f, -1e30f};
    for (const auto& corner : corners) {
        const float px = m[0] * corner[0] + m[1] * corner[1] + m[3] + x - 0.5f;
        const float py = m[4] * corner[0] + m[5] * corner[1] + m[7] + y - 0.5f;
        bounds.Join(DrawBounds{px, py, px, py});
    }
    bounds.left -= 0.5f;
    bounds.top -= 0.5f;
    bounds.right += 0.5f;
    bounds.bottom += 0.5f;
    return bounds;
}

}  // namespace

// Answers whether the quad starts a new entry of its kind.
bool Graphics::prepareQueue(Image* texture, const DrawBounds& area)
{
    const DrawState drawState = state.GetDrawState();
    DrawBatch::Place place = DrawBatch::Place::Join;
    // The copies of a Graphics share the batch but have their own target and state, so what waits
    // may belong to a different target, shader or transform. PlaceFor has nothing to say then, and
    // the batch is sent first.
    if (!batch->Accepts(target, drawState))
        place = DrawBatch::Place::FlushFirst;
    else
        place = batch->PlaceFor(state.batchLayer, state.drawMode, texture, area);
    if (place == DrawBatch::Place::FlushFirst)
        FlushBatch();
    // Has to follow the flush: just an empty batch takes on the new target and state. After a
    // flush the answer is false, and entryFor appends an entry anyway because it finds none.
    batch->Begin(target, drawState);
    return place == DrawBatch::Place::NewEntry;
}

void Graphics::queue(Image* texture, const BatchQuad& quad, const DrawBounds& area)
{
    // Asked before Add, since it may flush and clear the batch; a quad added earlier would be sent
    // with the old contents.
    const bool newEntry = prepareQueue(texture, area);
    batch->Add(state.batchLayer, state.drawMode, texture, quad, area, newEntry);
}

void Graphics::queue2(Image* texture, Image* second, const BatchQuad2& quad, const DrawBounds& area)
{
    const bool newEntry = prepareQueue(texture, area);
    batch->Add2(state.batchLayer, state.drawMode, texture, second, quad, area, newEntry);
}

void Graphics::SetBatchOrderKept(bool kept)
{
    // Set on the shared batch, so it holds for the other copies too. Areas are recorded whether or
    // not order is kept, so quads queued before this call are checked as well once it is switched
    // on.
    batch->keepOrder = kept;
}

void Graphics::FlushBatchUnder(const FRect& area)
{
    // `area` is in target pixels, with the translation already added. Quads waiting for a
    // different target are left alone, as a draw to this one cannot cover them.
    if (!batch->IsEmpty() && batch->Target() == target &&
        batch->Covers(boundsOf(area.x, area.y, area.width, area.height)))
        FlushBatch();
}

void Graphics::SetState(const GraphicsState& newState)
{
    // Just what the batch holds once for all its quads matters here. Translation, clip and colour
    // are worked into each quad when it is queued, so changing them sends nothing.
    if (state.batching &&
        (!newState.batching || newState.hasTransform != state.hasTransform ||
         (newState.hasTransform && newState.matrix != state.matrix) || newState.shader != state.shader))
        FlushBatch();
    if (newState.grouping != state.grouping) {
        if (newState.grouping)
            beginGroup();
        else
            endGroup();
    }
    state = newState;
}

void Graphics::Translate(float dx, float dy)
{
    // Added to the coordinates of each draw and kept apart from the matrix. Queued quads already
    // hold their final position, so there is no need to flush.
    state.translateX += dx;
    state.translateY += dy;
}

void Graphics::SetClipRect(float x, float y, float width, float height)
{
    const FRect whole(0, 0, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    // The rectangle is given in translated coordinates but stored in target pixels, so a later
    // Translate does not move the clip. Cutting it to the target keeps the whole-target test
    // meaningful.
    state.clip = FRect(x + state.translateX, y + state.translateY, width, height).Intersection(whole);
}

void Graphics::ClipRect(float x, float y, float width, float height)
{
    // Unlike SetClipRect this cuts the present clip, so it can shrink the drawable area but not
    // widen it.
    state.clip = FRect(x + state.translateX, y + state.translateY, width, height).Intersection(state.clip);
}

void Graphics::ModulateColor(const Color& color)
{
    if (!state.hasModulation) {
        state.modulation = color.Premultiplied();
        state.hasModulation = true;
    } else {
        state.modulation = state.modulation * color;
    }
}

void Graphics::SetDrawMode(int mode)
{
    // Ignored inside a group, which keeps the additive mode set by beginGroup until endGroup. No
    // flush is needed elsewhere, because the batch keeps an entry per mode.
    if (!state.grouping)
        state.drawMode = mode;
}

void Graphics::SetShader(Shader* shader)
{
    // Setting the same shader again must not break up the batch, hence the early return before the
    // flush.
    if (shader == state.shader)
        return;
    FlushBatch();
    state.shader = shader;
}

void Graphics::MultiplyTransform(const Matrix16& matrix)
{
    // The waiting quads were queued under the old matrix, which the batch stores once for all of
    // them, so they are sent before it changes.
    FlushBatch();
    if (state.hasTransform) {
        state.matrix = MultiplyMatrices(state.matrix, matrix);
    } else {
        state.matrix = matrix;
        state.hasTransform = true;
    }
}

void Graphics::MultiplyTransform(const Transform& transform)
{
    MultiplyTransform(toMatrix16(transform));
}

void Graphics::SetBatching(bool batching)
{
    // Direct draws follow from here on, and what was queued before them has to be on the target
    // first.
    if (!batching)
        FlushBatch();
    state.batching = batching;
}

void Graphics::FlushBatch()
{
    if (batch && !batch->IsEmpty())
        batch->Flush();
}

void Graphics::SetGroupRendering(bool grouping)
{
    // Groups do not nest: asking for one inside another changes nothing, and there is just one
    // savedTarget to return to.
    if (grouping == state.grouping)
        return;
    if (grouping)
        beginGroup();
    else
        endGroup();
}

// Queued quads belong to the target they were queued for, so the batch is
// sent before the target changes.
void Graphics::beginGroup()
{
    FlushBatch();
    savedTarget = target;
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    // The pooled surface may be larger than the target, so the part that belongs to this group is
    // remembered for the blit in endGroup.
    state.groupRect = Rect(0, 0, width, height);
    group = std::make_shared<GroupSurfaceLease>(TakeGroupSurface(width, height));
    // A plain pointer into the lease, valid as long as `group` is held; endGroup sets the target
    // back before it lets go of the lease.
    target = group->surface.get();
    ownsGroup = true;
    state.drawMode = DrawMode::Additive;
    state.grouping = true;
}

void Graphics::endGroup()
{
    // The queued quads are meant for the group surface. They have to arrive there before it is
    // blitted, and before it can return to the pool.
    FlushBatch();
    if (group && savedTarget) {
        const Rect& r = state.groupRect;
        // Drawn with white and a fresh DrawState: colour, shader and transform were applied when
        // the pieces were drawn into the group, and would otherwise act twice.
        savedTarget->Blit(group->surface.get(), static_cast<float>(r.x), static_cast<float>(r.y),
                          FRect(0, 0, static_cast<float>(r.width), static_cast<float>(r.height)),
                          Color::White(), DrawState{});
    }
    if (savedTarget)
        target = savedTarget;
    savedTarget = nullptr;
    group.reset();
    ownsGroup = false;
    // The mode from before the group is not restored; a caller that used another one has to set it
    // again.
    state.drawMode = DrawMode::Normal;
    state.grouping = false;
}

Color Graphics::EffectiveColor() const
{
    return state.hasModulation ? state.color * state.modulation : state.color;
}

Color Graphics::EffectiveImageColor() const
{
    // Images ignore the current colour unless colorizeImages is set, but modulation acts on them
    // in both cases.
    const Color base = state.colorizeImages ? state.color : Color::White();
    return state.hasModulation ? base * state.modulation : base;
}

// ---------------------------------------------------------------- primitives

void Graphics::ClearRect(int x, int y, int width, int height)
{
    const FRect r = FRect(x + state.translateX, y + state.translateY, static_cast<float>(width),
                          static_cast<float>(height))
                        .Intersection(state.clip);
    if (r.IsEmpty())
        return;
    // Queued quads in this area go first, so that they are wiped with the rest; sent later they
    // would show up again on the cleared pixels.
    FlushBatchUnder(r);
    target->ClearRect(wholePixels(r));
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    const FRect r = FRect(x + state.translateX, y + state.translateY, static_cast<float>(width),
                          static_cast<float>(height))
                        .Intersection(state.clip);
    if (r.IsEmpty())
        return;
    FlushBatchUnder(r);
    target->FillRect(wholePixels(r), EffectiveColor(), state.GetDrawState());
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    // One pixel wide or high the outline is the rectangle itself (a single
    // point for 1 x 1), which a closed line strip of zero-length or doubled
    // back segments does not reliably rasterise.
    if (width == 1 || height == 1) {
        FillRect(x, y, width, height);
        return;
    }
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    // Lines include their end pixels, hence the minus one: x = 10 with width 5 runs from 10 to 14,
    // which is five pixels.
    const float right = static_cast<float>(x + width - 1), bottom = static_cast<float>(y + height - 1);
    DrawLines({{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}});
}

void Graphics::DrawLines(const std::vector<FPoint>& points)
{
    // Works on a copy, because the points are moved by the translation and the caller's list must
    // stay as it is.
    std::vector<FPoint> translated(points);
    if (translated.empty())
        return;
    // The box around the points, widened by a pixel on each side before the check: x from 10 to 14
    // is tested as 9 to 15.
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (FPoint& p : translated) {
        p.x += state.translateX;
        p.y += state.translateY;
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    // Lines cover the pixels their points lie in.
    FlushBatchUnder(FRect(left - 1, top - 1, right - left + 2, bottom - top + 2));
    target->DrawLines(translated, state.clip, EffectiveColor(), state.GetDrawState());
}

// ---------------------------------------------------------------- text

void Graphics::DrawString(std::string_view text, float x, float y)
{
    if (!state.font)
        return;
    state.font->DrawString(*this, x, y, text, EffectiveColor(), state.clip);
}

int Graphics::DrawStringJustified(std::string_view text, int x, int y, int width, int justification, bool draw,
                                  int start, int length)
{
    if (!state.font)
        return 0;
    // A negative start counts as 0 and one past the end as the end, which leaves an empty part:
    // start 50 in a text of 5 characters gives first = 5. A negative length means up to the end.
    const std::size_t first = std::min(static_cast<std::size_t>(std::max(start, 0)), text.size());
    std::string_view part = text.substr(first);
    if (length >= 0 && static_cast<std::size_t>(length) < part.size())
        part = part.substr(0, static_cast<std::size_t>(length));
    const int measured = static_cast<int>(state.font->StringWidth(part));
    if (draw) {
        // A part of 40 in a width of 100 moves right by 30 when centred and by 60 when
        // right-aligned. A part of 120 gives a negative shift, -10 when centred, and sticks out on
        // both sides.
        if (justification == Justify::Centre)
            x += (width - measured) / 2;
        else if (justification == Justify::Right)
            x += width - measured;
        DrawString(part, static_cast<float>(x), static_cast<float>(y));
    }
    return measured;
}

int Graphics::WriteWordWrapped(const Rect& rect, std::string_view text, int lineSpacing, int justification,
                               int* maxWidthOut)
{
    Font* font = state.font;
    if (!font) {
        if (maxWidthOut)
            *maxWidthOut = 0;
        return 0;
    }
    const bool batchForFont = font->WantsBatching();
    GraphicsState saved;
    if (batchForFont) {
        // The state is kept so that the batching set here ends with this call. If the caller was
        // batching already, the glyphs stay queued with the rest.
        saved = GetState();
        SetBatching(true);
    }

    // The baseline of the next line, counted from the top of the rectangle; drawLine moves it on
    // by one line after drawing.
    int baselineOffset = static_cast<int>(font->GetAscent() - font->GetAscentPadding());
    if (lineSpacing == -1)
        lineSpacing = static_cast<int>(font->GetLineSpacing());
    int widest = 0;
    const auto drawLine = [&](std::size_t from, std::size_t to) {
        const int lineWidth = DrawStringJustified(text.substr(from, to - from), rect.x, rect.y + baselineOffset,
                                                  rect.width, justification, true);
        widest = std::max(widest, lineWidth);
        baselineOffset += lineSpacing;
    };

    // Marks a line in which no place to break has been seen yet.
    constexpr std::size_t noBreak = static_cast<std::size_t>(-1);
    std::size_t lineStart = 0;
    std::size_t breakPoint = noBreak;
    int lineWidth = 0;
    char previous = 0;
    char lastScanned = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        lastScanned = c;
        // A space breaks before itself and is then skipped, so it ends up on neither line. A
        // hyphen breaks after itself and stays at the end of its line.
        if (c == ' ') {
            breakPoint = i;
        } else if (c == '-') {
            breakPoint = i + 1;
        } else if (c == '\n') {
            breakPoint = i;
            // Pushes the width over the limit, so that a newline takes the same path as a word
            // that does not fit.
            lineWidth = rect.width + 1;
        }
        lineWidth = static_cast<int>(lineWidth + font->CharWidthKern(c, previous));
        previous = c;
        if (lineWidth <= rect.width) {
            ++i;
            continue;
        }

        std::size_t lineEnd;
        std::size_t next;
        if (breakPoint == noBreak) {
            // A word too long for the line is cut before the character that overflowed: if three
            // fit, "ABCDE" becomes "ABC" and "DE". Taking at least one character keeps the loop
            // moving when even the first is too wide.
            lineEnd = std::max(i, lineStart + 1);   // at least one character per line
            next = lineEnd;
        } else {
            // With characters 10 wide and a width of 30, "AB CD" overflows at C with the break at
            // index 2. The line is "AB", the space at 2 is skipped, and the next line starts at 3.
            lineEnd = breakPoint;
            next = breakPoint;
            if (next < text.size() && (text[next] == ' ' || text[next] == '\n'))
                ++next;
        }
        // After a wrap, the remaining spaces and one newline are swallowed, so a newline right at
        // the wrap does not add an empty line. After a real newline nothing more is skipped:
        // leading spaces stay, and "A\n\nB" gives three lines, the middle one empty.
        if (c != '\n') {
            while (next < text.size() && text[next] == ' ')
                ++next;
            if (next < text.size() && text[next] == '\n')
                ++next;
        }
        drawLine(lineStart, lineEnd);
        lineStart = next;
        // Scanning restarts at the new line's first character, so what followed the break is
        // measured again, without kerning against the line before.
        i = next;
        breakPoint = noBreak;
        lineWidth = 0;
        previous = 0;
    }
    // Draws what is left after the last break. If nothing is left because the text ended in a
    // newline, the empty last line still counts towards the height: "AB\n" is as high as two
    // lines.
    if (lineStart < text.size())
        drawLine(lineStart, text.size());
    else if (lastScanned == '\n')
        baselineOffset += lineSpacing;

    if (maxWidthOut)
        *maxWidthOut = widest;
    // drawLine has moved on one line too far, hence the subtraction. With a first baseline of 10,
    // spacing 16, descent 3 and two lines, the offset ends at 42 and the result is 3 + 42 - 16 =
    // 29.
    const int result = static_cast<int>(font->GetDescent() + baselineOffset - lineSpacing);
    // Sends the glyphs if the caller was not batching, as SetState flushes when batching goes off.
    if (batchForFont)
        SetState(saved);
    return result;
}

int Graphics::WriteWordWrappedAtBaseline(int x, int baselineY, std::string_view text, int width,
                                         int justification, int* maxWidthOut)
{
    if (!state.font) {
        if (maxWidthOut)
            *maxWidthOut = 0;
        return 0;
    }
    // The same offset that WriteWordWrapped adds for its first line, so the two cancel out: a
    // baseline of 50 with an offset of 10 gives a top of 40, and the first line is drawn at 50
    // again.
    const int ascent = static_cast<int>(state.font->GetAscent() - state.font->GetAscentPadding());
    return WriteWordWrapped(Rect(x, baselineY - ascent, width, 0), text,
                            static_cast<int>(state.font->GetLineSpacing()), justification, maxWidthOut);
}

int Graphics::GetWordWrappedHeight(int width, std::string_view text, int lineSpacing, int* maxWidthOut)
{
    // Runs the same wrapping code on a Graphics of its own, so measured and drawn heights follow
    // one set of rules while this one's target and batch stay untouched.
    Graphics measuring;
    measuring.SetFont(state.font);
    return measuring.WriteWordWrapped(Rect(0, 0, width, 0), text, lineSpacing, Justify::Left, maxWidthOut);
}

// ---------------------------------------------------------------- images

void Graphics::DrawImage(Image* image, int x, int y, int cel)
{
    DrawImageF(image, static_cast<float>(x), static_cast<float>(y), cel);
}

void Graphics::DrawImageF(Image* image, float x, float y, int cel)
{
    if (!image)
        return;
    DrawImageCel(image, x, y,
                 FRect(0, 0, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight())), cel);
}

void Graphics::DrawImageCel(Image* image, float x, float y, const FRect& source, int cel)
{
    if (!image)
        return;
    FRect resolved = source;
    // Resolve may change the position and the source rectangle along with the texture, so both are
    // passed on as they come back.
    Image* texture = image->Resolve(cel, x, y, &resolved, nullptr);
    if (!texture)
        return;
    drawResolved(texture, x, y, resolved);
}

void Graphics::drawResolved(Image* texture, float x, float y, const FRect& source)
{
    // The translation is added here, so callers pass positions without it; adding it before would
    // count it twice.
    x += state.translateX;
    y += state.translateY;
    const Color color = EffectiveImageColor();
    if (!state.batching) {
        target->DrawImage(texture, x, y, source, state.clip, color, state.GetDrawState());
        return;
    }
    // Without a transform the clip is worked into the quad itself: position and source are cut
    // together, and a quad wholly outside is dropped. The area recorded for overlap is that of the
    // cut quad.
    FRect cut = source;
    if (state.hasTransform) {
        // A batch has no scissor: under a transform only a whole-target clip
        // lets the quad wait in the batch.
        if (!clipIsWholeTarget()) {
            FlushBatch();
            target->DrawImage(texture, x, y, source, state.clip, color, state.GetDrawState());
            return;
        }
    } else if (!ClipQuad(state.clip, x, y, cut)) {
        return;
    }
    queue(texture, BatchQuad{x, y, cut, color}, boundsOf(x, y, cut.width, cut.height));
}

void Graphics::DrawImageSheet(Image* image, float x, float y)
{
    if (!image)
        return;
    // With several cels the whole texture is drawn, measured by its bits size, since GetWidth and
    // GetHeight are what the other draws use for a single cel.
    if (image->GetCelCount() <= 1) {
        DrawImageF(image, x, y);
        return;
    }
    Image* texture = image->GetTextureImage();
    drawResolved(texture, x, y,
                 FRect(0, 0, static_cast<float>(texture->bitsWidth), static_cast<float>(texture->bitsHeight)));
}

void Graphics::DrawImageRect(Image* image, const Rect& destination, const Rect& source)
{
    // The source size is a divisor below. A source of 50 x 50 drawn into 100 x 50 gives a scale of
    // 2 and 1, placed by the centre of the destination, because transformed draws are positioned
    // by their centre.
    if (!image || source.width == 0 || source.height == 0)
        return;
    Transform scale;
    scale.Scale(static_cast<float>(destination.width) / static_cast<float>(source.width),
                static_cast<float>(destination.height) / static_cast<float>(source.height));
    DrawImageTransformed(image, scale, FRect(source), 0, destination.x + destination.width / 2.0f,
                         destination.y + destination.height / 2.0f);
}

void Graphics::DrawImageScaled(Image* image, float x, float y, float width, float height)
{
    if (!image || image->GetWidth() == 0 || image->GetHeight() == 0)
        return;
    Transform scale;
    scale.Scale(width / static_cast<float>(image->GetWidth()), height / static_cast<float>(image->GetHeight()));
    DrawImageTransformed(image, scale, 0, x + width / 2, y + height / 2);
}

void Graphics::DrawImageTransformed(Image* image, const Transform& transform, int cel, float centreX,
                                    float centreY)
{
    if (!image)
        return;
    DrawImageTransformed(image, transform,
                         FRect(0, 0, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight())),
                         cel, centreX, centreY);
}

void Graphics::DrawImageTransformed(Image* image, const Transform& transform, const FRect& source, int cel,
                                    float centreX, float centreY)
{
    if (!image)
        return;
    // A mere shift needs no matrix, so it takes the plain path, which can be clipped and batched.
    // The centre becomes a corner: a 20 x 10 image centred at (50, 40) and moved right by 3 is
    // drawn at (43, 35).
    if (!transform.IsComplex() && !transform.HasRotation() && !transform.HasScale()) {
        DrawImageCel(image,
                     centreX + transform.PreTranslateX() + transform.PostTranslateX() - source.width / 2,
                     centreY + transform.PreTranslateY() + transform.PostTranslateY() - source.height / 2,
                     source, cel);
        return;
    }
    // Resolve is given this copy to adjust in place of a position, so the caller's transform stays
    // unchanged and the two position values are ignored.
    Transform local = transform;
    FRect resolved = source;
    float unusedX = 0, unusedY = 0;
    Image* texture = image->Resolve(cel, unusedX, unusedY, &resolved, &local);
    if (!texture)
        return;
    drawTransformedResolved(texture, local, centreX + state.translateX, centreY + state.translateY, resolved);
}

bool Graphics::transformedQuadInsideClip(const Matrix16& m, float x, float y, const FRect& source) const
{
    const float halfWidth = source.width / 2, halfHeight = source.height / 2;
    const float corners[4][2] = {
        {-halfWidth, -halfHeight}, {-halfWidth, halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}};
    // The clip is a rectangle, so if the four corners lie inside it, the whole quad does. The
    // corner sums must stay the same as in transformedBounds, which leaves half a pixel to spare
    // on top.
    for (const auto& corner : corners) {
        const float px = m[0] * corner[0] + m[1] * corner[1] + m[3] + x - 0.5f;
        const float py = m[4] * corner[0] + m[5] * corner[1] + m[7] + y - 0.5f;
        if (!state.clip.Contains(px, py))
            return false;
    }
    return true;
}

void Graphics::drawTransformedResolved(Image* texture, const Transform& local, float x, float y,
                                       const FRect& source)
{
    const Matrix16 matrix = toMatrix16(local);
    const Color color = EffectiveImageColor();
    if (state.batching) {
        // The batch cannot cut quads, so a quad may wait just when clipping would change nothing:
        // the clip is the whole target, or a flat quad lies wholly inside it. The state's own
        // matrix is no part of that corner test, hence the demand that there be none.
        const bool keep = clipIsWholeTarget() ||
                          (!state.hasTransform && local.IsFlat() && transformedQuadInsideClip(matrix, x, y, source));
        if (keep) {
            queue(texture, BatchQuad{x, y, source, color, batch->KeepMatrix(matrix)},
                  transformedBounds(matrix, x, y, source));
            return;
        }
        // This quad is drawn directly, so what was queued before it goes first.
        FlushBatch();
    }
    target->DrawImageTransformed(texture, x, y, matrix, state.clip, color, state.GetDrawState(), source);
}

void Graphics::DrawImageMasked(Image* image, Image* mask, const FRect& maskSource, float x, float y,
                               const FRect& source)
{
    // Written as "not greater than zero", so that a NaN size is turned away too. The source sizes
    // are divisors for the scale below.
    if (!image || !mask || !(source.width > 0 && source.height > 0) ||
        !(maskSource.width > 0 && maskSource.height > 0))
        return;
    // Each image resolves on its own: a trimmed frame gives back only its
    // pixels and where they start. The draw covers where both have pixels,
    // and both sources are cut to it (the mask in its own scale).
    FRect picture = source;
    float pictureX = 0, pictureY = 0;
    Image* texture = image->Resolve(0, pictureX, pictureY, &picture, nullptr);
    FRect cover = maskSource;
    float maskX = 0, maskY = 0;
    Image* maskTexture = mask->Resolve(0, maskX, maskY, &cover, nullptr);
    if (!texture || !maskTexture)
        return;
    // Mask pixels per picture pixel: a mask 64 wide over a source 32 wide gives 2. Dividing by it
    // brings the mask's place into the picture's scale, where the two can be intersected.
    const float scaleX = maskSource.width / source.width, scaleY = maskSource.height / source.height;
    const FRect picturePlace(pictureX, pictureY, picture.width, picture.height);
    const FRect maskPlace(maskX / scaleX, maskY / scaleY, cover.width / scaleX, cover.height / scaleY);
    const FRect both = picturePlace.Intersection(maskPlace);
    if (both.IsEmpty())
        return;
    // Example with scale 2: picture pixels from 4 to 24 and a mask place from 0 to 16 share 4 to
    // 16. The picture source keeps its start and is 12 wide; the mask source starts 8 further in
    // and is 24 wide.
    FRect resolved(picture.x + both.x - picturePlace.x, picture.y + both.y - picturePlace.y, both.width, both.height);
    FRect resolvedMask(cover.x + (both.x - maskPlace.x) * scaleX, cover.y + (both.y - maskPlace.y) * scaleY,
                       both.width * scaleX, both.height * scaleY);
    // `both` already contains the offset that Resolve gave for the picture, so pictureX and
    // pictureY are not added again.
    x += both.x + state.translateX;
    y += both.y + state.translateY;
    const Color color = EffectiveImageColor();
    const bool batchIt = state.batching && (!state.hasTransform || clipIsWholeTarget());
    if (!batchIt) {
        if (state.batching)
            FlushBatch();
        target->DrawImage2Clipped(texture, x, y, resolved, maskTexture, resolvedMask, state.clip, color,
                                  state.GetDrawState());
        return;
    }
    // Cuts both sources along with the position. Under a transform this is skipped, because
    // batchIt then guarantees a whole-target clip.
    if (!state.hasTransform && !ClipQuad2(state.clip, x, y, resolved, resolvedMask))
        return;
    queue2(texture, maskTexture, BatchQuad2{x, y, resolvedMask, resolved, color},
           boundsOf(x, y, resolved.width, resolved.height));
}

// The composite modes blend in a shader that sees the background: a copy
// of what lies under the destination is made first. Queued quads are sent
// before, so that the copy includes them.
void Graphics::DrawImageComposite(Image* image, float x, float y, const FRect& source, int cel)
{
    // Modes without a composite shader give null, and then nothing is drawn.
    Shader* shader = GetCompositeShader(state.drawMode);
    if (!image || !shader)
        return;
    FRect resolved = source;
    Image* texture = image->Resolve(cel, x, y, &resolved, nullptr);
    if (!texture)
        return;
    FlushBatch();
    x += state.translateX;
    y += state.translateY;

    // The scratch surfaces are shared and GetScratchSurface takes no lock of its own, so the lock
    // is held until the draw that reads the copy has been made.
    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    ImageSurface* scratch = GetScratchSurface(0, static_cast<int>(resolved.width), static_cast<int>(resolved.height));
    if (auto* targetImage = dynamic_cast<ImageSurface*>(target)) {
        Graphics background(scratch);
        background.SetDrawMode(DrawMode::None);
        // Moves the target so that the pixel under the image's corner lands at (0, 0) of the copy:
        // for an image at (120, 80), the target is drawn at (-120, -80).
        background.DrawImageF(targetImage, -x, -y);
    }
    DrawState composite = state.GetDrawState();
    // The shader does the blending with the copied background, so its result is written without
    // blending a second time.
    composite.drawMode = DrawMode::None;
    composite.shader = shader;
    target->DrawImage2Clipped(texture, x, y, resolved, scratch, FRect(0, 0, resolved.width, resolved.height),
                              state.clip, EffectiveImageColor(), composite);
}

void Graphics::DrawImageCompositeTransformed(Image* image, const Transform& transform, int cel, float centreX,
                                             float centreY)
{
    Shader* shader = GetCompositeShader(state.drawMode);
    if (!image || !shader || state.clip.IsEmpty())
        return;
    FlushBatch();
    const FRect clip = state.clip;
    // Rounded up, so that a partly covered last pixel still has room: 100.2 gives 101, while 100
    // stays 100.
    const int width = static_cast<int>(clip.width + 0.999f);
    const int height = static_cast<int>(clip.height + 0.999f);

    std::lock_guard lock(GetRenderDevice().GetDeviceLock());
    // The final draw reads both surfaces, so they need different indices.
    ImageSurface* picture = GetScratchSurface(0, width, height);
    ImageSurface* background = GetScratchSurface(1, width, height);
    {
        Graphics layer(picture);
        GraphicsState pictureState = state;
        // The layer's origin is the corner of the clip, so translation and clip are replaced, and
        // the translation goes into the centre passed below. Colour, modulation, shader and matrix
        // stay, as this is where they are applied.
        pictureState.translateX = 0;
        pictureState.translateY = 0;
        pictureState.clip = FRect(0, 0, static_cast<float>(width), static_cast<float>(height));
        // Drawn at once and straight into the layer; leaving grouping set would make SetState open
        // a group here.
        pictureState.batching = false;
        pictureState.grouping = false;
        pictureState.drawMode = DrawMode::None;
        layer.SetState(pictureState);
        // A scratch surface that is large enough comes back with its old pixels, which would show
        // around the transformed image.
        layer.ClearRect(0, 0, width, height);
        layer.DrawImageTransformed(image, transform, cel, centreX + state.translateX - clip.x,
                                   centreY + state.translateY - clip.y);
    }
    if (auto* targetImage = dynamic_cast<ImageSurface*>(target)) {
        Graphics copy(background);
        copy.SetDrawMode(DrawMode::None);
        copy.DrawImageF(targetImage, -clip.x, -clip.y);
    }
    // The picture layer already carries the transform: the result is
    // placed without it.
    DrawState composite = state.GetDrawState();
    composite.drawMode = DrawMode::None;
    composite.shader = shader;
    composite.hasTransform = false;
    const FRect area(0, 0, clip.width, clip.height);
    // White, because the picture layer was already drawn in the effective image colour.
    target->DrawImage2(picture, clip.x, clip.y, area, background, area, Color::White(), composite);
}

void Graphics::DrawImageTessellated(Image* image, int cel, const Transform& transform, int rows, int columns,
                                    float centreX, float centreY)
{
    if (!image || rows <= 0 || columns <= 0)
        return;
    Transform local = transform;
    FRect resolved(0, 0, static_cast<float>(image->GetWidth()), static_cast<float>(image->GetHeight()));
    float unusedX = 0, unusedY = 0;
    Image* texture = image->Resolve(cel, unusedX, unusedY, &resolved, &local);
    if (!texture)
        return;
    // A tessellated draw does not go through the batch, so everything that waits is sent first,
    // whether it overlaps or not.
    FlushBatch();
    target->DrawImageTessellated(texture, toMatrix16(local), resolved, rows, columns, state.clip,
                                 EffectiveImageColor(), state.GetDrawState(), centreX + state.translateX,
                                 centreY + state.translateY);
}

// ---------------------------------------------------------------- shared surfaces

namespace {

// Shared surfaces are never destroyed at process exit: images may still be
// released by other static objects then. The device layer releases them
// explicitly (ReleaseGroupSurfaces, ReleaseScratchSurfaces).
struct SharedSurfaces {
    // Guards groupPool alone; users of the scratch surfaces in the composite draws hold the device
    // lock instead.
    std::mutex groupPoolLock;
    std::deque<std::unique_ptr<ImageSurface>> groupPool;
    std::unique_ptr<ImageSurface> scratch[2];
};

SharedSurfaces& shared()
{
    static SharedSurfaces* surfaces = new SharedSurfaces;
    return *surfaces;
}

}  // namespace

std::unique_ptr<ImageSurface> TakeGroupSurface(int width, int height)
{
    std::unique_ptr<ImageSurface> surface;
    {
        // Held just while a surface is taken out. From then on it belongs to this call, so
        // resizing and clearing need no lock.
        std::lock_guard lock(shared().groupPoolLock);
        if (!shared().groupPool.empty()) {
            surface = std::move(shared().groupPool.front());
            shared().groupPool.pop_front();
        }
    }
    if (!surface) {
        surface = std::make_unique<ImageSurface>(true);
        surface->Resize(width, height);
        return surface;
    }
    // Each side grows by itself and does not shrink: an 800 x 600 surface asked for 640 x 720
    // becomes 800 x 720. One that is large enough is cleared of the last group's picture.
    if (surface->width < width || surface->height < height)
        surface->Resize(std::max(surface->width, width), std::max(surface->height, height));
    else
        surface->Clear();
    return surface;
}

void ReturnGroupSurface(std::unique_ptr<ImageSurface> surface)
{
    if (!surface)
        return;
    std::lock_guard lock(shared().groupPoolLock);
    shared().groupPool.push_back(std::move(surface));
}

void ReleaseGroupSurfaces()
{
    // Declared outside the locked block, so the surfaces are destroyed after the lock is released.
    std::deque<std::unique_ptr<ImageSurface>> released;
    {
        std::lock_guard lock(shared().groupPoolLock);
        released.swap(shared().groupPool);
    }
}

int PooledGroupSurfaceCount()
{
    std::lock_guard lock(shared().groupPoolLock);
    // Counts the surfaces lying idle; those leased to a group are not in the pool.
    return static_cast<int>(shared().groupPool.size());
}

ImageSurface* GetScratchSurface(int index, int width, int height)
{
    // Only the lowest bit of the index counts, so there are two surfaces. The result stays owned
    // here, may be larger than asked and is not cleared on reuse; asking for the same index again
    // gives the same surface.
    std::unique_ptr<ImageSurface>& scratch = shared().scratch[index & 1];
    if (!scratch) {
        scratch = std::make_unique<ImageSurface>(true);
        scratch->Resize(width, height);
    } else if (scratch->width < width || scratch->height < height) {
        scratch->Resize(std::max(scratch->width, width), std::max(scratch->height, height));
    }
    return scratch.get();
}

void ReleaseScratchSurfaces()
{
    // Pointers handed out by GetScratchSurface end here. The next request makes a new surface.
    shared().scratch[0].reset();
    shared().scratch[1].reset();
}

}  // namespace tilvora
