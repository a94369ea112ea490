#pragma once
// Advertising, as game and app code see it: the service interface (video adverts in named
// placements), what it reports back, and the local stand-in service with its settings, game
// identifier and overlay.
#include "engine/ads/AdGameId.h"
#include "engine/ads/AdListener.h"
#include "engine/ads/AdOverlay.h"
#include "engine/ads/AdService.h"
#include "engine/ads/AdSettings.h"
#include "engine/ads/LocalAdService.h"
