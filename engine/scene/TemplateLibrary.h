#pragma once
// Loads template files once and keeps them. A template is checked when it is first loaded (one
// copy is built and thrown away), so later copies build without surprises.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/Template.h"

namespace eng {

class TemplateLibrary {
public:
    static TemplateLibrary& global();

    // path is asset-relative ("templates/coin.json") or absolute. Returns null with error set
    // ("file: json-path: message") if the file is missing or malformed. Nothing is logged.
    std::shared_ptr<const Template> load(const std::string& path, const std::string& assetRoot, std::string& error);
    // The same, except that a template still being checked is handed out as it is: a field of
    // a template may name the template it sits in, but a template may not contain itself.
    std::shared_ptr<const Template> loadForReference(const std::string& path, const std::string& assetRoot,
                                                     std::string& error);
    // Checks text as the content of the template file at path, as a first load does, and keeps
    // it as that file's template (the file itself is not read). Templates it names load as usual.
    std::shared_ptr<const Template> loadText(const std::string& path, std::string_view text,
                                             const std::string& assetRoot, std::string& error);
    // Drops the kept template of one file, so the next load reads it again.
    void forget(const std::string& path, const std::string& assetRoot);
    // True while the file's first check is under way.
    bool isLoading(const std::string& fullPath) const { return loading_.count(fullPath) != 0; }
    void clear() { cache_.clear(); }

private:
    std::shared_ptr<const Template> get(const std::string& path, const std::string& assetRoot, std::string& error,
                                        bool allowLoading);
    std::shared_ptr<const Template> check(const std::string& full, const std::string& label,
                                          const std::string& assetRoot, Json doc, std::string& error);
    std::map<std::string, std::shared_ptr<const Template>> cache_;
    std::map<std::string, std::shared_ptr<const Template>> loading_;
};

}  // namespace eng
