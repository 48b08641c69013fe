#pragma once
// One tutorial slide, authored as a shared asset: a short video with a title and a text.
#include <cstdint>
#include <string>

#include "platform/engine/SharedAsset.h"
#include "platform/media/Media.h"

namespace wreckroom {

enum class VideoOrientation : std::int32_t { Horizontal = 0, Vertical = 1 };

class TutorialSlide : public engine::SharedAsset {
 public:
  media::VideoClip* video = nullptr;
  VideoOrientation orientation = VideoOrientation::Horizontal;
  std::string title;
  std::string content;
};

}  // namespace wreckroom
