#pragma once
// Input, as game and app code see it: the frame's touches and primary pointer (screen pixels,
// origin bottom-left, y up), the raw frame a backend delivers, input scripts, playing one back
// and recording a session into one. The live SDL backend is the app's platform business
// (engine/runtime.h).
#include "engine/core.h"
#include "engine/input/Input.h"
#include "engine/input/InputFrame.h"
#include "engine/input/InputRecorder.h"
#include "engine/input/InputScript.h"
#include "engine/input/ScriptedInputBackend.h"
