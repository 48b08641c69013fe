/*
 * Registers the module "showcase" with the type registry, tying the showcase's components, fields
 * and methods to string names. What the components find or hand one another while running is not
 * listed as a field.
 */
#include "showcase/Registration.h"

#include "platform/engine/Types.h"
#include "platform/render/RenderFields.h"
#include "showcase/Showcase.h"

namespace wreckroom {

void registerShowcaseComponents() {
  engine::types().registerModule("showcase", [](engine::TypeRegistry& t) {
    // selectedZombie is left out: MenuRaycaster writes it when the pointer is on a marker.
    t.component<DemoScript>("DemoScript")
        .field("allZombiesArray", &DemoScript::allZombiesArray)
        .field("zombieControllers", &DemoScript::zombieControllers)
        .field("cubeColliderPrefab", &DemoScript::cubeColliderPrefab)
        .field("collidersParent", &DemoScript::collidersParent)
        .field("colliderHeightVariation", &DemoScript::colliderHeightVariation)
        .method("ShowAllZombies", &DemoScript::ShowAllZombies)
        .method("HideOtherZombies", &DemoScript::HideOtherZombies);
    t.component<MenuRaycaster>("MenuRaycaster")
        .field("selector", &MenuRaycaster::selector)
        .field("selectorOffset", &MenuRaycaster::selectorOffset);
    // No fields, since its start looks up the camera and the DemoScript.
    t.component<CameraManager>("CameraManager")
        .method("ReturnCameraPosition", &CameraManager::ReturnCameraPosition)
        .method("FocusCamOnZombie", &CameraManager::FocusCamOnZombie);
    // The order of menuPanels matters: ShowHomePanel shows entry 0 and ShowDescriptionPanel entry
    // 1.
    t.component<UIManager>("UIManager")
        .field("menuPanels", &UIManager::menuPanels)
        .field("zombieNameText", &UIManager::zombieNameText)
        .field("zombieDescriptionText", &UIManager::zombieDescriptionText)
        .method("ShowHomePanel", &UIManager::ShowHomePanel)
        .method("ShowDescriptionPanel", &UIManager::ShowDescriptionPanel);
    // childColliders is left out because DemoScript adds each marker to it on creation.
    t.component<CollidersParent>("CollidersParent")
        .method("DisableAllColliders", &CollidersParent::DisableAllColliders)
        .method("EnableAllColliders", &CollidersParent::EnableAllColliders);
    // Its zombieID comes from DemoScript::start, which numbers the markers.
    t.component<CubeCollider>("CubeCollider");
    // isRotating is switched by DemoScript when zombies are hidden or shown.
    t.component<ZombieController>("ZombieController").field("rotateSpeed", &ZombieController::rotateSpeed);
    t.component<AnimationManager>("AnimationManager")
        .field("officeZombie", &AnimationManager::officeZombie)
        .field("policeZombie", &AnimationManager::policeZombie)
        .field("gymZombie", &AnimationManager::gymZombie)
        .method("PlayAnimation", &AnimationManager::PlayAnimation);
    // currentTexture is not a field; the two methods below set it.
    t.component<ZombieTextureSwap>("ZombieTextureSwap")
        .field("zombieMeshes", &ZombieTextureSwap::zombieMeshes)
        .field("zombieTextures", &ZombieTextureSwap::zombieTextures)
        .method("CycleTextures", &ZombieTextureSwap::CycleTextures)
        .method("ResetZombieTextures", &ZombieTextureSwap::ResetZombieTextures);
  });
}

}  // namespace wreckroom
