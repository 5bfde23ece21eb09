// The OpenGL 3.3 core entry points the device uses, loaded at run time
// through SDL (no link-time dependency on a GL library).
#pragma once

#include <GL/glcorearb.h>

namespace tilvora::gl {

// Keeps one list of OpenGL entry points from which both the pointer members and the code that
// loads them are generated, so no pointer can be declared here and forgotten in Load. Each row
// hands X a pointer type and a name without its gl prefix. The order of calls matters:
// RequestContextAttributes, then the window and its context, then Load with that context current.
// Once Load has returned true, OpenGL is called through the members, as in functions.Clear(mask).
#define TILVORA_GL_FUNCTIONS(X)                                                  \
    X(PFNGLGETERRORPROC, GetError)                                               \
    X(PFNGLGETSTRINGPROC, GetString)                                             \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                         \
    X(PFNGLENABLEPROC, Enable)                                                   \
    X(PFNGLDISABLEPROC, Disable)                                                 \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                             \
    X(PFNGLBLENDEQUATIONPROC, BlendEquation)                                     \
    X(PFNGLCULLFACEPROC, CullFace)                                               \
    X(PFNGLFRONTFACEPROC, FrontFace)                                             \
    X(PFNGLSCISSORPROC, Scissor)                                                 \
    X(PFNGLVIEWPORTPROC, Viewport)                                               \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                           \
    X(PFNGLCLEARPROC, Clear)                                                     \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                         \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                   \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                         \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                           \
    X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                     \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                     \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                         \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                           \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                 \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                   \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                           \
    X(PFNGLCOPYTEXSUBIMAGE2DPROC, CopyTexSubImage2D)                             \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                 \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                 \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                           \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                           \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                           \
    X(PFNGLBUFFERDATAPROC, BufferData)                                           \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                     \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                       \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                       \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                     \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                         \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                               \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                       \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                     \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                       \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                           \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                         \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                       \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                             \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                     \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                           \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                             \
    X(PFNGLUNIFORM1FVPROC, Uniform1fv)                                           \
    X(PFNGLUNIFORM2FVPROC, Uniform2fv)                                           \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                           \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                           \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                               \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                           \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                       \
    X(PFNGLLINEWIDTHPROC, LineWidth)                                             \
    X(PFNGLFINISHPROC, Finish)

// Asks SDL for the context every window of ours gets: OpenGL 3.3 core,
// 8-bit RGBA, double-buffered. Call before the window is created.
void RequestContextAttributes();

// The members start null, and Load fills them in list order, stopping at the first name it cannot
// find. If GenTextures were missing on a fresh object, GetError to Clear would be set while
// GenTextures and the rest stayed null. A context older than 3.3 can leave the whole table filled
// and still give false. So go by the result of Load, not by a non-null pointer, to decide whether
// the table may be used.
struct Functions {
// Turns a row into a member: X(PFNGLCLEARPROC, Clear) becomes PFNGLCLEARPROC Clear = nullptr. The
// type has to be the one that belongs to the entry point, because Load casts the looked-up address
// to it and the compiler cannot notice a mismatch.
#define TILVORA_GL_DECLARE(type, name) type name = nullptr;
    // A new entry point needs just a row in the list: it becomes a member here and a lookup in
    // Load, which puts "gl" in front, so Clear is looked up as glClear. The row is also a new
    // requirement, since Load fails when no address comes back for it. GetIntegerv has to stay in
    // the list because Load reads the context version through it. The list macro stays defined
    // after this header, as Load expands it a second time.
    TILVORA_GL_FUNCTIONS(TILVORA_GL_DECLARE)
#undef TILVORA_GL_DECLARE

    // Loads every entry point from the current context; false when one is
    // missing or the context is older than 3.3.
    bool Load();
};

}  // namespace tilvora::gl
