#pragma once
// A preference store that lives only as long as the object: for tests and headless runs.
#include <map>
#include <string>

#include "engine/prefs/PrefStore.h"

namespace eng {

class MemoryPrefStore : public PrefStore {
public:
    MemoryPrefStore() = default;
    explicit MemoryPrefStore(std::map<std::string, int> initial) : values_(std::move(initial)) {}

    int getInt(const std::string& key, int defaultValue) override;
    void setInt(const std::string& key, int value) override;
    bool hasKey(const std::string& key) override;
    void deleteAll() override;
    std::map<std::string, int> all() override;

private:
    std::map<std::string, int> values_;
};

}  // namespace eng
