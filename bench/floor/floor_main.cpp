// ds_floor: the same content as one frame of a busy level, simulated and drawn with nothing but
// SDL2's renderer and Box2D, as the floor the game's own figures are measured against.
//
// The content file comes from ds_capture (the real game, one frame): the textures (SVGs
// rasterised once at the captured pixel size, other textures made once at their size), the
// draw calls with their vertices, and the simulated bodies. Each frame steps a Box2D world at
// 0.02 s (8 velocity and 3 position iterations) on a 1/60 s frame, carries every vertex that
// belongs to a moving body along with it, recycles scrolled-off bodies to the bottom, and draws.
//
// Modes: headless (no SDL at all: simulate and build the draw list), gl and software (a window
// with SDL's OpenGL or software renderer). Draw styles: `geometry` sends each captured draw
// call as one SDL_RenderGeometry (the same draw count as the game), `copy` draws every sprite
// with SDL_RenderCopyExF and every plain rect with SDL_RenderFillRectF.
//
// The report (JSON) gives frame times (events to present, without the frame cap's sleep),
// start-up (main() to the end of the first presented frame), peak resident memory, heap
// allocations per steady frame and the time to rebuild the world from the file (a scene
// switch).
//
// With --save FILE it also keeps a player's progress as a plain program would: one SQLite file
// with one table of key/value pairs, opened at start and read whole; a new file gets the
// values a new player starts with (the content file's "progress", taken from the game) in one
// transaction. The connection stays open for the run, as for the save at a level's end.
#include <SDL.h>
#include <SDL_image.h>
#include <box2d/box2d.h>
#if DS_FLOOR_SAVES
#include <sqlite3.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/ProcessStats.h"
#include "bench/AllocCounter.h"

