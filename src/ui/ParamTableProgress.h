#pragma once
// The progress window of a perfect stranger search: a modal dialog with a busy bar and Cancel,
// shown while the search runs on its worker thread. The event loop goes on meanwhile (posted
// jobs of the session, the timer), so the session does not wait for the search. Cancel asks the
// search to stop and the dialog stays until the worker has ended, which is prompt: the search
// asks its cancel question every few thousand steps.

#include "session/documents/DocumentCommandsMatching.h"

class CQtMatchingProgressUi : public IMatchingProgressUi {
public:
    static constexpr const char* kSearchingText = "Searching for a perfect stranger matching...";
    static constexpr const char* kCancellingText = "Cancelling...";

    void ShowSearchProgress(CMatchingSearchTask& task) override;
};
