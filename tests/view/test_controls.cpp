// The owner-drawn list and header, the image button, the keys of the form
// and its layout, drawn offscreen into images.

#include "view_fixture.h"

#include "ImageButton.h"
#include "ListCtrlCl.h"

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

using namespace viewtest;

namespace {

// The image is filled with magenta first, so any pixel the widget leaves unpainted stays magenta
// and fails a colour comparison instead of passing by chance.
QImage render(QWidget& w)
{
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    w.render(&image);
    return image;
}

// The fixture is a 400 by 200 list with columns A, B and C and three rows. Each row has text in
// its first two cells and leaves the third empty.
class OwnerDrawnList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        list = std::make_unique<CListCtrlCl>();
        list->resize(400, 200);
        list->InsertColumn(0, QStringLiteral("A"), 0, 100);
        list->InsertColumn(1, QStringLiteral("B"), 2, 100);
        list->InsertColumn(2, QStringLiteral("C"), 1, 100);
        for (int r = 0; r < 3; ++r) {
            list->InsertItem(r, QStringLiteral("x"));
            list->SetItemText(r, 1, QStringLiteral("y"));
        }
    }
    // Top-left pixel of a cell in the list's own coordinates.
    QPoint cellPoint(int row, int column)
    {
        // visualRect is in viewport coordinates. Mapping it to the list and stepping 2 pixels in
        // picks a point just inside the cell, clear of its edge.
        const QRect r = list->visualRect(list->model()->index(row, column));
        return list->viewport()->mapTo(list.get(), r.topLeft() + QPoint(2, 2));
    }
    std::unique_ptr<CListCtrlCl> list;
};

TEST_F(OwnerDrawnList, HeaderGradientRunsDownByTheStepPerLine)
{
    list->show();
    CHeaderCtrlCl& header = *list->m_header;
    EXPECT_EQ(header.m_strAlignment, QStringLiteral("012"));
    EXPECT_EQ(header.m_arrCaptions, QStringList({"A", "B", "C"}));
    const QImage image = render(header);
    const int height = header.height();
    ASSERT_GE(height, 2);
    // Line k: (171, 199, 235) minus 8k per component, never below 0; the
    // first column of each heading is left to the frame.
    for (int y : {0, 1, height / 2, height - 1}) {
        // At y = 1 this expects (163, 191, 227). By y = 22 red has reached 0, since 171 - 176 is
        // clamped.
        const QColor expected(std::max(0, 171 - 8 * y), std::max(0, 199 - 8 * y), std::max(0, 235 - 8 * y));
        // x = 90 lies inside the first 100-pixel heading.
        EXPECT_EQ(QColor(image.pixel(90, y)), expected) << y;
        // The strip right of the last heading as well.
        EXPECT_EQ(QColor(image.pixel(header.width() - 2, y)), expected) << y;
    }
    // A 26-line heading ends in (0, 0, 35).
    EXPECT_EQ(header.GradientLine(25), QColor(0, 0, 35));
}

TEST_F(OwnerDrawnList, HeaderHeightScale)
{
    list->show();
    const int base = list->m_header->sizeHint().height();
    list->SetHeaderHeightScale(1.5f);
    // The product is taken in float and then truncated, so a base height of 25 expects 37.
    EXPECT_EQ(list->m_header->sizeHint().height(), int(float(base) * 1.5f));
}

TEST_F(OwnerDrawnList, CellColoursFirstSettingWinsCellOverColumn)
{
    list->SetColumnBkColor(1, RGB(0, 255, 0));
    list->SetColumnBkColor(1, RGB(0, 0, 255));   // ignored: the first stays
    // This colour is checked below at row 2, column 1, so here the column is passed first.
    list->SetCellBkColor(1, 2, RGB(255, 0, 0));
    list->SetColumnTextColor(0, RGB(10, 20, 30));
    // The second text colour is set only to show, below, that the first one is kept.
    list->SetColumnTextColor(0, RGB(90, 90, 90));
    list->show();
    QImage image = render(*list);
    // Row 0 of column 1 shows the column's first colour, green; row 2 shows its own cell colour,
    // red; column 2 has no colour and stays white.
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(0, 1))), QColor(0, 255, 0));
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(2, 1))), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(0, 2))), QColor(Qt::white));
    EXPECT_EQ(list->CellTextColor(1, 0), QColor(10, 20, 30));
    // A selected row is grey whatever is set.
    list->selectRow(2);
    image = render(*list);
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(2, 1))), QColor(200, 200, 200));
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(2, 0))), QColor(200, 200, 200));
    // Removing the cell's colour shows the column's again.
    list->RemoveCellBkColor(0);
    // Without clearing the selection, row 2 would still be drawn grey and the column colour could
    // not be seen.
    list->clearSelection();
    image = render(*list);
    EXPECT_EQ(QColor(image.pixelColor(cellPoint(2, 1))), QColor(0, 255, 0));
}

TEST_F(OwnerDrawnList, RowHeight)
{
    // The height set here applies both to the three existing rows and to a row inserted
    // afterwards.
    list->SetRowHeight(31);
    list->InsertItem(3, QStringLiteral("z"));
    EXPECT_EQ(list->rowHeight(0), 31);
    EXPECT_EQ(list->rowHeight(3), 31);
}

TEST(ImageButtonTest, WithoutImagesOnlyTheBackground)
{
    EnsureApplication();
    ImageButton button;
    button.resize(60, 40);
    const QImage image = render(button);
    // Both corners and the centre show the plain background when no image list is set.
    for (QPoint p : {QPoint(0, 0), QPoint(30, 20), QPoint(59, 39)})
        EXPECT_EQ(QColor(image.pixel(p)), QColor(226, 213, 206));
}

