// The mixer's cost: one second of output with 32 effects and 3 music tracks
// playing (an Ogg stream, an MP3 stream and a tracker module), all looping.
// "realtime" is seconds of audio mixed per second of CPU; the share of one
// core the mix takes while playing is 100 / realtime percent.
//
// BM_VolumeChangeWhileMixing measures what the game thread feels of the
// mixer: the time a SetTrackVolume call takes while another thread mixes
// the same three tracks block after block without pause (the worst case of
// a real device). Its counters are the mean and the longest wait.
#include "audio/Mixer.h"
#include "audio/MixerSoundManager.h"
#include "audio/StreamMusicInterface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

void BM_VolumeChangeWhileMixing(benchmark::State& state)
{
    Mixer mixer;
    StreamMusicInterface music(mixer, true);
    startMusic(music);
    std::atomic<bool> stop{false};
    std::thread pump([&] {
        std::vector<std::int16_t> out(static_cast<std::size_t>(Mixer::kBlockFrames) * kAudioChannels);
        while (!stop.load(std::memory_order_relaxed))
            mixer.RenderAudio(out.data(), Mixer::kBlockFrames);
    });
    using Clock = std::chrono::steady_clock;
    std::vector<double> waitsUs;
    waitsUs.reserve(static_cast<std::size_t>(state.max_iterations));
    double volume = 0.5;
    for (auto _ : state) {
        // The game thread calls now and then, at no particular moment of the mix.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        Clock::time_point before = Clock::now();
        music.SetTrackVolume(2, volume);
        waitsUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
        volume = 1.0 - volume;
    }
    stop = true;
    pump.join();
    std::sort(waitsUs.begin(), waitsUs.end());
    double total = 0.0;
    for (double wait : waitsUs)
        total += wait;
    auto at = [&](double share) { return waitsUs[static_cast<std::size_t>(share * static_cast<double>(waitsUs.size() - 1))]; };
    state.counters["mean_wait_us"] = total / static_cast<double>(waitsUs.size());
    state.counters["median_wait_us"] = at(0.5);
    state.counters["p99_wait_us"] = at(0.99);
    state.counters["longest_wait_us"] = waitsUs.back();
}

void BM_Mix32EffectsAnd3Tracks(benchmark::State& state) { mixOneSecond(state, 32, true); }
void BM_Mix32Effects(benchmark::State& state) { mixOneSecond(state, 32, false); }
void BM_Mix3Tracks(benchmark::State& state) { mixOneSecond(state, 0, true); }

}  // namespace

BENCHMARK(BM_Mix32EffectsAnd3Tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32Effects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix3Tracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VolumeChangeWhileMixing)->Unit(benchmark::kMicrosecond)->Iterations(5000);

BENCHMARK_MAIN();
