#include "engine/scene/SceneLoader.h"

#include "engine/scene/JsonFile.h"
#include "engine/scene/ObjectBuilder.h"

#include <iterator>

namespace eng {

SceneLoader::SceneLoader(const std::string& file, const std::string& assetRoot)
    : path_(JsonFile::resolve(file, assetRoot)),
      label_(JsonFile::label(path_, assetRoot)),
      ctx_(label_, assetRoot) {}

bool SceneLoader::fail() {
    if (error_.empty()) error_ = ctx_.failed() ? ctx_.error() : label_ + ": $: could not be loaded";
    stack_.clear();
    roots_.clear();
    return false;
}

bool SceneLoader::loadAll() {
    if (!parsed_ && !parse()) return false;
    while (!done()) {
        if (!buildSome(SIZE_MAX)) return false;
    }
    return true;
}

namespace {

// What is left of an object's spec once the object is built: its children's specs, until each
// of them is built in turn. A document is at its largest as it is parsed; from then on it
// shrinks while the objects grow, so the two are never both whole.
void releaseBuilt(Json& spec) {
    if (!spec.is_object()) return;
    auto children = spec.find("children");
    if (children == spec.end() || !children->is_array()) {
        spec = nullptr;
        return;
    }
    for (auto it = spec.begin(); it != spec.end();) {
        it = it.key() == "children" ? std::next(it) : spec.erase(it);
    }
}

}  // namespace

void SceneLoader::readDocument() {
    if (read_) return;
    readOk_ = text_ ? JsonFile::parse(*text_, label_, doc_, readError_)
                    : JsonFile::read(path_, label_, doc_, readError_);
    text_.reset();
    read_ = true;
}

bool SceneLoader::parse() {
    if (failed()) return false;
    if (parsed_) return true;
    if (!read_) readDocument();
    if (!readOk_) {
        error_ = readError_;
        return fail();
    }
    parsed_ = true;
    if (!doc_.is_object()) {
        ctx_.fail("expected {\"name\": ..., \"objects\": [...]}");
        return fail();
    }
    for (auto it = doc_.begin(); it != doc_.end(); ++it) {
        if (it.key() != "name" && it.key() != "objects" && it.key() != "comment") {
            LoadContext::Scope s(ctx_, it.key());
            ctx_.fail("unknown key for a scene (it has \"name\" and \"objects\")");
            return fail();
        }
    }
    if (auto it = doc_.find("name"); it != doc_.end()) {
        LoadContext::Scope s(ctx_, "name");
        if (!it->is_string()) {
            ctx_.fail("expected a string");
            return fail();
        }
        sceneName_ = it->get<std::string>();
    }
    auto objects = doc_.find("objects");
    if (objects == doc_.end()) {
        ctx_.fail("a scene needs \"objects\"");
        return fail();
    }
    LoadContext::Scope s(ctx_, "objects");
    if (!objects->is_array()) {
        ctx_.fail("expected a list of objects");
        return fail();
    }
    // Roots go on the stack last first, so they are built (and kept) in file order.
    for (size_t i = objects->size(); i-- > 0;) {
        LoadContext::Scope si(ctx_, i);
        stack_.push_back({&(*objects)[i], nullptr, ctx_.pathParts()});
        totalObjects_ += ObjectBuilder::countObjects((*objects)[i]);
    }
    return true;
}

bool SceneLoader::buildSome(size_t maxObjects) {
    if (failed() || !parsed_) return false;
    if (resolved_) return true;
    for (size_t n = 0; n < maxObjects && !stack_.empty(); ++n) {
        Pending p = std::move(stack_.back());
        stack_.pop_back();
        ctx_.setPathParts(p.path);
        std::unique_ptr<SceneObject> o = ObjectBuilder::buildOne(*p.spec, ctx_);
        if (!o) return fail();
        SceneObject* built = o.get();
        if (p.parent) {
            p.parent->addChild(std::move(o));
        } else {
            roots_.push_back(std::move(o));
        }
        ++builtObjects_;
        if (const Json* list = ObjectBuilder::children(*p.spec)) {
            LoadContext::Scope s(ctx_, "children");
            Json& kids = const_cast<Json&>(*list);  // part of doc_
            for (size_t i = kids.size(); i-- > 0;) {
                LoadContext::Scope si(ctx_, i);
                stack_.push_back({&kids[i], built, ctx_.pathParts()});
            }
        }
        releaseBuilt(*p.spec);
    }
    ctx_.setPathParts({});
    if (stack_.empty()) return resolve();
    return true;
}

bool SceneLoader::resolve() {
    std::vector<SceneObject*> roots;
    roots.reserve(roots_.size());
    for (auto& r : roots_) roots.push_back(r.get());
    ctx_.setScope(std::move(roots), false);
    if (!ctx_.runDeferred()) return fail();
    doc_ = nullptr;
    resolved_ = true;
    return true;
}

float SceneLoader::fraction() const {
    if (!parsed_) return 0.0f;
    const size_t total = totalObjects_ + 2;
    const size_t doneUnits = 1 + builtObjects_ + (resolved_ ? 1 : 0);
    return static_cast<float>(doneUnits) / static_cast<float>(total);
}

std::vector<SceneObject*> SceneLoader::roots() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (const auto& r : roots_) out.push_back(r.get());
    return out;
}

std::vector<std::unique_ptr<SceneObject>> SceneLoader::takeRoots() {
    if (!resolved_) return {};
    return std::move(roots_);
}

}  // namespace eng
