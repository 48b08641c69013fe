#pragma once
// Everything a game component needs from the engine. Registration code adds Types.h, code that
// builds or writes scene data SceneData.h.
#include "platform/engine/Component.h"
#include "platform/engine/Error.h"
#include "platform/engine/Event.h"
#include "platform/engine/Files.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Runtime.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/SceneRefs.h"
#include "platform/engine/SharedAsset.h"
#include "platform/engine/Time.h"
