// The GPU device on an OpenGL 3.3 core context.
//
// Orientation: images are kept top row first in texture memory, and render
// targets are drawn so that their first memory row is the top row too; only
// the window's back buffer has OpenGL's bottom-up rows. The projection the
// device layer gives is of the (0..1 depth, y-up clip) kind; it is turned
// into OpenGL's clip space here, with the target's y orientation and a
// half-pixel shift that puts pixel edges where the device layer expects them.
#include "platform/gl/GLGpuDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tilvora {

namespace {

// Turns the device layer's calls into OpenGL calls on one vertex array and three buffers that live
// as long as the device. Draw streams vertices through them with the active program, or with the
// built-in one as the fallback. The y orientation depends on whether a render target or the window
// is bound, so BindTarget has to come before the calls that convert y. Custom and built-in
// programs both come from buildProgram, and applyMatrices puts a program in use together with its
// matrices. Errors found by check wait in error_ until TakeError fetches them.
constexpr int kMaxQuads = 16384;   // 65536 vertices: the reach of 16-bit indices

// The location numbers must match the attribute indices set up in the constructor. GLSL wants
// #version ahead of other code, so this text goes first and custom sources follow it without a
// version line of their own.
const char* kVertexHeader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aTex0;
layout(location = 3) in vec2 aTex1;
uniform mat4 ViewMatrix;
uniform mat4 ProjMatrix;
out vec4 vColor;
out vec2 vTex0;
out vec2 vTex1;
)";

const char* kBuiltInVertexMain = R"(
void main()
{
    vColor = aColor;
    vTex0 = aTex0;
    vTex1 = aTex1;
    gl_Position = ProjMatrix * (ViewMatrix * vec4(aPosition, 1.0));
}
)";

const char* kFragmentHeader = R"(#version 330 core
in vec4 vColor;
in vec2 vTex0;
in vec2 vTex1;
uniform sampler2D Texture0;
uniform sampler2D Texture1;
out vec4 fragColor;
)";

// Draw sets TextureCount: with 0 the vertex colour is output alone, with 1 it is multiplied by the
// first texture, with 2 by both.
const char* kBuiltInFragmentMain = R"(
uniform int TextureCount;
void main()
{
    vec4 color = vColor;
    if (TextureCount > 0)
        color *= texture(Texture0, vTex0);
    if (TextureCount > 1)
        color *= texture(Texture1, vTex1);
    fragColor = color;
}
)";

// A pixel function PS(colour, uv, uv2) -> colour, or a vertex function
// VS(position) -> clip position, wrapped into complete shaders.
const char* kCustomFragmentMain = R"(
void main()
{
    fragColor = PS(vColor, vTex0, vTex1);
}
)";

// VS does the whole transformation. The header declares the matrices ahead of it, so it can use
// them; if it leaves ProjMatrix out, the y flip and the half-pixel shift do not reach its result.
const char* kCustomVertexMain = R"(
void main()
{
    vColor = aColor;
    vTex0 = aTex0;
    vTex1 = aTex1;
    gl_Position = VS(aPosition);
}
)";

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-major product for column vectors: out applies b first, then a.
void multiply(const float a[16], const float b[16], float out[16])
{
    // Summing into a local array lets out be the same array as a or b; applyMatrices relies on
    // this when it multiplies projection in place.
    float result[16];
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[row * 4 + k] * b[k * 4 + column];
            result[row * 4 + column] = sum;
        }
    std::memcpy(out, result, sizeof result);
}

GLenum primitiveMode(GpuPrimitive primitive)
{
    switch (primitive) {
    case GpuPrimitive::Triangles: return GL_TRIANGLES;
    case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
    case GpuPrimitive::Lines: return GL_LINES;
    // Draw expands quads into triangles through the quad index list.
    case GpuPrimitive::Quads: return GL_TRIANGLES;
    }
    return GL_TRIANGLES;
}

const char* errorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL_UNKNOWN_ERROR";
    }
}

}  // namespace

