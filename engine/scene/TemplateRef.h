#pragma once
// A field that names an object template file. In scene data: "templates/coin.json" (relative
// to the asset root) or null. The template is loaded and checked with the scene, and shared
// through the TemplateLibrary; instantiate() (Instantiate.h) makes copies of it.
#include <memory>
#include <string>

#include "engine/scene/Reflect.h"

namespace eng {

class Template;  // engine/scene/Template.h, the engine's own business

class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const Template> t) : template_(std::move(t)) {}

    // Loads a template from code; logs the error and returns an empty reference on failure.
    static TemplateRef load(const std::string& path, const std::string& assetRoot);
    static TemplateRef load(const std::string& path);  // under defaultAssetRoot()

    const Template* get() const { return template_.get(); }
    const Template* operator->() const { return template_.get(); }
    explicit operator bool() const { return template_ != nullptr; }
    bool operator==(const TemplateRef& o) const { return template_ == o.template_; }
    void reset() { template_.reset(); }
    // The file's full path, or empty.
    std::string path() const;

private:
    std::shared_ptr<const Template> template_;
};

template <>
struct FieldCodec<TemplateRef> {
    static bool read(SceneValue v, TemplateRef& out, LoadContext& ctx);
    static std::string typeName();
    static std::string show(const TemplateRef& v);
};

}  // namespace eng
