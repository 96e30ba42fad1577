#pragma once
// The multimedia box plays a medium given by an expression (its URL) on the subjects' screens,
// with a delay, a volume and playing options. A box whose text form carries the option
// "multimediacontent" holds a content description, an object without data; copies carry a
// clone of it.

#include "treatment/elements/Window.h"

#include <memory>
#include <string>

// The content description of a multimedia box: no data of its own.
class EEXMultimediaContent : public EEXObject {
    VX_DECLARE_CLASS(EEXMultimediaContent)
public:
    EEXMultimediaContent() = default;
    ~EEXMultimediaContent() override = default;

    EEXMultimediaContent* Clone() const override { return new EEXMultimediaContent(); }
};

class EEXMultimediaWindow : public EEXWindow {
    VX_DECLARE_CLASS(EEXMultimediaWindow)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;

    // The multimedia defaults (InitDefaults); the name stays empty.
    EEXMultimediaWindow() { InitDefaults(); }
    // The members empty, then the copy with triggers (CopyFrom).
    EEXMultimediaWindow(const EEXMultimediaWindow& other);
    EEXMultimediaWindow& operator=(const EEXMultimediaWindow&) = delete;
    ~EEXMultimediaWindow() override;

    EEXMultimediaWindow* Clone() const override { return new EEXMultimediaWindow(*this); }
    EEXMultimediaWindow* CloneWithoutChildren() const override
    {
        return CloneWithCopyBody(*this, true);
    }
    void Accept(EEXWindow_visitor& visitor) override { visitor.Visit(*this); }

    // The box defaults, then the texts empty, no content description and every flag off.
    void InitDefaults();
    // The box part, the URL, a clone of the content description (none when source has none),
    // the delay, the volume and the six flags. Nothing when source is this box.
    void CopyFrom(const EEXMultimediaWindow& source, bool withoutChildren);
    // The box part, the URL, the content description (only for an empty URL: a box with a URL
    // reads without one), the delay, the volume and the flags.
    void Serialize(CVersionArchive& ar) override;
    // The box part, the inserts of the URL and the delay and volume expressions.
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // Expressions of the medium, of the delay before it starts and of the volume.
    std::string URL;
    std::unique_ptr<EEXMultimediaContent> m_content;
    std::string startafter;
    std::string volumestr;
    int32_t dorepeat = 0;
    int32_t maintainaspectratio = 0;
    int32_t enlargetofit = 0;
    int32_t shrinktofit = 0;
    int32_t allowusercontrol = 0;
    int32_t rewind = 0;

    // Text form: "multimediabox"; a content description is the bare line "multimediacontent".
    void ExportKeyword(EEXExportFile& file) const override;
    void ExportOptions(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};
