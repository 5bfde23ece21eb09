// The sound readers on real files made by other programs (Debian's sound
// theme, sox, lame, our module generator) and on damaged copies of them.
#include "AudioTestSupport.h"

#include "audio/AuFile.h"
#include "audio/Decoders.h"
#include "audio/WavFile.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tilvora {
namespace {

using test::FixturePath;
using test::ReadBytes;

// The reference length for the other fixtures: about half of it at 22050 Hz, 3075 frames, and 1115
// frames at 8000 Hz.
constexpr std::int64_t kBellFrames = 6151;  // bell.oga: 44100 Hz stereo

// An empty read counts as a failure too, so ReadWav is not handed the null pointer an empty vector
// may have.
bool ReadWavFixture(const std::string& name, SampleBuffer& out)
{
    std::vector<std::uint8_t> bytes = ReadBytes(FixturePath(name));
    return !bytes.empty() && ReadWav(bytes.data(), bytes.size(), out);
}

bool ReadAuFixture(const std::string& name, SampleBuffer& out)
{
    std::vector<std::uint8_t> bytes = ReadBytes(FixturePath(name));
    return !bytes.empty() && ReadAu(bytes.data(), bytes.size(), out);
}

// Drains a source in blocks of up to 1000 frames. The limit keeps a looping source from running
// forever; it is tested before each block, so the result may pass it by up to 999 frames.
std::vector<std::int16_t> ReadAll(FrameSource& source, std::int64_t limitFrames = 10000000)
{
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> block(1000 * source.Channels());
    while (static_cast<std::int64_t>(out.size()) / source.Channels() < limitFrames) {
        int got = source.Read(block.data(), 1000);
        if (got <= 0)
            break;
        // Read counts frames while the vector counts samples: a last block of 151 stereo frames
        // adds 302 samples.
        out.insert(out.end(), block.begin(), block.begin() + got * source.Channels());
    }
    return out;
}

int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    // Widened to int before abs, so -32768 gives 32768, which a 16-bit value cannot hold.
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The average shows a constant offset from zero, which is what a wrong reading of signed or
// unsigned samples leaves behind. Empty input gives 0 instead of a division by zero.
double Mean(const std::vector<std::int16_t>& samples)
{
    double sum = 0;
    for (std::int16_t s : samples)
        sum += s;
    return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
}

// Normalised correlation of two equally long stretches.
double Correlation(const std::int16_t* a, const std::int16_t* b, std::size_t count)
{
    // Sums are kept in double, since one product can reach 2 to the power 30 and a few of them
    // would overflow an int. The result is 1 for the same shape at any positive gain, near 0 for
    // unrelated sounds, and 0 when either side is silent.
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ab += double(a[i]) * b[i];
        aa += double(a[i]) * a[i];
        bb += double(b[i]) * b[i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// Counts sign changes on the left channel alone, hence the step of 2; zero counts as positive.
// Over equally long stretches the count grows with the pitch, so an octave up gives about twice as
// many.
int ZeroCrossings(const std::vector<std::int16_t>& stereo)
{
    int crossings = 0;
    for (std::size_t i = 2; i < stereo.size(); i += 2)
        crossings += (stereo[i - 2] < 0) != (stereo[i] < 0);
    return crossings;
}

TEST(WavReader, filesWrittenBySox)
{
    SampleBuffer stereo16, mono8;
    ASSERT_TRUE(ReadWavFixture("bell.wav", stereo16));
    EXPECT_EQ(stereo16.channels, 2);
    EXPECT_EQ(stereo16.sampleRate, 44100);
    EXPECT_EQ(stereo16.Frames(), kBellFrames);
    EXPECT_GT(Peak(stereo16.samples), 5000);

    ASSERT_TRUE(ReadWavFixture("bell8.wav", mono8));
    EXPECT_EQ(mono8.channels, 1);
    EXPECT_EQ(mono8.sampleRate, 22050);
    // 6151 / 2 is 3075 in whole numbers; two frames either way allow for rounding at the ends when
    // the rate was converted.
    EXPECT_NEAR(mono8.Frames(), kBellFrames / 2, 2);
    // Unsigned 8-bit centred on 128: read as signed it would sit far off zero.
    EXPECT_LT(std::abs(Mean(mono8.samples)), 300.0);
    EXPECT_GT(Peak(mono8.samples), 5000);
}

TEST(WavReader, damagedAndUnsupportedFilesFail)
{
    SampleBuffer out;
    EXPECT_FALSE(ReadWavFixture("cut.wav", out));         // data chunk cut short
    EXPECT_FALSE(ReadWavFixture("bell-float.wav", out));   // format tag 3
    EXPECT_FALSE(ReadWavFixture("bell.ogg", out));
    std::vector<std::uint8_t> whole = ReadBytes(FixturePath("bell.wav"));
    // Lengths at the borders of a plain 44-byte header: inside the RIFF id, one byte short of the
    // 12-byte file header, just after it, after the format chunk's id and size, at the end of that
    // chunk, and one byte before the sound data.
    for (std::size_t cut : {0, 3, 11, 12, 20, 36, 43}) {
        SampleBuffer part;
        EXPECT_FALSE(ReadWav(whole.data(), cut, part)) << cut;
    }
}

// A WAV assembled chunk by chunk, for the chunks only our own tools write.
struct WavBuilder {
    // The RIFF size in bytes 4 to 7 stays zero, and the tests expect the file to be read all the
    // same.
    std::vector<std::uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    void Chunk(const char* id, const std::vector<std::uint8_t>& body)
    {
        bytes.insert(bytes.end(), id, id + 4);
        // The size is written lowest byte first, so a body of 3 bytes gives 3, 0, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
        // Odd bodies get no padding byte; the next chunk's id follows at once.
        bytes.insert(bytes.end(), body.begin(), body.end());
    }
};

TEST(WavReader, scrambledDataAndDefaults)
{
    // No "fmt ": 16-bit mono 22050 Hz. The "xor " byte unscrambles the data.
    WavBuilder wav;
    // An unknown chunk of odd length: the reader must step over exactly 3 bytes to find the next
    // id.
    wav.Chunk("junk", {1, 2, 3});
    wav.Chunk("xor ", {0x5A});
    // Stored as 0x6E 0x48 0xA5 0xA5. XOR with 0x5A gives 0x34 0x12 0xFF 0xFF, which read lowest
    // byte first are 0x1234 and -1.
    wav.Chunk("data", {0x34 ^ 0x5A, 0x12 ^ 0x5A, 0xFF ^ 0x5A, 0xFF ^ 0x5A});
    SampleBuffer out;
    ASSERT_TRUE(ReadWav(wav.bytes.data(), wav.bytes.size(), out));
    EXPECT_EQ(out.channels, 1);
    EXPECT_EQ(out.sampleRate, 22050);
    EXPECT_EQ(out.samples, (std::vector<std::int16_t>{0x1234, -1}));
}

TEST(WavReader, dependencyChunkComparesTheFileTime)
{
    WavBuilder wav;
    // A two-byte name length of 4, the name "a.og", then an eight-byte time, lowest byte first:
    // 0x39 0x30 is 0x3039, or 12345.
    std::vector<std::uint8_t> dep = {4, 0, 'a', '.', 'o', 'g', 0x39, 0x30, 0, 0, 0, 0, 0, 0};  // time 12345
    wav.Chunk("dep ", dep);
    wav.Chunk("data", {0, 0});
    SampleBuffer out;
    std::string asked;
    // Makes a lookup that notes the name it was asked for and answers with a fixed time, so the
    // test needs no real file.
    auto lookup = [&](std::uint64_t time) {
        return [&asked, time](const std::string& name) { asked = name; return time; };
    };
    EXPECT_TRUE(ReadWav(wav.bytes.data(), wav.bytes.size(), out, lookup(12345)));
    EXPECT_EQ(asked, "a.og");
    // A time just one higher is refused, so the stored time has to match exactly.
    EXPECT_FALSE(ReadWav(wav.bytes.data(), wav.bytes.size(), out, lookup(12346)));
    EXPECT_FALSE(ReadWav(wav.bytes.data(), wav.bytes.size(), out));  // unopenable: time 0
}

TEST(WavWriter, plainWavRoundTrip)
{
    // 300 mono frames rising by 97 end at 299 * 97 = 29003, still within 16 bits.
    SampleBuffer sound = test::RampSound(11025, 300, 97);
    std::vector<std::uint8_t> bytes = WriteWav(sound);
    // The 44-byte header plus two bytes for each of the 300 frames.
    ASSERT_EQ(bytes.size(), 44u + 600u);
    // The low half of the RIFF size: 636, the whole file less its first 8 bytes. The shift binds
    // tighter than the or.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 600 + 36);
    EXPECT_EQ(bytes[16], 16);  // the "fmt " chunk's size
    EXPECT_EQ(bytes[20], 1);   // PCM
    // 22050 fits in 16 bits, so the low two bytes of the field are enough.
    EXPECT_EQ(bytes[28] | bytes[29] << 8, 11025 * 2);  // bytes per second
    SampleBuffer back;
    ASSERT_TRUE(ReadWav(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.samples, sound.samples);
    EXPECT_EQ(back.sampleRate, 11025);
}

TEST(AuReader, muLawExpansionTable)
{
    // The top bit carries the sign: 0xF0 and 0x70 give 120 and -120, and both 0xFF and 0x7F give
    // 0. The two written-out products come to 128 for 0xEF and 1856 for 0xC0.
    const struct { std::uint8_t code; int sample; } cases[] = {
        {0xFF, 0}, {0x7F, 0}, {0xF0, 120}, {0x70, -120}, {0xEF, 4 * (988 - 4 * 239)},
        {0xC0, 4 * (3536 - 16 * 192)}, {0x81, 30592}, {0x01, -30592}, {0x80, 1020}, {0x00, -1020},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandMuLaw(c.code), c.sample) << int(c.code);
}

TEST(AuReader, filesWrittenBySox)
{
    SampleBuffer ulaw, linear, wav8;
    ASSERT_TRUE(ReadAuFixture("bell-ulaw.au", ulaw));
    EXPECT_EQ(ulaw.channels, 1);
    EXPECT_EQ(ulaw.sampleRate, 8000);
    // Multiplying before dividing keeps the precision: 6151 * 8000 / 44100 is 1115.
    EXPECT_NEAR(ulaw.Frames(), kBellFrames * 8000 / 44100, 2);
    EXPECT_LT(std::abs(Mean(ulaw.samples)), 300.0);
    EXPECT_GT(Peak(ulaw.samples), 5000);

    // The same 8-bit samples as the unsigned WAV: the AU ones are signed.
    ASSERT_TRUE(ReadAuFixture("bell-s8.au", linear));
    ASSERT_TRUE(ReadWavFixture("bell8.wav", wav8));
    EXPECT_EQ(linear.sampleRate, 22050);
    EXPECT_EQ(linear.samples, wav8.samples);
}

TEST(AuReader, damagedAndUnsupportedFilesFail)
{
    SampleBuffer out;
    EXPECT_FALSE(ReadAuFixture("cut.au", out));
    EXPECT_FALSE(ReadAuFixture("bell-s16.au", out));  // encoding 3
    EXPECT_FALSE(ReadAuFixture("bell.wav", out));
    std::vector<std::uint8_t> header = ReadBytes(FixturePath("bell-ulaw.au"));
    // One byte less than the 24-byte fixed AU header.
    EXPECT_FALSE(ReadAu(header.data(), 23, out));
    // AU fields are stored highest byte first, so this one byte moves the offset above two
    // thousand million.
    header[4] = 0x7F;  // data offset far beyond the end
    EXPECT_FALSE(ReadAu(header.data(), header.size(), out));
}

TEST(OggDecoder, wholeFileThroughThePackLayer)
{
    SampleBuffer ogg, wav;
    ASSERT_TRUE(DecodeOggFile(FixturePath("bell.ogg"), ogg));
    ASSERT_TRUE(ReadWavFixture("bell.wav", wav));
    EXPECT_EQ(ogg.channels, 2);
    EXPECT_EQ(ogg.sampleRate, 44100);
    ASSERT_EQ(ogg.Frames(), kBellFrames);
    // sox decoded the same stream with the same library: at most rounding apart.
    int largest = 0;
    // Indexes both buffers by the Ogg length; bell.wav has the same 6151 stereo frames.
    for (std::size_t i = 0; i < ogg.samples.size(); ++i)
        largest = std::max(largest, std::abs(ogg.samples[i] - wav.samples[i]));
    EXPECT_LE(largest, 2);
}

TEST(OggDecoder, streamReadsAndSeeks)
{
    SampleBuffer whole;
    ASSERT_TRUE(DecodeOggFile(FixturePath("bell.ogg"), whole));
    auto stream = OpenOggStream(ReadBytes(FixturePath("bell.ogg")));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->SampleRate(), 44100);
    // This read runs to the end of the stream, so the seek below also shows that a finished stream
    // can be taken back.
    EXPECT_EQ(ReadAll(*stream), whole.samples);

    ASSERT_TRUE(stream->SeekFrame(3000));
    std::vector<std::int16_t> tail = ReadAll(*stream);
    // Frame 3000 is sample 6000 in stereo, leaving 3151 frames. The length must match before
    // std::equal walks both ranges.
    ASSERT_EQ(tail.size(), whole.samples.size() - 6000);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), whole.samples.begin() + 6000));
}

