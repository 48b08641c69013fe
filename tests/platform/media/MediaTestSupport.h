#pragma once
// A runtime over a private assets folder that a test fills with the files it needs, the media
// types registered, and a component whose registered method animation events can call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/media/Media.h"

namespace mediatest {

// Counts calls of its registered methods.
class Counter : public engine::Component {
 public:
  std::vector<std::string> calls;
  void bump() { calls.push_back("bump"); }
  void say(std::string text) { calls.push_back("say " + text); }
};

inline void registerTypes() {
  static const bool done = [] {
    media::registerComponents();
    engine::types().component<Counter>("Counter").method("bump", &Counter::bump).method("say", &Counter::say);
    return true;
  }();
  (void)done;
}

inline std::filesystem::path freshTempDir() {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("wreckroom-media-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A sine of `seconds` at `hz`, `level` loud, at 22.05 kHz.
inline media::Pcm tone(float seconds, float hz = 440, float level = 0.5f) {
  media::Pcm pcm;
  pcm.samples.resize(static_cast<std::size_t>(seconds * static_cast<float>(pcm.sampleRate)));
  for (std::size_t i = 0; i < pcm.samples.size(); ++i)
    pcm.samples[i] =
        level * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(pcm.sampleRate));
  return pcm;
}

class MediaTest : public ::testing::Test {
 protected:
  MediaTest() : assets(freshTempDir()), rt(options(assets)) {}
  ~MediaTest() override {
    std::error_code ec;
    std::filesystem::remove_all(assets, ec);
  }

  // Writes a file under the assets folder.
  void writeAsset(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((assets / relative).parent_path());
    std::ofstream(assets / relative) << text;
  }
  void writeAsset(const std::filesystem::path& relative, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories((assets / relative).parent_path());
    std::ofstream(assets / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // A clip asset by name with a 16-bit WAV file written for it.
  media::AudioClip& clipOf(const std::string& name, const media::Pcm& pcm) {
    writeAsset("audio/" + name + ".wav", media::writeWav(pcm, 16));
    return rt.assets().load<media::AudioClip>(name);
  }
  // Builds objects from scene data written as in a scene file.
  std::vector<engine::SceneObject*> build(const char* objects) {
    return rt.buildFromData(engine::Json::parse(objects), nullptr, "test scene");
  }
  void steps(int count, float dt) {
    for (int i = 0; i < count; ++i) rt.step(dt);
  }

  std::filesystem::path assets;
  engine::Runtime rt;

 private:
  static engine::RuntimeOptions options(const std::filesystem::path& assets) {
    registerTypes();
    return {.assetsDir = assets, .persistentDataDir = assets / "data"};
  }
};

}  // namespace mediatest
