#pragma once
// Loads one scene file into a tree of objects outside any world, in one go or in steps (for
// background loads). A scene file:
//   {"name": "Level 1", "objects": [<object>, ...]}     (objects: see ObjectBuilder.h)
// References between objects name paths from the scene's roots ("Canvas/Score"); they are
// resolved once every object exists. A malformed file is refused whole: the first fault is
// reported as "file: json-path: message" and every object built so far is thrown away.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/scene/Json.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Reflect.h"

namespace eng {

class SceneLoader {
public:
    // file: asset-relative ("scenes/menu.json") or absolute.
    explicit SceneLoader(const std::string& file, const std::string& assetRoot = defaultAssetRoot());
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // Reads the scene from this text instead of the file, which still names it in messages.
    // Call before parse(); for tools and checks that hold the data in memory.
    void setText(std::string text) { text_ = std::move(text); }

    // Reads and parses the file (or the text) into its document and does nothing else: it
    // touches only this loader, so loaders of different files may read on different threads.
    // parse() reads first unless this was called.
    void readDocument();

    // Everything at once. Nothing is logged: the caller reports error(). Unless the document was
    // read already, each object is built as soon as its part of the file has been read (its
    // children after it), and that part let go: the whole document never stands at once. A
    // file that does not load, or whose objects name their children before other keys, is read
    // again whole, in steps, so its message (and the objects built) are those of the steps.
    bool loadAll();
    // True when loadAll() built the scene as its file was read (not from a whole document).
    bool builtAsRead() const { return builtAsRead_; }

    // In steps: parse() first, then buildSome() until done(). The last buildSome() also
    // resolves the references.
    bool parse();
    bool buildSome(size_t maxObjects);
    bool parsed() const { return parsed_; }
    bool done() const { return resolved_; }
    bool failed() const { return !error_.empty(); }
    // Share of the work done, 0..1: parsing, each object, resolving.
    float fraction() const;
    size_t objectCount() const { return totalObjects_; }

    const std::string& error() const { return error_; }
    const std::string& label() const { return label_; }
    // The file's own "name", or empty.
    const std::string& sceneName() const { return sceneName_; }
    // The built roots (once done()); the loader keeps nothing.
    std::vector<std::unique_ptr<SceneObject>> takeRoots();
    // The roots built so far, still the loader's.
    std::vector<SceneObject*> roots() const;

private:
    struct Pending {
        Json* spec;  // in doc_, which the loader owns: emptied once built
        SceneObject* parent;
        std::vector<std::string> path;
    };
    class Stream;
    bool loadStreamed();
    bool fail();
    bool resolve();

    std::string path_;
    std::string label_;
    std::string assetRoot_;
    std::optional<std::string> text_;
    LoadContext ctx_;
    Json doc_;
    bool builtAsRead_ = false;
    std::string sceneName_;
    std::string error_;
    std::vector<Pending> stack_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    size_t totalObjects_ = 0;
    size_t builtObjects_ = 0;
    bool read_ = false;
    bool readOk_ = false;
    std::string readError_;
    bool parsed_ = false;
    bool resolved_ = false;
};

}  // namespace eng
