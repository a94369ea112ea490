/*
 * Connects template references to the global library, from code through load() and from scene data
 * through the codec. The two differ on failure: load() logs and gives an empty reference, while
 * read() reports to the context and leaves the field as it was.
 */
#include "engine/scene/TemplateRef.h"

#include "engine/scene/FieldCodec.h"
#include "engine/scene/Json.h"

#include "engine/core/Log.h"
#include "engine/scene/AssetRoot.h"
#include "engine/scene/Template.h"
#include "engine/scene/TemplateLibrary.h"

namespace eng {

std::string TemplateRef::path() const { return template_ ? template_->path() : std::string(); }

TemplateRef TemplateRef::load(const std::string& path, const std::string& assetRoot) {
    std::string error;
    auto t = TemplateLibrary::global().load(path, assetRoot, error);
    if (!t) logError(error);
    return TemplateRef(std::move(t));
}

TemplateRef TemplateRef::load(const std::string& path) { return load(path, defaultAssetRoot()); }

bool FieldCodec<TemplateRef>::read(SceneValue view, TemplateRef& out, LoadContext& ctx) {
    const Json& v = json(view);
    if (v.is_null()) {
        out.reset();
        return true;
    }
    if (!v.is_string()) return ctx.fail("expected a template file path or null");
    const std::string path = v.get<std::string>();
    std::string error;
    // A plain load() here would reject a template whose own field names its file, since that file
    // is still being checked.
    auto t = TemplateLibrary::global().loadForReference(path, ctx.assetRoot(), error);
    if (!t) return ctx.fail("template '" + path + "' cannot be used: " + error);
    out = TemplateRef(std::move(t));
    return true;
}

std::string FieldCodec<TemplateRef>::typeName() { return "template path"; }

std::string FieldCodec<TemplateRef>::show(const TemplateRef& v) {
    if (!v) return "null";
    // Shown relative to the template's own asset root, the form scene data uses.
    return showString(assetRelativePath(v->path(), v->assetRoot()));
}

}  // namespace eng
