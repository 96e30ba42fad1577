/*
 * Keeps the payload in a function-local static, created on first use; SetClipboard replaces it and
 * GetClipboard lends it while ownership stays here.
 */
#include "editor/TreeClipboard.h"

#include "core/objects/EEXObject.h"

namespace {
std::unique_ptr<EEXClip>& Held()
{
    static std::unique_ptr<EEXClip> held;
    return held;
}
}  // namespace

EEXStageTreeClip::EEXStageTreeClip() = default;

EEXStageTreeClip::~EEXStageTreeClip() = default;

void SetClipboard(std::unique_ptr<EEXClip> clip) { Held() = std::move(clip); }

EEXClip* GetClipboard() { return Held().get(); }