// Leaves the vertex array bound for good, since Draw neither binds it nor sets the attributes
// again. If the built-in program cannot be built, error_ keeps the log and builtInProgram_ stays
// 0, which IsValid reports.
GLGpuDevice::GLGpuDevice(const gl::Functions& functions, std::function<void()> present)
    : gl_(functions), present_(std::move(present))
{
    std::memcpy(view_, kIdentity, sizeof view_);
    std::memcpy(projection_, kIdentity, sizeof projection_);

    gl_.GenVertexArrays(1, &vertexArray_);
    gl_.BindVertexArray(vertexArray_);
    gl_.GenBuffers(1, &vertexBuffer_);
    gl_.GenBuffers(1, &indexBuffer_);
    gl_.GenBuffers(1, &quadIndexBuffer_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    {
        // Quad corners come in strip order: quad 1 has base 4 and gives 4, 5, 6 and 6, 5, 7, so
        // both triangles wind the same way. The last base is 16383 * 4 = 65532, whose fourth
        // corner is 65535, the largest 16-bit value.
        std::vector<std::uint16_t> quads(static_cast<std::size_t>(kMaxQuads) * 6);
        for (int q = 0; q < kMaxQuads; ++q) {
            const auto base = static_cast<std::uint16_t>(q * 4);
            const std::uint16_t corners[6] = {base, static_cast<std::uint16_t>(base + 1),
                                              static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 2),
                                              static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 3)};
            std::memcpy(&quads[static_cast<std::size_t>(q) * 6], corners, sizeof corners);
        }
        gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(std::uint16_t)),
                       quads.data(), GL_STATIC_DRAW);
    }
    // The element buffer binding belongs to the vertex array's state. boundIndexBuffer_ mirrors it
    // so that Draw can skip needless binds; a bind added elsewhere has to update it too.
    gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    boundIndexBuffer_ = indexBuffer_;
    // An attribute pointer remembers the buffer bound to GL_ARRAY_BUFFER when it is set, so
    // vertexBuffer_ must be bound by now. Draw later replaces the buffer's storage but not its
    // name, and the pointers stay good.
    const GLsizei stride = sizeof(GpuVertex);
    gl_.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, x)));
    // ARGB words are B, G, R, A in memory: the BGRA size reads them as RGBA.
    gl_.VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(GpuVertex, color)));
    gl_.VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, u)));
    gl_.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, u2)));
    for (GLuint i = 0; i < 4; ++i)
        gl_.EnableVertexAttribArray(i);

    Program builtIn;
    std::string errorText;
    if (!buildProgram(std::string(kVertexHeader) + kBuiltInVertexMain,
                      std::string(kFragmentHeader) + kBuiltInFragmentMain, builtIn, errorText)) {
        error_ = "CreateProgram: " + errorText;
        return;
    }
    builtInProgram_ = builtIn.id;
    // Stored under 0 rather than its GL name, so that 0 can be the fallback in current().
    programs_[0] = builtIn;
    gl_.UseProgram(builtIn.id);
    applyMatrices(programs_[0]);

    gl_.Disable(GL_DEPTH_TEST);
    gl_.Disable(GL_DITHER);
    // Rows are tightly packed in uploads and read-backs. A row of three 16-bit texels takes 6
    // bytes; with GL's default alignment of 4 it would be read as 8.
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
    SetBlend(GpuBlend::Normal);
    check("Init");
}

// The context must still be current here, because the objects are deleted through it. Textures are
// left to DestroyTexture.
GLGpuDevice::~GLGpuDevice()
{
    for (auto& [id, framebuffer] : framebuffers_)
        gl_.DeleteFramebuffers(1, &framebuffer);
    for (auto& [id, program] : programs_)
        gl_.DeleteProgram(program.id);
    gl_.DeleteBuffers(1, &vertexBuffer_);
    gl_.DeleteBuffers(1, &indexBuffer_);
    gl_.DeleteBuffers(1, &quadIndexBuffer_);
    gl_.DeleteVertexArrays(1, &vertexArray_);
}

