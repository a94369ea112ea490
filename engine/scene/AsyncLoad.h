#pragma once
// A scene being loaded in the background (SceneManager::loadSceneAsync). The manager builds it
// a little each frame; progress() rises from 0 to 0.9 while it loads and stays at 0.9 while
// allowSceneActivation is false. Once activation is allowed the new scene replaces the current
// one at the end of that frame and progress() reads 1.
#include <future>
#include <memory>
#include <string>

namespace eng {

class SceneLoader;

class AsyncLoad {
public:
    AsyncLoad(int index, std::string name, std::unique_ptr<SceneLoader> loader);
    ~AsyncLoad();

    // While false, the loaded scene waits (progress 0.9) instead of replacing the current one.
    bool allowSceneActivation = true;

    float progress() const;
    // The operation is over: the new scene is active, or the load failed or was cancelled.
    bool isDone() const { return state_ == State::Done || state_ == State::Failed; }
    bool failed() const { return state_ == State::Failed; }
    // Loaded and waiting for activation.
    bool ready() const { return state_ == State::Ready; }
    // Why it failed: "file: json-path: message", or why it was cancelled.
    const std::string& error() const { return error_; }
    int sceneIndex() const { return index_; }
    const std::string& sceneName() const { return name_; }

private:
    friend class SceneManager;
    enum class State { Queued, Building, Ready, Done, Failed };

    int index_;
    std::string name_;
    std::unique_ptr<SceneLoader> loader_;
    State state_ = State::Queued;
    float failedAt_ = 0.0f;
    std::string error_;
    double buildMs_ = 0.0;  // time spent building it so far, over all its frames
    bool prepared_ = false;         // its scene was handed to the preparer
    double allowedAtMs_ = -1.0;     // steady-clock ms when it was first seen allowed and ready
    // The file being read and parsed on a thread of its own (SceneManager::setBackgroundReading):
    // the milliseconds it took. After loader_, so that it is waited for before the loader goes.
    std::future<double> reading_;
};

}  // namespace eng
