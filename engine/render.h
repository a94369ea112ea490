#pragma once
// Drawing, as game and app code see it: the screen size, the camera, sprites and their scene
// fields, sprite renderers, particle effects, animators and easing curves, the debug overlay,
// the window (or offscreen target) and the render system that draws a world's frame.
#include "engine/core.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/EasingCurve.h"
#include "engine/render/EasingCurveField.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/Rect.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRef.h"
#include "engine/render/SpriteRefField.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Tintable.h"
#include "engine/render/Window.h"