// GL errors stay pending until fetched, so the one found here may come from an earlier call
// without a check of its own. The first is reported and replaces a message not yet taken; the rest
// are drained so that they are not blamed on the next operation.
bool GLGpuDevice::check(const char* operation)
{
    GLenum error = gl_.GetError();
    if (error == GL_NO_ERROR)
        return true;
    while (gl_.GetError() != GL_NO_ERROR) {
    }
    error_ = std::string(operation) + ": " + errorName(error);
    return false;
}

std::string GLGpuDevice::TakeError()
{
    std::string error;
    std::swap(error, error_);
    return error;
}

GpuLimits GLGpuDevice::Limits() const
{
    GLint size = 0;
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    GpuLimits limits;
    limits.maxTextureWidth = size;
    limits.maxTextureHeight = size;
    limits.nonPowerOfTwo = true;
    limits.shaders = true;
    return limits;
}

std::string GLGpuDevice::Describe() const
{
    auto text = [this](GLenum name) {
        const GLubyte* value = gl_.GetString(name);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string("?");
    };
    return text(GL_RENDERER) + ", OpenGL " + text(GL_VERSION);
}

GpuTextureId GLGpuDevice::CreateTexture(int width, int height, GpuTextureFormat format)
{
    GLuint texture = 0;
    gl_.GenTextures(1, &texture);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps, and a texture with level 0 alone would be
    // incomplete under it.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GLint internalFormat = format == GpuTextureFormat::A8R8G8B8 ? GL_RGBA8 : GL_RGBA4;
    GLenum type = format == GpuTextureFormat::A8R8G8B8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_4_4_4_4_REV;
    // Null data reserves storage with undefined contents; an upload, a copy or a draw has to fill
    // it before it is sampled.
    gl_.TexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, GL_BGRA, type, nullptr);
    if (!check("CreateTexture")) {
        gl_.DeleteTextures(1, &texture);
        return 0;
    }
    return texture;
}

// Here format describes the layout of pixels, which holds width * height texels with no gaps
// between rows.
bool GLGpuDevice::UploadTexture(GpuTextureId texture, int x, int y, int width, int height, const void* pixels,
                                GpuTextureFormat format)
{
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    GLenum type = format == GpuTextureFormat::A8R8G8B8 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT_4_4_4_4_REV;
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, GL_BGRA, type, pixels);
    return check("LockRect");
}

void GLGpuDevice::DestroyTexture(GpuTextureId texture)
{
    GLuint id = texture;
    if (id)
        gl_.DeleteTextures(1, &id);
}

// The texture is attached, not copied, and destroying the target does not delete it, so it must
// live as long as the target is drawn to.
GpuTargetId GLGpuDevice::CreateTarget(GpuTextureId texture)
{
    GLuint framebuffer = 0;
    gl_.GenFramebuffers(1, &framebuffer);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Restore whatever was bound.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, boundTarget_ ? framebuffers_[boundTarget_] : 0);
    // An incomplete framebuffer raises no GL error by itself, and the || then skips check, so a
    // message is supplied below unless one is already waiting.
    if (!complete || !check("SetRenderTarget")) {
        gl_.DeleteFramebuffers(1, &framebuffer);
        if (error_.empty())
            error_ = "SetRenderTarget: incomplete framebuffer";
        return 0;
    }
    GpuTargetId id = nextTarget_++;
    framebuffers_[id] = framebuffer;
    targetTextures_[id] = texture;
    return id;
}

void GLGpuDevice::DestroyTarget(GpuTargetId target)
{
    auto it = framebuffers_.find(target);
    if (it == framebuffers_.end())
        return;
    if (boundTarget_ == target) {
        gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
        boundTarget_ = 0;
        // The viewport, matrices and culling are still those of the destroyed target. Clearing the
        // flag makes the next BindTarget send them even if it asks for the window at the same
        // size.
        bindingValid_ = false;
    }
    gl_.DeleteFramebuffers(1, &it->second);
    framebuffers_.erase(it);
    targetTextures_.erase(target);
}

