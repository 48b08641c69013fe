#include "platform/engine/Types.h"
#include "platform/media/Media.h"

// {"name": text, "length": seconds}
template <>
struct engine::FieldCodec<media::AnimationClip> {
  static void read(const engine::Json& j, media::AnimationClip& out, engine::LoadContext* ctx) {
    static constexpr const char* kShape = "a clip {\"name\", \"length\"}";
    if (!j.is_object() || !j.contains("name")) engine::throwFieldError(j, kShape);
    for (auto it = j.begin(); it != j.end(); ++it)
      if (it.key() != "name" && it.key() != "length") engine::throwFieldError(j, kShape);
    engine::readField(j["name"], out.name, ctx);
    if (j.contains("length")) engine::readField(j["length"], out.length, ctx);
  }
  static engine::Json write(const media::AnimationClip& clip, engine::SaveContext* ctx) {
    return {{"name", clip.name}, {"length", engine::writeField(clip.length, ctx)}};
  }
};

namespace media {

void registerComponents() {
  engine::types().registerModule("media", [](engine::TypeRegistry& t) {
    t.asset<VideoClip>("VideoClip").field("length", &VideoClip::length);
    t.component<VideoPlayer>("VideoPlayer")
        .field("clip", &VideoPlayer::clip)
        .field("isLooping", &VideoPlayer::isLooping);
    t.component<Animation>("Animation").field("clips", &Animation::clips);
  });
}

}  // namespace media
