/*
 * Adapter that gives the standard-database code IStdDbViewAccess over one CKestrelView, whose
 * result list and displays it reads and drives.
 */
#pragma once
// The standard database's access to the main view's result list.

#include "StdDbViewAccess.h"

class CKestrelView;

class CViewStdDbAccess : public IStdDbViewAccess
{
public:
    explicit CViewStdDbAccess(CKestrelView* view) : m_pView(view) {}

    QStringList ResultColumnCaptions() const override;
    bool CollectSelectedRows() override;
    std::vector<unsigned> SelectedRows() const override;
    CColor* GetRowColor(int row, int& flag) override;
    void SetStdFromLibrary() override;
    void RebuildResultList() override;
    void RefreshDisplays() override;

private:
    // Every method dereferences this without a check.
    CKestrelView* m_pView;
};
