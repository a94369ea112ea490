#pragma once
// Screen-space UI, as game and app code see it: canvases and their scaler, rect layout, images,
// text labels with markup, sliders, buttons, canvas groups, pointer handlers and the UI system
// that routes the pointer and draws the canvases.
#include "engine/core.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
