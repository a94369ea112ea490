// ds_capture: runs a level through the real engine and game (offscreen software rendering at
// the given screen size), lets it play for a while with a finger swaying on the screen, then
// writes one frame's content as JSON for ds_floor: every texture the frame drew from (the SVG
// it was rasterised from and its pixel size, or just the size for text and generated
// textures), every draw call with its vertices, and every simulated body with its shapes and
// velocity, and the values a new player's progress starts with. Each world vertex names the body it moves with, so the floor program can scroll
// the same picture with its own physics.
//
// The draws are taken where they leave the engine: this program defines the few SDL entry
// points the engine's renderer calls and forwards them to SDL (dlsym RTLD_NEXT), recording
// while the chosen frame is drawn. A frame with no draw call is refused.
//
//   ds_capture --scene 5 --screen 1080x1920 --frames 600 --out content.json
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchScenes.h"
#include "engine/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CircleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/SceneManager.h"
#include "game/services/SavedProgress.h"

namespace {

struct TextureInfo {
    std::string svg;  // asset-relative path of the SVG it was rasterised from; empty otherwise
    int w = 0, h = 0;
};

struct Batch {
    int texture = -1;
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    bool clipped = false;
    SDL_Rect clip{};
};

struct Recorder {
    std::unordered_map<std::string, std::string> svgByContent;  // file bytes -> asset path
    std::unordered_map<const SDL_Surface*, TextureInfo> surfaces;
    std::unordered_map<const SDL_Texture*, TextureInfo> textures;
    bool recording = false;
    std::vector<Batch> batches;
    std::map<const SDL_Texture*, int> used;  // texture -> index in the output
    std::vector<const SDL_Texture*> usedOrder;
    SDL_Color clear{0, 0, 0, 255};
    bool clipped = false;
    SDL_Rect clip{};
};

Recorder& rec() {
    static Recorder r;
    return r;
}

template <class F>
F next(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        std::fprintf(stderr, "ds_capture: cannot find %s in SDL\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(p);
}

// An SVG's text after its root element's tag: the engine may rewrite the root's size
// attributes before rasterising (a stretched sprite), so files are told apart by the rest.
std::string svgBody(const std::string& text) {
    const size_t open = text.find("<svg");
    const size_t close = open == std::string::npos ? std::string::npos : text.find('>', open);
    return close == std::string::npos ? text : text.substr(close + 1);
}

void indexSvgs(const std::filesystem::path& root) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root / "sprites")) {
        if (!e.is_regular_file() || e.path().extension() != ".svg") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        rec().svgByContent[svgBody(ss.str())] = std::filesystem::relative(e.path(), root).generic_string();
    }
}

}  // namespace

// The SDL entry points the engine's renderer uses, recorded and passed on.
#ifndef DS_CAPTURE_NO_HOOKS
extern "C" {

SDL_Surface* IMG_LoadSizedSVG_RW(SDL_RWops* src, int width, int height) {
    static auto real = next<SDL_Surface* (*)(SDL_RWops*, int, int)>("IMG_LoadSizedSVG_RW");
    std::string bytes;
    const Sint64 size = SDL_RWsize(src);
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        SDL_RWseek(src, 0, RW_SEEK_SET);
        SDL_RWread(src, bytes.data(), 1, bytes.size());
        SDL_RWseek(src, 0, RW_SEEK_SET);
    }
    SDL_Surface* s = real(src, width, height);
    if (s) {
        auto it = rec().svgByContent.find(svgBody(bytes));
        rec().surfaces[s] = {it != rec().svgByContent.end() ? it->second : std::string(), s->w,
                             s->h};
    }
    return s;
}

SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer* r, SDL_Surface* s) {
    static auto real =
        next<SDL_Texture* (*)(SDL_Renderer*, SDL_Surface*)>("SDL_CreateTextureFromSurface");
    SDL_Texture* t = real(r, s);
    if (t) {
        auto it = rec().surfaces.find(s);
        rec().textures[t] = it != rec().surfaces.end() ? it->second : TextureInfo{"", s->w, s->h};
    }
    return t;
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* r, Uint32 format, int access, int w, int h) {
    static auto real =
        next<SDL_Texture* (*)(SDL_Renderer*, Uint32, int, int, int)>("SDL_CreateTexture");
    SDL_Texture* t = real(r, format, access, w, h);
    if (t) rec().textures[t] = {"", w, h};
    return t;
}

// The offscreen target is SDL's software renderer, on which the engine's renderer sends quads
// as blits. Told another name, it queues them as geometry, which is what the content records.
int SDL_GetRendererInfo(SDL_Renderer* r, SDL_RendererInfo* info) {
    static auto real = next<int (*)(SDL_Renderer*, SDL_RendererInfo*)>("SDL_GetRendererInfo");
    const int rc = real(r, info);
    if (rc == 0 && info) info->name = "capture";
    return rc;
}

