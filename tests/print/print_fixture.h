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
    if (!p.waitForFinished(-1))
        return {};
    return p.readAllStandardOutput();
}

// A word of a PDF page as pdftotext -bbox gives it (points, y downwards).
struct Word
{
    QRectF box;
    QString text;
};

// The words of every page (one pdftotext run), or of one page.
inline std::vector<std::vector<Word>> PageWords(const QString& pdf, int page = 0)
{
    QStringList args{QStringLiteral("-bbox")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    const QString html = QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), args));
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\" xMax=\"([-\\d.]+)\" yMax=\"([-\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<Word>> pages;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0) == QLatin1String("<page ")) {
            pages.emplace_back();
            continue;
        }
        if (pages.empty())
            pages.emplace_back();
        QString text = m.captured(5);
        text.replace(QLatin1String("&amp;"), QLatin1String("&")).replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">")).replace(QLatin1String("&quot;"), QLatin1String("\""));
        pages.back().push_back({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                                text});
    }
    return pages;
}
inline std::vector<Word> Words(const QString& pdf, int page)
{
    std::vector<std::vector<Word>> pages = PageWords(pdf, page);
    return pages.empty() ? std::vector<Word>() : pages.front();
}

// Pairs of words whose boxes overlap by more than a hair.
inline QStringList Overlaps(const std::vector<Word>& words)
{
    QStringList out;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const QRectF a = words[i].box.adjusted(0.4, 0.4, -0.4, -0.4);
            const QRectF b = words[j].box.adjusted(0.4, 0.4, -0.4, -0.4);
            if (a.intersects(b))
                out << words[i].text + QStringLiteral(" / ") + words[j].text;
        }
    return out;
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

    // The report of the view's chosen kind as a PDF; its path. The page has
    // margins of the given inches (the printable area starts there).
    QString WritePdf(const QString& name = QStringLiteral("report.pdf"), double margin = 0.0)
    {
        const QString path = folder.path() + u'/' + name;
        QPdfWriter writer(path);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(margin, margin, margin, margin), QPageLayout::Inch));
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
