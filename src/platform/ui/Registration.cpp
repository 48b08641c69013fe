#include "platform/ui/Ui.h"
#include "platform/ui/UiFields.h"

namespace ui {

void registerComponents() {
  engine::types().registerModule("ui", [](engine::TypeRegistry& t) {
    t.component<Canvas>("Canvas")
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("sortingOrder", &Canvas::sortingOrder);
    t.component<Text>("Text")
        .field("rect", &Text::rect)
        .field("color", &Text::color)
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("raycastTarget", &Text::raycastTarget);
    t.component<Image>("Image")
        .field("rect", &Image::rect)
        .field("color", &Image::color)
        .field("sprite", &Image::sprite)
        .field("raycastTarget", &Image::raycastTarget);
    t.component<Button>("Button")
        .field("rect", &Button::rect)
        .field("color", &Button::color)
        .field("interactable", &Button::interactable)
        .field("onClick", &Button::onClick)
        .method("invokeClick", &Button::invokeClick);
    t.component<Slider>("Slider")
        .field("rect", &Slider::rect)
        .field("color", &Slider::color)
        .field("interactable", &Slider::interactable)
        .field("minValue", &Slider::minValue)
        .field("maxValue", &Slider::maxValue)
        .field("wholeNumbers", &Slider::wholeNumbers)
        .field("value", &Slider::initialValue)
        .field("onValueChanged", &Slider::onValueChanged);
    t.component<Dropdown>("Dropdown")
        .field("rect", &Dropdown::rect)
        .field("color", &Dropdown::color)
        .field("interactable", &Dropdown::interactable)
        .field("options", &Dropdown::options)
        .field("onValueChanged", &Dropdown::onValueChanged);
  });
}

}  // namespace ui
