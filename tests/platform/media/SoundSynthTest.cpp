// The synthesised sounds: made alike for a seed, valid files, loops that join, and the committed
// files up to date.
#include <fstream>
#include <iterator>
#include <map>

#include "MediaTestSupport.h"
#include "platform/media/tools/SoundSynth.h"

namespace mediatest {
namespace {

using media::synth::makeAllSounds;

// The sounds are generated in memory, encoded as 8-bit WAV and held by name, so that two runs, or
// a run and the files on disk, can be compared byte for byte. That works only while generation
// depends on nothing but the seed.
std::map<std::string, std::vector<std::uint8_t>> filesFor(std::uint32_t seed) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& s : makeAllSounds(seed)) files[s.name] = media::writeWav(s.pcm, 8);
  return files;
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The top byte is widened to unsigned before the shift, since a value of 128 or more would not
  // fit a signed int. The caller makes sure that four bytes are there.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(SoundSynth, TheSameSeedMakesTheSameFilesWithValidHeaders) {
  const auto files = filesFor(7);
  EXPECT_EQ(files, filesFor(7));
  const auto other = filesFor(8);
  EXPECT_NE(files.at("Crash"), other.at("Crash"));  // the noise comes from the seed
  for (const auto& [name, b] : files) {
    SCOPED_TRACE(name);
    // A fatal check, because the reads below index straight into the header.
    ASSERT_GE(b.size(), 44u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, 8 bytes.
    EXPECT_EQ(le32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le32(b, 16), 16u);
    EXPECT_EQ(b[20] | (b[21] << 8), 1);  // PCM
    EXPECT_EQ(b[22] | (b[23] << 8), 1);  // mono
    EXPECT_EQ(le32(b, 24), 22050u);
    EXPECT_EQ(le32(b, 28), 22050u);      // bytes per second
    EXPECT_EQ(b[34] | (b[35] << 8), 8);  // bits
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    // Chunks are padded to an even length but state the unpadded one: 101 samples are stated as
    // 101 and take 102 bytes.
    EXPECT_EQ(le32(b, 40) + (le32(b, 40) & 1), b.size() - 44);
  }
}

TEST(SoundSynth, EverySoundIsShortAndAudibleAndLoopsJoinWithoutAClick) {
  for (const auto& s : makeAllSounds(media::synth::kDefaultSeed)) {
    SCOPED_TRACE(s.name);
    EXPECT_GT(s.pcm.seconds(), 0.02f);
    EXPECT_LE(s.pcm.seconds(), 2.0f);
    float peak = 0;
    for (float v : s.pcm.samples) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.5f);
    EXPECT_LE(peak, 1.0f);
    // Loops are known by name alone; a new loop under another name would be held to the rule for
    // one-shots.
    const bool loops = s.name == "EngineHum" || s.name.starts_with("LevelMusic");
    const float seam = std::abs(s.pcm.samples.back() - s.pcm.samples.front());
    // A loop's last sample leads into its first; a one-shot fades to silence.
    EXPECT_LT(loops ? seam : std::abs(s.pcm.samples.back()), 0.05f);
  }
}

TEST(SoundSynth, TheCommittedSoundsAreWhatTheToolMakes) {
  const std::filesystem::path folder = std::filesystem::path(WRECKROOM_ASSETS_DIR) / "audio";
  std::size_t total = 0;
  for (const auto& [name, bytes] : filesFor(media::synth::kDefaultSeed)) {
    SCOPED_TRACE(name);
    std::ifstream in(folder / (name + ".wav"), std::ios::binary);
    ASSERT_TRUE(in) << "missing; run make_sounds " << folder.string();
    const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Any change to the synthesis or to the WAV writer that alters a byte fails here until the
    // files are made again. A file in the folder that the tool no longer makes goes unnoticed.
    EXPECT_TRUE(committed == bytes) << "out of date; run make_sounds " << folder.string();
    total += committed.size();
  }
  EXPECT_LT(total, 500u * 1024);  // they are committed: they stay small
}

}  // namespace
}  // namespace mediatest
