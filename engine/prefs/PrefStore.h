#pragma once
// The per-device preference store: whole numbers under text keys, kept between runs.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace eng {

class PrefStore {
public:
    virtual ~PrefStore() = default;

    // The value stored under key, or defaultValue when the key is absent.
    virtual int getInt(const std::string& key, int defaultValue) = 0;
    // Stores value under key. A persistent store has made it durable when this returns.
    virtual void setInt(const std::string& key, int value) = 0;
    // Stores several values as one change: a persistent store makes them durable together,
    // with one write to disk instead of one each.
    virtual void setInts(const std::vector<std::pair<std::string, int>>& values) {
        for (const auto& [key, value] : values) setInt(key, value);
    }
    virtual bool hasKey(const std::string& key) = 0;
    // Removes every key.
    virtual void deleteAll() = 0;
    // Every key and value, ordered by key (for reports and tests).
    virtual std::map<std::string, int> all() = 0;
};

}  // namespace eng
