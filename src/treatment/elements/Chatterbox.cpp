/*
 * Builds and copies the chat box and manages the life of its record cursor. The cursor depends on
 * the box's texts, so copying sets those first and makes the cursor last. A copy never takes over
 * the source's cursor.
 */
#include "treatment/elements/Chatterbox.h"

#include "calc/lang/VarTableCursor.h"

VX_IMPLEMENT_CLASS(EEXChatterbox, EEXWindow)

EEXChatterbox::EEXChatterbox()
{
    m_name = "Chat box";
    CreateCursor();
}

EEXChatterbox::EEXChatterbox(const EEXChatterbox& other) : EEXWindow() { CopyFrom(other, false); }

EEXChatterbox& EEXChatterbox::operator=(const EEXChatterbox& other)
{
    CopyFrom(other, false);
    return *this;
}

// Defined here because unique_ptr needs the complete CVarTableCursor, which the header only
// declares.
EEXChatterbox::~EEXChatterbox() = default;

void EEXChatterbox::CopyFrom(const EEXChatterbox& source, bool withoutChildren)
{
    if (&source == this)
        return;
    EEXWindow::CopyFrom(source, withoutChildren);
    table = source.table;
    inputvariable = source.inputvariable;
    inputlength = source.inputlength;
    inputnumlines = source.inputnumlines;
    condition = source.condition;
    outputtext = source.outputtext;
    outputtextwrap = source.outputtextwrap;
    outputtextcentered = source.outputtextcentered;
    m_checkers.CopyFrom(source.m_checkers, withoutChildren);
    m_programs.CopyFrom(source.m_programs, withoutChildren);
    DeleteCursor();
    CreateCursor();
}

void EEXChatterbox::CreateCursor()
{
    // Assigning destroys the previous cursor, so pointers taken earlier from GetCursor dangle.
    m_cursor = std::make_unique<CVarTableCursor>(table, condition, m_sortText);
}

void EEXChatterbox::DeleteCursor() { m_cursor.reset(); }
