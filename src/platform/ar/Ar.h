#pragma once
// The AR platform: what a phone's AR framework gives the game, over the simulated room.
//   ArSession            reset; session state, tracking mode, not-tracking reason
//   ArSessionOrigin      session space in the world (scale: world units per metre), the AR
//                        camera under it, MakeContentAppearAt
//   ArPlaneManager       detected planes (ArPlane objects from a template), planes-changed event
//   ArRaycastManager     screen point → hits on planes, inside their boundaries, nearest first
//   ArPointCloudManager  feature points (ArPointCloud)
//   ArCameraManager      frame-received event, the latest camera picture as a CPU image
//   ArOcclusionManager   environment depth as a CPU image
// ArSystem, installed with the platform's other systems, runs them in the engine's AR phase; the
// app attaches the room with ar::attachRoom.
#include "platform/ar/ArCameraManager.h"
#include "platform/ar/ArOcclusionManager.h"
#include "platform/ar/ArPlane.h"
#include "platform/ar/ArPlaneManager.h"
#include "platform/ar/ArPointCloud.h"
#include "platform/ar/ArRaycastManager.h"
#include "platform/ar/ArSession.h"
#include "platform/ar/ArSessionOrigin.h"
#include "platform/ar/ArSystem.h"
#include "platform/ar/CpuImage.h"

namespace ar {

// Registers the AR components with engine::types() (once; later calls do nothing).
void registerComponents();

}  // namespace ar
