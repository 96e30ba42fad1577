// The questionnaire elements: defaults, copies, stored form, tree rules, numbering and the
// size and option helpers.

#include "treatment/questionnaire/Quester.h"

#include "calc/lang/BuiltinSemantics.h"
#include "calc/lang/statements/CalcProgram.h"
#include "core/services/EEXApp.h"
#include "core/messages/Message.h"
#include "core/messages/MessageTexts.h"
#include "core/text/NumberText.h"
#include "treatment/elements/ParsedTexts.h"
#include "treatment/elements/TreatmentStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Gives the questionnaire screens and their elements value semantics, an archive form and the
// derived data they carry. Copy constructors and assignments of the two forms run through
// CopyFrom, those of items and rulers through CopyFields, so a new field has to be added there as
// well as in Serialize. Serialize works in both directions, which makes its call order the stored
// layout; version tests cover fields that older archives lack. Some state is derived from entered
// text: the parsed program from the program text, an item's option list from optionsText through
// SplitTexts, and a ruler's pixels from its size texts through ResolveSizes.
VX_IMPLEMENT_CLASS(EEXQuesterScreen, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXQuesterQuestionnaire, EEXQuesterScreen)
VX_IMPLEMENT_CLASS(EEXQuesterAdress, EEXQuesterScreen)
VX_IMPLEMENT_CLASS(EEXQuesterItem, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXQuesterRuler, EEXStageTreeItem)
VX_IMPLEMENT_CLASS(EEXQuesterButton, EEXStageTreeItem)

namespace {
// Indexed by the EQuesterItemType value, so the order must match the enum: "radioline" stands at
// index 3 because questTypeRadioLine is 3. The type is archived as this number, so reordering
// would change the meaning of stored items.
constexpr const char* kItemTypeNames[] = {"number",    "text",      "radio",
                                          "radioline", "button",    "checkbox",
                                          "slider",    "scrollbar", "radiolineheader"};
// Must equal the number of names above; both lookups use it as their bound.
constexpr int32_t kItemTypeCount = 9;

// The archive versions from which the fields are stored.
constexpr int32_t kProgramsAndAddressItemsSince = 16;
constexpr int32_t kDoubleRangesSince = 22;

// The field labels of an address form that make it ask for something.
constexpr std::string EEXQuesterAdress::*kAddressFields[] = {
    &EEXQuesterAdress::firstnametext, &EEXQuesterAdress::lastnametext,
    &EEXQuesterAdress::streettext,    &EEXQuesterAdress::zipcodetext,
    &EEXQuesterAdress::locationtext,  &EEXQuesterAdress::teltext,
    &EEXQuesterAdress::emailtext};

// Tests by dynamic_cast, so an object of a class derived from T matches too.
template <class T>
bool IsA(const EEXStageTreeItem& element)
{
    return dynamic_cast<const T*>(&element) != nullptr;
}

// Archives older than kDoubleRangesSince hold the value as a float, later ones as a double. The
// float branch only reads, so it relies on StoredSince being true whenever the archive is being
// written.
void SerializeRange(CVersionArchive& ar, double& value)
{
    if (!StoredSince(ar, kDoubleRangesSince))
        value = RoundFloatToDouble(ar.ReadFloat());
    else
        SerializeDouble(ar, value);
}
}  // namespace

const char* ItemTypeName(int32_t type)
{
    // The range test comes before the indexing because an item's type is a plain int32_t loaded
    // from the archive without validation.
    return type >= 0 && type < kItemTypeCount ? kItemTypeNames[type] : "UNKNOWN";
}

bool ParseItemType(const std::string& word, int32_t& value)
{
    // The index of the matching name is itself the type value, for example "slider" gives 6.
    for (int32_t i = 0; i < kItemTypeCount; ++i)
        if (word == kItemTypeNames[i]) {
            value = i;
            return true;
        }
    return false;
}