TEST(ImageButtonTest, ImageAndRaisedFrameAndDragOff)
{
    EnsureApplication();
    const QList<QPixmap> images = {ImageButton::ArrowImage(false), ImageButton::ArrowImage(true)};
    ImageButton button;
    // SetImageList returns the button, so the index can be chained onto it. Index 1 picks
    // ArrowImage(true).
    button.SetImageList(&images).SetImageIndex(1);
    button.resize(60, 40);
    button.show();
    const QImage image = render(button);
    // The arrow sits at x = 9, vertically centred (an opaque pixel inside it).
    EXPECT_NE(QColor(image.pixel(9 + 16, 4 + 16)), QColor(226, 213, 206));
    // The raised edge: light top-left, dark bottom-right.
    EXPECT_GT(qGray(image.pixel(0, 20)), qGray(image.pixel(59, 20)));

    // Held down: the dotted focus rectangle 2 pixels inside the border.
    button.setDown(true);
    const QImage down = render(button);
    int black = 0;
    // Column x = 2 is scanned over rows 3 to 36, which is 34 pixels. A dotted line leaves some of
    // them black and some not.
    for (int y = 3; y < 37; ++y)
        black += QColor(down.pixel(2, y)) == QColor(Qt::black);
    EXPECT_GT(black, 10);
    EXPECT_LT(black, 34);   // dashes, not a solid line
    button.setDown(false);

    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), button.mapToGlobal(QPointF(30, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    // A press inside the button sets m_bPressed to 1.
    EXPECT_EQ(button.m_bPressed, 1);
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 20), button.mapToGlobal(QPointF(200, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &move);
    // Moving to x = 200 while the button is held, well outside its 60-pixel width, clears
    // m_bPressed.
    EXPECT_EQ(button.m_bPressed, 0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(200, 20), button.mapToGlobal(QPointF(200, 20)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
    // The release comes outside the button, so clicked is never emitted and dragging off cancels
    // the click.
    EXPECT_EQ(clicks, 0);
}

class Form : public ViewFixture {};

// Enter and Escape key presses stop at the form; other events, mouse clicks
// with any buttons and keys held among them, go on.
TEST_F(Form, EnterAndEscapeKeysOnly)
{
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape)}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        // Both the press and the release of each of these keys must be consumed.
        EXPECT_TRUE(View().PreTranslateMessage(&press)) << key;
        EXPECT_TRUE(View().PreTranslateMessage(&release)) << key;
    }
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(View().PreTranslateMessage(&other));
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    // A mouse press is passed on even with Shift and Ctrl held.
    EXPECT_FALSE(View().PreTranslateMessage(&click));

    // Through the list: a click with Shift and Ctrl still reaches it.
    MakeDocument(0, {0});
    View().RebuildResultList();
    View().show();
    QTableView* list = View().m_listResult;
    // The point is the centre of row 1, column 1 in viewport coordinates, and the events go to the
    // viewport, where the table receives mouse input.
    const QPoint p = list->visualRect(list->model()->index(1, 1)).center();
    QMouseEvent press(QEvent::MouseButtonPress, p, list->viewport()->mapToGlobal(p), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, p, list->viewport()->mapToGlobal(p), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
    EXPECT_EQ(View().SelectedRow(), 1);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The list must take Escape (sendEvent returns true) without losing row 1's selection.
    EXPECT_TRUE(QApplication::sendEvent(list, &escape));
    EXPECT_EQ(View().SelectedResultRows(), std::vector<int>{1});
}

TEST(FormSize, ScrollSizeFromTheScreen)
{
    // Each case pairs a screen size with the scroll size expected for it.
    const struct { QSize screen, scroll; } cases[] = {
        {{1024, 768}, {1276, 565}},
        {{1920, 1080}, {1912, 887}},
        {{1366, 700}, {1358, 575}},
        {{1280, 768}, {1272, 575}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKestrelView::ScrollSizeForScreen(c.screen), c.scroll) << c.screen.width();
}

TEST_F(Form, TimerOneLaysOutAndShows)
{
    EXPECT_FALSE(View().isVisible());
    // Before the panels exist the trend combo already holds 17 items, with DHaze current.
    EXPECT_EQ(View().m_comboTrendQuantity->count(), 17);
    EXPECT_EQ(View().m_comboTrendQuantity->currentText(), QStringLiteral("DHaze"));
    View().resize(1000, 800);
    // Until this timer fires the view stays hidden; the handler lays it out and shows it.
    View().OnTimer(CKestrelView::IDT_VIEW_CREATE_PANELS);
    EXPECT_TRUE(View().isVisible());
    // Narrower than 1276: laid out as 1276.
    EXPECT_EQ(View().m_listSummary->geometry(), QRect(820, 0, 456, 180));
    EXPECT_EQ(View().m_listResult->geometry().topLeft(), QPoint(0, 210));
    // The list is laid out 1276 wide even though the view itself is only 1000 wide.
    EXPECT_EQ(View().m_listResult->width(), 1276);
    View().resize(1600, 900);
    EXPECT_EQ(View().m_listSummary->geometry(), QRect(820, 0, 780, 160));
    const QRect combo = View().m_comboTrendQuantity->geometry();
    // At a width of 1600 the combo ends 7 pixels in from the right edge, and Prev starts 4 pixels
    // below the combo's bottom row.
    EXPECT_EQ(combo.right(), 1600 - 7);
    EXPECT_EQ(View().m_btnPrev->geometry().top(), combo.top() + combo.height() + 4);
}

} // namespace
