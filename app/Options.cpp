#include "app/Options.h"

#include <charconv>

namespace app {
namespace {

template <class T>
bool parseNumber(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

std::string usage() {
    return "usage: dropshaft [options]\n"
           "  --scene N         start in scene N of the build list (0 is the menu)\n"
           "  --headless        run without a window or audio device, with a fixed frame delta\n"
           "  --frames N        quit after N frames\n"
           "  --seed N          seed of the gameplay and cosmetic random generators\n"
           "  --data-dir DIR    folder of the saved progress (default: the user's data folder)\n"
           "  --input FILE      drive the pointer from an input script\n"
           "  --record FILE     record the live input as an input script\n"
           "  --report FILE     write a JSON report at exit\n"
           "  --screenshot FILE write a PNG of the last frame\n"
           "  --screen WxH      window or offscreen size in pixels (default 540x960)\n"
           "  --ads MODE        advertising stand-in: normal, never, fail, instant, delay=SECONDS\n"
           "  --dev             developer shortcuts in the menu\n"
           "  --demo            the engine demo scene (falling balls, a trigger, UI, sound)\n"
           "  --help            show this text\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
                r.error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--demo") {
            o.demo = true;
        } else if (a == "--scene") {
            int n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--scene expects a scene index (0 or more), got '" + v + "'";
                return r;
            }
            o.scene = n;
        } else if (a == "--frames") {
            long n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n) || n < 0) {
                r.error = "--frames expects a number of frames, got '" + v + "'";
                return r;
            }
            o.frames = n;
        } else if (a == "--seed") {
            unsigned long long n = 0;
            if (!value(v)) return r;
            if (!parseNumber(v, n)) {
                r.error = "--seed expects a whole number, got '" + v + "'";
                return r;
            }
            o.seed = n;
        } else if (a == "--screen") {
            if (!value(v)) return r;
            size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !parseNumber(v.substr(0, x), w) || !parseNumber(v.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                r.error = "--screen expects WIDTHxHEIGHT in pixels (64 to 8192), got '" + v + "'";
                return r;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return r;
        } else if (a == "--input") {
            if (!value(o.inputScript)) return r;
        } else if (a == "--record") {
            if (!value(o.recordFile)) return r;
        } else if (a == "--report") {
            if (!value(o.reportFile)) return r;
        } else if (a == "--screenshot") {
            if (!value(o.screenshotFile)) return r;
        } else if (a == "--ads") {
            if (!value(o.adsMode)) return r;
        } else {
            r.error = "unknown option '" + a + "' (try --help)";
            return r;
        }
    }
    return r;
}

}  // namespace app