// An id of 0 or an unknown one selects the window's back buffer. The height also serves to convert
// y for scissor, clear and read-back there, so it must be the real height of the buffer.
void GLGpuDevice::BindTarget(GpuTargetId target, int width, int height)
{
    auto it = framebuffers_.find(target);
    const GpuTargetId wanted = it == framebuffers_.end() ? 0 : target;
    // Binding the bound target again changes nothing: framebuffer, viewport
    // and matrices are sent only when the target changes.
    if (bindingValid_ && wanted == boundTarget_ && width == targetWidth_ && height == targetHeight_)
        return;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, it == framebuffers_.end() ? 0 : it->second);
    boundTarget_ = wanted;
    bindingValid_ = true;
    targetWidth_ = width;
    targetHeight_ = height;
    gl_.Viewport(0, 0, width, height);
    check("SetViewport");
    // Both read boundTarget_ for the y flip, so they have to follow its assignment above.
    applyMatrices(*current());
    applyCulling();
}

bool GLGpuDevice::CopyTargetToTexture(int x, int y, int width, int height, GpuTextureId texture, int dx, int dy)
{
    // For the back buffer, a height of 600 with y = 10 and height = 20 gives 570, the lowest line
    // of the rectangle. The first row copied below is then 570 + 19 = 589, which is y = 10 counted
    // from the top.
    int glY = boundTarget_ ? y : targetHeight_ - y - height;
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    if (boundTarget_) {
        gl_.CopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy, x, glY, width, height);
        return check("StretchRect");
    }
    // The back buffer is bottom-up: copy row by row to keep the top row first.
    for (int row = 0; row < height; ++row)
        gl_.CopyTexSubImage2D(GL_TEXTURE_2D, 0, dx, dy + row, x, glY + height - 1 - row, width, 1);
    return check("StretchRect");
}

// Fills argb with width * height words, top row first. An empty rectangle succeeds and leaves argb
// untouched.
bool GLGpuDevice::ReadPixels(int x, int y, int width, int height, std::uint32_t* argb)
{
    if (width <= 0 || height <= 0)
        return true;
    if (boundTarget_) {
        gl_.ReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, argb);
        return check("GetRenderTargetData");
    }
    // The back buffer arrives bottom row first, so it goes through a scratch buffer and its rows
    // are copied in reverse: with a height of 3, output row 0 takes scratch row 2.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * height);
    gl_.ReadPixels(x, targetHeight_ - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    for (int row = 0; row < height; ++row)
        std::memcpy(argb + static_cast<std::size_t>(row) * width,
                    rows.data() + static_cast<std::size_t>(height - 1 - row) * width, width * sizeof(std::uint32_t));
    return check("GetRenderTargetData");
}

void GLGpuDevice::SetBlend(GpuBlend blend)
{
    if (blend == GpuBlend::None) {
        gl_.Disable(GL_BLEND);
        return;
    }
    gl_.Enable(GL_BLEND);
    switch (blend) {
    // Expects colour already multiplied by alpha: half-transparent white is 0.5 in all four
    // channels and gives 0.5 over black.
    case GpuBlend::Normal:
        gl_.BlendEquation(GL_FUNC_ADD);
        gl_.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case GpuBlend::Additive:
        gl_.BlendEquation(GL_FUNC_ADD);
        gl_.BlendFunc(GL_ONE, GL_ONE);
        break;
    // The source is taken from the destination: 0.25 drawn over 0.75 leaves 0.5.
    case GpuBlend::Subtractive:
        gl_.BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
        gl_.BlendFunc(GL_ONE, GL_ONE);
        break;
    // The colour is multiplied by alpha here, but alpha itself has a source factor of one. Drawn
    // on a cleared target, alpha 0.5 is therefore stored as 0.5 and not as 0.25.
    case GpuBlend::StraightNormal:
        gl_.BlendEquation(GL_FUNC_ADD);
        gl_.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case GpuBlend::None:
        break;
    }
    check("SetRenderState");
}

