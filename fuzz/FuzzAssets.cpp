// Feeds arbitrary bytes to the asset catalogue reader: both passes, then
// the dynamic assets it registered are collected, switched in and out, and
// everything is released. Images come from memory (the declaration's
// columns, rows, flags and pieces on a small picture), audio loads succeed
// for odd ids, so no file is touched.
#include "files/FatalMessage.h"
#include "render/Assets.h"
#include "render/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class FuzzAudio : public tilvora::AssetAudio {
public:
    bool LoadSound(int id, const std::string&) override { return id % 2 == 1; }
    void ReleaseSound(int) override {}
    bool LoadTrack(tilvora::AudioChannel, int id, const std::string& file) override
    {
        return id % 2 == 1 && file.ends_with(".mp3");
    }
    void UnloadTrack(tilvora::AudioChannel, int) override {}
};

std::unique_ptr<tilvora::ImageSurface> imageFromMemory(const tilvora::ImageDecl& decl)
{
    if (decl.declaredName.empty())
        return nullptr;  // as if the file were missing
    auto data = std::make_unique<tilvora::ImageData>();
    data->width = 16;
    data->height = 8;
    data->pixels.assign(16 * 8, 0x80FF8040u);
    return tilvora::CreateImageFromData(std::move(data), decl.path, decl.name, decl.premultiply, decl.columns,
                                        decl.rows, decl.flags, decl.pieces);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static FuzzAudio audio;
    static bool ready = [] {
        tilvora::SetFatalMessageHandler([](const std::string&) {});
        tilvora::AssetServices services;
        services.audio = &audio;
        services.loadImage = imageFromMemory;
        tilvora::SetAssetServices(services);
        return true;
    }();
    (void)ready;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    tilvora::Assets startup(true, bytes, "assets.xml");
    tilvora::Assets loading(false, bytes, "assets.xml");
    tilvora::DynamicRequest request;
    tilvora::CollectDynamicAssets("", request);
    std::atomic<bool> cancel{false};
    tilvora::SwitchDynamicAssets("all", request, cancel, "");
    for (const std::string& name : request.images)
        if (tilvora::Image* image = tilvora::GetImage(name))
            (void)image->GetCelRect(image->GetCelCount() - 1);
    tilvora::SwitchDynamicAssets("none", tilvora::DynamicRequest(), cancel, "");
    tilvora::ReleaseIntroAssets();
    tilvora::GetImage("____ATLAS");
    tilvora::GetSoundId("click");
    tilvora::GetMusicId("tune");
    tilvora::ReleaseAllAssets();
    return 0;
}
