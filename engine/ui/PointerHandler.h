#pragma once
// Mixed into a component that wants UI pointer events on its object:
//
//   class PageSwiper : public eng::Component, public eng::PointerHandler { ... };
//
// The UI system looks up from the element under the pointer for the nearest object with a
// handler: a click handler takes onPointerDown / onPointerUp / onClick, a drag handler takes
// onDragBegin / onDrag / onDragEnd (the Component callbacks). A handler's object also catches
// the pointer itself within its rect, as an image would. Buttons are click handlers.
namespace eng {

class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual bool handlesClicks() const { return true; }
    virtual bool handlesDrags() const { return true; }
};

}  // namespace eng
