// Pointer routing: which element takes a press, when a click fires, how drags begin, bubble
// to the panel behind the buttons and end, and what canvas groups and inactive objects do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/scene/Binding.h"
#include "engine/scene/Reflect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"

namespace {

using eng::PointerEvent;
using eng::Vec2;

// Feeds scripted pointer states to UiSystem and checks which elements react and in what order.
// Recorders, button listeners and the binding probe append to this one log, so comparing the whole
// vector checks the order across different kinds of receiver. Most tests call processPointer
// directly through press, moveTo and release, while two run world frames so that the pointer
// arrives from a source function or the input service. The log outlives a single test, so the
// fixture empties it first, and tests with several phases clear it between them.
std::vector<std::string> gEvents;

// The cast drops the fraction towards zero, so tests use whole coordinates to keep the expected
// strings exact.
std::string fmt(Vec2 v) {
    return std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y));
}

// Logs every pointer callback with the object's name and the event's positions.
class Recorder : public eng::Component, public eng::PointerHandler {
public:
    // The two flags decide what the routing offers this object, so one class can stand for a
    // button-like target, a draggable panel or both.
    Recorder(bool clicks, bool drags) : clicks_(clicks), drags_(drags) {}
    // Answering false also keeps down and up away: a drag-only holder in the tests below logs
    // dragBegin with no down before it.
    bool handlesClicks() const override { return clicks_; }
    // Answering false lets a drag go on to an ancestor that wants it, while the pressed object
    // still gets its up.
    bool handlesDrags() const override { return drags_; }
    void onPointerDown(const PointerEvent& e) override { log("down", e); }
    void onPointerUp(const PointerEvent& e) override { log("up", e); }
    void onClick(const PointerEvent& e) override { log("click", e); }
    void onDragBegin(const PointerEvent& e) override { log("dragBegin", e); }
    // The only entry that carries the delta. The space after "drag" matters, because counting the
    // prefix "Holder:drag " must not pick up dragBegin or dragEnd.
    void onDrag(const PointerEvent& e) override {
        gEvents.push_back(sceneObject().name + ":drag " + fmt(e.pressPosition) + " " +
                          fmt(e.position) + " d" + fmt(e.delta));
    }
    void onDragEnd(const PointerEvent& e) override { log("dragEnd", e); }

private:
    // Writes the press position first and the current one second, so a release elsewhere reads
    // like "A:up 50,50 250,50".
    void log(const char* what, const PointerEvent& e) {
        gEvents.push_back(sceneObject().name + ":" + what + " " + fmt(e.pressPosition) + " " +
                          fmt(e.position));
    }
    bool clicks_;
    bool drags_;
};

// A scene operation target for button bindings.
class UiBindingProbe : public eng::Component {
public:
    void ping() { gEvents.push_back("ping"); }
    void level(int n) { gEvents.push_back("level " + std::to_string(n)); }
};
// Bindings name their component and method by string, so these names must match the ones passed to
// Binding::make.
ENG_REGISTER_COMPONENT(UiBindingProbe, [](auto& t) {
    t.method("ping", &UiBindingProbe::ping);
    t.method("level", &UiBindingProbe::level);
});

class UiRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        gEvents.clear();
        // No scaler is added to the canvas, so element coordinates and pointer pixels are the same
        // numbers throughout these tests.
        screen.setSize(1000, 1000);
        world.setService<eng::Screen>(&screen);
        canvas = &world.createObject("Canvas");
        canvas->addComponent<eng::Canvas>();
    }
    // An element at (x, y) of size w x h in its parent, bottom-left anchored.
    eng::SceneObject& element(eng::SceneObject& parent, const char* name, float x, float y, float w,
                             float h) {
        auto& o = world.createObject(name, &parent);
        auto& rt = o.addComponent<eng::RectTransform>();
        // With anchors and pivot all at the bottom left, the anchored position is simply the
        // element's lower-left corner in its parent.
        rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
        rt.anchoredPosition = {x, y};
        rt.sizeDelta = {w, h};
        return o;
    }
    eng::Button& button(eng::SceneObject& parent, const char* name, float x, float y, float w,
                        float h) {
        auto& o = element(parent, name, x, y, w, h);
        // The image is what makes the element a raycast target that the pointer can hit.
        o.addComponent<eng::Image>();
        auto& b = o.addComponent<eng::Button>();
        // The lambda keeps the pointer, not the characters, so the name must outlive the button.
        // String literals do; the buffer of a temporary string would not.
        b.addListener([name] { gEvents.push_back(std::string(name) + ":clicked"); });
        return b;
    }
    // The flags are held, went down in this step and went up in this step, followed by the
    // position.
    void press(Vec2 p) { ui.processPointer({true, true, false, p}); }
    void moveTo(Vec2 p) { ui.processPointer({true, false, false, p}); }
    void release(Vec2 p) { ui.processPointer({false, false, true, p}); }
    void tap(Vec2 p) {
        press(p);
        release(p);
    }
    bool has(const std::string& e) const {
        for (const auto& x : gEvents) {
            if (x == e) return true;
        }
        return false;
    }
    // Searching backwards from index 0 can match only at the start, which makes this a starts-with
    // test; each true adds 1.
    int countPrefix(const std::string& prefix) const {
        int n = 0;
        for (const auto& x : gEvents) n += x.rfind(prefix, 0) == 0;
        return n;
    }

    eng::World world;
    eng::Screen screen;
    // Built from world, so it has to be declared after it: members are constructed in declaration
    // order.
    eng::UiSystem ui{world};
    eng::SceneObject* canvas = nullptr;
};

TEST_F(UiRoutingTest, ClickOnAButtonRunsItsListenersOnce) {
    auto& b = button(*canvas, "Play", 100, 100, 200, 100);
    b.sceneObject().addComponent<Recorder>(true, false);
    tap({150, 150});
    // Up comes before the click, and the button's listener runs before the recorder's onClick.
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"Play:down 150,150 150,150", "Play:up 150,150 150,150",
                                        "Play:clicked", "Play:click 150,150 150,150"}));
    gEvents.clear();
    tap({50, 50});  // beside it
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(UiRoutingTest, TopmostElementWins) {
    // Later siblings draw on top; a child draws over its parent.
    button(*canvas, "Under", 0, 0, 500, 500);
    button(*canvas, "Over", 100, 100, 100, 100);
    auto& parent = button(*canvas, "Parent", 600, 0, 300, 300);
    button(parent.sceneObject(), "Child", 50, 50, 50, 50);

    tap({150, 150});
    tap({50, 50});
    // The child's offset is relative to its parent at 600, so it covers 650 to 700 across and 50
    // to 100 up. The next tap hits the parent outside that area.
    tap({660, 60});
    tap({800, 200});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Over:clicked", "Under:clicked", "Child:clicked",
                                                 "Parent:clicked"}));
}

TEST_F(UiRoutingTest, HigherSortOrderCanvasIsOnTopWhateverTheSceneOrder) {
    button(*canvas, "Low", 0, 0, 500, 500);
    canvas->getComponent<eng::Canvas>()->sortOrder = 5;
    auto& top = world.createObject("Overlay");
    top.addComponent<eng::Canvas>().sortOrder = 10;
    button(top, "High", 0, 0, 500, 500);
    // The earlier root wins once it has the higher order.
    auto& under = world.createObject("Background");
    under.addComponent<eng::Canvas>().sortOrder = -1;
    button(under, "Lowest", 0, 0, 1000, 1000);

    tap({100, 100});
    // Drops the overlay below the first canvas, 0 against 5, so the same tap now reaches Low. The
    // last tap lies outside both 500-unit buttons and falls to the canvas with order -1.
    top.getComponent<eng::Canvas>()->sortOrder = 0;
    tap({100, 100});
    tap({800, 800});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"High:clicked", "Low:clicked", "Lowest:clicked"}));
}