// The choice is kept because BindTarget has to apply it again when the y orientation changes.
void GLGpuDevice::SetCulling(bool clockwiseCulled)
{
    cullingOn_ = clockwiseCulled;
    applyCulling();
}

void GLGpuDevice::applyCulling()
{
    if (!cullingOn_) {
        gl_.Disable(GL_CULL_FACE);
        return;
    }
    // Clockwise on screen; render targets are drawn upside down in OpenGL's
    // terms, which turns their winding over.
    gl_.Enable(GL_CULL_FACE);
    gl_.CullFace(GL_BACK);
    gl_.FrontFace(boundTarget_ ? GL_CW : GL_CCW);
}

// Call this after BindTarget: y is converted with the target bound now, and a later change of
// target does not redo it. On a window 600 high, y = 100 and height = 50 give a GL y of 450.
void GLGpuDevice::SetScissor(bool enabled, int x, int y, int width, int height)
{
    if (!enabled) {
        gl_.Disable(GL_SCISSOR_TEST);
        return;
    }
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Scissor(x, boundTarget_ ? y : targetHeight_ - y - height, width, height);
    check("SetScissorRect");
}

void GLGpuDevice::SetView(const float matrix[16])
{
    std::memcpy(view_, matrix, sizeof view_);
    applyMatrices(*current());
}

void GLGpuDevice::SetProjection(const float matrix[16])
{
    std::memcpy(projection_, matrix, sizeof projection_);
    applyMatrices(*current());
}

// An unknown active id falls back to entry 0, so the result is not null. Map entries do not move,
// so the pointer survives the adding of other programs.
GLGpuDevice::Program* GLGpuDevice::current()
{
    auto it = programs_.find(activeProgram_);
    return it == programs_.end() ? &programs_[0] : &it->second;
}

// Uniforms belong to one program, so a change of program or matrix has to come through here. It
// leaves the program in use, which Draw relies on. The matrices are row-major, hence the GL_TRUE
// that makes GL transpose them.
void GLGpuDevice::applyMatrices(Program& program)
{
    // Depth 0..1 becomes -1..1; render targets flip y so that their first
    // memory row is the top; then the half-pixel shift in target pixels.
    float flip = boundTarget_ ? -1.0f : 1.0f;
    // The third row gives z' = 2z - w, which takes depth 0 to -w and depth w to w.
    const float toGL[16] = {1, 0, 0, 0, 0, flip, 0, 0, 0, 0, 2, -1, 0, 0, 0, 1};
    const float halfPixel[16] = {1, 0, 0, 0.5f, 0, 1, 0, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    float projection[16];
    // The product is toGL * projection_ * halfPixel, so the shift acts first, on positions in view
    // space: x = 10 becomes 10.5 before it is projected. That is half a pixel when the projection
    // takes one unit as one pixel.
    multiply(toGL, projection_, projection);
    multiply(projection, halfPixel, projection);
    gl_.UseProgram(program.id);
    if (program.projection >= 0)
        gl_.UniformMatrix4fv(program.projection, 1, GL_TRUE, projection);
    if (program.view >= 0)
        gl_.UniformMatrix4fv(program.view, 1, GL_TRUE, view_);
}

// Quads ignore the indices passed in. For the other primitives, null or empty indices mean that
// the vertices are drawn in the order given.
void GLGpuDevice::Draw(GpuPrimitive primitive, const GpuVertex* vertices, int vertexCount,
                       const std::uint16_t* indices, int indexCount, GpuTextureId texture0, GpuTextureId texture1,
                       bool smoothLines)
{
    if (vertexCount <= 0)
        return;
    Program& program = *current();
    // The second texture counts only along with the first; texture1 alone gives 0, and the
    // built-in shader then uses neither.
    int textureCount = texture0 ? (texture1 ? 2 : 1) : 0;
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.BindTexture(GL_TEXTURE_2D, texture1);
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.BindTexture(GL_TEXTURE_2D, texture0);
    if (program.textureCount >= 0)
        gl_.Uniform1i(program.textureCount, textureCount);
    if (smoothLines)
        gl_.Enable(GL_LINE_SMOOTH);
    gl_.BindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Respecifying the whole buffer lets the driver hand out fresh storage while earlier draws
    // still read the old.
    gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCount * sizeof(GpuVertex)), vertices,
                   GL_STREAM_DRAW);
    if (primitive == GpuPrimitive::Quads) {
        if (boundIndexBuffer_ != quadIndexBuffer_) {
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndexBuffer_);
            boundIndexBuffer_ = quadIndexBuffer_;
        }
        // Leftover vertices are dropped: 10 vertices give 2 quads and 12 indices. The cap is the
        // length of the fixed index list.
        const int quads = std::min(vertexCount / 4, kMaxQuads);
        gl_.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, nullptr);
    } else if (indices && indexCount > 0) {
        if (boundIndexBuffer_ != indexBuffer_) {
            gl_.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
            boundIndexBuffer_ = indexBuffer_;
        }
        gl_.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(std::uint16_t)),
                       indices, GL_STREAM_DRAW);
        gl_.DrawElements(primitiveMode(primitive), indexCount, GL_UNSIGNED_SHORT, nullptr);
    } else {
        gl_.DrawArrays(primitiveMode(primitive), 0, vertexCount);
    }
    if (smoothLines)
        gl_.Disable(GL_LINE_SMOOTH);
    check(primitive == GpuPrimitive::LineStrip || primitive == GpuPrimitive::Lines ? "DrawPrimitive (Line)"
                                                                                     : "DrawIndexedPrimitiveUP");
}

