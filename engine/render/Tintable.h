#pragma once
// Something with a colour an Animator can drive: sprite renderers, UI images, text labels.
// Components that have a tint implement this next to Component (the Animator finds them on its
// object with a cross-cast).
#include "engine/core/Math.h"

namespace eng {

class Tintable {
public:
    virtual ~Tintable() = default;
    virtual Color tint() const = 0;
    virtual void setTint(Color color) = 0;
};

}  // namespace eng