TEST_F(UiRoutingTest, ReleaseOutsideThePressedButtonIsNoClick) {
    button(*canvas, "A", 0, 0, 100, 100).sceneObject().addComponent<Recorder>(true, false);
    button(*canvas, "B", 200, 0, 100, 100);
    press({50, 50});
    // Far enough to be a drag, but nothing here accepts drags, so what stops the click is where
    // the pointer is released.
    moveTo({250, 50});
    release({250, 50});
    EXPECT_TRUE(has("A:down 50,50 50,50"));
    // The pressed element gets its up even when the pointer is let go over another one, so it can
    // end its pressed state.
    EXPECT_TRUE(has("A:up 50,50 250,50"));
    EXPECT_FALSE(has("A:clicked"));
    EXPECT_FALSE(has("B:clicked"));
}

TEST_F(UiRoutingTest, DragBubblesToThePanelBehindTheButtonAndCancelsTheClick) {
    auto& panel = element(*canvas, "Holder", 0, 0, 1000, 600);
    panel.addComponent<Recorder>(false, true);
    auto& page = element(panel, "Page", 0, 0, 1000, 600);
    page.addComponent<eng::Image>();
    auto& buy = button(page, "Buy", 400, 100, 200, 100);
    buy.sceneObject().addComponent<Recorder>(true, false);

    press({500, 150});
    moveTo({497, 150});  // 3 px: still a press
    // Crosses the threshold and yields both dragBegin and a first drag. That drag's delta counts
    // from the last position, 400 - 497 = -97, not from the press. The 3 pixels before the start
    // appear in no delta, so the deltas add up to -207 while the pointer travelled -210; a handler
    // that needs the full distance must subtract pressPosition.
    moveTo({400, 150});
    moveTo({300, 160});
    moveTo({300, 160});  // no movement, no drag event
    // The release is also a move of 10 pixels, so a last drag is sent before dragEnd.
    release({290, 160});
    // The button gets its up after the holder's dragEnd, and no click, although the pointer was
    // pressed on it.
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{
                  "Buy:down 500,150 500,150", "Holder:dragBegin 500,150 400,150",
                  "Holder:drag 500,150 400,150 d-97,0", "Holder:drag 500,150 300,160 d-100,10",
                  "Holder:drag 500,150 290,160 d-10,0", "Holder:dragEnd 500,150 290,160",
                  "Buy:up 500,150 290,160"}));

    // The same button still clicks when the finger does not move.
    gEvents.clear();
    tap({500, 150});
    EXPECT_TRUE(has("Buy:clicked"));
    EXPECT_EQ(countPrefix("Holder:"), 0);

    // A press on the page itself (no button) drags the holder too.
    gEvents.clear();
    // The page has an image but no handler, so the press finds its target further up, at the
    // holder.
    press({100, 100});
    moveTo({200, 100});
    release({200, 100});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Holder:dragBegin 100,100 200,100",
                                                 "Holder:drag 100,100 200,100 d100,0",
                                                 "Holder:dragEnd 100,100 200,100"}));
}

TEST_F(UiRoutingTest, DragStartsAtTheThreshold) {
    element(*canvas, "Area", 0, 0, 1000, 1000).addComponent<Recorder>(true, true);
    press({100, 100});
    moveTo({104, 100});
    EXPECT_EQ(countPrefix("Area:dragBegin"), 0);
    release({104, 100});
    EXPECT_TRUE(has("Area:click 100,100 104,100"));

    gEvents.clear();
    press({100, 100});
    // The distance is measured in a straight line: 3 and 4 give 5, though neither axis alone gets
    // beyond the 4 pixels that still counted as a click above.
    moveTo({103, 104});  // 5 px away
    release({103, 104});
    EXPECT_EQ(countPrefix("Area:dragBegin"), 1);
    EXPECT_EQ(countPrefix("Area:click"), 0);
}

