/*
 * Gives interactive objects their shared score and game state, and a common way to change and show
 * the score.
 */
#include "gameplay/InteractionType.h"

#include "core/NumberText.h"
#include "platform/engine/Runtime.h"
#include "platform/ui/Ui.h"

namespace wreckroom {

void InteractionType::awake() {
  destructionScore = &runtime().assets().load<FloatVariabelSO>(kDestructionScoreAsset);
  gameStateManager = &runtime().assets().load<SoGameStateManager>(kGameStateManagerAsset);
}

ui::Text* InteractionType::addToScore(float points) {
  engine::SceneObject* display = runtime().find("ScoreText");
  ui::Text* text = display ? display->getComponent<ui::Text>() : nullptr;
  // The asset holds the running total, so the text shows the sum and not just these points.
  // Negative points lower it.
  destructionScore->RuntimeValue += points;
  if (text)
    text->text = generalText(destructionScore->RuntimeValue) + " ";
  else
    warning("no text on a scene object \"ScoreText\" to show the score");
  return text;
}

}  // namespace wreckroom
