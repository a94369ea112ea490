/*
 * Hands out shared templates, from a file or from given text, and keeps only those that passed
 * check(). The check makes a trial build, and fields inside the template can call back into this
 * library while that runs. So loading_ holds the template under check, apart from cache_, which
 * holds the finished ones.
 */
#include "engine/scene/TemplateLibrary.h"

#include "engine/scene/JsonFile.h"
#include "engine/scene/LoadContext.h"

namespace eng {

TemplateLibrary& TemplateLibrary::global() {
    static TemplateLibrary library;
    return library;
}

std::shared_ptr<const Template> TemplateLibrary::load(const std::string& path, const std::string& assetRoot,
                                                      std::string& error) {
    return get(path, assetRoot, error, false);
}

std::shared_ptr<const Template> TemplateLibrary::loadForReference(const std::string& path,
                                                                  const std::string& assetRoot,
                                                                  std::string& error) {
    return get(path, assetRoot, error, true);
}

std::shared_ptr<const Template> TemplateLibrary::get(const std::string& path, const std::string& assetRoot,
                                                     std::string& error, bool allowLoading) {
    const std::string full = JsonFile::resolve(path, assetRoot);
    if (auto it = cache_.find(full); it != cache_.end()) return it->second;
    const std::string label = JsonFile::label(full, assetRoot);
    // Reached when a trial build asks for the very template being built. A field that merely names
    // the file gets the unfinished template; an instance of it is refused, because building it
    // would need another copy of itself without end.
    if (auto it = loading_.find(full); it != loading_.end()) {
        if (allowLoading) return it->second;
        error = label + ": object: the template contains an instance of itself";
        return nullptr;
    }

    Json doc;
    // A failure is not remembered, so the next load tries the file again.
    if (!JsonFile::read(full, label, doc, error)) return nullptr;
    auto tmpl = check(full, label, assetRoot, std::move(doc), error);
    if (tmpl) cache_[full] = tmpl;
    return tmpl;
}

std::shared_ptr<const Template> TemplateLibrary::loadText(const std::string& path, std::string_view text,
                                                          const std::string& assetRoot, std::string& error) {
    const std::string full = JsonFile::resolve(path, assetRoot);
    const std::string label = JsonFile::label(full, assetRoot);
    // Dropped before the text is parsed: if the text turns out bad, no older template stays cached
    // for this path. References already handed out keep the old template alive.
    cache_.erase(full);
    Json doc;
    if (!JsonFile::parse(text, label, doc, error)) return nullptr;
    auto tmpl = check(full, label, assetRoot, std::move(doc), error);
    if (tmpl) cache_[full] = tmpl;
    return tmpl;
}

void TemplateLibrary::forget(const std::string& path, const std::string& assetRoot) {
    cache_.erase(JsonFile::resolve(path, assetRoot));
}

std::shared_ptr<const Template> TemplateLibrary::check(const std::string& full, const std::string& label,
                                                       const std::string& assetRoot, Json doc,
                                                       std::string& error) {
    if (!doc.is_object()) {
        error = label + ": $: expected {\"object\": {...}}";
        return nullptr;
    }
    // Runs before the test for a missing "object", so a misspelt key such as "objct" is reported
    // by its own name.
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "object" && it.key() != "comment") {
            error = LoadContext::oneLine(label + ": " + it.key() +
                                         ": unknown key (a template file has \"object\")");
            return nullptr;
        }
    }
    if (!doc.contains("object")) {
        error = label + ": $: a template file needs \"object\"";
        return nullptr;
    }

    auto tmpl = std::make_shared<const Template>(full, label, assetRoot, std::move(doc["object"]));
    // Must be registered before build(), which may ask for this same path; without the entry get()
    // would read the file and start the check over again. The entry goes away whether or not the
    // build succeeds.
    loading_[full] = tmpl;
    std::unique_ptr<SceneObject> trial = tmpl->build(error);
    loading_.erase(full);
    if (!trial) return nullptr;
    return tmpl;
}

}  // namespace eng