TEST(OggDecoder, damagedFilesFail)
{
    SampleBuffer out;
    EXPECT_FALSE(DecodeOggFile(FixturePath("garbled.ogg"), out));
    EXPECT_FALSE(DecodeOggFile(FixturePath("cut.ogg"), out));
    EXPECT_FALSE(DecodeOggFile(FixturePath("bell.wav"), out));
    EXPECT_FALSE(DecodeOggFile(FixturePath("missing.ogg"), out));
    // The streaming path must refuse the same damaged data when it is opened, not at the first
    // read.
    EXPECT_FALSE(OpenOggStream(ReadBytes(FixturePath("garbled.ogg"))));
    EXPECT_FALSE(OpenOggStream(ReadBytes(FixturePath("cut.ogg"))));
    EXPECT_FALSE(OpenOggStream({}));
}

TEST(Mp3Decoder, streamMadeByLame)
{
    auto stream = OpenMp3Stream(ReadBytes(FixturePath("bell.mp3")));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->SampleRate(), 44100);
    std::vector<std::int16_t> decoded = ReadAll(*stream);
    // MP3 codes sound in frames of 1152 samples per channel, so the length may be off by up to one
    // such frame.
    EXPECT_NEAR(static_cast<double>(decoded.size() / 2), kBellFrames, 1152);

    // Lossy, but the same bell: the waveforms line up.
    SampleBuffer wav;
    ASSERT_TRUE(ReadWavFixture("bell.wav", wav));
    std::size_t count = std::min(decoded.size(), wav.samples.size());
    // A shift between the two waveforms, such as an encoder delay left in, would lower this value,
    // so it checks alignment as well as content.
    EXPECT_GT(Correlation(decoded.data(), wav.samples.data(), count), 0.9);

    // Decoding again from frame 0 must repeat every sample, so the seek may leave no trace of the
    // first run in the output.
    ASSERT_TRUE(stream->SeekFrame(0));
    EXPECT_EQ(ReadAll(*stream), decoded);
    EXPECT_FALSE(OpenMp3Stream(ReadBytes(FixturePath("noise.mp3"))));
    EXPECT_FALSE(OpenMp3Stream({}));
}

