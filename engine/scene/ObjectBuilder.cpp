/*
 * Turns the JSON description of a scene object into a live SceneObject tree that its caller owns.
 * buildOne picks between a plain object and a template instance, and both run the same steps:
 * check the keys, read the header, add the components, check the shape of "children". An instance
 * starts from a tree built by its template and ends by applying its overrides. The LoadContext is
 * shared by all steps: scopes keep its JSON path in step with the value being read, so a fault is
 * reported where it lies. A failed step returns false or null, and the half-built object is
 * destroyed with its unique_ptr.
 */
#include "engine/scene/ObjectBuilder.h"

#include <array>
#include <string_view>

#include "engine/scene/FieldCodec.h"
#include "engine/scene/TemplateLibrary.h"

namespace eng {
namespace {

// "template" is absent because buildOne sends a spec with that key to buildInstance before this
// list is used. "comment" is accepted here but read by no step.
constexpr std::array<std::string_view, 10> kObjectKeys = {"name",     "tag",        "layer",    "active",
                                                          "position", "rotation",   "scale",    "components",
                                                          "children", "comment"};
constexpr std::array<std::string_view, 12> kInstanceKeys = {
    "template", "name",       "tag",      "layer",     "active",  "position",
    "rotation", "scale",      "components", "children", "overrides", "comment"};

// Looks only at the spec's own keys, not at those inside components or children. It runs before
// anything is built, so a misspelt key stops the load instead of being silently ignored.
template <size_t N>
bool checkKeys(const Json& spec, const std::array<std::string_view, N>& allowed, const char* what,
               LoadContext& ctx) {
    for (auto it = spec.begin(); it != spec.end(); ++it) {
        bool known = false;
        for (auto k : allowed) known = known || it.key() == k;
        if (!known) {
            LoadContext::Scope s(ctx, it.key());
            return ctx.fail(std::string("unknown key for ") + what);
        }
    }
    return true;
}

// name, tag, layer, active and transform: each only if present.
bool readHeader(const Json& spec, SceneObject& o, LoadContext& ctx) {
    if (auto it = spec.find("name"); it != spec.end()) {
        LoadContext::Scope s(ctx, "name");
        if (!FieldCodec<std::string>::read(*it, o.name, ctx)) return false;
    }
    if (auto it = spec.find("tag"); it != spec.end()) {
        LoadContext::Scope s(ctx, "tag");
        if (!FieldCodec<std::string>::read(*it, o.tag, ctx)) return false;
    }
    if (auto it = spec.find("layer"); it != spec.end()) {
        LoadContext::Scope s(ctx, "layer");
        // Read into a local first, so a refused number such as 32 never reaches o.layer; 0 and 31
        // both pass.
        int layer = 0;
        if (!FieldCodec<int>::read(*it, layer, ctx)) return false;
        if (layer < 0 || layer > 31) return ctx.fail("a layer is 0 to 31");
        o.layer = layer;
    }
    if (auto it = spec.find("position"); it != spec.end()) {
        LoadContext::Scope s(ctx, "position");
        Vec3 p;
        if (!FieldCodec<Vec3>::read(*it, p, ctx)) return false;
        o.transform().setLocalPosition(p);
    }
    if (auto it = spec.find("rotation"); it != spec.end()) {
        LoadContext::Scope s(ctx, "rotation");
        float r = 0.0f;
        if (!FieldCodec<float>::read(*it, r, ctx)) return false;
        o.transform().setLocalRotation(r);
    }
    if (auto it = spec.find("scale"); it != spec.end()) {
        LoadContext::Scope s(ctx, "scale");
        if (it->is_number()) {
            float scale = 1.0f;
            if (!readFiniteFloat(*it, scale, ctx)) return false;
            o.transform().setLocalScale(scale);
        } else {
            // Checked before the Vec2 codec so that the message names both accepted forms: 2 for
            // one factor, [2, 3] for one per axis.
            if (!it->is_array()) return ctx.fail("expected a number or a list of 2 numbers");
            Vec2 sc;
            if (!FieldCodec<Vec2>::read(*it, sc, ctx)) return false;
            o.transform().setLocalScale(sc);
        }
    }
    if (auto it = spec.find("active"); it != spec.end()) {
        LoadContext::Scope s(ctx, "active");
        bool active = true;
        if (!FieldCodec<bool>::read(*it, active, ctx)) return false;
        o.setActive(active);
    }
    return true;
}

// Adds new components in list order. On an instance they join those the template's root already
// has; changing an existing one is the work of applyOverrides.
bool readComponents(const Json& spec, SceneObject& o, LoadContext& ctx) {
    auto it = spec.find("components");
    if (it == spec.end()) return true;
    LoadContext::Scope s(ctx, "components");
    if (!it->is_array()) return ctx.fail("expected a list of components");
    for (size_t i = 0; i < it->size(); ++i) {
        LoadContext::Scope si(ctx, i);
        const Json& c = (*it)[i];
        if (!c.is_object()) return ctx.fail("expected a component: {\"type\": \"...\", ...}");
        const TypeInfo* info = nullptr;
        {
            auto type = c.find("type");
            if (type == c.end()) return ctx.fail("a component needs a \"type\"");
            LoadContext::Scope st(ctx, "type");
            if (!type->is_string()) return ctx.fail("expected a component type name");
            info = TypeRegistry::global().component(type->get<std::string>());
            // addTo is an empty function until registration fills it in, and calling an empty
            // std::function throws.
            if (!info || !info->addTo) return ctx.fail("unknown component type '" + type->get<std::string>() + "'");
        }
        // The component is on the object before its fields are read. If a field fails it stays
        // there, and the caller drops the whole object.
        Component& comp = info->addTo(o);
        if (!readFields(*info, &comp, c, ctx)) return false;
    }
    return true;
}

// ObjectBuilder::children returns null both for a missing list and for a value that is not a list.
// Without this check a mistyped "children" would pass as an object with none.
bool checkChildren(const Json& spec, LoadContext& ctx) {
    auto it = spec.find("children");
    if (it == spec.end() || it->is_array()) return true;
    LoadContext::Scope s(ctx, "children");
    return ctx.fail("expected a list of objects");
}

bool applyOverrides(const Json& spec, SceneObject& root, LoadContext& ctx) {
    auto it = spec.find("overrides");
    if (it == spec.end()) return true;
    LoadContext::Scope s(ctx, "overrides");
    if (!it->is_object()) return ctx.fail("expected {\"<object path>\": {\"<ComponentType>\": {...}}}");
    for (auto o = it->begin(); o != it->end(); ++o) {
        LoadContext::Scope so(ctx, o.key());
        const std::string& path = o.key();
        SceneObject* target = nullptr;
        if (path == ".") {
            target = &root;
        } else if (path.rfind("./", 0) == 0) {
            target = root.find(path.substr(2));
        } else {
            target = root.find(path);
        }
        if (!target) return ctx.fail("the template has no object at '" + path + "'");
        if (!o.value().is_object()) return ctx.fail("expected {\"<ComponentType>\": {\"<field>\": value}}");
        for (auto c = o.value().begin(); c != o.value().end(); ++c) {
            LoadContext::Scope sc(ctx, c.key());
            const TypeInfo* info = TypeRegistry::global().component(c.key());
            if (!info) return ctx.fail("unknown component type '" + c.key() + "'");
            // An override edits a component that is already there and never adds one.
            Component* comp = info->findOn(*target);
            if (!comp) return ctx.fail("object '" + path + "' of the template has no " + c.key());
            if (!readFields(*info, comp, c.value(), ctx)) return false;
        }
    }
    return true;
}

std::unique_ptr<SceneObject> buildInstance(const Json& spec, LoadContext& ctx) {
    if (!checkKeys(spec, kInstanceKeys, "a template instance", ctx)) return nullptr;
    // operator[] on a const Json needs the key to exist; buildOne has tested for it before
    // calling.
    const Json& ref = spec["template"];
    std::shared_ptr<const Template> tmpl;
    {
        LoadContext::Scope s(ctx, "template");
        if (!ref.is_string()) {
            ctx.fail("expected a template file path");
            return nullptr;
        }
        const std::string path = ref.get<std::string>();
        std::string error;
        tmpl = TemplateLibrary::global().load(path, ctx.assetRoot(), error);
        if (!tmpl) {
            ctx.fail("template '" + path + "' cannot be used: " + error);
            return nullptr;
        }
    }
    std::string error;
    std::unique_ptr<SceneObject> root = tmpl->build(error);
    if (!root) {
        LoadContext::Scope s(ctx, "template");
        ctx.fail(error);
        return nullptr;
    }
    // The order matters: overrides come after the components, so they can also reach one that this
    // spec has just added. The spec's own children are not attached yet, so no override path can
    // find them.
    if (!readHeader(spec, *root, ctx) || !readComponents(spec, *root, ctx) || !checkChildren(spec, ctx) ||
        !applyOverrides(spec, *root, ctx)) {
        return nullptr;
    }
    return root;
}

}  // namespace

std::unique_ptr<SceneObject> ObjectBuilder::buildOne(const Json& spec, LoadContext& ctx) {
    if (!spec.is_object()) {
        ctx.fail("expected an object: {\"name\": ..., \"components\": [...]}");
        return nullptr;
    }
    // Each level of nesting adds two parts to the path ("children", index). Deeper than this
    // no scene of ours goes, and building, counting and the world's tree walks all grow with
    // the depth: refuse it rather than take minutes (or the stack) over it.
    if (ctx.pathParts().size() > 2 * kMaxNesting + 2) {
        ctx.fail("objects are nested more than " + std::to_string(kMaxNesting) + " deep");
        return nullptr;
    }
    if (spec.contains("template")) return buildInstance(spec, ctx);
    if (!checkKeys(spec, kObjectKeys, "an object", ctx)) return nullptr;
    auto o = std::make_unique<SceneObject>();
    if (!readHeader(spec, *o, ctx) || !readComponents(spec, *o, ctx) || !checkChildren(spec, ctx)) return nullptr;
    return o;
}

// Parents are built before their children, depth first. The recursion is bounded by buildOne,
// which refuses a path that has grown too long. One failed child discards the parent and the
// siblings already attached to it.
std::unique_ptr<SceneObject> ObjectBuilder::buildTree(const Json& spec, LoadContext& ctx) {
    std::unique_ptr<SceneObject> o = buildOne(spec, ctx);
    if (!o) return nullptr;
    if (const Json* list = children(spec)) {
        LoadContext::Scope s(ctx, "children");
        for (size_t i = 0; i < list->size(); ++i) {
            LoadContext::Scope si(ctx, i);
            std::unique_ptr<SceneObject> child = buildTree((*list)[i], ctx);
            if (!child) return nullptr;
            o->addChild(std::move(child));
        }
    }
    return o;
}

// The pointer leads into spec itself, so it is good only while spec lives and its list is not
// replaced.
const Json* ObjectBuilder::children(const Json& spec) {
    if (!spec.is_object()) return nullptr;
    auto it = spec.find("children");
    return it != spec.end() && it->is_array() ? &*it : nullptr;
}

// An object with two children, one of which has a child of its own, counts 4. A template instance
// counts as one plus its listed children, however large the template's tree is, because one
// buildOne call makes it. An entry that is not an object still counts 1, since buildOne is called
// on it too.
size_t ObjectBuilder::countObjects(const Json& spec, size_t depth) {
    size_t n = 1;
    if (depth > kMaxNesting) return n;  // refused when built; counting stops here
    if (const Json* list = children(spec)) {
        for (const auto& c : *list) n += countObjects(c, depth + 1);
    }
    return n;
}

}  // namespace eng
