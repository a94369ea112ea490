#pragma once
// The engine's core, as game and app code see it: the World that runs the frame (its order is
// the engine's contract, written in World.h), scene objects and their components, handles that
// read as absent once their object is destroyed, frame routines, time, the two random
// generators, small math types, the log, and path text with the few file-system calls a start makes.
#include "engine/core/Component.h"
#include "engine/core/Events.h"
#include "engine/core/Handle.h"
#include "engine/core/Instance.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/PathOps.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/System.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
