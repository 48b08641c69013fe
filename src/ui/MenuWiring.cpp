/*
 * Finds the start canvas and the waiting panel by object name, so renaming either in the scene
 * breaks the link. NewCanvas() relies on start() having found both canvases.
 */
#include "ui/MenuWiring.h"

namespace wreckroom {

void SwapCanvas::start() {
  startObject = runtime().find("Canvas");
  startCanvas = startObject ? startObject->getComponent<ui::Canvas>() : nullptr;
  animationCanvas = animationObject ? animationObject->getComponent<ui::Canvas>() : nullptr;
}

void SwapCanvas::NewCanvas() {
  animationCanvas->object().setActive(true);
  startCanvas->setEnabled(false);
}

void GetUIManager::start() {
  loadingCanvas = runtime().find("WaitingPanel");
  if (loadingCanvas) loadingCanvas->setActive(false);
}

void Quit::update() {
  if (runtime().input().keyPressedThisFrame(engine::Key::Escape)) runtime().requestQuit();
}

}  // namespace wreckroom
