#pragma once
// The property forms of the questionnaire elements: ruler, button, address form, question form
// and question. Each copies the element's fields into its members when it is made; OK builds a
// temporary element of the class from the members, runs its check without an element path in a
// copy of the variables table, and only when the check passes copies the temporary element into
// the edited one (the edited element keeps its id). A refused OK leaves element and tables as
// they were and the form open with what was typed.
//
// The question form parses its program and checks the parse in a copy of the variables table
// before the element check, so that a faulty program is reported by the language's own messages.
//
// The question form shows only the fields that make sense for the type, Input and Wide states
// shown (ApplyTypeLayout): when it opens and after every click on a type button, on Input or on
// Wide. Hidden fields keep and exchange their values like shown ones.

#include "dialogs/ElementForms.h"
#include "editor/QuesterItemLayout.h"

#include <cstdint>
#include <string>

class EEXQuesterAdress;
class EEXQuesterButton;
class EEXQuesterItem;
class EEXQuesterQuestionnaire;
class EEXQuesterRuler;

class CQuesterRulerForm : public CElementCheckForm<EEXQuesterRuler> {
public:
    enum : int32_t {
        idLeftBorder = 1022,
        idRightBorder = 1023,
        idSpace = 1024,
        idLabelSize = 1025
    };
    CQuesterRulerForm(EEXQuesterRuler& ruler, const CElementEditContext& context);

    std::string m_leftBorder;
    std::string m_rightBorder;
    std::string m_space;
    std::string m_labelSize;

protected:
    void Fill(EEXQuesterRuler& temporary) const override;
};

class CQuesterButtonForm : public CElementCheckForm<EEXQuesterButton> {
public:
    enum : int32_t { idName = 1067 };
    CQuesterButtonForm(EEXQuesterButton& button, const CElementEditContext& context);

    std::string m_name;

protected:
    void Fill(EEXQuesterButton& temporary) const override;
};

// The address form's fourteen texts; its name is not edited and stays as it is.
class CQuesterAdressForm : public CElementCheckForm<EEXQuesterAdress> {
public:
    enum : int32_t {
        idTitle = 1022,
        idFirstName = 1023,
        idLastName = 1024,
        idStreet = 1025,
        idZipCode = 1026,
        idLocation = 1027,
        idTelephone = 1028,
        idEmail = 1029,
        idFurtherQuestion = 1030,
        idFurtherYes = 1031,
        idFurtherNo = 1032,
        idHelpLabel = 1033,
        idHelpText = 1034,
        idButton = 1243,
    };
    CQuesterAdressForm(EEXQuesterAdress& adress, const CElementEditContext& context);

    std::string m_title;
    std::string m_firstName;
    std::string m_lastName;
    std::string m_street;
    std::string m_zipCode;
    std::string m_location;
    std::string m_telephone;
    std::string m_email;
    std::string m_furtherQuestion;
    std::string m_furtherYes;
    std::string m_furtherNo;
    std::string m_helpLabel;
    std::string m_helpText;
    std::string m_button;

protected:
    void Fill(EEXQuesterAdress& temporary) const override;
};

class CQuesterQuestionnaireForm : public CElementCheckForm<EEXQuesterQuestionnaire> {
public:
    enum : int32_t { idName = 1067, idTitle = 1068, idProgram = 1069 };
    CQuesterQuestionnaireForm(EEXQuesterQuestionnaire& form, const CElementEditContext& context);

    std::string m_name;
    std::string m_title;
    std::string m_programText;

protected:
    // The program must parse and its parse pass its check in a copy of the variables table;
    // the parser and the check show their own messages.
    bool Precheck() override;
    void Fill(EEXQuesterQuestionnaire& temporary) const override;
};

class CQuesterItemForm : public CElementCheckForm<EEXQuesterItem> {
public:
    enum : int32_t {
        idLabel = 1158,
        idVariable = 1159,
        idMinimum = 1161,
        idMaximum = 1162,
        idResolution = 1160,
        idRows = 1165,
        idDistance = 1168,
        idOptions = 1022,
        idInput = 1157,
        idWide = 1244,
        idEmptyAllowed = 1241,
        // The type buttons, types 0 to 8 in this order; the group's value is the type.
        idNumber = 1245,
        idText = 1249,
        idRadio = 1250,
        idRadioLine = 1251,
        idButtons = 1112,
        idCheckbox = 1113,
        idSlider = 1253,
        idScrollbar = 1254,
        idRadioLineHeader = 1252,
    };
    CQuesterItemForm(EEXQuesterItem& item, const CElementEditContext& context);
    void OnControlChanged(int32_t id) override;

    // The control of a field of the layout.
    static int32_t ControlOf(EQuestionField field);

    std::string m_label;
    std::string m_variable;
    double m_min = 0.0;
    double m_max = 1.0;
    double m_inc = 1.0;
    int32_t m_rows = 1;
    int32_t m_distance = 0;
    std::string m_options;
    int32_t m_input = 1;
    int32_t m_wide = 0;
    int32_t m_emptyAllowed = 0;
    int32_t m_type = 1;

protected:
    void OnOpen() override;
    void Fill(EEXQuesterItem& temporary) const override;

private:
    // The layout for the type, Input and Wide states the controls show, into their visibility.
    void ApplyLayout();

    // The layout last applied: a type outside the known ones leaves it as it was.
    CQuestionDialogLayout m_layout;
};