TEST_F(UiRoutingTest, PassThroughElementsDoNotTakeThePointer) {
    button(*canvas, "Under", 0, 0, 500, 500);
    // A label is no raycast target by default; an image is, and blocks without handling.
    auto& label = element(*canvas, "Label", 0, 0, 500, 500);
    label.addComponent<eng::Text>().text = "Play";
    tap({100, 100});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Under:clicked"}));

    gEvents.clear();
    auto& cover = element(*canvas, "Cover", 0, 0, 250, 250);
    auto& img = cover.addComponent<eng::Image>();
    // The cover takes the tap and has nothing to run, so the button under it stays silent.
    tap({100, 100});
    EXPECT_TRUE(gEvents.empty());
    img.raycastTarget = false;
    tap({100, 100});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Under:clicked"}));

    gEvents.clear();
    img.raycastTarget = true;
    // An inactive object is skipped even though its image is a raycast target again.
    cover.setActive(false);
    tap({100, 100});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Under:clicked"}));
}

TEST_F(UiRoutingTest, CanvasGroupGatesItsSubtree) {
    button(*canvas, "Under", 0, 0, 500, 500);
    auto& screenGroup = element(*canvas, "Popup", 0, 0, 500, 500);
    auto& group = screenGroup.addComponent<eng::CanvasGroup>();
    button(screenGroup, "Over", 0, 0, 500, 500);

    tap({100, 100});
    group.blocksRaycasts = false;
    tap({100, 100});
    group.blocksRaycasts = true;
    // Blocking is back on, so it is the zero alpha alone that lets this tap through to Under.
    group.alpha = 0.0f;
    tap({100, 100});
    group.alpha = 0.5f;
    group.interactable = false;  // still catches the press, but does nothing
    tap({100, 100});
    // Four taps leave three entries: the last one is caught by the group that is not interactable
    // and reaches neither button.
    EXPECT_EQ(gEvents,
              (std::vector<std::string>{"Over:clicked", "Under:clicked", "Under:clicked"}));
}

TEST_F(UiRoutingTest, ButtonTintsItsImageWhilePressed) {
    auto& b = button(*canvas, "B", 0, 0, 100, 100);
    auto* img = b.sceneObject().getComponent<eng::Image>();
    img->color = eng::Color::hex(0xff0000);
    press({50, 50});
    EXPECT_TRUE(b.pressed());
    // The tint multiplies the image's colour, 1.0 * 0.78 in red, only when drawing. The stored
    // colour stays as set, which is why the check after the release can compare against it.
    EXPECT_EQ(img->drawColor(1.0f), (eng::Color{0.78f, 0.0f, 0.0f, 1.0f}));
    release({50, 50});
    EXPECT_EQ(img->drawColor(1.0f), img->color);
    b.interactable = false;
    press({50, 50});
    EXPECT_FALSE(b.pressed());
    release({50, 50});
}

TEST_F(UiRoutingTest, DestroyedTargetsReceiveNothingMore) {
    auto& panel = element(*canvas, "Holder", 0, 0, 1000, 1000);
    panel.addComponent<Recorder>(false, true);
    press({100, 100});
    moveTo({200, 100});
    // The object goes away in the middle of its own drag, while the routing still has it as the
    // target.
    world.destroy(panel);
    moveTo({300, 100});
    release({300, 100});
    // The one drag is from before the destroy; neither the later move nor the release may add to
    // it.
    EXPECT_EQ(countPrefix("Holder:drag "), 1);
    EXPECT_EQ(countPrefix("Holder:dragEnd"), 0);
    world.frame(1.0f / 60.0f);  // the removal itself
}

