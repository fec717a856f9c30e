#pragma once
// A document with its view, in a temporary program folder whose setup.ini
// names the result-list columns of a test, the Simplified Chinese string
// tables of the build and scripted prompts.

#include "../app/test_doc_fixture.h"

#include "AppPaths.h"
#include "Color.h"
#include "KestrelDoc.h"
#include "KestrelView.h"
#include "Language.h"
#include "Prompt.h"
#include "RecordContext.h"
#include "SourceColor.h"
#include "StringTable.h"
#include "ViewServices.h"

#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace viewtest {

using testsupport::EnsureApplication;
using testsupport::WriteAll;

using doctest::Spectrum;
using doctest::TestFrame;

// setup.ini text with one result-list section per instrument family.
inline QByteArray ColumnsIni(const QStringList& bel, const QStringList& nor = {})
{
    QByteArray ini;
    const auto section = [&ini](const char* name, const QStringList& captions) {
        ini += QByteArray("[") + name + "]\r\nncount=" + QByteArray::number(captions.size()) + "\r\n";
        for (int i = 0; i < captions.size(); ++i)
            ini += QByteArray::number(i) + "=" + captions[i].toUtf8() + "\r\n";
    };
    section("strsetbel", bel);
    section("strsetnor", nor);
    return ini;
}

// The document fixture with the view made on first use.
class ViewFixture : public doctest::DocFixture
{
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        WriteColumns(Columns());
        ASSERT_TRUE(doc.OnNewDocument());
    }
    void TearDown() override
    {
        view.reset();
        DocFixture::TearDown();
    }

    // The columns of the tests unless one says otherwise.
    virtual QStringList Columns() const
    {
        return {QStringLiteral("L*"), QStringLiteral("DE*ab"), QStringLiteral("Milm"),
                QStringLiteral("700nm"), QStringLiteral("Haze")};
    }
    void WriteColumns(const QStringList& bel, const QStringList& nor = {})
    {
        ASSERT_TRUE(WriteAll(folder.path() + QStringLiteral("/setup.ini"), ColumnsIni(bel, nor)));
    }

    // Sets 2 and 3 (illuminant, observer; on or off).
    void UseSets(bool set2, bool set3)
    {
        doc.m_nGyType[0] = IllD65;
        doc.m_nDegreeMode[0] = Observer10;
        doc.m_nGyType[1] = IllA;
        doc.m_nDegreeMode[1] = Observer2;
        doc.m_nGyType[2] = IllF11;
        doc.m_nDegreeMode[2] = Observer10;
        doc.m_nDataStyle[0] = set2 ? 1 : 0;
        doc.m_nDataStyle[1] = set3 ? 1 : 0;
    }

    // A standard and samples of the given geometries.
    void MakeDocument(int standardMode, const std::vector<int>& sampleModes)
    {
        Spectrum sci(40.0f, 0.5f), sce(38.0f, 0.5f);
        doc.SetColorStandard(sci.v, sce.v, standardMode, 1700000000);
        for (size_t k = 0; k < sampleModes.size(); ++k) {
            frame.sampleName = QStringLiteral("S%1").arg(k + 1);
            Spectrum a(41.0f + float(k), 0.4f), b(39.0f + float(k), 0.3f);
            doc.AddColorSample(a.v, b.v, sampleModes[k], 1700000100 + int(k));
        }
    }

    // The view, made once the document is set up.
    CKestrelView& View()
    {
        if (!view) {
            view = std::make_unique<CKestrelView>(&doc, nullptr, ViewTimings{60000, 60000});
            view->resize(1400, 900);
        }
        return *view;
    }

    int ColumnOf(const QString& caption)
    {
        for (int c = 0; c < View().ResultColumnCount(); ++c)
            if (View().ResultColumnCaption(c) == caption)
                return c;
        return -1;
    }
    QString Cell(int row, const QString& caption) { return View().ResultCellText(row, ColumnOf(caption)); }

    void SelectRows(std::initializer_list<int> rows)
    {
        QTableView* list = View().m_listResult;
        list->clearSelection();
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<CKestrelView> view;
};

} // namespace viewtest