int SDL_RenderClear(SDL_Renderer* r) {
    static auto real = next<int (*)(SDL_Renderer*)>("SDL_RenderClear");
    if (rec().recording) {
        SDL_Color& c = rec().clear;
        SDL_GetRenderDrawColor(r, &c.r, &c.g, &c.b, &c.a);
    }
    return real(r);
}

int SDL_RenderSetClipRect(SDL_Renderer* r, const SDL_Rect* rect) {
    static auto real = next<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderSetClipRect");
    rec().clipped = rect != nullptr;
    if (rect) rec().clip = *rect;
    return real(r, rect);
}

int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* texture, const SDL_Vertex* vertices,
                       int numVertices, const int* indices, int numIndices) {
    static auto real =
        next<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>(
            "SDL_RenderGeometry");
    Recorder& R = rec();
    if (R.recording) {
        Batch b;
        if (texture) {
            auto [it, fresh] = R.used.emplace(texture, static_cast<int>(R.usedOrder.size()));
            if (fresh) R.usedOrder.push_back(texture);
            b.texture = it->second;
        }
        b.verts.assign(vertices, vertices + numVertices);
        if (indices) {
            b.indices.assign(indices, indices + numIndices);
        } else {
            for (int i = 0; i < numVertices; ++i) b.indices.push_back(i);
        }
        b.clipped = R.clipped;
        b.clip = R.clip;
        R.batches.push_back(std::move(b));
    }
    return real(r, texture, vertices, numVertices, indices, numIndices);
}

}  // extern "C"
#endif