namespace {

using procstats::msSinceExec;
using procstats::peakResidentKb;

using Clock = std::chrono::steady_clock;
// Set during static initialisation, before main's body runs, so the start-up figure measured
// against it includes argument parsing, reading the content, building the world and, in windowed
// modes, making the textures.
const Clock::time_point gProcessStart = Clock::now();

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

enum class Mode { Headless, Gl, Software };
enum class DrawStyle { Geometry, Copy };

struct Options {
    std::string content;
    std::string assets = DS_ASSET_DIR;
    std::string report;
    std::string save;
    Mode mode = Mode::Headless;
    DrawStyle draw = DrawStyle::Geometry;
    // At the fixed 1/60 s per frame, the default of 600 frames simulates 10 seconds of play.
    long frames = 600;
    int switches = 5;
};

// One sprite, rect or triangle found in a batch's index list. For a quad the four corners are the
// consecutive vertices from first to first + 3, which is why no further indices are kept. Only the
// copy draw style and the report's quad count use these.
struct Primitive {
    int first = 0;     // first vertex
    bool quad = true;  // four vertices (two triangles) or three
};

// One captured draw call. base, owner and out run in parallel, one entry per vertex, and
// readContent refuses a file where owner and base differ in length. base stays as captured;
// buildDrawList writes the moved vertices to out.
struct Batch {
    // Index into Scene::textures, and so into Gfx::textures and Gfx::sizes; a negative value means
    // an untextured draw.
    int texture = -1;
    std::vector<SDL_Vertex> base;  // as captured
    std::vector<int> owner;        // body index per vertex, -1: stays on screen
    std::vector<int> indices;
    std::vector<Primitive> prims;
    bool clipped = false;
    SDL_Rect clip{};
    // Sized once as a copy of base and then overwritten in place, so that building a frame's draw
    // list needs no allocation.
    std::vector<SDL_Vertex> out;  // this frame's vertices
};

// A body together with the state it began in. The pointer belongs to Scene::world and is valid
// only while that world exists.
struct BodyInfo {
    b2Body* body = nullptr;
    // The position at which the captured vertices were taken: buildDrawList shifts vertices by the
    // body's distance from here, and recycle puts dynamic bodies back here.
    b2Vec2 start;
    b2Vec2 startVelocity;
    bool kinematic = false;
    bool dynamic = false;
};

// An empty svg means the texture has no source file and gets a generated fill of w by h pixels.
struct TextureDesc {
    std::string svg;
    int w = 0, h = 0;
};

// What the content file holds, and the world built from it.
struct Scene {
    int width = 0, height = 0;
    float ppu = 1.0f;
    b2Vec2 camera;
    b2Vec2 gravity{0.0f, -9.81f};
    SDL_Color clear{0, 0, 0, 255};
    std::vector<TextureDesc> textures;
    std::vector<Batch> batches;
    // The bodies as read, kept so that buildWorld can run as a separate step after readContent.
    nlohmann::json bodyJson;
    std::vector<std::pair<std::string, int>> progress;  // a new player's saved values
    std::unique_ptr<b2World> world;
    // In the order of the content file's body list, because Batch::owner refers to bodies by that
    // index.
    std::vector<BodyInfo> bodies;
};

// Prints the reason to stderr and returns false, so that a function returning bool can report and
// leave in one statement.
bool fail(const std::string& why) {
    std::fprintf(stderr, "ds_floor: %s\n", why.c_str());
    return false;
}

// Fills the scene from the content file, but does not touch the world or its bodies; buildWorld
// has to follow. It can run again on the same scene, since each list is cleared or replaced. On
// failure the scene may be half filled, and callers give up rather than use it.
bool readContent(const std::string& path, Scene& s) {
    std::ifstream in(path);
    if (!in) return fail("cannot open '" + path + "'");
    // With exceptions turned off, a syntax error comes back as a discarded value. Missing keys and
    // wrong types still throw, and the catch below turns those into a failure message.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return fail("'" + path + "' is not JSON");
    try {
        s.width = j.at("screen").at(0).get<int>();
        s.height = j.at("screen").at(1).get<int>();
        s.ppu = j.at("pixelsPerUnit").get<float>();
        s.camera = {j.at("camera").at(0).get<float>(), j.at("camera").at(1).get<float>()};
        s.gravity = {j.at("gravity").at(0).get<float>(), j.at("gravity").at(1).get<float>()};
        const auto& c = j.at("clear");
        s.clear = {c.at(0).get<Uint8>(), c.at(1).get<Uint8>(), c.at(2).get<Uint8>(),
                   c.at(3).get<Uint8>()};
        s.textures.clear();
        for (const auto& t : j.at("textures")) {
            s.textures.push_back(
                {t.value("svg", std::string()), t.at("w").get<int>(), t.at("h").get<int>()});
        }
        s.batches.clear();
        for (const auto& b : j.at("batches")) {
            Batch batch;
            batch.texture = b.at("texture").get<int>();
            // The cast keeps the comparison signed. Compared as unsigned, the -1 of an untextured
            // draw would become a huge number and be refused.
            if (batch.texture >= static_cast<int>(s.textures.size()))
                return fail("'" + path + "': a draw names a missing texture");
            for (const auto& v : b.at("vertices")) {
                SDL_Vertex sv;
                sv.position = {v.at(0).get<float>(), v.at(1).get<float>()};
                sv.color = {v.at(2).get<Uint8>(), v.at(3).get<Uint8>(), v.at(4).get<Uint8>(),
                            v.at(5).get<Uint8>()};
                sv.tex_coord = {v.at(6).get<float>(), v.at(7).get<float>()};
                batch.base.push_back(sv);
            }
            batch.owner = b.at("owner").get<std::vector<int>>();
            batch.indices = b.at("indices").get<std::vector<int>>();
            // buildDrawList reads owner with the same index as base, so a shorter list would be
            // read past its end.
            if (batch.owner.size() != batch.base.size())
                return fail("'" + path + "': a draw's owner list does not match its vertices");
            // Checked once at load, because the renderer and the copy style later use the indices
            // without a test of their own.
            for (int i : batch.indices) {
                if (i < 0 || i >= static_cast<int>(batch.base.size()))
                    return fail("'" + path + "': a draw has an index out of range");
            }
            if (b.contains("clip")) {
                const auto& r = b.at("clip");
                batch.clipped = true;
                batch.clip = {r.at(0).get<int>(), r.at(1).get<int>(), r.at(2).get<int>(),
                              r.at(3).get<int>()};
            }
            // Quads are queued as (0 1 2, 0 2 3) over four fresh vertices; anything else is a
            // lone triangle.
            const auto& ix = batch.indices;
            // Walks the index list, taking six indices for a quad and three otherwise. For 0 1 2 0
            // 2 3 4 5 6, the first six match the quad pattern and give {0, quad}; at k = 6 only
            // three remain, so k + 5 is out of range and the rest becomes {4, triangle}.
            for (size_t k = 0; k + 2 < ix.size();) {
                // The bounds test comes first so that the later reads stay inside the list. The
                // others require both triangles to share their first and third corners and the
                // four vertices to be consecutive, which is what lets Primitive store only the
                // first one.
                const bool quad = k + 5 < ix.size() && ix[k + 3] == ix[k] &&
                                  ix[k + 4] == ix[k + 2] && ix[k + 1] == ix[k] + 1 &&
                                  ix[k + 2] == ix[k] + 2 && ix[k + 5] == ix[k] + 3;
                batch.prims.push_back({ix[k], quad});
                k += quad ? 6 : 3;
            }
            batch.out = batch.base;
            s.batches.push_back(std::move(batch));
        }
        s.bodyJson = j.at("bodies");
        s.progress.clear();
        if (j.contains("progress"))
            for (const auto& [key, value] : j.at("progress").items())
                s.progress.emplace_back(key, value.get<int>());
    } catch (const nlohmann::json::exception& e) {
        return fail("'" + path + "': " + e.what());
    }
    // recycle divides by the pixels per unit and the window is created with this size, so zero or
    // negative values stop here.
    if (s.width <= 0 || s.height <= 0 || s.ppu <= 0.0f)
        return fail("'" + path + "' has no screen size");
    return true;
}

#if DS_FLOOR_SAVES
// The saved progress: opened, read whole, and made with the starting values when new.
struct Save {
    sqlite3* db = nullptr;
    std::vector<std::pair<std::string, int>> values;
    size_t found = 0;  // values the file already held
    // Closing a null handle does nothing, so a Save that was never opened can be destroyed too.
    // Closing also rolls back a transaction left open by a failed write, so a new file does not
    // end up with part of the starting values.
    ~Save() { sqlite3_close(db); }
};

// Leaves save.values holding the complete progress, whether read or newly written. With three
// starting values, a first run ends with three values and found = 0, and the next run with three
// values and found = 3. A file that already has values is not added to.
bool openSave(const std::string& path, const Scene& scene, Save& save) {
    // Reads the message from the connection, which SQLite normally provides even when opening
    // fails; that is why the handle is kept in save and closed by its destructor.
    auto failed = [&](const char* what) {
        return fail("'" + path + "': " + what + ": " + sqlite3_errmsg(save.db));
    };
    if (sqlite3_open_v2(path.c_str(), &save.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return failed("cannot open");
    if (sqlite3_exec(save.db,
                     "CREATE TABLE IF NOT EXISTS progress (key TEXT PRIMARY KEY, value INTEGER "
                     "NOT NULL)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed("cannot make the table");
    sqlite3_stmt* read = nullptr;
    if (sqlite3_prepare_v2(save.db, "SELECT key, value FROM progress", -1, &read, nullptr) !=
        SQLITE_OK)
        return failed("cannot read");
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW)
        save.values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)),
                                 sqlite3_column_int(read, 1));
    sqlite3_finalize(read);
    // The loop ends on any result other than a row, so only SQLITE_DONE shows that the whole table
    // was read; anything else is an error part way through.
    if (rc != SQLITE_DONE) return failed("cannot read");
    save.found = save.values.size();
    // Starting values are written only to an empty table, and only if the content file brings
    // some.
    if (!save.values.empty() || scene.progress.empty()) return true;

    sqlite3_stmt* put = nullptr;
    // One transaction around the inserts means one commit to disk instead of one per row, and
    // either all starting values are kept or none.
    if (sqlite3_exec(save.db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(save.db, "INSERT INTO progress (key, value) VALUES (?, ?)", -1, &put,
                           nullptr) != SQLITE_OK)
        return failed("cannot write");
    for (const auto& [key, value] : scene.progress) {
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on how long key lives.
        sqlite3_bind_text(put, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(put, 2, value);
        rc = sqlite3_step(put);
        // A statement has to be reset before it can be bound and stepped again. The step's result
        // is already in rc, so the reset does not hide a failure from the test below.
        sqlite3_reset(put);
        if (rc != SQLITE_DONE) break;
    }
    // Finalised on success and failure alike, before the commit; rc still tells whether the last
    // insert worked.
    sqlite3_finalize(put);
    if (rc != SQLITE_DONE || sqlite3_exec(save.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed("cannot write");
    save.values = scene.progress;
    return true;
}
#else
// Built without SQLite (ds_floor_bare): the floor as it was before it kept progress.
struct Save {
    std::vector<std::pair<std::string, int>> values;
    size_t found = 0;
};

bool openSave(const std::string&, const Scene&, Save&) {
    return fail("--save: this floor is built without SQLite (use ds_floor)");
}
#endif

// Makes a new world from bodyJson and gravity, one body per entry with none skipped, so that the
// owner indices in the batches keep matching. Replacing the world frees the old one with its
// bodies, and the BodyInfo list is cleared right after because its pointers died with it.
bool buildWorld(Scene& s) {
    s.world = std::make_unique<b2World>(s.gravity);
    s.bodies.clear();
    try {
        for (const auto& b : s.bodyJson) {
            b2BodyDef def;
            const std::string type = b.at("type").get<std::string>();
            // Any type other than the two named here becomes a static body.
            def.type = type == "dynamic"     ? b2_dynamicBody
                       : type == "kinematic" ? b2_kinematicBody
                                             : b2_staticBody;
            def.position = {b.at("position").at(0).get<float>(),
                            b.at("position").at(1).get<float>()};
            if (b.contains("velocity"))
                def.linearVelocity = {b["velocity"][0].get<float>(), b["velocity"][1].get<float>()};
            def.fixedRotation = b.value("fixedRotation", false);
            def.gravityScale = b.value("gravityScale", 1.0f);
            def.linearDamping = b.value("linearDamping", 0.0f);
            b2Body* body = s.world->CreateBody(&def);
            const auto& shapes = b.at("shapes");
            // Adds up the area of all the body's shapes first, so that its mass can be spread over
            // them as one common density.
            float area = 0.0f;
            for (const auto& sh : shapes) {
                if (sh.contains("box"))
                    area += sh["box"][0].get<float>() * sh["box"][1].get<float>();
                if (sh.contains("circle"))
                    area += b2_pi * sh["circle"].get<float>() * sh["circle"].get<float>();
            }
            const float mass = b.value("mass", 1.0f);
            for (const auto& sh : shapes) {
                const b2Vec2 off{sh.at("offset").at(0).get<float>(),
                                 sh.at("offset").at(1).get<float>()};
                // These can be locals because CreateFixture clones the shape it is given; they
                // only have to live until that call. Both are declared out here so that fd.shape
                // does not point into a branch that has ended.
                b2PolygonShape box;
                b2CircleShape circle;
                b2FixtureDef fd;
                if (sh.contains("box")) {
                    // The file gives full width and height with the angle in degrees, while
                    // SetAsBox wants half extents and radians. The lower bound of 0.005 keeps a
                    // very thin box from becoming a degenerate polygon.
                    box.SetAsBox(std::max(0.005f, sh["box"][0].get<float>() * 0.5f),
                                 std::max(0.005f, sh["box"][1].get<float>() * 0.5f), off,
                                 sh.value("angle", 0.0f) * b2_pi / 180.0f);
                    fd.shape = &box;
                } else {
                    circle.m_radius = std::max(0.005f, sh.at("circle").get<float>());
                    circle.m_p = off;
                    fd.shape = &circle;
                }
                fd.isSensor = sh.value("sensor", false);
                fd.friction = sh.value("friction", 0.4f);
                fd.restitution = sh.value("restitution", 0.0f);
                // Box2D derives mass from density times area. For a 1 by 2 box and a circle of
                // radius 0.5 the area is 2 + 0.785 = 2.785, so a mass of 1 gives a density of
                // about 0.359 for both fixtures. With no area the density falls back to 1.
                fd.density = area > 0.0f ? mass / area : 1.0f;
                body->CreateFixture(&fd);
            }
            s.bodies.push_back({body, def.position, def.linearVelocity,
                                def.type == b2_kinematicBody, def.type == b2_dynamicBody});
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("bodies: ") + e.what());
    }
    return true;
}

// Bodies that scrolled off the top come back at the bottom; a dynamic body that left the
// screen starts again where it was.
void recycle(Scene& s) {
    // Half the screen's height in world units: 960 pixels at 100 pixels per unit gives 4.8.
    const float half = static_cast<float>(s.height) * 0.5f / s.ppu;
    for (BodyInfo& b : s.bodies) {
        const b2Vec2 p = b.body->GetPosition();
        // The margin of 2 units lets a body leave the view before it is moved. Only kinematic
        // bodies moving upwards qualify; one moving down or standing still is left where it is.
        if (b.kinematic && b.body->GetLinearVelocity().y > 0.0f && p.y - s.camera.y > half + 2.0f) {
            // Moves the body by a fixed distance instead of to a fixed height, so its overshoot is
            // kept and bodies that follow one another keep their spacing. With half = 4.8, a body
            // 6.9 above the camera moves down 13.6 to 6.7 below it. Its velocity is untouched, so
            // it goes on rising.
            b.body->SetTransform({p.x, p.y - (2.0f * half + 4.0f)}, b.body->GetAngle());
        } else if (b.dynamic && std::fabs(p.y - s.camera.y) > half + 2.0f) {
            b.body->SetTransform(b.start, 0.0f);
            // SetTransform changes only the position and angle; without this the body would
            // restart with the speed it had gathered while falling.
            b.body->SetLinearVelocity(b.startVelocity);
        }
    }
}

// This frame's vertices: the captured ones, moved with their bodies.
void buildDrawList(Scene& s) {
    for (Batch& b : s.batches) {
        for (size_t i = 0; i < b.base.size(); ++i) {
            // Starts from the captured vertex every time, so shifts do not add up from frame to
            // frame and rounding errors cannot build up.
            SDL_Vertex v = b.base[i];
            const int o = b.owner[i];
            // A negative owner, or one beyond the body list, leaves the vertex where it was
            // captured.
            if (o >= 0 && o < static_cast<int>(s.bodies.size())) {
                const BodyInfo& body = s.bodies[static_cast<size_t>(o)];
                const b2Vec2 p = body.body->GetPosition();
                // Only the body's displacement is applied, not its rotation. At 100 pixels per
                // unit, a body 0.5 to the right of its start moves its vertices 50 pixels right.
                v.position.x += (p.x - body.start.x) * s.ppu;
                // Subtracted because world y points up and screen y points down: a body that rose
                // by 0.5 at 100 pixels per unit is drawn 50 pixels higher, at a smaller y.
                v.position.y -= (p.y - body.start.y) * s.ppu;
            }
            b.out[i] = v;
        }
    }
}

// The SDL side of a windowed run; in headless mode it stays empty and the null renderer marks
// that. It has no destructor, so main releases the handles at its end.
struct Gfx {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::vector<SDL_Texture*> textures;
    std::vector<SDL_Point> sizes;  // each texture's own size (an SVG keeps its aspect)
    // Vertices that drawCopy has to send as triangles. It is cleared for each batch but keeps its
    // capacity, so it stops allocating once it has grown to the largest need.
    std::vector<SDL_Vertex> scratch;
    // Counts the draws issued to SDL in the current frame, reset by drawFrame; clears and clip
    // changes are not counted.
    int drawCalls = 0;
};

// Makes one texture per description, in order, so that a batch's texture number works for
// g.textures and g.sizes as well. It stops at the first failure, as skipping an entry would shift
// the numbers of those after it. The renderer must exist already.
bool rasterise(const Options& o, const Scene& s, Gfx& g) {
    for (const TextureDesc& t : s.textures) {
        SDL_Texture* tex = nullptr;
        if (!t.svg.empty()) {
            const std::string path = o.assets + "/" + t.svg;
            std::ifstream in(path, std::ios::binary);
            const std::string data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
            if (data.empty()) return fail("cannot read '" + path + "'");
            // The stream reads straight from data without copying it, so data has to outlive the
            // rasterising; the load call does not close the stream, hence the close right after
            // it.
            SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
            SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, t.w, t.h) : nullptr;
            if (rw) SDL_RWclose(rw);
            if (!surface) return fail("cannot rasterise '" + path + "': " + IMG_GetError());
            tex = SDL_CreateTextureFromSurface(g.renderer, surface);
            SDL_FreeSurface(surface);
        } else {
            // Text and generated textures: the same size, filled once.
            tex = SDL_CreateTexture(g.renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                    t.w, t.h);
            if (tex) {
                // Four bytes per pixel, matching the format above and the row length of t.w * 4
                // passed to SDL_UpdateTexture.
                std::vector<uint32_t> pixels(static_cast<size_t>(t.w) * static_cast<size_t>(t.h));
                for (size_t i = 0; i < pixels.size(); ++i)
                    pixels[i] = (i % 3 == 0) ? 0xffffffffu : 0x80ffffffu;
                SDL_UpdateTexture(tex, nullptr, pixels.data(), t.w * 4);
            }
        }
        if (!tex) return fail(std::string("cannot make a texture: ") + SDL_GetError());
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);  // sampling: SDL's default
        SDL_Point size{t.w, t.h};
        // Asks for the real size because an SVG fitted into w by h with its aspect kept can come
        // out smaller. drawCopy turns texture coordinates into pixels with this size, so the
        // requested one would pick the wrong source area.
        SDL_QueryTexture(tex, nullptr, nullptr, &size.x, &size.y);
        g.textures.push_back(tex);
        g.sizes.push_back(size);
    }
    return true;
}

// Turns each quad of the batch back into a centre, a size and an angle and draws it by itself.
// Triangles and rotated plain rects, which the copy and fill calls cannot express, collect in
// scratch and go out in one geometry call after the batch's other primitives. It reads b.out, so
// buildDrawList must have run for this frame.
void drawCopy(const Scene& s, const Batch& b, Gfx& g) {
    SDL_Texture* tex = b.texture >= 0 ? g.textures[static_cast<size_t>(b.texture)] : nullptr;
    const SDL_Point* size = b.texture >= 0 ? &g.sizes[static_cast<size_t>(b.texture)] : nullptr;
    g.scratch.clear();
    for (const Primitive& p : b.prims) {
        const SDL_Vertex* v = &b.out[static_cast<size_t>(p.first)];
        if (!p.quad) {
            g.scratch.insert(g.scratch.end(), v, v + 3);
            continue;
        }
        // Corners: bottom-left, bottom-right, top-right, top-left (screen y down).
        const float ex = v[1].position.x - v[0].position.x, ey = v[1].position.y - v[0].position.y;
        const float fx = v[3].position.x - v[0].position.x, fy = v[3].position.y - v[0].position.y;
        // Width and height are edge lengths, so they hold for rotated quads too: a bottom edge of
        // (30, 40) gives a width of 50.
        const float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(fx * fx + fy * fy);
        const float cx = (v[0].position.x + v[2].position.x) * 0.5f,
                    cy = (v[0].position.y + v[2].position.y) * 0.5f;
        // The direction of the bottom edge. With screen y pointing down, a positive angle turns
        // clockwise, which is also how SDL_RenderCopyExF counts it.
        const double angle = std::atan2(ey, ex) * 180.0 / M_PI;
        // The quad as it would lie unrotated around the same centre; SDL turns it about that
        // centre because no pivot is passed. Corners (10,50), (50,50), (50,30), (10,30) give the
        // centre (30,40), the size 40 by 20 and the rect's top-left at (10,30).
        const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        const SDL_Color c = v[0].color;
        if (!tex) {
            // A filled rect cannot be turned, so anything beyond a hundredth of a degree is sent
            // as the quad's two triangles instead.
            if (std::fabs(angle) > 0.01) {
                g.scratch.insert(g.scratch.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
                continue;
            }
            SDL_SetRenderDrawColor(g.renderer, c.r, c.g, c.b, c.a);
            SDL_RenderFillRectF(g.renderer, &dst);
            ++g.drawCalls;
            continue;
        }
        const float u0 = std::min(v[0].tex_coord.x, v[1].tex_coord.x),
                    u1 = std::max(v[0].tex_coord.x, v[1].tex_coord.x);
        const float t0 = std::min(v[0].tex_coord.y, v[3].tex_coord.y),
                    t1 = std::max(v[0].tex_coord.y, v[3].tex_coord.y);
        // Converts texture coordinates to whole pixels: u from 0.25 to 0.75 on a texture 128 wide
        // gives x = 32 and a width of 64. The minimum of 1 keeps a very narrow part from rounding
        // to an empty source.
        const SDL_Rect src{static_cast<int>(std::lround(u0 * size->x)),
                           static_cast<int>(std::lround(t0 * size->y)),
                           std::max(1, static_cast<int>(std::lround((u1 - u0) * size->x))),
                           std::max(1, static_cast<int>(std::lround((t1 - t0) * size->y)))};
        int flip = SDL_FLIP_NONE;
        // The source rect was built from minima and maxima and has lost its direction, so
        // mirroring is recovered here. Unmirrored, u grows from left to right and v is larger at
        // the bottom corner v[0] than at the top corner v[3].
        if (v[1].tex_coord.x < v[0].tex_coord.x) flip |= SDL_FLIP_HORIZONTAL;
        if (v[3].tex_coord.y > v[0].tex_coord.y) flip |= SDL_FLIP_VERTICAL;
        // Tint and alpha are state of the texture, which other quads and batches may share, so
        // they are set before every copy. The first corner's colour stands for the whole quad.
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyExF(g.renderer, tex, &src, &dst, angle, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
        ++g.drawCalls;
    }
    if (!g.scratch.empty()) {
        if (tex) {
            // The loop leaves the last quad's tint on the texture; this sets it back to neutral,
            // as the triangles carry their own colours in their vertices.
            SDL_SetTextureColorMod(tex, 255, 255, 255);
            SDL_SetTextureAlphaMod(tex, 255);
        }
        SDL_RenderGeometry(g.renderer, tex, g.scratch.data(), static_cast<int>(g.scratch.size()),
                           nullptr, 0);
        ++g.drawCalls;
    }
}

// Draws the batches in file order, which decides what lies on top, from the vertices buildDrawList
// left in out. The geometry style makes one call per batch; the copy style makes one per sprite or
// upright rect, plus at most one per batch for the rest.
void drawFrame(const Options& o, const Scene& s, Gfx& g) {
    g.drawCalls = 0;
    // The clip rect outlives the frame, so a clipped last batch would still be in force here;
    // clearing it makes the renderer agree with the local flag that starts as false.
    SDL_RenderSetClipRect(g.renderer, nullptr);
    SDL_SetRenderDrawColor(g.renderer, s.clear.r, s.clear.g, s.clear.b, s.clear.a);
    SDL_RenderClear(g.renderer);
    // Needed by the plain rects of the copy style: SDL_RenderFillRectF blends by this mode, and
    // without it a translucent rect would cover what is below it.
    SDL_SetRenderDrawBlendMode(g.renderer, SDL_BLENDMODE_BLEND);
    bool clipped = false;
    for (const Batch& b : s.batches) {
        // A clipped batch sets its rect each time, since two in a row may have different ones. An
        // unclipped batch makes a call only when it follows a clipped one, to switch clipping off.
        if (b.clipped != clipped || b.clipped) {
            SDL_RenderSetClipRect(g.renderer, b.clipped ? &b.clip : nullptr);
            clipped = b.clipped;
        }
        if (o.draw == DrawStyle::Copy) {
            drawCopy(s, b, g);
            continue;
        }
        SDL_Texture* tex = b.texture >= 0 ? g.textures[static_cast<size_t>(b.texture)] : nullptr;
        SDL_RenderGeometry(g.renderer, tex, b.out.data(), static_cast<int>(b.out.size()),
                           b.indices.data(), static_cast<int>(b.indices.size()));
        ++g.drawCalls;
    }
    SDL_RenderPresent(g.renderer);
}

// Every option takes a value, so arguments are read in pairs and an option at the end without one
// is refused. If an option is repeated, the last value wins.
bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return fail("option " + a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--content") {
            o.content = v;
        } else if (a == "--assets") {
            o.assets = v;
        } else if (a == "--report") {
            o.report = v;
        } else if (a == "--save") {
            o.save = v;
        } else if (a == "--mode") {
            if (v == "headless")
                o.mode = Mode::Headless;
            else if (v == "gl")
                o.mode = Mode::Gl;
            else if (v == "software")
                o.mode = Mode::Software;
            else
                return fail("--mode expects headless, gl or software, got '" + v + "'");
        } else if (a == "--draw") {
            if (v == "geometry")
                o.draw = DrawStyle::Geometry;
            else if (v == "copy")
                o.draw = DrawStyle::Copy;
            else
                return fail("--draw expects geometry or copy, got '" + v + "'");
        } else if (a == "--frames" || a == "--switches") {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // Rejects trailing characters and keeps the count between 1 (0 for --switches) and
            // 1000000. A number too big for long comes back from strtol as its limit and fails the
            // upper bound. The bound also makes the cast to int below lossless.
            if (!end || *end || n < (a == "--frames" ? 1 : 0) || n > 1000000)
                return fail(a + " expects a count, got '" + v + "'");
            if (a == "--frames")
                o.frames = n;
            else
                o.switches = static_cast<int>(n);
        } else {
            return fail("unknown option '" + a + "'");
        }
    }
    if (o.content.empty()) return fail("--content FILE is required (made by ds_capture)");
    return true;
}

struct Stats {
    double mean = 0, median = 0, p99 = 0, max = 0;
};

// Takes its own copy of the samples because it sorts them. An empty list yields zeros, which is
// how a run without scene switches or with too few frames shows up in the report.
Stats statsOf(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(v.size());
    // With an even count this is the upper of the two middle values: index 300 of 600.
    s.median = v[v.size() / 2];
    // Nearest-rank percentile: 600 samples give ceil(594) - 1 = index 593. With few samples it is
    // the maximum: 5 give ceil(4.95) - 1 = index 4.
    s.p99 = v[std::min(v.size() - 1,
                       static_cast<size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
    s.max = v.back();
    return s;
}

nlohmann::json toJson(const Stats& s) {
    return {{"meanMs", s.mean}, {"medianMs", s.median}, {"p99Ms", s.p99}, {"maxMs", s.max}};
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    // A wrong command line exits with 2, later failures with 1.
    if (!parseArgs(argc, argv, o)) return 2;
    Scene scene;
    if (!readContent(o.content, scene) || !buildWorld(scene)) return 1;
    // Lives until main returns, which keeps the database connection open through all frames and
    // scene switches.
    Save save;
    if (!o.save.empty() && !openSave(o.save, scene, save)) return 1;

    Gfx g;
    const bool windowed = o.mode != Mode::Headless;
    if (windowed) {
        // Both hints are read when the renderer is created, so they have to come before that.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, o.mode == Mode::Gl ? "opengl" : "software");
        // SDL turns batching off by default once a particular render driver is asked for, as the
        // line above does, so it is switched on explicitly.
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return fail(std::string("cannot start video: ") + SDL_GetError()), 1;
        g.window = SDL_CreateWindow("ds_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    scene.width, scene.height, SDL_WINDOW_ALLOW_HIGHDPI);
        if (!g.window) return fail(std::string("cannot open a window: ") + SDL_GetError()), 1;
        g.renderer = SDL_CreateRenderer(
            g.window, -1, o.mode == Mode::Gl ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE);
        if (!g.renderer) return fail(std::string("cannot make the renderer: ") + SDL_GetError()), 1;
        if (!rasterise(o, scene, g)) return 1;
    }
    // Stays zeroed without a renderer; the report then writes "none" instead of reading the name.
    SDL_RendererInfo info{};
    if (g.renderer) SDL_GetRendererInfo(g.renderer, &info);

    std::vector<double> frameMs;
    // Reserved up front so that storing a frame's time does not allocate inside the frames whose
    // allocations are counted.
    frameMs.reserve(static_cast<size_t>(o.frames));
    constexpr long kSettledFrom = 120;  // the game's report counts its settled frames from here
    // Negative means not measured yet; the first frame fills both figures, and --frames is at
    // least 1, so they are always set.
    double startupMs = -1.0;
    double execToFirstFrameMs = -1.0;
    constexpr double kStep = 0.02;
    constexpr double kFrame = 1.0 / 60.0;
    // The first ten frames are left out of the allocation count, giving buffers that grow on first
    // use, such as the scratch list, time to reach their size.
    constexpr long kSettleFrames = 10;
    double accumulator = 0.0;
    uint64_t newsBefore = 0;
    for (long f = 0; f < o.frames; ++f) {
        if (f == kSettleFrames) newsBefore = alloccount::news();
        const Clock::time_point t0 = Clock::now();
        if (windowed) {
            SDL_Event e;
            // Empties the event queue as part of the measured frame. The events are ignored,
            // closing the window included, so a run always has the requested number of frames.
            while (SDL_PollEvent(&e)) {
            }
        }
        accumulator += kFrame;
        // A frame of 1/60 s is shorter than a 0.02 s step, so a frame runs one step or none, about
        // five steps in six frames. The first frame leaves 0.0167 and does not step; the second
        // reaches 0.0333, steps once and carries 0.0133 over.
        while (accumulator >= kStep) {
            scene.world->Step(static_cast<float>(kStep), 8, 3);
            // Runs after every step, not once per frame, so its limits are tested against each new
            // position.
            recycle(scene);
            accumulator -= kStep;
        }
        buildDrawList(scene);
        if (windowed) drawFrame(o, scene, g);
        // Taken before the sleep, so the pause that holds windowed runs to 60 frames a second is
        // not counted. Headless runs do not sleep and go as fast as they can, though each frame
        // still simulates 1/60 s.
        const double ms = msSince(t0);
        frameMs.push_back(ms);
        if (startupMs < 0.0) {
            startupMs = msSince(gProcessStart);
            execToFirstFrameMs = msSinceExec();
        }
        if (windowed && ms < kFrame * 1000.0) {
            std::this_thread::sleep_for(
                std::chrono::duration<double, std::milli>(kFrame * 1000.0 - ms));
        }
    }
    const long steadyFrames = o.frames - kSettleFrames;
    // Runs of ten frames or fewer never take the starting count and report 0 instead.
    const double newsPerFrame = steadyFrames > 0
                                    ? static_cast<double>(alloccount::news() - newsBefore) /
                                          static_cast<double>(steadyFrames)
                                    : 0.0;

    // Bodies that moved during the frames (kinematic ones scroll, the ball falls and rides).
    int moved = 0;
    // Has to come before the scene switches below, which rebuild every body at its starting place.
    // The distance is the sum of both axes in world units.
    for (const BodyInfo& b : scene.bodies) {
        const b2Vec2 p = b.body->GetPosition();
        if (std::fabs(p.x - b.start.x) + std::fabs(p.y - b.start.y) > 1e-3f) ++moved;
    }
    // A scene switch: the world and draw list rebuilt from the file (textures kept, as the
    // game's sprite cache keeps them).
    std::vector<double> switchMs;
    for (int i = 0; i < o.switches; ++i) {
        const Clock::time_point t0 = Clock::now();
        // Freeing the old world is part of the switch and is timed with it. From here until
        // buildWorld clears the list, the pointers in scene.bodies are dead and must not be used.
        scene.world.reset();
        if (!readContent(o.content, scene) || !buildWorld(scene)) return 1;
        buildDrawList(scene);
        switchMs.push_back(msSince(t0));
    }

    // Counted from the scene as the last switch left it, which comes from the same file as the one
    // that was drawn.
    size_t vertices = 0, quads = 0;
    for (const Batch& b : scene.batches) {
        vertices += b.base.size();
        for (const Primitive& p : b.prims) quads += p.quad ? 1 : 0;
    }
    nlohmann::json r;
    r["program"] = "ds_floor";
    r["mode"] = o.mode == Mode::Headless ? "headless" : o.mode == Mode::Gl ? "gl" : "software";
    r["draw"] = o.draw == DrawStyle::Geometry ? "geometry" : "copy";
    r["renderer"] = g.renderer ? info.name : "none";
    r["screen"] = {scene.width, scene.height};
    r["frames"] = o.frames;
    r["frameTime"] = toJson(statsOf(frameMs));
    r["settledFrameTime"] = toJson(statsOf(
        frameMs.size() > kSettledFrom
            ? std::vector<double>(frameMs.begin() + kSettledFrom, frameMs.end())
            : std::vector<double>()));
    r["startupMs"] = startupMs;
    r["execToFirstFrameMs"] = execToFirstFrameMs;
    // Every texture is made before the first frame, so that frame draws all its images: the
    // game's figure of the same name counts to its first frame that does.
    r["execToFirstFullFrameMs"] = execToFirstFrameMs;
    r["peakResidentKb"] = peakResidentKb();
    r["newsPerSteadyFrame"] = newsPerFrame;
    r["allocCounting"] = alloccount::kCounting;
    r["sceneSwitch"] = toJson(statsOf(switchMs));
    // The windowed figure is that of the last frame drawn. A headless run draws nothing, so it
    // gives the batch count, which is the number of calls the geometry style would make.
    r["drawCalls"] = windowed ? g.drawCalls : static_cast<int>(scene.batches.size());
    r["batches"] = scene.batches.size();
    r["quads"] = quads;
    r["vertices"] = vertices;
    r["textures"] = scene.textures.size();
    r["bodies"] = scene.bodies.size();
    r["bodiesMoved"] = moved;
    if (!o.save.empty()) {
        r["savedValues"] = save.values.size();
        // Compared with savedValues, this tells whether the file already existed with values or
        // was filled by this run: it is 0 for a new file.
        r["savedValuesFound"] = save.found;
    }
    const std::string text = r.dump(2);
    if (!o.report.empty()) {
        std::ofstream out(o.report);
        out << text << "\n";
        if (!out) return fail("cannot write '" + o.report + "'"), 1;
    } else {
        std::printf("%s\n", text.c_str());
    }

    // Textures go first because destroying a renderer frees its textures as well, which would
    // leave these handles dead; the renderer goes before its window, and SDL itself is shut down
    // last.
    for (SDL_Texture* t : g.textures) SDL_DestroyTexture(t);
    if (g.renderer) SDL_DestroyRenderer(g.renderer);
    if (g.window) SDL_DestroyWindow(g.window);
    if (windowed) SDL_Quit();
    return 0;
}
