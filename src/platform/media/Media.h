#pragma once
// The media platform: sound sources and their output, animation clips and animators, particle
// systems and video players. Data formats: docs/media.md.
#include "platform/media/Animation.h"
#include "platform/media/Animator.h"
#include "platform/media/Audio.h"
#include "platform/media/AudioSource.h"
#include "platform/media/ParticleSystem.h"
#include "platform/media/Video.h"

namespace media {

// Registers every media component and asset type with the engine's type registry.
void registerComponents();

}  // namespace media
