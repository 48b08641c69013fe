/*
 * Describes the UI components and their enumerations to the engine's type registry, under the
 * module name "ui". Two helper templates build up the shared part: element() adds the layout
 * fields, and graphic() adds colour and pointer fields on top of those. Each returns the
 * registry's builder, so a component's own fields are chained after the shared ones. The strings
 * are the names the registry knows, and they need not match the C++ members.
 */
#include "platform/ui/Ui.h"
#include "platform/ui/UiFields.h"

namespace ui {

namespace {

// The layout fields every element has.
template <class T>
engine::TypeRegistry::Builder<T> element(engine::TypeRegistry& t, const char* name) {
  // The member pointers belong to RectTransform, so T has to be that class or derive from it.
  return t.component<T>(name)
      .field("rect", &RectTransform::rect)
      .field("anchorMin", &RectTransform::anchorMin)
      .field("anchorMax", &RectTransform::anchorMax)
      .field("pivot", &RectTransform::pivot);
}

template <class T>
engine::TypeRegistry::Builder<T> graphic(engine::TypeRegistry& t, const char* name) {
  // Starts from element(), so anything registered here has the layout fields as well and must
  // derive from Graphic.
  return element<T>(t, name).field("color", &Graphic::color).field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace

void registerComponents() {
  // The work sits in a function given to the registry, which passes itself in as `t`.
  engine::types().registerModule("ui", [](engine::TypeRegistry& t) {
    // Each value is paired with its name by hand, so a value added to one of these enumerations
    // needs a line here to have a name.
    t.enumeration<CanvasRenderMode>(
        {{"ScreenSpaceOverlay", CanvasRenderMode::ScreenSpaceOverlay}, {"WorldSpace", CanvasRenderMode::WorldSpace}});
    t.enumeration<CanvasScaleMode>({{"ConstantPixelSize", CanvasScaleMode::ConstantPixelSize},
                                    {"ScaleWithScreenSize", CanvasScaleMode::ScaleWithScreenSize}});
    t.enumeration<GridConstraint>(
        {{"FixedColumnCount", GridConstraint::FixedColumnCount}, {"Flexible", GridConstraint::Flexible}});
    t.enumeration<TextAnchor>({{"UpperLeft", TextAnchor::UpperLeft},
                               {"UpperCenter", TextAnchor::UpperCenter},
                               {"UpperRight", TextAnchor::UpperRight},
                               {"MiddleLeft", TextAnchor::MiddleLeft},
                               {"MiddleCenter", TextAnchor::MiddleCenter},
                               {"MiddleRight", TextAnchor::MiddleRight},
                               {"LowerLeft", TextAnchor::LowerLeft},
                               {"LowerCenter", TextAnchor::LowerCenter},
                               {"LowerRight", TextAnchor::LowerRight}});
    // Canvas goes straight to component(): it has a size and pivot of its own and none of the
    // anchor fields that element() would add.
    t.component<Canvas>("Canvas")
        .field("renderMode", &Canvas::renderMode)
        .field("uiScaleMode", &Canvas::uiScaleMode)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("size", &Canvas::size)
        .field("pivot", &Canvas::pivot)
        .field("worldCamera", &Canvas::worldCamera);
    element<RectTransform>(t, "RectTransform");
    element<GridLayoutGroup>(t, "GridLayoutGroup")
        .field("cellSize", &GridLayoutGroup::cellSize)
        .field("spacing", &GridLayoutGroup::spacing)
        .field("padding", &GridLayoutGroup::padding)
        .field("constraint", &GridLayoutGroup::constraint)
        .field("constraintCount", &GridLayoutGroup::constraintCount);
    graphic<Text>(t, "Text")
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("alignment", &Text::alignment)
        .field("font", &Text::font)
        .field("wrap", &Text::wrap);
    graphic<Image>(t, "Image").field("sprite", &Image::sprite);
    // invokeClick is registered as a method beside the onClick field, so a click can be raised by
    // name as well.
    graphic<Button>(t, "Button")
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .method("invokeClick", &Button::invokeClick);
    // "value" names initialValue, not the current value, which the slider keeps in m_value and
    // changes through its setters.
    graphic<Slider>(t, "Slider")
        .field("interactable", &Slider::interactable)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::initialValue)
        .field("onValueChanged", &Slider::onValueChanged);
    graphic<Dropdown>(t, "Dropdown")
        .field("interactable", &Dropdown::interactable)
        .field("options", &Dropdown::options)
        .field("onValueChanged", &Dropdown::onValueChanged);
  });
}

}  // namespace ui
