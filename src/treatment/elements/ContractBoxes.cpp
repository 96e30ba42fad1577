/*
 * Sets up and copies the boxes that work on table records. Copying runs down the class chain: each
 * CopyFrom calls the one of its base, then adds its own fields, and the assignment operators are
 * full copies with children. Each derived box also holds an object made from its texts, and the
 * two treat it differently: the creation box clones its parsed number of records, while the list
 * box builds a new cursor from the copied texts.
 */
#include "treatment/elements/ContractBoxes.h"

#include "calc/lang/CalcExpression.h"
#include "calc/lang/VarTableCursor.h"
#include "treatment/elements/ParsedTexts.h"

VX_IMPLEMENT_CLASS(EEXContractWorkWindow, EEXWindow)
VX_IMPLEMENT_CLASS(EEXMakeContractWindow, EEXContractWorkWindow)
VX_IMPLEMENT_CLASS(EEXShowContractWindow, EEXContractWorkWindow)

const char* TableLayoutName(int32_t layout)
{
    // The words belong to the text form, so changing one changes what is exported. For example, 2
    // gives "LIST" and 3 gives the empty text.
    switch (layout) {
    case tableLayoutHorizontal: return "HORIZONTAL";
    case tableLayoutVertical: return "VERTICAL";
    case tableLayoutList: return "LIST";
    default: return "";
    }
}

// ---- EEXContractWorkWindow ----------------------------------------------------------------------

EEXContractWorkWindow::~EEXContractWorkWindow() = default;

// Not virtual: the static type picks the version. Called on a list box through this class, it
// would replace the table but leave the cursor built from the old one.
void EEXContractWorkWindow::CopyFrom(const EEXContractWorkWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    table = source.table;
    buttonposition = source.buttonposition;
    buttonsequence = source.buttonsequence;
    emptyallowed = source.emptyallowed;
    allemptyallowed = source.allemptyallowed;
    m_items.CopyFrom(source.m_items, withoutChildren);
    m_buttons.CopyFrom(source.m_buttons, withoutChildren);
}

// ---- EEXMakeContractWindow ----------------------------------------------------------------------

EEXMakeContractWindow::EEXMakeContractWindow()
{
    m_name = "Contract maker";
    // Goes through the setter so that the parsed form exists from the start; assigning the text
    // alone would leave it null.
    SetNumRecords("1");
}

EEXMakeContractWindow& EEXMakeContractWindow::operator=(const EEXMakeContractWindow& other)
{
    CopyFrom(other, false);
    return *this;
}

EEXMakeContractWindow::~EEXMakeContractWindow() = default;

void EEXMakeContractWindow::CopyFrom(const EEXMakeContractWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    m_parsedNumRecords.reset();
    EEXContractWorkWindow::CopyFrom(source, withoutChildren);
    // Text and parsed form are set side by side, not through SetNumRecords, which would parse the
    // expression again.
    m_numrecords = source.m_numrecords;
    m_parsedNumRecords = CloneExpression(source.m_parsedNumRecords.get());
    tablelayout = source.tablelayout;
}

void EEXMakeContractWindow::SetNumRecords(const std::string& numrecords)
{
    m_numrecords = numrecords;
    m_parsedNumRecords = ParseElementExpression(numrecords);
}

void EEXMakeContractWindow::DeleteParsedExpressions() { m_parsedNumRecords.reset(); }

// ---- EEXShowContractWindow ----------------------------------------------------------------------

EEXShowContractWindow::EEXShowContractWindow() { InitDefaults(); }

EEXShowContractWindow::EEXShowContractWindow(int32_t layout)
{
    InitDefaults();
    // Has to follow InitDefaults, which sets the horizontal layout and the default name. The
    // cursor made there remains usable, since the layout is not one of its inputs.
    tablelayout = layout;
    if (layout == tableLayoutHorizontal || layout == tableLayoutVertical)
        m_name = "Contract table";
    else if (layout == tableLayoutList)
        m_name = "Contract list";
}

EEXShowContractWindow& EEXShowContractWindow::operator=(const EEXShowContractWindow& other)
{
    CopyFrom(other, false);
    return *this;
}

EEXShowContractWindow::~EEXShowContractWindow() = default;

void EEXShowContractWindow::InitDefaults()
{
    // The contract box class has no InitDefaults of its own, so the fields it adds are reset here,
    // next to those of the list box.
    EEXWindow::InitDefaults();
    table = "contracts";
    buttonposition = buttonBottomRight;
    buttonsequence = sequenceHorizontal;
    emptyallowed = 0;
    allemptyallowed = 0;
    m_name = "show contracts";
    ownervariable.clear();
    condition = "TRUE";
    sortfields.clear();
    tablelayout = tableLayoutHorizontal;
    scrollatstart = 0;
    scrollatEnd = 1;
    selectbest = 1;
    // Comes after the table, condition and sort fields are set, because the cursor is built from
    // their values at this moment.
    CreateCursor();
}

void EEXShowContractWindow::CopyFrom(const EEXShowContractWindow& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXContractWorkWindow::CopyFrom(source, withoutChildren);
    ownervariable = source.ownervariable;
    condition = source.condition;
    sortfields = source.sortfields;
    tablelayout = source.tablelayout;
    scrollatstart = source.scrollatstart;
    scrollatEnd = source.scrollatEnd;
    selectbest = source.selectbest;
    // By now the base copy has changed the table and the lines above the condition and sort
    // fields, so the old cursor no longer matches. Pointers obtained earlier from GetCursor become
    // invalid here.
    DeleteCursor();
    CreateCursor();
}

void EEXShowContractWindow::CreateCursor()
{
    m_cursor = std::make_unique<CVarTableCursor>(table, condition, sortfields);
}

// GetCursor returns null from here until a cursor is made again.
void EEXShowContractWindow::DeleteCursor() { m_cursor.reset(); }
