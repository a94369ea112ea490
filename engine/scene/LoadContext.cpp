/*
 * Keeps the state a load needs: the current JSON path, the first error, and a queue of fix-ups
 * that each carry the path they were deferred at. Readers push and pop path parts while they
 * descend, and a failure turns the parts into the message's location. Once the objects exist,
 * setScope supplies the roots, and runDeferred then drains the queue, whose fix-ups can look
 * objects up with resolveObject.
 */
#include "engine/scene/LoadContext.h"

#include "engine/core/SceneObject.h"

namespace eng {

LoadContext::LoadContext(std::string file, std::string assetRoot)
    : file_(std::move(file)), assetRoot_(std::move(assetRoot)) {}

// The path is read at the moment of the call, so fail before popping the part at fault. Later
// failures leave the first message in place but still return false.
bool LoadContext::fail(const std::string& message) {
    if (error_.empty()) {
        std::string where = jsonPath();
        error_ = oneLine(file_ + ": " + (where.empty() ? "$" : where) + ": " + message);
    }
    return false;
}

std::string LoadContext::oneLine(std::string_view text) {
    static const char* const kHex = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so UTF-8 bytes from 0x80 up pass through unchanged instead of comparing as
        // negative.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            // High digit first: byte 0x1b gives "\x1b".
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

namespace {
bool plainKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}
}  // namespace

void LoadContext::push(const std::string& key) {
    // Keys that are not plain names (override paths like "./Light") are quoted, so the path
    // stays readable: overrides["./Light"].SpriteRenderer.color
    if (!plainKey(key)) {
        path_.push_back("[\"" + key + "\"]");
    } else {
        // The dot is stored in the part itself, so jsonPath only has to join the parts.
        path_.push_back(path_.empty() ? key : "." + key);
    }
}

void LoadContext::push(size_t index) { path_.push_back("[" + std::to_string(index) + "]"); }

void LoadContext::pop() {
    if (!path_.empty()) path_.pop_back();
}

std::string LoadContext::jsonPath() const {
    std::string out;
    for (const auto& p : path_) out += p;
    return out;
}

void LoadContext::defer(std::function<bool(LoadContext&)> fixup) {
    deferred_.push_back({path_, nullptr, std::move(fixup)});
}

void LoadContext::defer(const void* target, std::function<bool(LoadContext&)> fixup) {
    // The size before the push is the index the new fix-up gets.
    latest_[target] = deferred_.size();
    deferred_.push_back({path_, target, std::move(fixup)});
}

bool LoadContext::runDeferred() {
    // Fix-ups may defer more work (a reference inside a reference); run until none are left.
    bool ok = true;
    for (size_t i = 0; ok && i < deferred_.size(); ++i) {
        // With fix-ups 0 and 3 for one target, latest_ holds 3, so 0 is skipped. kSuperseded
        // matches no index, which skips them all.
        if (const void* t = deferred_[i].target; t && latest_[t] != i) continue;
        auto saved = path_;
        path_ = deferred_[i].path;
        // Moved out first, because a fix-up that defers more can reallocate deferred_ while it
        // runs.
        auto fn = std::move(deferred_[i].run);
        ok = fn(*this) && !failed();
        path_ = std::move(saved);
        if (!ok && !failed()) fail("reference could not be resolved");
    }
    deferred_.clear();
    latest_.clear();
    kept_.clear();
    return ok;
}

void LoadContext::setScope(std::vector<SceneObject*> roots, bool templateScope) {
    roots_ = std::move(roots);
    templateScope_ = templateScope;
}

SceneObject* LoadContext::resolveObject(const std::string& path) const {
    if (templateScope_) {
        if (roots_.empty()) return nullptr;
        SceneObject* root = roots_.front();
        if (path == ".") return root;
        if (path.rfind("./", 0) == 0) return root->find(path.substr(2));
        return nullptr;
    }
    std::string_view p = path;
    while (!p.empty() && p.front() == '/') p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view head = p.substr(0, slash);
    std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    for (SceneObject* r : roots_) {
        if (r->name != head) continue;
        if (rest.empty()) return r;
        // Root names may repeat, so a miss under one root goes on to the next.
        if (SceneObject* found = r->find(rest)) return found;
    }
    return nullptr;
}

std::string LoadContext::assetPath(const std::string& relative) const {
    if (!relative.empty() && relative.front() == '/') return relative;
    return assetRoot_ + "/" + relative;
}

}  // namespace eng