// Works in three steps: the last character selects the unit, the rest is read as a number, and the
// result is converted only after a range test. Both borders and the two inner sizes of a ruler go
// through here, the inner ones with a width already reduced by the borders.
bool ResolveRulerSize(const std::string& text, int32_t width, int32_t& pixels)
{
    // Set before any test, so each early return leaves a defined 0 behind.
    pixels = 0;
    if (text.empty())
        return false;
    if (text == "0")
        return true;
    // Reading the last character needs a non-empty text, which the test above ensures.
    const char unit = text.back();
    double number = 0;
    double result = 0;
    if (unit == '%' || unit == 'p') {
        if (!StringToReal(std::string_view(text).substr(0, text.size() - 1), number))
            return false;
        // The two units round differently. "50%" of width 81 is 40.5 and truncates to 40, while
        // "2.5p" becomes floor(3.0) = 3 and "-2.5p" becomes floor(-2.0) = -2.
        result =
            unit == '%' ? std::trunc(double(width) * number / 100.0) : std::floor(number + 0.5);
    } else if (!StringToReal(text, number) || number != 0) {
        // Without a unit only zero passes: "0.0" leaves result at 0 and succeeds, while "12" fails
        // because it does not say whether pixels or percent are meant.
        return false;
    }
    // A size beyond the pixel range has no pixel value (and its conversion no meaning).
    if (!std::isfinite(result) || result < double(std::numeric_limits<int32_t>::min()) ||
        result > double(std::numeric_limits<int32_t>::max()))
        return false;
    pixels = static_cast<int32_t>(result);
    return true;
}

// ---- Screens ------------------------------------------------------------------------------------

EEXQuesterScreen::EEXQuesterScreen(const EEXQuesterScreen& other)
    : EEXStageTreeItem(), name(other.name)
{
    // The base part is default constructed and then filled by CopyFrom, the same call the
    // assignment operator uses.
    EEXStageTreeItem::CopyFrom(other);
}

EEXQuesterScreen& EEXQuesterScreen::operator=(const EEXQuesterScreen& other)
{
    EEXStageTreeItem::CopyFrom(other);
    name = other.name;
    return *this;
}

void EEXQuesterScreen::Serialize(CVersionArchive& ar) { SerializeString(ar, name); }

// Constructor and destructor are defined here because the header only forward-declares
// CCalcProgram, and destroying the unique_ptr member needs the complete type.
EEXQuesterQuestionnaire::EEXQuesterQuestionnaire() = default;
EEXQuesterQuestionnaire::~EEXQuesterQuestionnaire() = default;

EEXQuesterQuestionnaire::EEXQuesterQuestionnaire(const EEXQuesterQuestionnaire& other)
    : EEXQuesterScreen()
{
    CopyFrom(other, false);
}

EEXQuesterQuestionnaire& EEXQuesterQuestionnaire::operator=(const EEXQuesterQuestionnaire& other)
{
    CopyFrom(other, false);
    return *this;
}

// The one place that copies a question form. The base assignment brings over the tree item part
// and the name; the rest follows field by field.
void EEXQuesterQuestionnaire::CopyFrom(const EEXQuesterQuestionnaire& other, bool withoutChildren)
{
    // Without this test a self-assignment would rebuild the child list from the very list being
    // replaced.
    if (&other == this)
        return;
    EEXQuesterScreen::operator=(other);
    title = other.title;
    m_programText = other.m_programText;
    // The parsed program has a single owner, so the copy gets its own clone. Cloning rather than
    // parsing the text again also carries over a program installed by SetParsedProgram. The
    // pointer is null when the text did not parse.
    m_parsedProgram = CloneProgram(other.m_parsedProgram.get());
    children.CopyFrom(other.children, withoutChildren);
}

EEXQuesterQuestionnaire* EEXQuesterQuestionnaire::Clone() const
{
    return CloneWithCopyBody(*this, false);
}

EEXQuesterQuestionnaire* EEXQuesterQuestionnaire::CloneWithoutChildren() const
{
    return CloneWithCopyBody(*this, true);
}

// Text and parsed program change together here; setting m_programText alone would leave the old
// program in force.
void EEXQuesterQuestionnaire::SetProgramText(const std::string& text)
{
    m_programText = text;
    m_parsedProgram = ParseElementProgram(text);
}

// Takes ownership and leaves m_programText untouched, so the caller must pass the parse of the
// text that is set, or null if that text does not parse.
void EEXQuesterQuestionnaire::SetParsedProgram(std::unique_ptr<CCalcProgram> program)
{
    m_parsedProgram = std::move(program);
}

// Writes the name itself instead of calling the base Serialize; the order is name, title, program
// text, children.
void EEXQuesterQuestionnaire::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, name);
    SerializeString(ar, title);
    // The directions are split because only the text is stored: loading has to rebuild the parsed
    // program from it.
    if (ar.IsStoring()) {
        ar.WriteString(m_programText);
    } else {
        std::string text;
        // An older archive has no program text at this place. Reading one anyway would consume the
        // data of the children that follow, so the text stays empty instead.
        if (StoredSince(ar, kProgramsAndAddressItemsSince))
            text = ar.ReadString();
        m_programText = text;
        m_parsedProgram = ParseStoredProgram(text);
    }
    // The class list names the same three kinds as CanContain; a new kind of child has to be added
    // to both.
    SerializeElementList(ar, children,
                         {VX_RUNTIME_CLASS(EEXQuesterRuler), VX_RUNTIME_CLASS(EEXQuesterButton),
                          VX_RUNTIME_CLASS(EEXQuesterItem)});
}

