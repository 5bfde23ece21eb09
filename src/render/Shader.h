// Shaders: an optional pixel and an optional vertex function from one
// source file "properties/NAME.glsl", compiled into a GPU program. A source
// defines `vec4 PS(vec4 color, vec2 uv, vec2 uv2)` (samplers Texture0 and
// Texture1 are declared for it) and/or `vec4 VS(vec3 position)` (ViewMatrix
// and ProjMatrix are declared for it); a stage exists when the text holds
// " PS(" or " VS(" with the leading space.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tilvora {

class GLInterface;

class ShaderStage {
public:
    explicit ShaderStage(std::string source) : source(std::move(source)) {}
    virtual ~ShaderStage() = default;
    virtual bool IsPixelStage() const = 0;

    std::string source;
    bool loaded = false;
    bool failed = false;   // compile error, shown once; the stage then stays absent
};

class PixelShader : public ShaderStage {
public:
    using ShaderStage::ShaderStage;
    bool IsPixelStage() const override { return true; }
};

class VertexShader : public ShaderStage {
public:
    using ShaderStage::ShaderStage;
    bool IsPixelStage() const override { return false; }
};

class Shader {
public:
    // none when the device cannot run shaders, or the file is missing or empty.
    static std::unique_ptr<Shader> CreateShader(const std::string& name);
    // Builds from source text directly (tests and tools).
    static std::unique_ptr<Shader> CreateFromSource(const std::string& name, const std::string& source);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    void Apply();
    static void Deactivate();
    static Shader* Active();
    void SetFloat(const std::string& constantName, float value);
    // Sets the current projection on the active shader's vertex stage.
    static void RefreshProjection();
    // Releases the program and forgets the constants; the next Apply loads again.
    void Unload();

    const std::string& Name() const { return name_; }
    bool HasPixelStage() const { return pixel_ != nullptr; }
    bool HasVertexStage() const { return vertex_ != nullptr; }
    bool IsLoaded() const { return loaded_; }

    // The cached text of a shader file (empty when missing).
    static const std::string& SourceText(const std::string& fileName);

private:
    Shader(std::string name, const std::string& source);
    bool load();
    void applyConstants();

    std::string name_;
    std::unique_ptr<PixelShader> pixel_;
    std::unique_ptr<VertexShader> vertex_;
    bool loaded_ = false;
    std::uint32_t program_ = 0;
    std::map<std::string, std::vector<float>> remembered_;
};

}  // namespace tilvora
