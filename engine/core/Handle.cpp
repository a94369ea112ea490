/*
 * Resolves an index and generation pair to a scene object through a table of slots. acquire fills
 * a slot, invalidate empties it and raises its generation so that handles already given out stop
 * resolving, and release also queues the index for reuse.
 */
#include "engine/core/Handle.h"

#include <vector>

namespace eng::handles {
namespace {
struct Slot {
    SceneObject* object = nullptr;
    uint32_t generation = 1;
};
std::vector<Slot>& slots() {
    static std::vector<Slot> table(1);  // slot 0 stays empty
    return table;
}
std::vector<uint32_t>& freeList() {
    static std::vector<uint32_t> list;
    return list;
}
}  // namespace

uint32_t acquire(SceneObject* object, uint32_t& generation) {
    auto& table = slots();
    uint32_t index;
    if (!freeList().empty()) {
        index = freeList().back();
        freeList().pop_back();
    } else {
        index = static_cast<uint32_t>(table.size());
        table.push_back({});
    }
    table[index].object = object;
    generation = table[index].generation;
    return index;
}

void invalidate(uint32_t index) {
    auto& table = slots();
    if (index == 0 || index >= table.size()) return;
    table[index].object = nullptr;
    ++table[index].generation;
}

// Call once per acquire: a second call would queue the index twice and let two objects share a
// slot.
void release(uint32_t index) {
    if (index == 0 || index >= slots().size()) return;
    invalidate(index);
    freeList().push_back(index);
}

SceneObject* resolve(uint32_t index, uint32_t generation) {
    auto& table = slots();
    if (index == 0 || index >= table.size()) return nullptr;
    const Slot& s = table[index];
    // A handle to slot 3 at generation 1 reads null after invalidate has moved the slot to
    // generation 2, even if a new object sits there.
    return s.generation == generation ? s.object : nullptr;
}

uint32_t generationOf(uint32_t index) {
    auto& table = slots();
    return index < table.size() ? table[index].generation : 0;
}

}  // namespace eng::handles

namespace eng {

ObjectHandle::ObjectHandle(const SceneObject* object) {
    if (object && !object->isDestroyed()) {
        index_ = object->handleIndex_;
        generation_ = handles::generationOf(index_);
    }
}

SceneObject* ObjectHandle::get() const { return handles::resolve(index_, generation_); }

}  // namespace eng
