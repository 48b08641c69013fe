#pragma once
// A sound source on a scene object: plays its clip (once or looping) and one-shot sounds on top.
// Playback time runs in game time; the sounds themselves go to the runtime's `Audio` backend.
#include <vector>

#include "platform/engine/Component.h"
#include "platform/media/AudioClip.h"
#include "platform/media/Mixer.h"

namespace media {

class Audio;

class AudioSource : public engine::Component {
 public:
  AudioClip* clip = nullptr;
  float volume = 1;          // 0..1; changes reach sounds already playing
  float pitch = 1;           // 0.1..3; changes reach sounds already playing
  bool loop = false;         // read when playing starts
  bool playOnAwake = false;  // play each time the source becomes active and enabled

  // Plays `clip` from its beginning, replacing what the source played before (one-shots go on).
  // Nothing without a clip; a disabled source writes a warning and plays nothing.
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Plays `sound` once on top of whatever plays, at volume × `volumeScale`.
  void PlayOneShot(AudioClip* sound, float volumeScale = 1);
  // The clip or a one-shot is still sounding.
  bool isPlaying() const;
  // Seconds into the clip (0 when it is not playing).
  float playbackTime() const { return m_main.voice ? m_time : 0.0f; }

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override { Stop(); }
  void update() override;

 private:
  struct Voice {
    VoiceId voice = 0;
    float length = 0;  // seconds of the clip
    float volumeScale = 1;
  };
  Audio& audio() const;
  bool playable(const char* what);
  float clampedVolume() const;
  float clampedPitch() const;
  void sendChanges();

  Voice m_main;
  bool m_mainLoops = false;
  float m_time = 0;
  std::vector<std::pair<Voice, float>> m_oneShots;  // with seconds played
  float m_sentVolume = 1, m_sentPitch = 1;
};

}  // namespace media
