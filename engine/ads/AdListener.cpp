/*
 * Turns an advert's outcome into a fixed lower-case word, or "unknown" for values outside the
 * enum.
 */
#include "engine/ads/AdListener.h"

namespace eng {

const char* toString(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "failed";
        case ShowResult::Skipped: return "skipped";
        case ShowResult::Finished: return "finished";
    }
    return "unknown";
}

}  // namespace eng
