#pragma once
#include "engine/scene/FieldCodec.h"
