// Save As ".csv" copies the view's own result list.

#include "view_fixture.h"

#include "AnsiCodec.h"
#include "ExportWriters.h"

#include <QFile>

using namespace viewtest;

namespace {

class ViewCsvExport : public ViewFixture {};

TEST_F(ViewCsvExport, WritesTheCaptionsAndEveryRowShown)
{
    // Export writers are registered before SaveAsPath, so the .csv path has a writer to use.
    RegisterExportWriters(doc);
    UseSets(true, false);
    MakeDocument(0, {0, 2});
    // The document reads the result list through the view services set here. They are cleared at
    // the end so the document no longer refers to the view.
    doc.SetViewServices(&View());
    View().RebuildResultList();
    const int rows = View().ResultRowCount();
    const int columns = View().ResultColumnCount();
    ASSERT_GT(rows, 0);

    const QString file = folder.path() + QStringLiteral("/list.csv");
    ASSERT_TRUE(doc.SaveAsPath(file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is decoded with AnsiDecode and split on CR LF, so a trailing CR LF leaves one empty
    // last element.
    const QStringList lines = AnsiDecode(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), rows + 2);  // captions, the rows, and the empty rest after the last CR LF
    EXPECT_TRUE(lines.back().isEmpty());
    EXPECT_EQ(lines[0].split(u',').size(), columns);
    // Captions are compared after trimming, but cells are compared exactly. Only column 1 and the
    // last column are checked.
    EXPECT_EQ(lines[0].split(u',')[1], View().ResultColumnCaption(1).trimmed());
    for (int r = 0; r < rows; ++r) {
        const QStringList cells = lines[r + 1].split(u',');
        ASSERT_EQ(cells.size(), columns) << r;
        EXPECT_EQ(cells[1], View().ResultCellText(r, 1)) << r;
        EXPECT_EQ(cells[columns - 1], View().ResultCellText(r, columns - 1)) << r;
    }
    doc.SetViewServices(nullptr);
}

} // namespace