TEST_F(UiRoutingTest, FrameReadsThePointerSourceInPhaseOne) {
    auto& b = button(*canvas, "B", 0, 0, 100, 100);
    std::vector<eng::UiPointer> script = {{true, true, false, {50, 50}},
                                          {false, false, true, {50, 50}}};
    size_t frame = 0;
    // The lambda reads the loop counter by reference, so each world frame gets the next script
    // entry, and an idle pointer once the script has run out.
    ui.setPointerSource([&] { return frame < script.size() ? script[frame] : eng::UiPointer{}; });
    // A click handler that destroys its own button's object must not upset the routing.
    b.addListener([&] { world.destroy(b.sceneObject()); });
    // Runs one frame more than the script, so the routing also works once after the button's
    // object was destroyed.
    for (; frame < 3; ++frame) world.frame(1.0f / 60.0f);
    // The fixture's listener was added first and logs before the second listener destroys the
    // object.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"B:clicked"}));
    EXPECT_EQ(world.find("Canvas/B"), nullptr);
}

TEST_F(UiRoutingTest, ClickRunsSceneBindingsInOrderThenListeners) {
    auto& controller = world.createObject("Menu");
    controller.addComponent<UiBindingProbe>();
    auto& b = button(*canvas, "Level3", 0, 0, 100, 100);
    // The 3 is stored with the binding and handed to level when the click runs it.
    b.clickBindings.push_back(eng::Binding::make(controller, "UiBindingProbe", "level", 3));
    b.clickBindings.push_back(eng::Binding::make(controller, "UiBindingProbe", "ping"));
    tap({50, 50});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"level 3", "ping", "Level3:clicked"}));
    gEvents.clear();
    b.interactable = false;
    tap({50, 50});
    // Calling click directly obeys interactable as well, so code cannot trigger a disabled button
    // this way.
    b.click();
    EXPECT_TRUE(gEvents.empty());
}

// Plays one input frame per world frame.
class ScriptBackend : public eng::InputBackend {
public:
    std::vector<eng::InputFrame> frames;
    size_t next = 0;
    // Once the frames have run out, the output is left as it was passed in.
    void poll(eng::InputFrame& out) override {
        if (next < frames.size()) out = frames[next++];
    }
};

TEST(UiInputTest, ReadsTheInputServiceAndLeavesItsStateAlone) {
    eng::World world;
    eng::Screen screen;
    screen.setSize(1000, 1000);
    world.setService<eng::Screen>(&screen);
    ScriptBackend backend;
    eng::Input input(&backend);
    input.install(world);
    eng::UiSystem ui(world);
    auto& canvas = world.createObject("Canvas");
    canvas.addComponent<eng::Canvas>();
    auto& o = world.createObject("Button", &canvas);
    auto& rt = o.addComponent<eng::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.sizeDelta = {200, 200};
    o.addComponent<eng::Image>();
    int clicks = 0;
    o.addComponent<eng::Button>().addListener([&] { ++clicks; });

    // Press on the button, release; then a drag elsewhere.
    backend.frames = {
        {1, {100, 100}}, {0, {100, 100}}, {1, {500, 500}}, {1, {600, 500}}, {0, {600, 500}}};
    // Each call to frame takes one entry: press on the button, release, press on empty space,
    // move, release.
    world.frame(1.0f / 60.0f);
    EXPECT_TRUE(ui.pointerOnUi());
    EXPECT_EQ(input.touchCount(), 1);  // the game still sees the touch on the button
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
    world.frame(1.0f / 60.0f);
    // The touch at (500, 500) misses the button, which covers 0 to 200 both ways.
    EXPECT_FALSE(ui.pointerOnUi());
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(input.pointerPosition(), (eng::Vec2{600, 500}));
    world.frame(1.0f / 60.0f);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiRoutingTest, TapWithinOneFrameClicks) {
    button(*canvas, "B", 0, 0, 100, 100);
    // Down and up are set in one step and the pointer is no longer held, so the press has to be
    // handled before the release for a click to come out.
    ui.processPointer({false, true, true, {10, 10}});
    EXPECT_EQ(gEvents, (std::vector<std::string>{"B:clicked"}));
}

}  // namespace
