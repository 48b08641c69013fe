#pragma once
// Video players and animations with named clips. Nothing is decoded or drawn: a clip is its
// length, and playback is the clock that runs over it in game time.
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace media {

// A video as a shared asset by name.
class VideoClip : public engine::SharedAsset {
 public:
  float length = 0;  // seconds; 0: plays until stopped
};

class VideoPlayer : public engine::Component {
 public:
  VideoClip* clip = nullptr;  // scene data; setClip when playing
  bool isLooping = false;

  // A new clip stops the old one and starts from its beginning.
  void setClip(VideoClip* c);
  // Resumes where it was paused; nothing without a clip.
  void Play();
  void Pause() { m_playing = false; }
  void Stop();
  bool isPlaying() const { return m_playing; }
  float playbackTime() const { return m_time; }

 protected:
  void update() override;
  void onDisable() override { Stop(); }

 private:
  bool m_playing = false;
  float m_time = 0;
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds
};

// Plays one named clip at a time.
class Animation : public engine::Component {
 public:
  std::vector<AnimationClip> clips;

  // False when there is no clip of that name; a clip playing before is replaced.
  bool Play(const std::string& clipName);
  void Stop();
  bool isPlaying() const { return m_current >= 0; }
  // The playing clip's name; empty when stopped.
  std::string playingClip() const;

 protected:
  void update() override;
  void onDisable() override { Stop(); }

 private:
  int m_current = -1;  // index into clips
  float m_time = 0;
};

// Registers the media components and assets with engine::types() (once; later calls do nothing).
void registerComponents();

}  // namespace media
