#pragma once
// Scenes, as game and app code see them: templates and making objects from them, button
// bindings, the build list and the scene manager (immediate and background loads), and the
// type registry that names components in scene files. The files themselves are parsed inside
// the engine. A .cpp that registers a component's fields includes engine/reflect.h as well.
#include "engine/core.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/AsyncLoad.h"
#include "engine/scene/Binding.h"
#include "engine/scene/BuildList.h"
#include "engine/scene/Instantiate.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneValue.h"
#include "engine/scene/TemplateRef.h"
