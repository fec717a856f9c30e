#pragma once
// What the standard database needs of the main view's result list.
//
// The view installs its implementation with SetStdDbViewAccess; without one
// the standard database sees an empty result list (no parameter columns, no
// selected rows) and the refresh calls do nothing.

#include <QStringList>
#include <vector>

class CColor;

class IStdDbViewAccess
{
public:
    virtual ~IStdDbViewAccess() = default;

    // Captions of the result list's columns from column 4 on, in order.
    virtual QStringList ResultColumnCaptions() const { return {}; }

    // Command "add to standard database": walks the selected rows in list
    // order, deselects each, and keeps one row index per run of rows that
    // carry the same record (m_arrSelectedRows). False when no row was
    // selected (nothing changes then).
    virtual bool CollectSelectedRows() { return false; }
    // The row indices kept by the last CollectSelectedRows.
    virtual std::vector<unsigned> SelectedRows() const { return {}; }

    // The record of a result-list row: the document's standard colour for
    // the standard's row (not to be deleted), else a new colour under
    // illuminant/observer set 1 without a standard, which the caller deletes.
    // flag is 0 (and the result null) for a row that is not there.
    virtual CColor* GetRowColor(int row, int& flag) { (void)row; flag = 0; return nullptr; }

    // A stored record became the document's standard.
    virtual void SetStdFromLibrary() {}
    virtual void RebuildResultList() {}
    virtual void RefreshDisplays() {}
};

// The installed access (a no-op one when none is installed).
IStdDbViewAccess& StdDbViewAccess();
// Installs an access (not owned); nullptr removes it.
void SetStdDbViewAccess(IStdDbViewAccess* access);
