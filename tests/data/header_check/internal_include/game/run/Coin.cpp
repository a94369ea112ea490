#include "engine/scene.h"
#include "engine/scene/FieldCodec.h"
