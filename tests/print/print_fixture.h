#pragma once
// A document with its view and a main frame that holds the print columns,
// the report written to PDF (A4, 600 dpi, no margins: one report unit is one
// pixel of a 100-dpi rendering) and read back with poppler's tools.

#include "../view/view_fixture.h"

#include "MainFrm.h"
#include "ReportCommon.h"
#include "ReportDC.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace printtest {

using viewtest::Spectrum;

// Runs a tool; its standard output.
inline QByteArray RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return p.readAllStandardOutput();
}

class PrintFixture : public viewtest::ViewFixture
{
protected:
    void SetUp() override
    {
        viewtest::ViewFixture::SetUp();
        mainFrame = std::make_unique<CMainFrame>();
        mainFrame->m_pDoc = &doc;
        SetPrintColumns({});
    }
    void TearDown() override
    {
        mainFrame.reset();
        viewtest::ViewFixture::TearDown();
    }

    void SetPrintColumns(const QStringList& columns)
    {
        for (int i = 0; i < CMainFrame::kPrintParamCapacity; ++i)
            mainFrame->m_strPrintParams[size_t(i)] = i < columns.size() ? columns[i] : QString();
        mainFrame->m_nPrintParamCount = int(columns.size());
    }

    // A standard of a geometry and n samples of one geometry.
    void MakeSeries(int standardMode, int n, int sampleMode)
    {
        MakeDocument(standardMode, std::vector<int>(size_t(n), sampleMode));
    }

    // The report of the view's chosen kind as a PDF; its path.
    QString WritePdf(const QString& name = QStringLiteral("report.pdf"))
    {
        const QString path = folder.path() + u'/' + name;
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        EXPECT_TRUE(View().PrintPages(writer));
        return path;
    }

    static int PageCount(const QString& pdf)
    {
        const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QString Text(const QString& pdf, int page = 0)
    {
        QStringList args;
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
        args << pdf << QStringLiteral("-");
        return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), args));
    }
    // Page rendered at 100 dpi (one unit a pixel).
    QImage Render(const QString& pdf, int page = 1)
    {
        const QString stem = folder.path() + QStringLiteral("/page%1").arg(page);
        RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
        return QImage(stem + QStringLiteral(".png"));
    }

    // Sample i as the reports build it: under set 1 against a copy of the
    // standard.
    struct Compared
    {
        std::unique_ptr<CColor> standard;
        std::unique_ptr<CColor> sample;
    };
    Compared SampleAsPrinted(int i)
    {
        Compared c;
        c.standard = report::StandardCopy(doc, doc.m_nDegreeMode[0], doc.m_nGyType[0]);
        c.sample = report::SampleColorOf(doc, *doc.m_listSamples[i], c.standard.get());
        return c;
    }

    // The graphics-and-text report with one chart page (a member flag of
    // the view), rendered.
    QImage RenderChartPage(signed char CKestrelView::*flag)
    {
        CKestrelView& v = View();
        v.m_cReportKind = CKestrelView::kReportGraphics;
        v.*flag = 1;
        return Render(WritePdf());
    }

    std::unique_ptr<CMainFrame> mainFrame;
};

} // namespace printtest
