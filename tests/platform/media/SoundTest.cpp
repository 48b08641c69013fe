// WAV files, sound sources and what they hand the backend, the mixer, and SDL output.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "MediaTestSupport.h"
#include "platform/media/SdlAudioOutput.h"

namespace mediatest {
namespace {

using media::PlayedSound;

// ---- WAV files ----

TEST(Wav, ReadsBackWhatItWritesAtEitherDepth) {
  const media::Pcm pcm = tone(0.05f, 440, 0.9f);
  for (int bits : {8, 16}) {
    SCOPED_TRACE(bits);
    const media::Pcm back = media::readWav(media::writeWav(pcm, bits));
    EXPECT_EQ(back.sampleRate, 22050);
    ASSERT_EQ(back.samples.size(), pcm.samples.size());
    // Samples are stored in steps of 1/128 or 1/32768. An error of at most half a step means that
    // the writer rounds to the nearest one; cutting off could be wrong by nearly a whole step. The
    // extra 1e-6 allows for float rounding.
    const float step = (bits == 8 ? 0.5f / 128 : 0.5f / 32768) + 1e-6f;  // half a step
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) ASSERT_NEAR(back.samples[i], pcm.samples[i], step) << i;
  }
}

// A stereo 32-bit float file with an extra chunk before its data.
std::vector<std::uint8_t> stereoFloatWav(const std::vector<std::pair<float, float>>& frames) {
  std::vector<std::uint8_t> b;
  auto u32 = [&](std::uint32_t v) {
    // Lowest byte first, as RIFF files store numbers.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
  };
  auto f32 = [&](float f) {
    std::uint32_t v;
    // Copies the bits of the float unchanged; a cast would convert its value to an integer.
    std::memcpy(&v, &f, 4);
    u32(v);
  };
  tag("RIFF");
  // What follows the size field: 4 for the WAVE tag, 24 for the format chunk with its header, 10
  // for the padded LIST chunk, 8 for the data header, and 8 for each frame of two floats.
  u32(4 + 24 + 10 + 8 + static_cast<std::uint32_t>(frames.size() * 8));
  tag("WAVE");
  tag("fmt ");
  u32(16);
  // Format 3 is IEEE float, with two channels.
  u16(3);
  u16(2);
  u32(44100);
  u32(44100 * 8);
  u16(8);
  u16(32);
  tag("LIST");  // odd size: padded to an even one
  // The stated size leaves out the pad byte. A reader that moves on by 1 instead of 2 lands on the
  // padding and misses the data tag.
  u32(1);
  b.push_back('x');
  b.push_back(0);
  tag("data");
  u32(static_cast<std::uint32_t>(frames.size() * 8));
  for (auto [l, r] : frames) {
    f32(l);
    f32(r);
  }
  return b;
}

TEST(Wav, MixesChannelsDownAndSkipsOtherChunks) {
  const media::Pcm pcm = media::readWav(stereoFloatWav({{1.0f, 0.0f}, {0.5f, -0.5f}, {-1.0f, -0.5f}}));
  EXPECT_EQ(pcm.sampleRate, 44100);
  // Each frame becomes the mean of its two channels, for example (-1 - 0.5) / 2 = -0.75. The
  // values are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(pcm.samples, (std::vector<float>{0.5f, 0.0f, -0.75f}));
}

TEST(Wav, RefusesBrokenFilesSayingWhy) {
  const std::vector<std::uint8_t> good = media::writeWav(tone(0.01f), 16);
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* message;
  };
  // The offsets are those of the plain 44-byte header: channels at 22, rate at 24 to 27, bits at
  // 34. Cutting at 36 keeps the format chunk whole and drops the data chunk. Changing the low byte
  // is enough for channels and bits, as their high bytes are 0 here.
  const std::vector<Case> cases = {
      {"not RIFF", [](auto& b) { b[0] = 'X'; }, "not a RIFF/WAVE file"},
      {"too short", [](auto& b) { b.resize(8); }, "not a RIFF/WAVE file"},
      {"data past the end", [](auto& b) { b.resize(b.size() - 10); }, "chunk runs past the end"},
      {"no data chunk", [](auto& b) { b.resize(36); }, "no data chunk"},
      {"24-bit", [](auto& b) { b[34] = 24; }, "unsupported encoding 1 with 24 bits"},
      {"no channels", [](auto& b) { b[22] = 0; }, "unsupported channel count 0"},
      {"rate 0", [](auto& b) { b[24] = b[25] = b[26] = b[27] = 0; }, "unsupported sample rate 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy for each case, so that one case's damage does not reach the next.
    std::vector<std::uint8_t> bytes = good;
    c.spoil(bytes);
    try {
      media::readWav(bytes);
      ADD_FAILURE() << "read without an error";
    } catch (const engine::EngineError& e) {
      // The message need only contain the text; an exception of another type is not caught here
      // and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// ---- sound sources and the recorder ----

class Sound : public MediaTest {
 protected:
  const std::vector<PlayedSound>& played() { return rt.system<media::Audio>().recorder()->sounds(); }
  media::AudioSource& sourceOn(const std::string& name, media::AudioClip* clip) {
    auto& s = rt.createObject(name).addComponent<media::AudioSource>();
    s.clip = clip;
    return s;
  }
};

TEST_F(Sound, APlayedClipIsRecordedWithItsSourceAndTimeAndEndsAfterItsLength) {
  media::AudioClip& beep = clipOf("Beep", tone(0.25f));
  EXPECT_EQ(beep.length(), 0);  // not read yet
  auto& source = sourceOn("Horn", &beep);
  source.volume = 0.5f;
  rt.step(0.5f);
  source.Play();
  ASSERT_EQ(played().size(), 1u);
  // Play has read the file. 0.25 s at 22050 Hz is 5512.5 samples, cut to 5512, so the length falls
  // just short of 0.25.
  EXPECT_NEAR(beep.length(), 0.25f, 1.0f / 22050);
  // A reference into the recorder's list: a further sound could move the entries, so none may be
  // played while it is in use.
  const PlayedSound& p = played()[0];
  EXPECT_EQ(p.clip, "Beep");
  EXPECT_EQ(p.source, "Horn");
  EXPECT_FLOAT_EQ(p.time, 0.5f);
  EXPECT_FLOAT_EQ(p.volume, 0.5f);
  EXPECT_FALSE(p.loop);
  EXPECT_FALSE(p.oneShot);

  rt.step(0.125f);
  EXPECT_TRUE(source.isPlaying());
  EXPECT_FLOAT_EQ(source.playbackTime(), 0.125f);
  rt.step(0.125f);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_FALSE(played()[0].stoppedAt);  // it ended; nobody stopped it
}

TEST_F(Sound, ALoopPlaysUntilStoppedAndPlayingAgainReplacesIt) {
  auto& source = sourceOn("Engine", &clipOf("Hum", tone(0.25f)));
  source.loop = true;
  source.Play();
  steps(5, 0.125f);
  EXPECT_TRUE(source.isPlaying());
  // Two whole rounds are taken off: 0.625 - 2 * 0.25. The tolerance covers the fraction of a
  // sample each round is short.
  EXPECT_NEAR(source.playbackTime(), 0.125f, 1e-3f);  // 0.625 s into a 0.25 s loop

  source.Play();  // from the start, the old voice stopped
  ASSERT_EQ(played().size(), 2u);
  // Stop times are on the runtime's clock, not counted from the start of the sound.
  EXPECT_FLOAT_EQ(*played()[0].stoppedAt, 0.625f);
  EXPECT_TRUE(played()[1].loop);
  rt.step(0.125f);
  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_FLOAT_EQ(*played()[1].stoppedAt, 0.75f);
}

TEST_F(Sound, OneShotsPlayOnTopAndStopWithTheSource) {
  auto& source = sourceOn("Zombie", &clipOf("Groan", tone(1.0f)));
  media::AudioClip& splat = clipOf("Splat", tone(0.25f));
  source.volume = 0.8f;
  source.Play();
  source.PlayOneShot(&splat, 0.5f);
  source.PlayOneShot(&splat);
  ASSERT_EQ(played().size(), 3u);
  EXPECT_TRUE(played()[1].oneShot);
  // The one-shot's own volume multiplies that of its source: 0.8 * 0.5. Without one it plays at
  // the source's 0.8.
  EXPECT_FLOAT_EQ(played()[1].volume, 0.4f);
  EXPECT_FLOAT_EQ(played()[2].volume, 0.8f);
  EXPECT_FLOAT_EQ(source.playbackTime(), 0.0f);  // the clip went on from where it was

  source.Stop();
  // Stop reaches the main voice and both one-shots, not just the latest sound.
  for (const PlayedSound& p : played()) EXPECT_TRUE(p.stoppedAt) << p.clip;

  // A one-shot alone keeps the source playing for its length.
  source.PlayOneShot(&splat);
  rt.step(0.125f);
  EXPECT_TRUE(source.isPlaying());
  rt.step(0.125f);
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(Sound, ADisabledSourcePlaysNothingAndHidingOneStopsIt) {
  auto& source = sourceOn("Radio", &clipOf("Song", tone(1.0f)));
  source.setEnabled(false);
  source.Play();
  // A refused Play leaves no record at all, only a line in the log.
  EXPECT_TRUE(played().empty());
  EXPECT_TRUE(rt.log().contains("AudioSource on 'Radio': cannot play while disabled or inactive"));

  source.setEnabled(true);
  source.Play();
  source.object().setActive(false);
  EXPECT_FALSE(source.isPlaying());
  // Hiding counts as a stop and sets the stop time, which a sound that runs to its end leaves
  // empty.
  EXPECT_TRUE(played().back().stoppedAt);

  source.clip = nullptr;
  source.object().setActive(true);
  source.Play();  // nothing to play
  // Still the one sound from before: neither showing the object again nor Play without a clip
  // added another.
  EXPECT_EQ(played().size(), 1u);
}

TEST_F(Sound, SourcesFromDataPlayOnAwakeAndAMissingFileIsReportedOnce) {
  // The file has to exist before the build, because the speaker starts within it: its sound is
  // recorded without a single step.
  clipOf("Music", tone(0.5f));
  build(R"([
    {"name": "Speaker", "components": [{"type": "AudioSource", "clip": "Music", "loop": true, "playOnAwake": true, "volume": 0.3}]},
    {"name": "Broken", "components": [{"type": "AudioSource", "clip": "Nope"}]}
  ])");
  ASSERT_EQ(played().size(), 1u);
  EXPECT_EQ(played()[0].source, "Speaker");
  EXPECT_TRUE(played()[0].loop);
  EXPECT_FLOAT_EQ(played()[0].volume, 0.3f);

  const std::string missing =
      "Audio clip 'Nope' could not be loaded: " + (assets / "audio/Nope.wav").string() + ": cannot be read";
  EXPECT_EQ(rt.log().count(missing), 1u);  // at load
  rt.find("Broken")->getComponent<media::AudioSource>()->Play();
  // Playing the clip that failed neither reports it a second time nor records a sound.
  EXPECT_EQ(rt.log().count(missing), 1u);
  EXPECT_EQ(played().size(), 1u);
}

// Notes the volume and pitch changes the backend receives.
class ChangeSpy : public media::SoundRecorder {
 public:
  std::vector<std::string> changes;
  void setVolume(media::VoiceId id, float v) override {
    changes.push_back("volume " + std::to_string(id) + " " + text(v));
  }
  void setPitch(media::VoiceId id, float p) override {
    changes.push_back("pitch " + std::to_string(id) + " " + text(p));
  }

 private:
  // Rounded to whole percents, so that float noise in products such as 0.5 * 0.6 cannot change the
  // text.
  static std::string text(float v) { return std::to_string(std::lround(v * 100)) + "%"; }
};

TEST_F(Sound, VolumeAndPitchChangesReachSoundsThatPlayClamped) {
  auto spy = std::make_unique<ChangeSpy>();
  // Taken before the pointer is moved away; the spy then belongs to the audio system and lives as
  // long as it stays the backend.
  ChangeSpy& changes = *spy;
  rt.system<media::Audio>().setBackend(std::move(spy));
  auto& source = sourceOn("Car", &clipOf("Hum", tone(1.0f)));
  source.loop = true;
  source.Play();                          // voice 1
  source.PlayOneShot(source.clip, 0.5f);  // voice 2
  source.volume = 0.6f;
  rt.step(0.1f);
  source.volume = 7;
  source.pitch = 0;
  rt.step(0.1f);
  // First step: 0.6 for the source and 0.5 * 0.6 for the one-shot, with no pitch entry as the
  // pitch has not changed. Second step: volume 7 is held to 1 before the one-shot's 0.5 is
  // applied, which gives 50%; clamping the product 3.5 would give 100%. Pitch 0 is raised to 0.1.
  EXPECT_EQ(changes.changes, (std::vector<std::string>{"volume 1 60%", "volume 2 30%", "volume 1 100%", "pitch 1 10%",
                                                       "volume 2 50%", "pitch 2 10%"}));
}

// ---- the mixer ----

std::vector<float> mixed(media::Mixer& m, std::size_t n) {
  std::vector<float> out(n);
  // Mixing moves the voices on, so a second call carries on where the first ended.
  m.mix(out);
  return out;
}

TEST(Mixer, ScalesResamplesLoopsAndDropsVoicesThatEnd) {
  auto ramp = std::make_shared<media::Pcm>(media::Pcm{1000, {0.0f, 0.2f, 0.4f, 0.6f}});
  media::Mixer m(2000);  // twice the clip's rate: every other sample is interpolated
  m.start(1, ramp, {.volume = 0.5f, .pitch = 1, .loop = false});
  std::vector<float> out = mixed(m, 10);
  // Each output sample moves half a clip sample on: 0, 0.1, 0.2 and so forth, halved by the
  // volume. At position 3.5 there is no next sample to blend with, so the last one is held and 0.3
  // comes twice. Position 4 is the end, and silence follows.
  const std::vector<float> expected{0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.3f, 0.0f, 0.0f};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], expected[i], 1e-6f) << i;
  // The ended voice was dropped during the mix, with no call to stop.
  EXPECT_EQ(m.voiceCount(), 0u);

  m.start(2, ramp, {.volume = 1, .pitch = 2, .loop = true});  // pitch 2 at twice the rate: the clip's own samples
  out = mixed(m, 6);
  const std::vector<float> looped{0.0f, 0.2f, 0.4f, 0.6f, 0.0f, 0.2f};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], looped[i], 1e-6f) << i;
  m.setVolume(2, 0);
  EXPECT_EQ(mixed(m, 3), (std::vector<float>(3, 0.0f)));
  // A looping voice has no end of its own, so only stop removes it, and it does so without waiting
  // for another mix.
  m.stop(2);
  EXPECT_EQ(m.voiceCount(), 0u);
}

