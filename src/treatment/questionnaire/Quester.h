#pragma once
// The elements of a questionnaire: an ordered list of screens that every subject works through
// at the end of a session. A screen is a question form (EEXQuesterQuestionnaire: questions,
// layout rulers and a button, and a program run before it is shown) or an address form
// (EEXQuesterAdress: the texts of the name and address fields and output items passed to the
// payment file). The questionnaire itself, which owns the screens, is not an element.
//
// Invariants:
// - A question form holds rulers, buttons and items only; an address form items only. The
//   children are owned by the form's list and copied deeply with it.
// - A question form's parsed program follows its program text: it is rebuilt whenever the text
//   is set (loading, import, reset) and is null exactly when the text does not parse.
// - An item's option list (texts) is what SplitTexts makes of its options text, once the item
//   has been checked; the text import fills both together.
// - A ruler keeps each size twice: the text entered and the pixels last resolved from it;
//   only ResolveSizes changes the pixels.
// Stored form, text form, tree rules: Quester.cpp, QuesterText.cpp; checks and labels:
// QuesterChecks.cpp.

#include "treatment/elements/StageTreeItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCalcProgram;

// The kinds of question (stored as their number).
enum EQuesterItemType : int32_t {
    questTypeNumber = 0,
    questTypeText = 1,
    questTypeRadio = 2,
    questTypeRadioLine = 3,
    questTypeButton = 4,
    questTypeCheckbox = 5,
    questTypeSlider = 6,
    questTypeScrollbar = 7,
    questTypeRadioLineHeader = 8,
};

// The keyword of a question type in the text form; "UNKNOWN" outside the table.
const char* ItemTypeName(int32_t type);
// The type of a keyword (exact comparison); false, value unchanged, for any other word.
bool ParseItemType(const std::string& word, int32_t& value);

// Resolves a ruler size text for a screen width: "0" is 0; a number and "%" is that percentage
// of the width (truncated toward zero); a number and "p" is the number rounded; any other text
// must read whole as the number 0. False for the empty text, a number that does not read and a
// result outside the pixel range; pixels is 0 then.
bool ResolveRulerSize(const std::string& text, int32_t width, int32_t& pixels);

// A screen of a questionnaire: a name. The common base of the two form kinds.
class EEXQuesterScreen : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXQuesterScreen)
public:
    EEXQuesterScreen() = default;
    EEXQuesterScreen(const EEXQuesterScreen& other);
    EEXQuesterScreen& operator=(const EEXQuesterScreen& other);
    EEXQuesterScreen* Clone() const override { return new EEXQuesterScreen(*this); }

    void Serialize(CVersionArchive& ar) override;
    void ResetForImport() override { name.clear(); }
    bool ImportHeader(EEXImportFile& file) override;

    // The number of buttons on the screen (the base: none).
    virtual int32_t CountButtons() const { return 0; }

    std::string name;
};

// A question form. Its name is the table name of its answers.
class EEXQuesterQuestionnaire : public EEXQuesterScreen {
    VX_DECLARE_CLASS(EEXQuesterQuestionnaire)
public:
    // Name, title and program empty (no parsed program), no children.
    EEXQuesterQuestionnaire();
    EEXQuesterQuestionnaire(const EEXQuesterQuestionnaire& other);
    EEXQuesterQuestionnaire& operator=(const EEXQuesterQuestionnaire& other);
    ~EEXQuesterQuestionnaire() override;
    EEXQuesterQuestionnaire* Clone() const override;
    EEXQuesterQuestionnaire* CloneWithoutChildren() const override;

    void Serialize(CVersionArchive& ar) override;
    bool CanContain(const EEXStageTreeItem& child) const override;
    void AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index) override;
    int32_t CountButtons() const override;

    // Sets the program text and parses it (null when it does not parse).
    void SetProgramText(const std::string& text);
    const std::string& GetProgramText() const { return m_programText; }
    const CCalcProgram* GetParsedProgram() const { return m_parsedProgram.get(); }
    // Replaces the parsed program (the dialog's accepted parse).
    void SetParsedProgram(std::unique_ptr<CCalcProgram> program);

    void ResetForImport() override;
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;

    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    std::string GetDescription() const override;

    std::string title;
    EEXStageTreeItemArray children;

    // The copy body (without children: an empty list).
    void CopyFrom(const EEXQuesterQuestionnaire& other, bool withoutChildren);

private:
    std::string m_programText;
    std::unique_ptr<CCalcProgram> m_parsedProgram;
};

// The address form. Its texts default to the message texts of the current language; an empty
// field label means the client does not ask for that field.
class EEXQuesterAdress : public EEXQuesterScreen {
    VX_DECLARE_CLASS(EEXQuesterAdress)
public:
    EEXQuesterAdress();
    EEXQuesterAdress(const EEXQuesterAdress& other);
    EEXQuesterAdress& operator=(const EEXQuesterAdress& other);
    EEXQuesterAdress* Clone() const override;
    EEXQuesterAdress* CloneWithoutChildren() const override;

