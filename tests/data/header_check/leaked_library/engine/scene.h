#pragma once
#include "engine/scene/Codec.h"