bool EEXQuesterQuestionnaire::CanContain(const EEXStageTreeItem& child) const
{
    return IsA<EEXQuesterRuler>(child) || IsA<EEXQuesterButton>(child) ||
           IsA<EEXQuesterItem>(child);
}

// The form is numbered before its children, and both calls share counter and index, so numbering
// runs on from the form into its list.
void EEXQuesterQuestionnaire::AssignIds(int32_t& counter, EEXStageTreeItemRefArray& index)
{
    EEXStageTreeItem::AssignIds(counter, index);
    children.AssignIds(counter, index);
}

// Counts button elements as well as items whose type is questTypeButton. A form with one button
// element, two items of that type and a ruler gives 3.
int32_t EEXQuesterQuestionnaire::CountButtons() const
{
    int32_t count = 0;
    for (int i = 0; i < children.GetSize(); ++i) {
        const EEXStageTreeItem* child = children.GetItem(i);
        if (IsA<EEXQuesterButton>(*child))
            ++count;
        else if (const auto* item = dynamic_cast<const EEXQuesterItem*>(child);
                 item && item->type == questTypeButton)
            ++count;
    }
    return count;
}

// Goes through SetProgramText so that the parsed program is replaced along with the text. The
// children are deleted too, so an import into a used form does not append to its old list.
void EEXQuesterQuestionnaire::ResetForImport()
{
    name.clear();
    title.clear();
    SetProgramText("");
    children.DeleteAll();
}

// ---- Address form -------------------------------------------------------------------------------

const EEXQuesterAdress::CNamedText EEXQuesterAdress::kTexts[14] = {
    {"title", &EEXQuesterAdress::title},
    {"firstnametext", &EEXQuesterAdress::firstnametext},
    {"lastnametext", &EEXQuesterAdress::lastnametext},
    {"streettext", &EEXQuesterAdress::streettext},
    {"zipcodetext", &EEXQuesterAdress::zipcodetext},
    {"locationtext", &EEXQuesterAdress::locationtext},
    {"teltext", &EEXQuesterAdress::teltext},
    {"emailtext", &EEXQuesterAdress::emailtext},
    {"furtherexpquestiontext", &EEXQuesterAdress::furtherexpquestiontext},
    {"furtherexpyestext", &EEXQuesterAdress::furtherexpyestext},
    {"furtherexpnotext", &EEXQuesterAdress::furtherexpnotext},
    {"buttontext", &EEXQuesterAdress::buttontext},
    {"helplabel", &EEXQuesterAdress::helplabel},
    {"helptext", &EEXQuesterAdress::helptext},
};

// Looks the texts up in the application's message table, so the application object must be
// available before an address form is default constructed.
EEXQuesterAdress::EEXQuesterAdress()
{
    const EEXApp& app = GetApp();
    name = app.GetMessage(msgAddressTitle);
    title = app.GetMessage(msgAddressLabel);
    firstnametext = app.GetMessage(msgFirstName);
    lastnametext = app.GetMessage(msgSurname);
    streettext = app.GetMessage(msgStreet);
    zipcodetext = app.GetMessage(msgPostalCode);
    locationtext = app.GetMessage(msgTown);
    teltext = app.GetMessage(msgTelephone);
    emailtext = app.GetMessage(msgEmail);
    furtherexpquestiontext = app.GetMessage(msgFurtherExperiments);
    furtherexpyestext = app.GetMessage(msgYes);
    furtherexpnotext = app.GetMessage(msgNo);
    buttontext = app.GetMessage(msgContinueButton);
    helplabel = app.GetMessage(msgHelpButton);
    helptext = app.GetMessage(msgAddressIntro);
}

// Builds on the plain base constructor, so no message texts are looked up; the strings start empty
// and CopyFrom fills them.
EEXQuesterAdress::EEXQuesterAdress(const EEXQuesterAdress& other) : EEXQuesterScreen()
{
    CopyFrom(other, false);
}

EEXQuesterAdress& EEXQuesterAdress::operator=(const EEXQuesterAdress& other)
{
    CopyFrom(other, false);
    return *this;
}