void GLGpuDevice::Clear(int x, int y, int width, int height)
{
    // The clear is confined with the scissor; the draw scissor is restored.
    GLint previous[4] = {0, 0, 0, 0};
    GLint scissorWasOn = 0;
    gl_.GetIntegerv(GL_SCISSOR_BOX, previous);
    gl_.GetIntegerv(GL_SCISSOR_TEST, &scissorWasOn);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.Scissor(x, boundTarget_ ? y : targetHeight_ - y - height, width, height);
    gl_.ClearColor(0, 0, 0, 0);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // The saved box is already in GL's own coordinates, so it goes back without a y conversion.
    gl_.Scissor(previous[0], previous[1], previous[2], previous[3]);
    if (!scissorWasOn)
        gl_.Disable(GL_SCISSOR_TEST);
    check("Clear Rect");
}

// Both stages are compiled before either result is tested, so errorText can collect the logs of
// both. On failure out is left as it was.
bool GLGpuDevice::buildProgram(const std::string& vertexText, const std::string& fragmentText, Program& out,
                               std::string& errorText)
{
    auto compile = [&](GLenum kind, const std::string& text) -> GLuint {
        GLuint shader = gl_.CreateShader(kind);
        const char* source = text.c_str();
        gl_.ShaderSource(shader, 1, &source, nullptr);
        gl_.CompileShader(shader);
        GLint ok = 0;
        gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok)
            return shader;
        char log[2048] = {0};
        gl_.GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        errorText += log;
        gl_.DeleteShader(shader);
        return 0;
    };
    GLuint vertex = compile(GL_VERTEX_SHADER, vertexText);
    GLuint fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    if (!vertex || !fragment) {
        if (vertex) gl_.DeleteShader(vertex);
        if (fragment) gl_.DeleteShader(fragment);
        return false;
    }
    GLuint program = gl_.CreateProgram();
    gl_.AttachShader(program, vertex);
    gl_.AttachShader(program, fragment);
    gl_.LinkProgram(program);
    // Shaders deleted while attached are only marked; GL frees them together with the program.
    gl_.DeleteShader(vertex);
    gl_.DeleteShader(fragment);
    GLint linked = 0;
    gl_.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[2048] = {0};
        gl_.GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
        errorText += log;
        gl_.DeleteProgram(program);
        return false;
    }
    out.id = program;
    // A location is -1 if the program does not declare the uniform or linking dropped it as
    // unused, so users of these fields test for that first.
    out.view = gl_.GetUniformLocation(program, "ViewMatrix");
    out.projection = gl_.GetUniformLocation(program, "ProjMatrix");
    out.texture0 = gl_.GetUniformLocation(program, "Texture0");
    out.texture1 = gl_.GetUniformLocation(program, "Texture1");
    out.textureCount = gl_.GetUniformLocation(program, "TextureCount");
    // Sampler units are stored in the program, so setting them once is enough. Units 0 and 1 are
    // those Draw binds its textures to.
    gl_.UseProgram(program);
    if (out.texture0 >= 0)
        gl_.Uniform1i(out.texture0, 0);
    if (out.texture1 >= 0)
        gl_.Uniform1i(out.texture1, 1);
    // Puts the current program back in use. During construction there is none yet and current()
    // gives an entry with id 0, so the new program stays in use.
    gl_.UseProgram(current()->id ? current()->id : program);
    return true;
}