    void Serialize(CVersionArchive& ar) override;
    bool CanContain(const EEXStageTreeItem& child) const override;
    int32_t CountButtons() const override { return 1; }
    // True when one of the seven field labels (first name to e-mail) is not empty.
    bool HasFields() const;

    // Name and the fourteen texts emptied; the children stay.
    void ResetForImport() override;
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;
    EEXStageTreeItem* ImportChild(EEXImportFile& file, const std::string& identifier) override;

    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    std::string GetDescription() const override { return name; }

    std::string title;
    std::string firstnametext;
    std::string lastnametext;
    std::string streettext;
    std::string zipcodetext;
    std::string locationtext;
    std::string teltext;
    std::string emailtext;
    std::string furtherexpquestiontext;
    std::string furtherexpyestext;
    std::string furtherexpnotext;
    std::string buttontext;
    std::string helplabel;
    std::string helptext;
    EEXStageTreeItemArray children;

    // The copy body (without children: an empty list).
    void CopyFrom(const EEXQuesterAdress& other, bool withoutChildren);

private:
    // The fourteen texts with their keywords, in stored and exported order.
    struct CNamedText {
        const char* keyword;
        std::string EEXQuesterAdress::*field;
    };
    static const CNamedText kTexts[14];
};

// A question of a question form, or an output line of an address form.
class EEXQuesterItem : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXQuesterItem)
public:
    // A text input of one line, range 0 to 1 in steps of 1.
    EEXQuesterItem() = default;
    EEXQuesterItem(const EEXQuesterItem& other);
    EEXQuesterItem& operator=(const EEXQuesterItem& other);
    EEXQuesterItem* Clone() const override { return new EEXQuesterItem(*this); }

    void Serialize(CVersionArchive& ar) override;
    bool HasInput() const override { return input != 0; }
    // Rebuilds texts from optionsText: one option per non-empty line, blanks around it removed.
    void SplitTexts();

    // The defaults, but 11 text lines.
    void ResetForImport() override;
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    std::string label;
    int32_t type = questTypeText;
    std::string variable;
    int32_t input = 1;
    int32_t longformat = 0;
    int32_t emptyallowed = 0;
    double min = 0.0;
    double max = 1.0;
    double inc = 1.0;
    int32_t numtextlines = 1;
    int32_t spacearoundmiddleradiobutton = 0;
    std::string optionsText;
    std::vector<std::string> texts;

private:
    void CopyFields(const EEXQuesterItem& other);
    // True for a radioline with exactly two options (shown as "first,second").
    bool IsTwoOptionRadioLine() const;
};

// A layout ruler of a question form: four size texts and the pixels last resolved from them.
class EEXQuesterRuler : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXQuesterRuler)
public:
    EEXQuesterRuler() = default;
    EEXQuesterRuler(const EEXQuesterRuler& other);
    EEXQuesterRuler& operator=(const EEXQuesterRuler& other);
    EEXQuesterRuler* Clone() const override { return new EEXQuesterRuler(*this); }

    void Serialize(CVersionArchive& ar) override;
    // Resolves the borders against width and space and label size against what the borders
    // leave; the first size that fails is shown and the result is false.
    bool ResolveSizes(int32_t width);

    void ResetForImport() override;
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    std::string GetLabel() const override;
    std::string GetDescription() const override;

    std::string leftborder = "5p";
    int32_t leftborderPixels = 5;
    std::string rightborder = "5p";
    int32_t rightborderPixels = 5;
    std::string space = "7p";
    int32_t spacePixels = 7;
    std::string labelsize = "61%";
    int32_t labelsizePixels = 0;

private:
    void CopyFields(const EEXQuesterRuler& other);
};

// The button of a question form.
class EEXQuesterButton : public EEXStageTreeItem {
    VX_DECLARE_CLASS(EEXQuesterButton)
public:
    EEXQuesterButton() = default;
    EEXQuesterButton(const EEXQuesterButton& other);
    EEXQuesterButton& operator=(const EEXQuesterButton& other);
    EEXQuesterButton* Clone() const override { return new EEXQuesterButton(*this); }

    void Serialize(CVersionArchive& ar) override;
    void ResetForImport() override { name.clear(); }
    void ExportText(EEXExportFile& file) const override;
    bool ImportOption(EEXImportFile& file, const std::string& identifier) override;

    bool Check(EEXStageTreeItemPath* path, CMultiVarTable& tables,
               CTreePosition& position) override;
    std::string GetDescription() const override { return name; }

    std::string name = "OK";
};
