// Pins the SDL backend's conversion of synthetic SDL events: points to drawable pixels, the flip
// to a bottom-left origin, fingers before the mouse, taps shorter than a frame, and keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/input/Input.h"
#include "engine/input/SdlInputBackend.h"
#include "engine/render/Screen.h"

namespace {

using eng::InputFrame;
using eng::Key;
using eng::Vec2;

// Coordinates are window points from the top left, as SDL reports them. The default device 0
// stands for a real mouse, while SDL_TOUCH_MOUSEID marks an event that SDL made from a touch.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, with y growing downwards, not
// as points like the mouse.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

class SdlBackendTest : public ::testing::Test {
protected:
    // A high-density window: 540 x 960 points, 1080 x 1920 pixels.
    SdlBackendTest() { backend.setWindowSize(540, 960, 1080, 1920); }
    // Events go straight to the handler, so the tests need neither an SDL window nor its event
    // queue.
    void send(const SDL_Event& e) { backend.handleEvent(&e); }
    // Each call counts as one frame and uses up the key presses gathered so far, so a test that
    // checks several fields must keep the returned frame.
    InputFrame poll() {
        InputFrame f;
        backend.poll(f);
        return f;
    }
    eng::SdlInputBackend backend;
};

TEST_F(SdlBackendTest, MouseConvertsPointsToPixelsWithTheOriginAtTheBottomLeft) {
    struct Case {
        int x, y;
        Vec2 expected;
    };
    // Points double to pixels and y is then taken from the height: (100, 200) gives x = 200 and y
    // = 1920 - 400 = 1520.
    for (const Case& c : {Case{0, 0, {0, 1920}}, Case{540, 960, {1080, 0}}, Case{100, 200, {200, 1520}},
                          Case{270, 900, {540, 120}}}) {
        // No button is down here: the pointer follows the mouse even without a touch.
        send(mouseMotion(c.x, c.y));
        EXPECT_EQ(poll().pointer, c.expected) << c.x << "," << c.y;
    }
    send(mouseButton(true, 100, 200));
    InputFrame f = poll();
    EXPECT_EQ(f.touches, 1);
    EXPECT_EQ(f.pointer, (Vec2{200, 1520}));
    send(mouseMotion(110, 190));
    EXPECT_EQ(poll().pointer, (Vec2{220, 1540}));
    send(mouseButton(false, 110, 190));
    EXPECT_EQ(poll().touches, 0);
    // Other buttons are not the primary pointer.
    send(mouseButton(true, 10, 10, 0, SDL_BUTTON_RIGHT));
    EXPECT_EQ(poll().touches, 0);
}

TEST_F(SdlBackendTest, TheDrawableHeightComesFromTheScreenWhenGiven) {
    eng::Screen screen;
    screen.setSize(720, 1280);
    // No window size is set on this backend, so one point is one pixel and y is 1280 - 200 = 1080.
    eng::SdlInputBackend withScreen(screen);
    SDL_Event e = mouseButton(true, 100, 200);
    withScreen.handleEvent(&e);
    InputFrame f;
    withScreen.poll(f);
    EXPECT_EQ(f.pointer, (Vec2{100, 1080}));
    // The same point now gives 1000 - 200 = 800, so the height has to be read from the screen at
    // conversion time and not kept from construction.
    screen.setSize(720, 1000);  // the window was resized
    e = mouseMotion(100, 200);
    withScreen.handleEvent(&e);
    withScreen.poll(f);
    EXPECT_EQ(f.pointer, (Vec2{100, 800}));
}

TEST_F(SdlBackendTest, FingersCountAndTheFirstIsThePrimary) {
    // 0.25 * 1080 = 270, and y is flipped: (1 - 0.75) * 1920 = 480.
    send(finger(SDL_FINGERDOWN, 7, 0.25f, 0.75f));
    InputFrame f = poll();
    EXPECT_EQ(f.touches, 1);
    EXPECT_EQ(f.pointer, (Vec2{270, 480}));
    // SDL's mouse copy of a touch is ignored.
    send(mouseButton(true, 500, 10, SDL_TOUCH_MOUSEID));
    // The second finger raises the count, but the pointer stays with finger 7.
    send(finger(SDL_FINGERDOWN, 9, 0.9f, 0.1f));
    f = poll();
    EXPECT_EQ(f.touches, 2);
    EXPECT_EQ(f.pointer, (Vec2{270, 480}));
    send(finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f));
    EXPECT_EQ(poll().pointer, (Vec2{540, 960}));
    // The first finger lifts: the other one becomes the primary.
    send(finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    f = poll();
    EXPECT_EQ(f.touches, 1);
    // Finger 9 has not moved since it went down, so its position must have been stored then: 0.9 *
    // 1080 = 972 and (1 - 0.1) * 1920 = 1728.
    EXPECT_EQ(f.pointer, (Vec2{972, 1728}));
    send(finger(SDL_FINGERUP, 9, 0.9f, 0.1f));
    f = poll();
    EXPECT_EQ(f.touches, 0);
    EXPECT_EQ(f.pointer, (Vec2{972, 1728}));  // the last position stays
}

TEST_F(SdlBackendTest, LosingTheFocusReleasesThePointer) {
    send(mouseButton(true, 50, 60));
    EXPECT_EQ(poll().touches, 1);
    // A button released outside the window may send no button-up event, so without this reset the
    // pointer could stay held.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    send(e);
    EXPECT_EQ(poll().touches, 0);
}

TEST_F(SdlBackendTest, TapBetweenTwoFramesIsHeldForOneFrame) {
    eng::Input input(&backend);
    // Sets an idle frame first, so that the press below is seen as a change from 0 to 1 touches.
    input.update();
    // Both events arrive before the next update. The button is already up by then, so reading only
    // its current state would miss the tap; the backend has to report one held frame and put the
    // release off to the next.
    send(mouseButton(true, 50, 60));
    send(mouseButton(false, 50, 60));
    input.update();
    EXPECT_TRUE(input.pointerDown());
    EXPECT_TRUE(input.pointerHeld());
    EXPECT_EQ(input.pointerPosition(), (Vec2{100, 1800}));
    EXPECT_EQ(input.pressPosition(), (Vec2{100, 1800}));
    input.update();
    EXPECT_TRUE(input.pointerUp());
    EXPECT_FALSE(input.pointerHeld());
    input.update();
    EXPECT_FALSE(input.pointerUp());
    EXPECT_FALSE(input.pointerDown());
}

TEST_F(SdlBackendTest, KeysArePressedForOneFrame) {
    send(key(SDLK_ESCAPE));
    send(key(SDLK_F3));
    // A key with no entry in Key must leave the others gathered in the same frame untouched.
    send(key(SDLK_a));
    InputFrame f = poll();
    EXPECT_TRUE(f.keyPressed(Key::Escape));
    EXPECT_TRUE(f.keyPressed(Key::F3));
    EXPECT_FALSE(f.keyPressed(Key::Space));
    // With no new event the mask is empty: polling clears the presses, and no key-up event is
    // needed.
    EXPECT_EQ(poll().keysPressed, 0u);
    send(key(SDLK_AC_BACK));  // the phone's back button
    send(key(SDLK_SPACE, true));  // auto-repeat is not a press
    f = poll();
    EXPECT_TRUE(f.keyPressed(Key::Escape));
    EXPECT_FALSE(f.keyPressed(Key::Space));
    send(key(SDLK_F11));
    EXPECT_TRUE(poll().keyPressed(Key::F11));
}

}  // namespace
