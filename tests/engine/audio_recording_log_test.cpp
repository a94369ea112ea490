// The headless audio backend's event log stays bounded over a long session and keeps the
// latest events in order.
#include <gtest/gtest.h>

#include "engine/audio/RecordingBackend.h"

namespace {

using eng::RecordingBackend;

TEST(RecordingBackendLog, KeepsTheLatestEventsInOrderWithinItsBound) {
    constexpr size_t kMax = RecordingBackend::kMaxEvents;
    // Gains 1, 2, 3, ... so each event says when it was recorded.
    for (const size_t total : {kMax - 1, kMax, kMax + 1, 3 * kMax + 7}) {
        SCOPED_TRACE(total);
        RecordingBackend r;
        const eng::VoiceId v = r.createVoice();
        for (size_t i = 1; i <= total; ++i) r.setGain(v, static_cast<float>(i));
        const auto& events = r.events();
        ASSERT_FALSE(events.empty());
        EXPECT_LE(events.size(), kMax);
        EXPECT_GE(events.size(), std::min(total, kMax / 2));
        EXPECT_EQ(events.back().value, static_cast<float>(total)) << "the latest event is kept";
        for (size_t i = 1; i < events.size(); ++i) {
            ASSERT_EQ(events[i].value, events[i - 1].value + 1.0f) << "in order, none missing, at " << i;
        }
    }
}

}  // namespace