void EEXQuesterAdress::CopyFrom(const EEXQuesterAdress& other, bool withoutChildren)
{
    if (&other == this)
        return;
    EEXQuesterScreen::operator=(other);
    // The table drives copying, storing and resetting alike. A text left out of kTexts would be
    // skipped by all three.
    for (const CNamedText& text : kTexts)
        this->*text.field = other.*text.field;
    children.CopyFrom(other.children, withoutChildren);
}

EEXQuesterAdress* EEXQuesterAdress::Clone() const { return CloneWithCopyBody(*this, false); }

EEXQuesterAdress* EEXQuesterAdress::CloneWithoutChildren() const
{
    return CloneWithCopyBody(*this, true);
}

// The texts are stored without keywords, so the order of kTexts is part of the archive layout and
// must not change.
void EEXQuesterAdress::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, name);
    for (const CNamedText& text : kTexts)
        SerializeString(ar, this->*text.field);
    // Before this version an address form had no stored items. Clearing the list keeps children
    // from an earlier state out of the loaded form.
    if (StoredSince(ar, kProgramsAndAddressItemsSince))
        SerializeElementList(ar, children, VX_RUNTIME_CLASS(EEXQuesterItem));
    else
        children.DeleteAll();
}

bool EEXQuesterAdress::CanContain(const EEXStageTreeItem& child) const
{
    return IsA<EEXQuesterItem>(child);
}

// Looks only at the labels in kAddressFields; the title, the further-experiments texts, the button
// and the help texts do not count.
bool EEXQuesterAdress::HasFields() const
{
    for (const auto field : kAddressFields)
        if (!(this->*field).empty())
            return true;
    return false;
}

void EEXQuesterAdress::ResetForImport()
{
    // The name belongs to the base class and is not in kTexts, so it is cleared separately.
    name.clear();
    for (const CNamedText& text : kTexts)
        (this->*text.field).clear();
}

// ---- Item ---------------------------------------------------------------------------------------

EEXQuesterItem::EEXQuesterItem(const EEXQuesterItem& other) : EEXStageTreeItem()
{
    CopyFields(other);
}

EEXQuesterItem& EEXQuesterItem::operator=(const EEXQuesterItem& other)
{
    if (&other != this)
        CopyFields(other);
    return *this;
}

// Lists the fields by hand, so a new member that is not added here silently keeps its old value on
// assignment and its default in a copy.
void EEXQuesterItem::CopyFields(const EEXQuesterItem& other)
{
    EEXStageTreeItem::CopyFrom(other);
    label = other.label;
    type = other.type;
    variable = other.variable;
    input = other.input;
    longformat = other.longformat;
    emptyallowed = other.emptyallowed;
    min = other.min;
    max = other.max;
    inc = other.inc;
    numtextlines = other.numtextlines;
    spacearoundmiddleradiobutton = other.spacearoundmiddleradiobutton;
    optionsText = other.optionsText;
    texts = other.texts;
}

// Both optionsText and the split texts are stored. Loading takes the list as it was saved and does
// not call SplitTexts.
void EEXQuesterItem::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, label);
    SerializeInt32(ar, type);
    SerializeString(ar, variable);
    SerializeInt16(ar, input);
    SerializeInt16(ar, longformat);
    SerializeInt16(ar, emptyallowed);
    SerializeRange(ar, min);
    SerializeRange(ar, max);
    SerializeRange(ar, inc);
    SerializeInt32(ar, numtextlines);
    SerializeInt32(ar, spacearoundmiddleradiobutton);
    SerializeString(ar, optionsText);
    SerializeStringArray(ar, texts);
    // Holds a place in the stored layout; dropping the call would shift everything that follows
    // the item in the archive.
    SerializeReservedText(ar, "");
}

// Cuts one line per round and then strips leading white space from the remainder, which also
// swallows blank lines because line feeds count as white space. "  yes \n\n no\n" gives "yes" and
// "no". Blanks inside a line stay. An options text that is empty or all blank leaves the list
// empty.
void EEXQuesterItem::SplitTexts()
{
    static constexpr const char* kWhiteSpace = " \t\r\n\f\v";
    texts.clear();
    std::string rest = optionsText;
    rest.erase(0, rest.find_first_not_of(kWhiteSpace) == std::string::npos
                      ? rest.size()
                      : rest.find_first_not_of(kWhiteSpace));
    while (!rest.empty()) {
        const size_t feed = rest.find('\n');
        // Without a further line feed, feed is npos and substr takes the whole remainder as the
        // last line.
        std::string line = rest.substr(0, feed);
        rest = feed == std::string::npos ? std::string() : rest.substr(feed + 1);
        line.erase(line.find_last_not_of(kWhiteSpace) + 1);
        const size_t start = rest.find_first_not_of(kWhiteSpace);
        rest.erase(0, start == std::string::npos ? rest.size() : start);
        if (!line.empty())
            texts.push_back(line);
    }
}

