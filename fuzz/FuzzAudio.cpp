// Feeds arbitrary bytes to the WAV and AU readers (one target each, chosen
// at build time), then plays what they accepted through the mixer.
#include "audio/AuFile.h"
#include "audio/Mixer.h"
#include "audio/WavFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto sound = std::make_shared<tilvora::SampleBuffer>();
#if defined(FUZZ_AU)
    bool loaded = tilvora::ReadAu(data, size, *sound);
#else
    bool loaded = tilvora::ReadWav(data, size, *sound, [](const std::string& name) { return name.size(); });
#endif
    if (!loaded)
        return 0;
    tilvora::Mixer mixer;
    tilvora::SampleVoice voice;
    voice.sample = sound;
    voice.step = sound->sampleRate / 44100.0;
    voice.playing = true;
    mixer.AddVoice(&voice);
    std::int16_t out[2 * 512];
    mixer.RenderAudio(out, 512);
    mixer.RemoveVoice(&voice);
    return 0;
}
