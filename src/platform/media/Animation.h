#pragma once
// Plays one named clip at a time, in game time.
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/media/AnimationClip.h"

namespace media {

class Animation : public engine::Component {
 public:
  std::vector<AnimationClip> clips;

  // From the clip's start; false when there is no clip of that name. A clip playing before is
  // replaced.
  bool Play(const std::string& clipName);
  void Stop();
  // A clip is playing: one that does not loop until its length has passed.
  bool isPlaying() const { return m_current >= 0; }
  // The playing clip's name; empty when stopped.
  std::string playingClip() const;

 protected:
  void update() override;
  void onDisable() override { Stop(); }

 private:
  int m_current = -1;  // index into clips
  ClipPlayback m_playback;
};

}  // namespace media
