#pragma once
// Registering a component for scene files, as game code does it in the component's .cpp:
//
//   ENG_REGISTER_COMPONENT(LevelPause, [](auto& t) {
//       t.field("pausePanel", &LevelPause::pausePanel);  // any type with a FieldCodec
//       t.method("pauseGame", &LevelPause::pauseGame);   // void() or void(int), for button bindings
//   });
//
// ENG_REGISTER_STRUCT and ENG_REGISTER_ENUM do the same for records and enumerations kept in
// fields (Reflect.h lists the field types read out of the box). A custom field type brings a
// FieldCodec<T> specialisation that reads a SceneValue, names the type for the component
// reference and writes a value as a scene would (FieldCodec.h). Only .cpp files include this header:
// it holds the readers' templates, which no other header needs.
#include "engine/scene.h"
#include "engine/scene/FieldCodec.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/SceneValue.h"
