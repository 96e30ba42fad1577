#pragma once
// The editor's own clipboard: one payload at a time for the whole application, shared by the
// tree and table views (the system clipboard is not used). A Copy or Cut replaces and deletes
// the payload held so far, whatever its kind; a Paste reads it and leaves it held, so it can be
// pasted any number of times. A view asks for the payload of its own kind and ignores others.
// The payload never leaves the process.

#include "core/containers/NumberArrays.h"

#include <memory>

class EEXObject;

// The base of every payload.
class EEXClip {
public:
    virtual ~EEXClip() = default;
};

// The payload of the tree views: a complete copy of the copied element with its children, and
// the expanded flags of the copied subtree in pre-order (32 expanded, 0 collapsed).
class EEXStageTreeClip : public EEXClip {
public:
    EEXStageTreeClip();
    ~EEXStageTreeClip() override;
    std::unique_ptr<EEXObject> m_element;
    CLongArray m_expansionStates;
};

// Holds clip (null: nothing), deleting the payload held so far.
void SetClipboard(std::unique_ptr<EEXClip> clip);
// Whatever is held, or null.
EEXClip* GetClipboard();
// The payload when it is of kind T (or derived from it), else null.
template <class T>
T* GetClipboard()
{
    return dynamic_cast<T*>(GetClipboard());
}
