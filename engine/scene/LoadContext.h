#pragma once
// State shared by the readers of one scene or template file: where in the file we are (for
// "file: json-path: message" errors), the fix-ups that resolve references once every object
// exists, and where assets live.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class SceneObject;
class World;

class LoadContext {
public:
    LoadContext(std::string file, std::string assetRoot);

    // Records the first error at the current JSON path and returns false, so readers can write
    // `return ctx.fail("expected a number");`.
    bool fail(const std::string& message);
    // The text with control characters written as escapes ("\n"), so a message that quotes
    // the data (a path with a newline in it) stays on one line.
    static std::string oneLine(std::string_view text);
    bool failed() const { return !error_.empty(); }
    // "file: json-path: message", or empty.
    const std::string& error() const { return error_; }

    // JSON path bookkeeping: readers push the key or index they descend into.
    void push(const std::string& key);
    void push(size_t index);
    void pop();
    std::string jsonPath() const;
    // The path as its parts, to resume building later at the same place (background loads).
    const std::vector<std::string>& pathParts() const { return path_; }
    void setPathParts(std::vector<std::string> parts) { path_ = std::move(parts); }
    class Scope {
    public:
        Scope(LoadContext& ctx, const std::string& key) : ctx_(ctx) { ctx_.push(key); }
        Scope(LoadContext& ctx, size_t index) : ctx_(ctx) { ctx_.push(index); }
        ~Scope() { ctx_.pop(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
    };

    // Runs after every object of the file is built; a fix-up reports errors through fail().
    // The JSON path current at defer() time is restored while the fix-up runs.
    void defer(std::function<bool(LoadContext&)> fixup);
    // The same for a fix-up that sets the value at target. A value read again later in the
    // file (an override) drops the earlier fix-up, so the last reading wins; supersede() marks
    // a reading that needs no fix-up (null).
    void defer(const void* target, std::function<bool(LoadContext&)> fixup);
    void supersede(const void* target) { latest_[target] = kSuperseded; }
    bool runDeferred();
    // Keeps storage alive until the fix-ups have run: a value read twice (a component's field,
    // then an override of it) replaces storage that earlier fix-ups still point into.
    void keepUntilResolved(std::shared_ptr<void> storage) { kept_.push_back(std::move(storage)); }

    // Object references. In a scene file a path names objects from the scene's roots
    // ("Canvas/Score"); in a template it is relative to the template's root ("." is the root,
    // "./Light/Glow" a descendant). Valid inside fix-ups.
    SceneObject* resolveObject(const std::string& path) const;
    void setScope(std::vector<SceneObject*> roots, bool templateScope);

    // Asset paths are relative to the asset root ("sprites/ball_normal.svg").
    std::string assetPath(const std::string& relative) const;
    const std::string& assetRoot() const { return assetRoot_; }
    const std::string& file() const { return file_; }

    // The world the objects will live in, if known (background loads build outside one).
    World* world = nullptr;

private:
    std::string file_;
    std::string assetRoot_;
    std::string error_;
    std::vector<std::string> path_;
    struct Fixup {
        std::vector<std::string> path;
        const void* target = nullptr;
        std::function<bool(LoadContext&)> run;
    };
    static constexpr size_t kSuperseded = SIZE_MAX;
    std::vector<Fixup> deferred_;
    std::map<const void*, size_t> latest_;  // target -> index of its last fix-up
    std::vector<std::shared_ptr<void>> kept_;
    std::vector<SceneObject*> roots_;
    bool templateScope_ = false;
};

}  // namespace eng
