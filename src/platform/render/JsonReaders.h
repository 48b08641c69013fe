#pragma once
// Meshes, materials and camera intrinsics from JSON data: the fields of the render components
// in scene data, and the rooms of the simulated room. Unknown keys and bad values fail with an
// engine error saying what was expected. Relative texture files resolve against `baseDir`.
//
// Shape:     {"shape": "box", "size": [x, y, z]}    {"shape": "plane", "size": [x, z]}
//            {"shape": "cylinder" | "capsule", "radius": r, "height": h, "segments": n}
//            {"shape": "sphere", "radius": r, "segments": n}
//            {"shape": "polygon", "points": [[x, z], ...], "height": h}
// Mesh:      a shape, or {"parts": [PART, ...]} with PART = a shape plus "position",
//            "rotation" ([x, y, z, w] or {"euler": [x, y, z]}), "scale" and "material".
// Material:  {"color": [r, g, b(, a)], "lit": true, "transparent": false, "tiling": [u, v],
//             "texture": "file.png" | {"pattern": "wood" | "tiles" | "carpet" | "concrete" |
//                                       "checker", "seed": n, "size": pixels,
//                                       "colors": [[r, g, b], ...]}}
// Intrinsics: {"fx": ..., "fy": ..., "cx": ..., "cy": ..., "width": w, "height": h}
#include <filesystem>

#include "platform/engine/Types.h"
#include "platform/render/CameraView.h"
#include "platform/render/Mesh.h"
#include "platform/render/SurfaceMaterial.h"

namespace render {

MeshShape meshShapeFromJson(const engine::Json& j);
MeshDescription meshFromJson(const engine::Json& j, const std::filesystem::path& baseDir);
SurfaceMaterial materialFromJson(const engine::Json& j, const std::filesystem::path& baseDir);
CameraIntrinsics intrinsicsFromJson(const engine::Json& j);

}  // namespace render