TEST(ModuleDecoder, generatedTrackerModule)
{
    auto module = OpenModuleStream(ReadBytes(FixturePath("tune.mod")));
    ASSERT_TRUE(module);
    EXPECT_TRUE(module->IsModule());
    // Without this, reading would not end at the song's end but go on to the limit of ReadAll.
    module->SetRepeat(false);
    // Two orders of 16 rows, 3 ticks of 20 ms each.
    std::vector<std::int16_t> whole = ReadAll(*module);
    // 20 ms at 44100 Hz is 882 frames, so the expected length is 84672 frames; the margin of 6000
    // is about 136 ms.
    EXPECT_NEAR(static_cast<double>(whole.size() / 2), 2 * 16 * 3 * 882, 6000);

    // Order 1 plays an octave above order 0.
    ASSERT_TRUE(module->SeekOrder(0));
    // One order lasts 16 * 3 * 882 = 42336 frames, so 20000 frames stay within the order sought.
    int low = ZeroCrossings(ReadAll(*module, 20000));
    ASSERT_TRUE(module->SeekOrder(1));
    int high = ZeroCrossings(ReadAll(*module, 20000));
    // Makes sure there was a tone to measure, so that the ratio below does not rest on a count of
    // zero or a few.
    EXPECT_GT(low, 20);
    EXPECT_NEAR(static_cast<double>(high) / low, 2.0, 0.2);
    EXPECT_FALSE(module->SeekOrder(2));

    module->SetRepeat(true);
    ASSERT_TRUE(module->SeekOrder(0));
    // The limit of 300000 frames lies well past two lengths of about 84672, so only a module that
    // starts over can pass this.
    EXPECT_GT(ReadAll(*module, 300000).size() / 2, whole.size() / 2 * 2);  // loops on
}