// An empty source selects the built-in main for that stage; otherwise the text must define PS or
// VS for the added main to call. The new program is not made active, and it receives its matrices
// from UseProgram.
GpuProgramId GLGpuDevice::CreateProgram(const std::string& pixelSource, const std::string& vertexSource,
                                        std::string& errorText)
{
    std::string vertexText = std::string(kVertexHeader) +
                             (vertexSource.empty() ? kBuiltInVertexMain : vertexSource + kCustomVertexMain);
    std::string fragmentText = std::string(kFragmentHeader) +
                               (pixelSource.empty() ? std::string(kBuiltInFragmentMain) : pixelSource + kCustomFragmentMain);
    Program program;
    if (!buildProgram(vertexText, fragmentText, program, errorText))
        return 0;
    GpuProgramId id = program.id;
    programs_[id] = program;
    return id;
}

void GLGpuDevice::DestroyProgram(GpuProgramId program)
{
    if (program == 0)
        return;
    auto it = programs_.find(program);
    if (it == programs_.end())
        return;
    // Switching to the built-in program first keeps activeProgram_ and GL from referring to a
    // deleted one. The iterator stays good, since UseProgram erases nothing from the map.
    if (activeProgram_ == program)
        UseProgram(0);
    gl_.DeleteProgram(it->second.id);
    programs_.erase(it);
}

// An unknown id selects the built-in program. Matrices set while another program was active have
// not reached this one, so they are sent at the switch.
void GLGpuDevice::UseProgram(GpuProgramId program)
{
    activeProgram_ = programs_.count(program) ? program : 0;
    applyMatrices(*current());
}

bool GLGpuDevice::SetProgramFloats(GpuProgramId program, const std::string& name, const float* values, int count)
{
    auto it = programs_.find(program);
    if (it == programs_.end())
        return false;
    GLint location = gl_.GetUniformLocation(it->second.id, name.c_str());
    if (location < 0)
        return false;
    // Uniform calls act on the program in use, so this one is selected briefly and the current one
    // is put back afterwards.
    gl_.UseProgram(it->second.id);
    switch (count) {
    case 1: gl_.Uniform1fv(location, 1, values); break;
    case 2: gl_.Uniform2fv(location, 1, values); break;
    case 3: gl_.Uniform3fv(location, 1, values); break;
    case 4: gl_.Uniform4fv(location, 1, values); break;
    case 16: gl_.UniformMatrix4fv(location, 1, GL_TRUE, values); break;
    // Other counts fill a float array, so 8 sets eight elements, while 2, 3, 4 and 16 mean a
    // vector or a matrix.
    default: gl_.Uniform1fv(location, count, values); break;
    }
    gl_.UseProgram(current()->id);
    return check("SetValue");
}

void GLGpuDevice::Present()
{
    if (present_)
        present_();
}

}  // namespace tilvora
