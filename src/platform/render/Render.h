#pragma once
// 3D drawing with OpenGL ES 3: cameras, meshes, materials, light, frame targets, and the CPU
// images and shaders of the detector's conversion.
#include "platform/render/Camera.h"
#include "platform/render/CameraView.h"
#include "platform/render/DisplayMapping.h"
#include "platform/render/FrameTarget.h"
#include "platform/render/GlContext.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderPipeline.h"
#include "platform/render/Renderer.h"

namespace render {

// Registers Camera, CameraBackground, MeshRenderer and Light with engine::types().
void registerComponents();

}  // namespace render
