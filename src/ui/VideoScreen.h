#pragma once
// Shows a video player's current frame on the image of its own object (the tutorial popup's video
// area): the frame's file becomes the image's sprite, untinted. While the clip has no frames the
// image keeps the look its data gives it, a plain area.
#include "platform/engine/Engine.h"
#include "platform/media/Media.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

class VideoScreen : public engine::Component {
 public:
  engine::Ref<media::VideoPlayer> videoPlayer;  // scene data

 protected:
  void awake() override;
  void lateUpdate() override;

 private:
  engine::Ref<ui::Image> m_image;
  std::string m_plainSprite;  // the data's look, for clips without frames
  engine::Color m_plainColour;
};

}  // namespace wreckroom