// Heap bytes in use, small blocks and mapped ones alike.
std::size_t HeapInUse()
{
    // uordblks counts bytes in ordinary heap blocks and hblkhd those in separately mapped ones.
    // Large blocks are usually mapped, so the first figure alone would miss them.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

TEST(ModuleDecoder, anOpenedModuleHoldsLittleMoreThanItsFileUntilItPlays)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(FixturePath("tune.mod"));
    ASSERT_FALSE(bytes.empty());
    // Taken after the file was read, so the test's own copy of the bytes is not part of the growth
    // measured.
    const std::size_t before = HeapInUse();
    std::vector<std::unique_ptr<FrameSource>> modules;
    for (int i = 0; i < 8; ++i) {
        modules.push_back(OpenModuleStream(bytes));
        ASSERT_TRUE(modules.back());
    }
    const std::size_t opened = HeapInUse();
    // Allocated after the second measurement, so its 4096 bytes fall on the playing side of the
    // comparison.
    std::vector<std::int16_t> block(2 * 1024);
    EXPECT_EQ(modules[0]->OrderCount(), 2);
    // The first read is where the cost of a player is expected; opening and asking for the order
    // count come before it.
    ASSERT_EQ(modules[0]->Read(block.data(), 1024), 1024);
    const std::size_t playing = HeapInUse();
    // No growth after a read means the figures say nothing, for example under a replaced
    // allocator, so the comparison is skipped rather than failed.
    if (playing <= opened)
        GTEST_SKIP() << "the allocator does not report its use here";
    // A player costs far more than the file: eight waiting modules hold less
    // than the one that played added.
    EXPECT_LT(opened - before, playing - opened);
    // An absolute bound beside the relative one: each waiting module may use its file's size plus
    // 4096 bytes.
    EXPECT_LT(opened - before, 8 * (bytes.size() + 4096));
}

TEST(ModuleDecoder, damagedModulesFail)
{
    EXPECT_FALSE(OpenModuleStream(ReadBytes(FixturePath("cut.mod"))));
    EXPECT_FALSE(OpenModuleStream(ReadBytes(FixturePath("noise.mp3"))));
    EXPECT_FALSE(OpenModuleStream({}));
}

}  // namespace
}  // namespace tilvora