namespace {

struct BodyOut {
    const eng::Rigidbody* rb = nullptr;  // null: the implicit static body of one collider
    nlohmann::json shapes = nlohmann::json::array();
    eng::Vec2 position;
    // Screen box (SDL pixels, y down) of all the shapes at the captured frame.
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
};

const char* typeName(eng::BodyType t) {
    switch (t) {
        case eng::BodyType::Dynamic:
            return "dynamic";
        case eng::BodyType::Kinematic:
            return "kinematic";
        default:
            return "static";
    }
}

bool parseScreen(const std::string& s, int& w, int& h) {
    return std::sscanf(s.c_str(), "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 &&
           h <= 8192;
}

int usage(const char* why) {
    std::fprintf(stderr,
                 "ds_capture: %s\nusage: ds_capture [--scene N] [--screen WxH] [--frames N] "
                 "[--seed N] --out FILE\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int scene = 5, width = 1080, height = 1920;
    long frames = 600;
    unsigned long long seed = 1;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage(("option " + a + " needs a value").c_str());
        const std::string v = argv[++i];
        char* end = nullptr;
        if (a == "--scene") {
            scene = static_cast<int>(std::strtol(v.c_str(), &end, 10));
        } else if (a == "--frames") {
            frames = std::strtol(v.c_str(), &end, 10);
        } else if (a == "--seed") {
            seed = std::strtoull(v.c_str(), &end, 10);
        } else if (a == "--screen") {
            if (!parseScreen(v, width, height))
                return usage("--screen expects WIDTHxHEIGHT (64 to 8192)");
            continue;
        } else if (a == "--out") {
            out = v;
            continue;
        } else {
            return usage(("unknown option " + a).c_str());
        }
        if (!end || *end != '\0' || frames < 1 || scene < 0)
            return usage(("bad value for " + a).c_str());
    }
    if (out.empty()) return usage("--out is required");

    eng::setLogToStderr(std::getenv("DS_CAPTURE_LOG") != nullptr);
    indexSvgs(DS_ASSET_DIR);
    eng::EngineConfig config;
    config.headless = true;
    config.render = true;
    config.screenWidth = width;
    config.screenHeight = height;
    config.seed = seed;
    config.adsMode = "instant,autoclose";
    std::string error;
    bench::SceneRun run;
    run.engine = eng::Engine::create(config, error);
    if (!run.engine) {
        std::fprintf(stderr, "ds_capture: %s\n", error.c_str());
        return 1;
    }
    run.finger.screen = {static_cast<float>(width), static_cast<float>(height)};
    run.finger.holding = true;
    run.engine->input().setBackend(&run.finger);
    eng::SceneManager& scenes = run.engine->scenes();
    if (!scenes.loadBuildList() || scenes.sceneNameAt(scene).empty() ||
        !scenes.loadSceneNow(scene)) {
        std::fprintf(stderr, "ds_capture: scene %d did not load\n", scene);
        return 1;
    }
    // The frames before run without drawing (drawing changes nothing the game does), unless
    // every texture of the run is to be listed; the captured frame rasterises what it shows.
    const bool listTextures = std::getenv("DS_CAPTURE_TEXTURES") != nullptr;
    for (long i = 0; i < frames; ++i) bench::frame(run, listTextures);
    run.engine->frame(1.0f / 60.0f);
    rec().recording = true;
    run.engine->render();
    rec().recording = false;

    eng::World& world = run.engine->world();
    eng::Camera* cam = eng::Camera::main(world);
    if (!cam) {
        std::fprintf(stderr, "ds_capture: the scene has no main camera\n");
        return 1;
    }
    const eng::Vec2 camPos = cam->transform().position().xy();
    const float ppu = static_cast<float>(height) / (2.0f * cam->orthographicSize);
    auto toScreen = [&](eng::Vec2 p) {
        return eng::Vec2{(p.x - camPos.x) * ppu + width * 0.5f,
                         height - ((p.y - camPos.y) * ppu + height * 0.5f)};
    };

    // Bodies: the colliders in the simulation, grouped by the rigid body they move with.
    std::vector<BodyOut> bodies;
    std::map<const eng::Rigidbody*, size_t> bodyIndex;
    world.forEachObject([&](eng::SceneObject& o) {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            auto* c = dynamic_cast<eng::Collider*>(o.component(i));
            if (!c || !c->simulated()) continue;
            const eng::Rigidbody* rb = c->attachedRigidbody();
            size_t bi = 0;
            if (rb && bodyIndex.count(rb)) {
                bi = bodyIndex[rb];
            } else {
                bi = bodies.size();
                bodies.push_back({});
                bodies[bi].rb = rb;
                bodies[bi].position = rb ? rb->position() : c->worldCenter();
                if (rb) bodyIndex[rb] = bi;
            }
            BodyOut& b = bodies[bi];
            const eng::Vec2 centre = c->worldCenter();
            const eng::Vec2 scale = o.transform().lossyScale();
            const eng::Vec2 rel = centre - b.position;
            nlohmann::json s{{"offset", {rel.x, rel.y}},
                             {"sensor", c->isTrigger},
                             {"angle", o.transform().rotation()},
                             {"friction", c->friction},
                             {"restitution", c->bounciness}};
            eng::Vec2 half;
            if (auto* box = dynamic_cast<eng::BoxCollider*>(c)) {
                const eng::Vec2 size{std::fabs(box->size.x * scale.x),
                                     std::fabs(box->size.y * scale.y)};
                s["box"] = {size.x, size.y};
                half = size * 0.5f;
            } else if (auto* circle = dynamic_cast<eng::CircleCollider*>(c)) {
                const float r = circle->radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
                s["circle"] = r;
                half = {r, r};
            }
            b.shapes.push_back(s);
            const eng::Vec2 lo = toScreen({centre.x - half.x, centre.y + half.y});
            const eng::Vec2 hi = toScreen({centre.x + half.x, centre.y - half.y});
            b.x0 = std::min(b.x0, lo.x);
            b.y0 = std::min(b.y0, lo.y);
            b.x1 = std::max(b.x1, hi.x);
            b.y1 = std::max(b.y1, hi.y);
        }
    });

    Recorder& R = rec();
    nlohmann::json j;
    j["scene"] = scene;
    j["sceneName"] = world.sceneName();
    j["screen"] = {width, height};
    j["pixelsPerUnit"] = ppu;
    j["camera"] = {camPos.x, camPos.y};
    j["gravity"] = {0.0f, -9.81f};
    j["clear"] = {R.clear.r, R.clear.g, R.clear.b, R.clear.a};
    nlohmann::json texs = nlohmann::json::array();
    std::vector<bool> worldTexture;
    for (const SDL_Texture* t : R.usedOrder) {
        const TextureInfo& info = R.textures[t];
        nlohmann::json e{{"w", info.w}, {"h", info.h}};
        if (!info.svg.empty()) e["svg"] = info.svg;
        texs.push_back(e);
        // Sprites of the world move with the bodies; UI images, text and generated textures stay.
        worldTexture.push_back(!info.svg.empty() && info.svg.rfind("sprites/ui/", 0) != 0);
    }
    j["textures"] = texs;
    // What a new player's progress file holds, for the floor to save as the game does.
    j["progress"] = SavedProgress::freshValues();

    nlohmann::json bodyJson = nlohmann::json::array();
    for (const BodyOut& b : bodies) {
        nlohmann::json e{{"position", {b.position.x, b.position.y}}, {"shapes", b.shapes}};
        if (b.rb) {
            const eng::Vec2 v = b.rb->velocity();
            e["type"] = typeName(b.rb->bodyType);
            e["velocity"] = {v.x, v.y};
            e["mass"] = b.rb->mass;
            e["gravityScale"] = b.rb->gravityScale;
            e["fixedRotation"] = b.rb->fixedRotation;
            e["linearDamping"] = b.rb->linearDamping;
        } else {
            e["type"] = "static";
        }
        bodyJson.push_back(e);
    }
    j["bodies"] = bodyJson;

    // Each world primitive (a quad of four vertices or a lone triangle) moves with the smallest
    // moving body whose screen box holds its centre and is at least a quarter of its size: a
    // picture far bigger than the body over which its centre happens to lie (the backdrop over
    // a platform) is not that body's and stays where it is.
    auto ownerOf = [&](float cx, float cy, float primitiveArea) {
        int best = -1;
        float bestArea = std::numeric_limits<float>::max();
        for (size_t i = 0; i < bodies.size(); ++i) {
            const BodyOut& b = bodies[i];
            if (!b.rb || b.rb->bodyType == eng::BodyType::Static) continue;
            if (cx < b.x0 || cx > b.x1 || cy < b.y0 || cy > b.y1) continue;
            const float area = (b.x1 - b.x0) * (b.y1 - b.y0);
            if (4.0f * area < primitiveArea) continue;
            if (area < bestArea) {
                bestArea = area;
                best = static_cast<int>(i);
            }
        }
        return best;
    };
    nlohmann::json batches = nlohmann::json::array();
    size_t vertexCount = 0, attached = 0;
    for (const Batch& b : R.batches) {
        std::vector<int> owner(b.verts.size(), -1);
        const bool moves = b.texture >= 0 && worldTexture[static_cast<size_t>(b.texture)];
        for (size_t k = 0; moves && k + 2 < b.indices.size();) {
            const bool quad = k + 5 < b.indices.size() && b.indices[k + 3] == b.indices[k] &&
                              b.indices[k + 4] == b.indices[k + 2];
            const size_t n = quad ? 6 : 3;
            float cx = 0, cy = 0;
            for (size_t m = 0; m < n; ++m) {
                const SDL_Vertex& v = b.verts[static_cast<size_t>(b.indices[k + m])];
                cx += v.position.x / static_cast<float>(n);
                cy += v.position.y / static_cast<float>(n);
            }
            // The area of the first triangle, twice over for a quad.
            const SDL_FPoint p0 = b.verts[static_cast<size_t>(b.indices[k])].position,
                             p1 = b.verts[static_cast<size_t>(b.indices[k + 1])].position,
                             p2 = b.verts[static_cast<size_t>(b.indices[k + 2])].position;
            const float tri = std::fabs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5f;
            const int o = ownerOf(cx, cy, quad ? 2.0f * tri : tri);
            for (size_t m = 0; m < n; ++m) owner[static_cast<size_t>(b.indices[k + m])] = o;
            k += n;
        }
        nlohmann::json verts = nlohmann::json::array();
        for (const SDL_Vertex& v : b.verts) {
            verts.push_back({v.position.x, v.position.y, v.color.r, v.color.g, v.color.b, v.color.a,
                             v.tex_coord.x, v.tex_coord.y});
        }
        for (int o : owner) attached += o >= 0 ? 1 : 0;
        vertexCount += b.verts.size();
        nlohmann::json e{
            {"texture", b.texture}, {"vertices", verts}, {"indices", b.indices}, {"owner", owner}};
        if (b.clipped) e["clip"] = {b.clip.x, b.clip.y, b.clip.w, b.clip.h};
        batches.push_back(e);
    }
    j["batches"] = batches;

    if (R.batches.empty()) {
        std::fprintf(stderr, "ds_capture: the frame drew nothing through SDL_RenderGeometry\n");
        return 1;
    }
    std::ofstream file(out);
    file << j.dump() << "\n";
    if (!file) {
        std::fprintf(stderr, "ds_capture: cannot write '%s'\n", out.c_str());
        return 1;
    }
    if (listTextures) {
        // Every texture the run made, largest first: what the sprite cache and text hold.
        std::vector<std::pair<const SDL_Texture*, TextureInfo>> all(R.textures.begin(), R.textures.end());
        std::sort(all.begin(), all.end(),
                  [](const auto& a, const auto& b) { return a.second.w * a.second.h > b.second.w * b.second.h; });
        double bytes = 0;
        for (const auto& [t, info] : all) {
            bytes += 4.0 * info.w * info.h;
            std::fprintf(stderr, "%5d x %-5d %s%s\n", info.w, info.h, info.svg.empty() ? "(pixels)" : info.svg.c_str(),
                         R.used.count(t) ? "  [drawn]" : "");
        }
        std::fprintf(stderr, "%zu textures made, %.1f MB of pixels\n", all.size(), bytes / 1e6);
    }
    std::printf(
        "ds_capture: %s at frame %ld: %zu draw calls, %zu textures, %zu vertices (%zu move with a "
        "body), "
        "%zu bodies -> %s\n",
        world.sceneName().c_str(), frames + 1, R.batches.size(), R.usedOrder.size(), vertexCount,
        attached, bodies.size(), out.c_str());
    return 0;
}
