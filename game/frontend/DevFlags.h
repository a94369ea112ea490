#pragma once
// Developer switches the app sets from its command line (--dev) as a world service:
//   world.setService<DevFlags>(&devFlags);
// Without the service, or with dev false, the developer shortcuts of the menu do nothing.
struct DevFlags {
    bool dev = false;
};
