// Shaders over the device layer's GPU programs.
#include "render/Shader.h"

#include "files/FatalMessage.h"
#include "files/Pack.h"
#include "platform/GpuDevice.h"
#include "render/GLInterface.h"

#include <mutex>

namespace tilvora {

namespace {

// The shader whose program Apply bound last, or null. It is a plain, non-owning pointer, so Unload
// and the destructor clear it before the object it points to goes away.
Shader* activeShader = nullptr;

// A function-local static is built on first use, so SourceText also works when it is called during
// static initialisation.
std::mutex& sourceLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

// The returned reference stays good after the lock is released: map nodes do not move when others
// are inserted, and nothing here erases an entry. A missing file is cached as empty text, so it is
// looked for once and a file added later goes unnoticed.
const std::string& Shader::SourceText(const std::string& fileName)
{
    static std::map<std::string, std::string> cache;
    // Held across the read as well, so two threads asking for the same file cannot both load it.
    std::lock_guard lock(sourceLock());
    auto it = cache.find(fileName);
    if (it != cache.end())
        return it->second;
    std::string text;
    if (PakFile* file = PackOpen(fileName, "rb")) {
        char line[512];  // lines of up to 511 characters
        while (PackGetLine(line, sizeof line, file))
            text += line;
        PackClose(file);
    }
    return cache.emplace(fileName, std::move(text)).first->second;
}

std::unique_ptr<Shader> Shader::CreateShader(const std::string& name)
{
    return CreateFromSource(name, SourceText("properties/" + name + ".glsl"));
}

// The result of load is ignored on purpose of the flow here: a shader whose stages fail to compile
// is still returned, with no program behind it. The device lock covers registering and loading as
// one step.
std::unique_ptr<Shader> Shader::CreateFromSource(const std::string& name, const std::string& source)
{
    GLInterface* device = GLInterface::Get();
    if (!device || !device->ShadersSupported() || source.empty())
        return nullptr;
    std::lock_guard lock(device->GetDeviceLock());
    // The constructor is private, which std::make_unique could not reach.
    std::unique_ptr<Shader> shader(new Shader(name, source));
    device->RegisterShader(shader.get());
    shader->load();
    return shader;
}

// Both stages receive the whole source text, not just their own function. Text that matches
// neither marker gives a shader without stages, for which load makes no program.
Shader::Shader(std::string name, const std::string& source) : name_(std::move(name))
{
    if (source.find(" PS(") != std::string::npos)
        pixel_ = std::make_unique<PixelShader>(source);
    if (source.find(" VS(") != std::string::npos)
        vertex_ = std::make_unique<VertexShader>(source);
}

// The program is released before the shader is unregistered, both under the device lock. Without a
// device neither step runs, so the active pointer is cleared separately below.
Shader::~Shader()
{
    if (GLInterface* device = GLInterface::Get()) {
        std::lock_guard lock(device->GetDeviceLock());
        Unload();
        device->UnregisterShader(this);
    }
    if (activeShader == this)
        activeShader = nullptr;
}

// Callers hold the device lock. False means only that there is no GPU yet, and a later call tries
// again. True does not promise a program: program_ is 0 when no stage could be used, so callers
// that need one test it too.
bool Shader::load()
{
    if (loaded_)
        return true;
    GLInterface* device = GLInterface::Get();
    GpuDevice* gpu = device ? device->GetGpu() : nullptr;
    if (!gpu)
        return false;
    // Each stage is compiled on its own first, so that a broken stage is
    // reported once and left out while the other still works.
    auto usable = [&](ShaderStage* stage) {
        // Unload leaves the failed flag set, so a broken stage is neither compiled nor reported
        // again after a reload.
        if (!stage || stage->failed)
            return false;
        std::string errors;
        GpuProgramId test = stage->IsPixelStage() ? gpu->CreateProgram(stage->source, "", errors)
                                                  : gpu->CreateProgram("", stage->source, errors);
        if (!test) {
            stage->failed = true;
            // Not fatal: the program carries on without the stage.
            ShowInfoMessage("Shader Error", "Shader " + name_ + (stage->IsPixelStage() ? " (PS)" : " (VS)") + ":\n" + errors);
            return false;
        }
        // Only whether the stage builds matters here; the program that is kept is made below from
        // all usable stages.
        gpu->DestroyProgram(test);
        return true;
    };
    const bool pixelOk = usable(pixel_.get());
    const bool vertexOk = usable(vertex_.get());
    std::string errors;
    // This can still give 0 when each stage builds alone but the pair does not, and then neither
    // stage is marked loaded.
    program_ = (pixelOk || vertexOk)
                   ? gpu->CreateProgram(pixelOk ? pixel_->source : "", vertexOk ? vertex_->source : "", errors)
                   : 0;
    if (pixel_)
        pixel_->loaded = pixelOk && program_;
    if (vertex_)
        vertex_->loaded = vertexOk && program_;
    // Set even when program_ is 0, so that Apply does not repeat the compilation on every call
    // until Unload.
    loaded_ = true;
    return true;
}

// Sends the remembered values to the program again; Apply calls it right after binding.
void Shader::applyConstants()
{
    GLInterface* device = GLInterface::Get();
    GpuDevice* gpu = device ? device->GetGpu() : nullptr;
    if (!gpu || !program_)
        return;
    for (const auto& [constant, values] : remembered_)
        gpu->SetProgramFloats(program_, constant, values.data(), static_cast<int>(values.size()));
}

void Shader::Apply()
{
    GLInterface* device = GLInterface::Get();
    if (!device)
        return;
    std::lock_guard lock(device->GetDeviceLock());
    if (!load())
        return;
    // A shader that is already active is not bound again, so its constants are not resent;
    // SetFloat has already passed new values straight to the program.
    if (activeShader == this)
        return;
    activeShader = this;
    if (GpuDevice* gpu = device->GetGpu()) {
        gpu->UseProgram(program_);
        applyConstants();
    }
}

void Shader::Deactivate()
{
    if (!activeShader)
        return;
    // Cleared before looking for the device, so no shader counts as active even when there is no
    // GPU to tell.
    activeShader = nullptr;
    if (GLInterface* device = GLInterface::Get())
        if (GpuDevice* gpu = device->GetGpu())
            gpu->UseProgram(0);
}

Shader* Shader::Active()
{
    return activeShader;
}

// Loads the shader if needed, but does not make it active.
void Shader::SetFloat(const std::string& constantName, float value)
{
    GLInterface* device = GLInterface::Get();
    if (!device)
        return;
    std::lock_guard lock(device->GetDeviceLock());
    if (!load() || !program_)
        return;
    GpuDevice* gpu = device->GetGpu();
    // Only values the GPU accepts are remembered, so a rejected name is not retried at each Apply.
    if (gpu && gpu->SetProgramFloats(program_, constantName, &value, 1))
        remembered_[constantName] = {value};
}

void Shader::RefreshProjection()
{
    // The device hands every program the current target's projection as
    // "ProjMatrix" whenever a target or program changes; nothing is left to do
    // here but keep the call where the device layer expects it.
}

void Shader::Unload()
{
    // The program is unbound before it is destroyed, and activeShader must be null for the next
    // Apply to bind the new program.
    if (activeShader == this)
        Deactivate();
    GLInterface* device = GLInterface::Get();
    if (GpuDevice* gpu = device ? device->GetGpu() : nullptr; gpu && program_)
        gpu->DestroyProgram(program_);
    program_ = 0;
    remembered_.clear();
    loaded_ = false;
    if (pixel_)
        pixel_->loaded = false;
    if (vertex_)
        vertex_->loaded = false;
}

}  // namespace tilvora
