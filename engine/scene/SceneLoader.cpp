#include "engine/scene/SceneLoader.h"

#include "engine/scene/JsonFile.h"
#include "engine/scene/ObjectBuilder.h"

#include <iterator>

namespace eng {

SceneLoader::SceneLoader(const std::string& file, const std::string& assetRoot)
    : path_(JsonFile::resolve(file, assetRoot)),
      label_(JsonFile::label(path_, assetRoot)),
      assetRoot_(assetRoot),
      ctx_(label_, assetRoot) {}

bool SceneLoader::fail() {
    if (error_.empty()) error_ = ctx_.failed() ? ctx_.error() : label_ + ": $: could not be loaded";
    stack_.clear();
    roots_.clear();
    return false;
}

// Builds a scene from its parse events. An object is built as soon as its own keys are read:
// at its "children" (the key our tools write last) or at its end, before any child, so objects
// are made, and their references recorded, in the order the steps make them. Anything the
// steps would refuse, and any key after "children" (which this order cannot follow), stops the
// stream: loadAll then starts again in steps.
class SceneLoader::Stream : public JsonSax {
public:
    explicit Stream(SceneLoader& loader) : l_(loader) {}

    // True once the whole file is read and every object built.
    bool complete() const { return docEnded_ && sawObjects_; }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool v) override { return scalar(Json(v)); }
    bool number_integer(Json::number_integer_t v) override { return scalar(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) override { return scalar(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) override { return scalar(Json(v)); }
    bool string(Json::string_t& v) override { return scalar(Json(std::move(v))); }
    bool binary(Json::binary_t&) override { return false; }  // not in JSON text

    bool start_object(std::size_t) override {
        if (open_.empty()) return push(Kind::Doc);
        switch (open_.back().kind) {
            case Kind::Doc:
                return docKey_ == "comment" && startComment(Json::object());
            case Kind::Objects:
            case Kind::Children: {
                Open& list = open_.back();
                l_.ctx_.push(list.next++);
                SceneObject* parent = list.kind == Kind::Children ? specs_.back().object : nullptr;
                specs_.push_back({Json::object(), parent, nullptr, false});
                return push(Kind::Spec);
            }
            default:
                return nest(Json::object());
        }
    }
    bool key(Json::string_t& k) override {
        Open& top = open_.back();
        if (top.kind == Kind::Doc) {
            if (k == "objects") {
                if (sawObjects_) return false;
                sawObjects_ = true;
            } else if (k != "name" && k != "comment") {
                return false;
            }
            docKey_ = k;
            return true;
        }
        if (top.kind == Kind::Spec) {
            Spec& spec = specs_.back();
            if (spec.childrenRead) return false;
            childrenNext_ = k == "children";
            element_ = &spec.json[k];
            return true;
        }
        element_ = &(*top.value)[k];
        return true;
    }
    bool end_object() override {
        const Kind kind = open_.back().kind;
        open_.pop_back();
        if (kind == Kind::Doc) {
            docEnded_ = true;
        } else if (kind == Kind::Spec) {
            if (!specs_.back().object && !build()) return false;
            specs_.pop_back();
            l_.ctx_.pop();
        }
        return true;
    }
    bool start_array(std::size_t) override {
        if (open_.empty()) return false;
        switch (open_.back().kind) {
            case Kind::Doc:
                if (docKey_ == "objects") {
                    l_.ctx_.push("objects");
                    return push(Kind::Objects);
                }
                return docKey_ == "comment" && startComment(Json::array());
            case Kind::Objects:
            case Kind::Children:
                return false;  // an object was expected
            case Kind::Spec:
                if (childrenNext_) {
                    childrenNext_ = false;
                    // The object with what it has (its children are built from here on).
                    *element_ = Json::array();
                    if (!build()) return false;
                    specs_.back().childrenRead = true;
                    l_.ctx_.push("children");
                    return push(Kind::Children);
                }
                return nest(Json::array());
            default:
                return nest(Json::array());
        }
    }
    bool end_array() override {
        const Kind kind = open_.back().kind;
        open_.pop_back();
        if (kind == Kind::Objects || kind == Kind::Children) l_.ctx_.pop();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Kind { Doc, Objects, Spec, Children, Value };
    struct Open {
        Kind kind;
        Json* value = nullptr;  // Value: the list or object being filled
        size_t next = 0;        // Objects, Children: the next element's index
    };
    struct Spec {
        Json json;             // the object's own keys, until it is built
        SceneObject* parent;   // null for a root
        SceneObject* object;   // once built
        bool childrenRead;
    };

    bool push(Kind kind, Json* value = nullptr) {
        open_.push_back({kind, value, 0});
        return true;
    }
    bool startComment(Json empty) {
        comment_ = std::move(empty);
        return push(Kind::Value, &comment_);
    }
    // Where the next value goes: into the list or object being filled, or at the key just read.
    Json* place(Json v) {
        Open& top = open_.back();
        if (top.kind == Kind::Value && top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        *element_ = std::move(v);
        return element_;
    }
    bool nest(Json empty) {
        if (open_.back().kind == Kind::Spec) childrenNext_ = false;
        return push(Kind::Value, place(std::move(empty)));
    }
    bool scalar(Json v) {
        if (open_.empty()) return false;
        switch (open_.back().kind) {
            case Kind::Doc:
                if (docKey_ == "name") {
                    if (!v.is_string()) return false;
                    l_.sceneName_ = v.get<std::string>();
                    return true;
                }
                return docKey_ == "comment";
            case Kind::Objects:
            case Kind::Children:
                return false;
            case Kind::Spec:
                childrenNext_ = false;
                place(std::move(v));
                return true;
            default:
                place(std::move(v));
                return true;
        }
    }
    bool build() {
        Spec& spec = specs_.back();
        std::unique_ptr<SceneObject> o = ObjectBuilder::buildOne(spec.json, l_.ctx_);
        if (!o) return false;
        spec.object = o.get();
        if (spec.parent) {
            spec.parent->addChild(std::move(o));
        } else {
            l_.roots_.push_back(std::move(o));
        }
        ++l_.builtObjects_;
        spec.json = nullptr;
        return true;
    }

    SceneLoader& l_;
    std::vector<Open> open_;
    std::vector<Spec> specs_;
    std::string docKey_;
    Json comment_;
    Json* element_ = nullptr;
    bool childrenNext_ = false;
    bool sawObjects_ = false;
    bool docEnded_ = false;
};

bool SceneLoader::loadStreamed() {
    Stream stream(*this);
    const bool read = text_ ? JsonFile::parseEvents(*text_, stream) : JsonFile::readEvents(path_, stream);
    if (!read || !stream.complete()) return false;
    std::vector<SceneObject*> roots;
    roots.reserve(roots_.size());
    for (auto& r : roots_) roots.push_back(r.get());
    ctx_.setScope(std::move(roots), false);
    if (!ctx_.runDeferred()) return false;
    read_ = readOk_ = parsed_ = resolved_ = builtAsRead_ = true;
    totalObjects_ = builtObjects_;
    text_.reset();
    return true;
}

bool SceneLoader::loadAll() {
    if (!read_ && !failed()) {
        if (loadStreamed()) return true;
        // Back to where the loader began: the steps below read the file again and say why.
        roots_.clear();
        ctx_ = LoadContext(label_, assetRoot_);
        sceneName_.clear();
        totalObjects_ = builtObjects_ = 0;
        parsed_ = false;
    }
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
