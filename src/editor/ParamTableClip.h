#pragma once
// The editor's clipboard: the application keeps at most one payload at a time (an EEXClip), and
// the system clipboard is not used. Setting a payload deletes the one before; a payload is
// handed out only to a caller that asks for its class. The parameter table's payloads are a
// block of parameter objects (EEXPTableClip) and a block of group numbers
// (EEXLong2DArrayClip); neither has a stored form.
//
// User-interface thread only.

#include "core/EEXObject.h"
#include "core/Matrices.h"
#include "treatment/Params.h"

#include <cstdint>
#include <memory>
#include <vector>

// The base of the clipboard payloads; no data of its own.
class EEXClip : public EEXObject {
    VX_DECLARE_CLASS(EEXClip)
public:
    EEXClip() = default;
    ~EEXClip() override = default;
};

// A copied block of the parameter table: its cells are copies of the copied objects, period
// parameters and subject parameters alike, rows x columns of the block, row by row. A cell is
// never null.
class EEXPTableClip : public EEXClip {
    VX_DECLARE_CLASS(EEXPTableClip)
public:
    int32_t GetRows() const { return m_rows; }
    int32_t GetColumns() const { return m_columns; }
    // The block's cell (row, column); CInvalidArgException outside the block.
    const CParam& GetAt(int32_t row, int32_t column) const;
    // Sets the block to rows x columns of the cells in row order (rows x columns of them).
    void SetBlock(int32_t rows, int32_t columns, std::vector<std::unique_ptr<CParam>> cells);

private:
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    std::vector<std::unique_ptr<CParam>> m_cells;
};

// A copied block of group numbers, rows x columns of the block.
class EEXLong2DArrayClip : public EEXClip {
    VX_DECLARE_CLASS(EEXLong2DArrayClip)
public:
    CLong2DArray m_groups;
};

// The application's payload: replaces (and deletes) the one before; null empties it.
void SetEditorClipboard(std::unique_ptr<EEXClip> clip);
// The payload when it is of class T (or derived), else null.
EEXClip* GetEditorClipboardObject();
template <class T>
T* GetEditorClipboard()
{
    return dynamic_cast<T*>(GetEditorClipboardObject());
}
