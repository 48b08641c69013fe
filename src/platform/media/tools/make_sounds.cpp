// make_sounds: writes the game's synthesised sounds as 8-bit mono WAV files, one per clip
// ("<name>.wav"), into a folder; run once and commit the files (assets/audio).
//
//   make_sounds [--seed N] assets/audio
#include <CLI/CLI.hpp>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/media/tools/SoundSynth.h"

int main(int argc, char** argv) {
  CLI::App app{"make_sounds: write the game's synthesised sounds as WAV files"};
  std::uint32_t seed = media::synth::kDefaultSeed;
  std::filesystem::path folder;
  app.add_option("--seed", seed, "Seed of the random parts (the committed sounds use the default)")
      ->capture_default_str();
  app.add_option("folder", folder, "Where to write the files (created when needed)")->required();
  CLI11_PARSE(app, argc, argv);

  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "make_sounds: cannot create " << folder.string() << ": " << ec.message() << "\n";
    return 1;
  }
  std::size_t total = 0;
  for (const auto& sound : media::synth::makeAllSounds(seed)) {
    const std::vector<std::uint8_t> bytes = media::writeWav(sound.pcm, 8);
    const std::filesystem::path path = folder / (sound.name + ".wav");
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::cerr << "make_sounds: cannot write " << path.string() << "\n";
      return 1;
    }
    std::cout << path.string() << "  " << sound.pcm.seconds() << " s  " << bytes.size() << " bytes\n";
    total += bytes.size();
  }
  std::cout << "total " << total << " bytes\n";
  return 0;
}