TEST(Mixer, SumsVoicesAndClipsTheSum) {
  auto loud = std::make_shared<media::Pcm>(media::Pcm{1000, {0.8f, -0.8f, 0.3f}});
  media::Mixer m(1000);
  m.start(1, loud, {});
  m.start(2, loud, {});
  // 0.8 + 0.8 is 1.6 and is cut to 1, likewise below zero; 0.3 + 0.3 stays within range and passes
  // unchanged.
  EXPECT_EQ(mixed(m, 3), (std::vector<float>{1.0f, -1.0f, 0.6f}));
}

// ---- SDL output ----

TEST(SdlAudioOutput, MixesPlayingVoicesIntoTheDevice) {
  const auto folder = freshTempDir();
  const auto file = folder / "out.raw";
  // SDL reads these when it opens the audio device, so they must be set before the output is
  // created. The disk driver writes the raw samples to the file instead of playing them.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);  // milliseconds between buffers: no need to wait in real time
  {
    // Lives in a block of its own, so that the device is closed and its file finished before the
    // file is read.
    media::SdlAudioOutput out;
    ASSERT_GT(out.sampleRate(), 0);
    const int channels = out.channels();
    ASSERT_GT(channels, 0);
    out.start(1, PlayedSound{}, std::make_shared<media::Pcm>(tone(0.05f, 441, 0.5f)));
    PlayedSound looping;
    looping.loop = true;
    looping.volume = 0.25f;
    out.start(2, looping, std::make_shared<media::Pcm>(tone(0.02f, 500, 1.0f)));
    // Waits for a fifth of a second of sound, four times the length of the first voice, and gives
    // up after about 5 s of sleeping. The second half of the file then holds the loop alone.
    for (int i = 0; i < 500 && out.framesMixed() < static_cast<std::uint64_t>(out.sampleRate()) / 5; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(out.framesMixed(), static_cast<std::uint64_t>(out.sampleRate()) / 5);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  // Reads the file as 32-bit floats, channels interleaved, which does not matter for a peak. An
  // incomplete sample at the end is dropped.
  for (float v; in.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  ASSERT_GT(samples.size(), 1000u);
  float peak = 0, latePeak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    peak = std::max(peak, std::abs(samples[i]));
    if (i > samples.size() / 2) latePeak = std::max(latePeak, std::abs(samples[i]));
  }
  EXPECT_GT(peak, 0.5f);  // both voices at once
  // At most 0.5 from the first tone and 1.0 * 0.25 from the loop, 0.75 in all, plus a little
  // slack.
  EXPECT_LE(peak, 0.76f);
  EXPECT_NEAR(latePeak, 0.25f, 0.02f);  // only the loop is left
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mediatest
