#pragma once
// The field codecs of the UI's value types, for registration code only (it includes the JSON
// library through Types.h).
#include "platform/engine/Types.h"
#include "platform/ui/Ui.h"

// A list of calls bound in data.
template <class... Args>
struct engine::FieldCodec<ui::UiEvent<Args...>> {
  static void read(const engine::Json& j, ui::UiEvent<Args...>& out, engine::LoadContext* ctx) {
    engine::readField(j, out.persistentCalls, ctx);
  }
  static engine::Json write(const ui::UiEvent<Args...>& event, engine::SaveContext* ctx) {
    return engine::writeField(event.persistentCalls, ctx);
  }
};

// [x, y, width, height] in canvas pixels.
template <>
struct engine::FieldCodec<ui::Rect> {
  static void read(const engine::Json& j, ui::Rect& out, engine::LoadContext* ctx) {
    std::vector<float> v;
    engine::readField(j, v, ctx);
    if (v.size() != 4) engine::throwFieldError(j, "a rectangle [x, y, width, height]");
    out = {v[0], v[1], v[2], v[3]};
  }
  static engine::Json write(const ui::Rect& r, engine::SaveContext* ctx) {
    return engine::writeField(std::vector<float>{r.x, r.y, r.width, r.height}, ctx);
  }
};
