// The mixer's cost: one second of output with 32 effects and 3 music tracks
// playing (an Ogg stream, an MP3 stream and a tracker module), all looping.
// "realtime" is seconds of audio mixed per second of CPU; the share of one
// core the mix takes while playing is 100 / realtime percent.
#include "audio/Mixer.h"
#include "audio/MixerSoundManager.h"
#include "audio/StreamMusicInterface.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tilvora;

namespace {

const std::string kFixtures = std::string(TILVORA_SOURCE_DIR) + "/tests/audio/fixtures/";

void startEffects(MixerSoundManager& sounds, int count)
{
    if (!sounds.LoadSound(1, kFixtures + "bell"))  // bell.wav, 44100 Hz stereo
        return;
    for (int i = 0; i < count; ++i) {
        SoundInstance* instance = sounds.NewInstance(1);
        instance->AdjustPitch((i % 7) - 3.0);  // most of them resampled
        instance->SetPan((i % 5 - 2) * 1000);
        instance->SetVolume(0.5);
        instance->Play(true, false);
    }
}

void startMusic(StreamMusicInterface& music)
{
    const char* tracks[] = {"bell.ogg", "bell.mp3", "tune.mod"};
    for (int id = 0; id < 3; ++id) {
        if (music.LoadMusic(id, kFixtures + tracks[id]))
            music.PlayMusic(id, 0, false);
    }
}

void mixOneSecond(benchmark::State& state, int effects, bool withMusic)
{
    Mixer mixer;
    MixerSoundManager sounds(mixer, true, "/tmp/tilvora-bench-unused/");
    StreamMusicInterface music(mixer, true);
    startEffects(sounds, effects);
    if (withMusic)
        startMusic(music);
    std::vector<std::int16_t> out(static_cast<std::size_t>(kAudioSampleRate) * kAudioChannels);
    for (auto _ : state) {
        mixer.RenderAudio(out.data(), kAudioSampleRate);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Mix32EffectsAnd3Tracks(benchmark::State& state) { mixOneSecond(state, 32, true); }
void BM_Mix32Effects(benchmark::State& state) { mixOneSecond(state, 32, false); }
void BM_Mix3Tracks(benchmark::State& state) { mixOneSecond(state, 0, true); }

}  // namespace

BENCHMARK(BM_Mix32EffectsAnd3Tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Effects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix3Tracks)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
