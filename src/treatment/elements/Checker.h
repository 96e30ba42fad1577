#pragma once
// A checker: a condition on the subject's input that must hold before an item, a button, a
// screen or a trigger accepts it. When the condition fails, the subject is shown the message with
// one or two answer buttons. A new checker accepts everything ("TRUE") and answers "OK".
// SetCondition keeps the parsed condition in step with its text (null when the text does not
// parse); a copy clones the parsed form.

#include "treatment/elements/StageTreeItem.h"

#include <memory>
#include <string>

class CCalcExpression;

class EEXChecker : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXChecker)
public:
    // The consistency check (ElementChecks*.cpp).
    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    // The texts that name the element in the tree and in messages (ElementLabels.cpp).
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    // The checker defaults (InitDefaults).
    EEXChecker();
    // Everything but the id: a copied checker keeps the id -1 of a new element.
    EEXChecker(const EEXChecker& other);
    EEXChecker& operator=(const EEXChecker&) = delete;
    ~EEXChecker() override;

    EEXChecker* Clone() const override { return new EEXChecker(*this); }

    // Condition "TRUE" (parsed), m_reservedFlag 1, message and first caption empty, second
    // caption "OK".
    void InitDefaults();

    const std::string& GetCondition() const { return m_condition; }
    // Sets the condition and parses it (also an empty one, which has no parsed form).
    void SetCondition(const std::string& condition);
    const CCalcExpression* GetParsedCondition() const { return m_parsedCondition.get(); }
    // Deletes the parsed condition.
    void DeleteParsedExpressions();
    // A reserved text, the condition, the reserved flag, the message and both captions
    // (documents before version 16 have no captions: empty and "OK"). Reading parses the
    // condition again.
    void Serialize(CVersionArchive& ar) override;

    // Collects the inserts of the message (not the condition, which runs on the server).
    void CollectVariables(CMultiVarTable& target, CMultiVarTable& source,
                          EEXStageTreeItemPath* path) override;

    // Stored and copied; its meaning is not shown anywhere.
    int32_t m_reservedFlag = 1;
    // Shown when the condition fails (may hold inserted expressions).
    std::string message;
    // Captions of the first and the second answer button.
    std::string yesButtonStr;
    std::string noButtonStr = "OK";

private:
    std::string m_condition;
    std::unique_ptr<CCalcExpression> m_parsedCondition;

public:
    // Text form: "checker" ("Syntax error in expression" for a condition that does not
    // parse).
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
};
