#pragma once
// The bankruptcy rules of a treatment: the texts of the two questions a subject who makes
// losses is asked (whether to invest the show-up fee, and whether to continue), each with its
// two answers, and the text shown to a subject who waits after bankruptcy. New rules take their
// texts from the current language. The rules are embedded in the general parameters and stored
// in place, never as a record of their own.

#include "core/objects/EEXObject.h"

#include <string>

class EEXExportFile;
class EEXImportFile;

class EEXBancruptRules : public EEXObject {
    VX_DECLARE_CLASS(EEXBancruptRules)
public:
    // The texts of messages 2008, 10, 11, 2009, 10, 11 and 2010 in the current language.
    EEXBancruptRules();
    EEXBancruptRules(const EEXBancruptRules& other) = default;
    EEXBancruptRules& operator=(const EEXBancruptRules& other) = default;
    ~EEXBancruptRules() override = default;

    EEXBancruptRules* Clone() const override { return new EEXBancruptRules(*this); }

    // The seven texts as archive strings, with a 16-bit word after each question's answers
    // (written 0, skipped when read: earlier versions kept two flags there).
    void Serialize(CVersionArchive& ar) override;

    // True when both questions can be answered; otherwise shows the first problem and returns
    // false.
    virtual bool Check() const;

    std::string showupfeeawaytext;
    std::string showupfeeawayyestext;
    std::string showupfeeawaynotext;
    std::string moneyawaytext;
    std::string moneyawayyestext;
    std::string moneyawaynotext;
    std::string bancruptwaittext;

    // Text form (TreatmentText.cpp): the seven texts as option texts, in the order of the
    // fields. Reading also takes "showupfeeawayautoout" and "moneyawayautoout", booleans of
    // earlier versions that are read and dropped.
    void ExportText(EEXExportFile& file) const;
    bool ImportOption(EEXImportFile& file, const std::string& identifier);
};
