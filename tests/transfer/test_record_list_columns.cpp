// The record list's columns as a user reads them: every caption and every
// cell whole on one line, in Chinese and in English.

#include "transfer_fixture.h"

#include "FrameStrings.h"
#include "Language.h"
#include "StringTable.h"

#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
#include <QTableWidget>

using namespace transfertest;

namespace {

class RecordListColumns : public frametest::FrameTest {};

} // namespace

// The test runs once for each of the two language codes. Each pass creates a fresh frame and
// document and resets both at its end, so the next pass starts from its own string tables and
// view.
TEST_F(RecordListColumns, EveryCaptionAndCellIsWholeOnOneLine)
{
    for (int language : {0, 2}) {
        SCOPED_TRACE(language);
        Create();
        // The tables load before g_nLanguage changes and before any caption is read, because
        // LoadResString draws on them. A failed load ends the pass instead of measuring captions
        // that were never loaded.
        ASSERT_TRUE(LoadStringTables(QStringLiteral(ORVELA_BINARY_DIR "/resources/strings"), language));
        g_nLanguage = language;
        // The main list's fixed captions in this language, then parameters
        // with long names (and values that name another illuminant) and a
        // wavelength.
        QStringList captions{LoadResString(41180), LoadResString(32812),
                             LoadResString(61448) + u'/' + LoadResString(32810), LoadResString(367)};
        for (const QString& name : frame->m_strParamNames)
            if (name.contains(QStringLiteral("E313")) || name.startsWith(QStringLiteral("Brightness")))
                captions << name;
        captions << QStringLiteral("L*") << QStringLiteral("550nm");
        // With four fixed captions and two appended, more than eight means at least three names
        // from m_strParamNames matched the filter, so long names really are among the columns.
        ASSERT_GT(captions.size(), 8);
        ListView list;
        list.SetCaptions(captions);
        frame->m_pView = &list;
        doc->m_nModelCode = 1286;

        std::vector<uint8_t> image(size_t(sim::kMemoryImageSize), 0);
        sim::MemoryRecord r;
        // Every spectrum point gets its own value, stepping by 0.5. Index 4, for example, gives
        // 42.0 in first and 40.0 in second, so the two spectra differ.
        for (size_t i = 0; i < r.first.size(); ++i) {
            r.first[i] = 40.0f + 0.5f * float(i);
            r.second[i] = 38.0f + 0.5f * float(i);
        }
        r.name = QStringLiteral("PC-sheet haze lot");   // 17 bytes, the longest a record holds
        // This record and the next share group 0, one written under -1 and one under 0.
        sim::PutRecord(image, 0, -1, r);
        // Reusing r keeps both spectra and changes only the name and the mode, so the second row
        // differs from the first in its wide-character name.
        r.name = QStringLiteral("高透明聚碳酸酯板");
        r.mode = 2;
        sim::PutRecord(image, 0, 0, r);
        ThGetFileDlg dlg;
        OpenOverImage(dlg, *doc, *frame, list, image);
        // Selecting row 0 of the standards fills the records table with that group's rows before
        // anything is measured.
        dlg.m_listStandards->setCurrentRow(0);
        dlg.show();
        // Letting pending events run gives the table its layout and column widths before they are
        // read.
        QCoreApplication::processEvents();

        QTableWidget& table = *dlg.m_listRecords;
        // The records table must carry one column fewer than the captions handed to the view.
        ASSERT_EQ(table.columnCount(), captions.size() - 1);
        ASSERT_GE(table.rowCount(), 2);
        QHeaderView& header = *table.horizontalHeader();
        const QFontMetrics headerFont(header.font());
        const QFontMetrics cellFont(table.font());
        const int headerMargin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        // Each side of a cell is allowed the style's focus-frame margin plus one pixel. A column
        // passes only if its width covers the text's advance plus twice that.
        const int cellMargin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
        EXPECT_FALSE(table.wordWrap()) << "long names wrap onto two lines";
        for (int c = 0; c < table.columnCount(); ++c) {
            const QString caption = table.horizontalHeaderItem(c)->text();
            EXPECT_GE(header.sectionSize(c), headerFont.horizontalAdvance(caption) + 2 * headerMargin)
                << "caption " << caption.toStdString() << " is clipped";
            for (int row = 0; row < table.rowCount(); ++row) {
                const QTableWidgetItem* item = table.item(row, c);
                // Cells without an item are skipped, not counted as clipped.
                if (!item)
                    continue;
                EXPECT_GE(table.columnWidth(c), cellFont.horizontalAdvance(item->text()) + 2 * cellMargin)
                    << "cell " << row << ',' << c << ' ' << item->text().toStdString() << " is clipped";
            }
        }
        for (int row = 0; row < table.rowCount(); ++row)
            EXPECT_LT(table.rowHeight(row), 2 * cellFont.height()) << "row " << row << " is two lines high";
        dlg.hide();
        frame.reset();
        doc.reset();
    }
}
