#pragma once
// Set by the menu when the player confirms quitting; the app polls it after each frame and
// ends the main loop. A world service: world.setService<QuitRequest>(&quitRequest).
struct QuitRequest {
    bool requested = false;
};
