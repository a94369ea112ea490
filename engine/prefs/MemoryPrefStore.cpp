/*
 * Serves reads and writes from one in-memory map that dies with the object.
 */
#include "engine/prefs/MemoryPrefStore.h"

namespace eng {

int MemoryPrefStore::getInt(const std::string& key, int defaultValue) {
    // Uses find because operator[] would insert the missing key and turn hasKey true.
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void MemoryPrefStore::setInt(const std::string& key, int value) { values_[key] = value; }

bool MemoryPrefStore::hasKey(const std::string& key) { return values_.count(key) != 0; }

void MemoryPrefStore::deleteAll() { values_.clear(); }

// Returns a copy, so later writes don't show in it.
std::map<std::string, int> MemoryPrefStore::all() { return values_; }

}  // namespace eng
