#include "platform/engine/Types.h"
#include "platform/ui/Ui.h"

template <>
struct engine::FieldReader<ui::Rect> {
  static void read(const Json& j, ui::Rect& out, LoadContext*) {
    if (!j.is_array() || j.size() != 4) throwFieldError(j, "a rectangle [x, y, width, height]");
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j[3].get<float>()};
  }
};

namespace ui {

namespace {

// The layout fields every element has.
template <class T>
engine::TypeRegistry::Builder<T> element(const char* name) {
  return engine::types()
      .component<T>(name)
      .field("rect", &RectTransform::rect)
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot);
}

template <class T>
engine::TypeRegistry::Builder<T> graphic(const char* name) {
  return element<T>(name).field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace

void registerComponents() {
  auto& t = engine::types();
  t.enumeration<CanvasRenderMode>(
      {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay}, {"WorldSpace", CanvasRenderMode::WorldSpace}});
  t.enumeration<CanvasScaleMode>({{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                  {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
  t.enumeration<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                             {"UpperCenter", TextAnchor::UpperCenter},
                             {"UpperRight", TextAnchor::UpperRight},
                             {"MiddleLeft", TextAnchor::MiddleLeft},
                             {"MiddleCenter", TextAnchor::MiddleCenter},
                             {"MiddleRight", TextAnchor::MiddleRight},
                             {"LowerLeft", TextAnchor::LowerLeft},
                             {"LowerCenter", TextAnchor::LowerCenter},
                             {"LowerRight", TextAnchor::LowerRight}});
  t.component<Canvas>("Canvas")
      .field("renderMode", &Canvas::renderMode)
      .field("uiScaleMode", &Canvas::uiScaleMode)
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("size", &Canvas::size)
      .field("pivot", &Canvas::pivot)
      .field("worldCamera", &Canvas::worldCamera);
  element<RectTransform>("RectTransform");
  graphic<Text>("Text")
      .field("text", &Text::text)
      .field("fontSize", &Text::fontSize)
      .field("alignment", &Text::alignment)
      .field("font", &Text::font)
      .field("wrap", &Text::wrap);
  graphic<Image>("Image").field("sprite", &Image::sprite);
  graphic<Button>("Button")
      .field("interactable", &Button::interactable)
      .field("onClick", &Button::onClick)
      .method("invokeClick", &Button::invokeClick);
  graphic<Slider>("Slider")
      .field("interactable", &Slider::interactable)
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("value", &Slider::initialValue)
      .field("onValueChanged", &Slider::onValueChanged);
  graphic<Dropdown>("Dropdown")
      .field("interactable", &Dropdown::interactable)
      .field("options", &Dropdown::options)
      .field("onValueChanged", &Dropdown::onValueChanged);
}

}  // namespace ui