// Assigning a fresh item runs CopyFields, so the tree item part is copied from the new object as
// well.
void EEXQuesterItem::ResetForImport()
{
    *this = EEXQuesterItem();
    numtextlines = 11;
}

// GetDescription and GetLabel index texts[0] and texts[1] on the strength of this test, so the
// size comparison must stay.
bool EEXQuesterItem::IsTwoOptionRadioLine() const
{
    return type == questTypeRadioLine && texts.size() == 2;
}

// ---- Ruler --------------------------------------------------------------------------------------

EEXQuesterRuler::EEXQuesterRuler(const EEXQuesterRuler& other) : EEXStageTreeItem()
{
    CopyFields(other);
}

EEXQuesterRuler& EEXQuesterRuler::operator=(const EEXQuesterRuler& other)
{
    if (&other != this)
        CopyFields(other);
    return *this;
}

// Copies texts and pixels together, so the copy keeps the sizes last resolved without needing a
// width.
void EEXQuesterRuler::CopyFields(const EEXQuesterRuler& other)
{
    EEXStageTreeItem::CopyFrom(other);
    leftborder = other.leftborder;
    leftborderPixels = other.leftborderPixels;
    rightborder = other.rightborder;
    rightborderPixels = other.rightborderPixels;
    space = other.space;
    spacePixels = other.spacePixels;
    labelsize = other.labelsize;
    labelsizePixels = other.labelsizePixels;
}

void EEXQuesterRuler::Serialize(CVersionArchive& ar)
{
    SerializeString(ar, leftborder);
    SerializeInt32(ar, leftborderPixels);
    SerializeString(ar, rightborder);
    SerializeInt32(ar, rightborderPixels);
    SerializeString(ar, space);
    SerializeInt32(ar, spacePixels);
    SerializeString(ar, labelsize);
    SerializeInt32(ar, labelsizePixels);
}

// Works on local values and assigns the members only when all four sizes resolve, so a failure
// leaves the previous pixels intact. The default texts at width 100 give borders of 5 and 5, an
// inner width of 90, a space of 7 and a label size of 54 (61% of 90 is 54.9, truncated).
bool EEXQuesterRuler::ResolveSizes(int32_t width)
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t between = 0;
    int32_t label = 0;
    const char* failed = nullptr;
    // The borders have to come first, because space and label size are percentages of what they
    // leave.
    if (!ResolveRulerSize(leftborder, width, left))
        failed = "left border";
    else if (!ResolveRulerSize(rightborder, width, right))
        failed = "right border";
    else {
        // What the borders leave, computed wide so that no size text can make it overflow.
        const int64_t inner = int64_t(width) - right - left;
        // Clamped before the narrowing cast, since large borders can push the difference outside
        // the int32_t range.
        const int32_t innerWidth = static_cast<int32_t>(std::clamp<int64_t>(
            inner, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        if (!ResolveRulerSize(space, innerWidth, between))
            failed = "space";
        else if (!ResolveRulerSize(labelsize, innerWidth, label))
            failed = "labelsize";
    }
    if (failed) {
        ShowMessage(std::string("Error in ") + failed + ". Give a number and unit (p or %).");
        return false;
    }
    leftborderPixels = left;
    rightborderPixels = right;
    spacePixels = between;
    labelsizePixels = label;
    return true;
}

// Empties the texts only; the pixel fields keep their values until ResolveSizes next succeeds.
void EEXQuesterRuler::ResetForImport()
{
    leftborder.clear();
    rightborder.clear();
    space.clear();
    labelsize.clear();
}

// ---- Button -------------------------------------------------------------------------------------

EEXQuesterButton::EEXQuesterButton(const EEXQuesterButton& other)
    : EEXStageTreeItem(), name(other.name)
{
    EEXStageTreeItem::CopyFrom(other);
}

EEXQuesterButton& EEXQuesterButton::operator=(const EEXQuesterButton& other)
{
    EEXStageTreeItem::CopyFrom(other);
    name = other.name;
    return *this;
}

void EEXQuesterButton::Serialize(CVersionArchive& ar) { SerializeString(ar, name); }
