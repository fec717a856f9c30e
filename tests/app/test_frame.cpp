// The main window: toolbar, status bar, captions, the adaptations to the
// instrument type, the close question, the language menu and the file
// commands of the window.

#include "Color.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Help.h"
#include "Norm.h"
#include "ParamTable.h"
#include "ProfileFile.h"
#include "ToolbarIcons.h"
#include "test_frame_support.h"

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QToolBar>
#include <QToolButton>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QToolTip>
#include <QWindow>

#include <functional>

using namespace frametest;

namespace {

class MainFrameTest : public FrameTest
{
};

TEST_F(MainFrameTest, ToolbarHasItsButtonsTextsAndHiddenButtons)
{
    Create();
    struct Button {
        int index;
        unsigned id;  // 0: separator
        const char* text;
        bool shown;
    };
    const Button expected[] = {
        {0, 32772, "新建", true},    {1, 32773, "打开", true},     {2, 32774, "保存", true},
        {3, 32776, "打印", true},    {4, 0, "", true},             {5, 32865, "仪器", false},
        {6, 32866, "0%校准", false}, {7, 32867, "雾度校准", true}, {8, 32939, "C Cali", true},
        {9, 0, "", true},            {10, 32784, "容差", true},    {11, 32778, "标准库", true},
        {12, 32781, "++库", true},   {13, 32782, "删除", true},    {14, 32783, "设标样", true},
        {15, 0, "", true},           {16, 32779, "测标样", true},  {17, 32780, "测试样", true},
        {18, 32899, "空校准", false},
    };
    for (const Button& b : expected) {
        SCOPED_TRACE(b.index);
        QToolButton* button = frame->ToolbarButton(b.index);
        if (b.id == 0) {
            EXPECT_EQ(button, nullptr);
            continue;
        }
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->defaultAction(), commands().Action(b.id));
        EXPECT_EQ(frame->ToolbarButtonText(b.index), QString::fromUtf8(b.text));
        EXPECT_EQ(frame->IsToolbarButtonVisible(b.index), b.shown);
        EXPECT_EQ(button->size(), QSize(70, 70));
        EXPECT_EQ(button->iconSize(), QSize(44, 44));
        EXPECT_FALSE(button->icon().pixmap(44, 44).toImage().isNull());
        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    // The toolbar cannot be moved, floated or switched off.
    EXPECT_FALSE(frame->ToolBar()->isMovable());
    EXPECT_EQ(frame->createPopupMenu(), nullptr);

    // Tool tips: the part of the prompt after the line break; a command
    // without one ("C Cali") shows none, not its button text.
    frame->show();
    // (A tip once shown hides only after a delay: the button without one
    // comes first.)
    const auto hoverTip = [](QToolButton* button) {
        QHelpEvent help(QEvent::ToolTip, QPoint(10, 10), button->mapToGlobal(QPoint(10, 10)));
        QCoreApplication::sendEvent(button, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    ASSERT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(hoverTip(frame->ToolbarButton(8)), QString());
    EXPECT_EQ(hoverTip(frame->ToolbarButton(0)), QStringLiteral("新建"));
    EXPECT_EQ(hoverTip(frame->ToolbarButton(7)), QStringLiteral("白校准"));
    QToolTip::hideText();
}

// A menu text as the manuals write it: without its key (after the tab) and
// its access key ("(&S)", "&"), "..." however it is typed.
QString ManualMenuText(QString text)
{
    text = text.section(u'\t', 0, 0);
    text.remove(QRegularExpression(QStringLiteral("\\s*\\(&.\\)"))).remove(u'&');
    return text.replace(QStringLiteral("…"), QStringLiteral("...")).trimmed();
}

// A cell of the manual as it reads: its tags gone ("<kbd>Ctrl</kbd>+<kbd>N</kbd>"
// is "Ctrl+N").
QString ManualCellText(QString cell)
{
    cell.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return ManualMenuText(cell.simplified());
}

// The manual of each language against the window of that language: its
// table of menus holds the running menus, each row's items in the menu of
// its row with their keys, every item named; a key whose command has no
// item is named with the command's name (its hidden button's text); and its
// sentence on tool tips names each button shown that has none.
TEST_F(MainFrameTest, TheManualMatchesTheRunningMenusAndButtonsInEachLanguage)
{
    const QRegularExpression tipsSentence(QStringLiteral("<span id=\"button-tips\">(.*?)</span>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression menuTable(QStringLiteral("<h2 id=\"menus\">.*?<table>(.*?)</table>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression keyOnly(QStringLiteral("<p id=\"key-only\">(.*?)</p>"),
                                     QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression rowRe(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression cellRe(QStringLiteral("<td(?: rowspan=\"(\\d+)\")?>(.*?)</td>"),
                                    QRegularExpression::DotMatchesEverythingOption);
    const auto& buttons = MainToolbarTable();
    for (int language = 0; language < 3; ++language) {
        SCOPED_TRACE(language);
        frame.reset();
        doc.reset();
        ASSERT_TRUE(LoadStringTables(BuildResources() + QStringLiteral("/strings"), language));
        g_nLanguage = language;
        Create();
        const QString manual = QString::fromUtf8(
            ReadAll(QStringLiteral(ORVELA_SOURCE_DIR "/resources/help/Language%1.html").arg(language)));

        // The items of each running menu (those of its submenu too).
        QMap<QString, QMap<QString, QAction*>> menus;
        std::function<void(QMenu*, QMap<QString, QAction*>&)> collect = [&](QMenu* menu, auto& items) {
            for (QAction* a : menu->actions()) {
                if (a->menu())
                    collect(a->menu(), items);
                else if (!a->isSeparator())
                    items.insert(ManualMenuText(a->text()), a);
            }
        };
        for (QAction* top : frame->menuBar()->actions())
            collect(top->menu(), menus[ManualMenuText(top->text())]);
        QSet<QAction*> inMenus, named;
        for (const auto& items : std::as_const(menus))
            for (QAction* a : items)
                inMenus.insert(a);

        const QRegularExpressionMatch table = menuTable.match(manual);
        ASSERT_TRUE(table.hasMatch());
        QString menu;
        int rowsLeft = 0;
        for (auto rows = rowRe.globalMatch(table.captured(1)); rows.hasNext();) {
            const QString row = rows.next().captured(1);
            if (row.contains(QStringLiteral("<th>")))
                continue;
            QStringList cells;
            int rowSpan = 1;
            for (auto it = cellRe.globalMatch(row); it.hasNext();) {
                const QRegularExpressionMatch cell = it.next();
                if (cells.isEmpty() && !cell.captured(1).isEmpty())
                    rowSpan = cell.captured(1).toInt();
                cells << ManualCellText(cell.captured(2));
            }
            SCOPED_TRACE(row.toStdString());
            // A row that starts a menu names it; the others belong to it.
            ASSERT_EQ(cells.size(), rowsLeft == 0 ? 4 : 3);
            if (rowsLeft == 0) {
                menu = cells.takeFirst();
                rowsLeft = rowSpan;
            }
            --rowsLeft;
            ASSERT_TRUE(menus.contains(menu)) << "no menu " << menu.toStdString();
            QStringList keys;
            for (const QString& item : cells[0].split(QStringLiteral(" / "))) {
                QAction* action = menus[menu].value(item);
                EXPECT_NE(action, nullptr) << "the menu " << menu.toStdString() << " has no item " << item.toStdString();
                if (!action)
                    continue;
                named.insert(action);
                if (!action->shortcut().isEmpty())
                    keys << action->shortcut().toString(QKeySequence::PortableText);
            }
            EXPECT_EQ(cells[1], keys.join(QStringLiteral(" / ")));
        }
        EXPECT_EQ(rowsLeft, 0) << "the last menu has fewer rows than it spans";
        for (QAction* a : std::as_const(inMenus))
            EXPECT_TRUE(named.contains(a)) << "the manual does not name " << a->text().toStdString();

        // Keys without an item: said with the name of the command.
        const QString keyOnlyText = keyOnly.match(manual).captured(1);
        int keysWithoutItem = 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
            QAction* action = buttons[i].id ? commands().Action(buttons[i].id) : nullptr;
            if (!action || action->shortcut().isEmpty() || inMenus.contains(action))
                continue;
            ++keysWithoutItem;
            EXPECT_FALSE(frame->IsToolbarButtonVisible(int(i)));
            const QString key = QStringLiteral("<kbd>") + action->shortcut().toString(QKeySequence::PortableText)
                                + QStringLiteral("</kbd>");
            const QString name = u'"' + frame->ToolbarButtonText(int(i)) + u'"';
            EXPECT_TRUE(keyOnlyText.contains(key) && keyOnlyText.contains(name))
                << "the manual does not say that " << key.toStdString() << " opens " << name.toStdString();
        }
        EXPECT_EQ(keysWithoutItem, 1);   // F3

        // Buttons shown without a tool tip.
        const QRegularExpressionMatch m = tipsSentence.match(manual);
        ASSERT_TRUE(m.hasMatch());
        const QString tips = m.captured(1).simplified();
        int withoutTip = 0;
        for (size_t i = 0; i < buttons.size(); ++i) {
            const ToolbarButtonDef& b = buttons[i];
            if (b.id == 0 || !frame->IsToolbarButtonVisible(int(i))
                || !CCommandRegistry::ToolTipPart(LoadResStringOf(language, b.id)).isEmpty())
                continue;
            ++withoutTip;
            const QString caption = b.textId ? LoadResStringOf(language, b.textId) : QString::fromLatin1(b.literal);
            EXPECT_TRUE(tips.contains(u'"' + caption + u'"')) << caption.toStdString() << " is not named in "
                                                              << tips.toStdString();
        }
        EXPECT_GT(withoutTip, 0);   // "C Cali" at least
    }
}

TEST_F(MainFrameTest, MenuItemsShowTheirBitmapsAndButtonsKeepTheirImages)
{
    Create();
    auto image = [](const QIcon& icon, int size) { return icon.pixmap(size, size).toImage(); };
    // The 13 bitmaps, each on the item of its command: by menu and position
    // as the user sees them.
    struct Item { int menu; int position; unsigned id; int bitmap; };
    const Item items[] = {
        {0, 0, ID_CMD_NEW, 240},           {0, 1, ID_CMD_OPEN, 243},
        {0, 2, ID_CMD_SAVE, 245},          {0, 5, ID_CMD_PRINT, 244},
        {1, 1, ID_CMD_TOLERANCE, 241},     {2, 0, ID_CMD_WHITE_CAL, 247},
        {2, 2, ID_CMD_MEASURE_STANDARD, 246}, {2, 3, ID_CMD_MEASURE_SAMPLE, 246},
        {2, 6, ID_CMD_DELETE, 238},        {2, 7, ID_CMD_SET_STANDARD, 242},
        {4, 0, ID_CMD_STD_DATABASE, 237},  {4, 1, ID_CMD_ADD_TO_STD_DATABASE, 239},
    };
    for (const Item& it : items) {
        SCOPED_TRACE(it.bitmap);
        QAction* action = frame->TopMenu(it.menu)->actions().value(it.position);
        ASSERT_EQ(action, commands().Action(it.id));
        EXPECT_EQ(image(action->icon(), 16), PaintMenuBitmap(it.bitmap, 16).toImage());
    }
    // Each item without a bitmap shows none.
    EXPECT_TRUE(commands().Action(ID_CMD_SAVE_AS)->icon().isNull());
    EXPECT_TRUE(commands().Action(ID_CMD_ILLUMINANT)->icon().isNull());

    const auto& table = MenuBitmapTable();
    ASSERT_EQ(table.size(), frame->m_arrMenuBitmaps.size());
    QSet<QByteArray> distinct;
    for (size_t k = 0; k < table.size(); ++k) {
        const QImage bitmap = frame->m_arrMenuBitmaps[k].toImage();
        ASSERT_EQ(bitmap.size(), QSize(16, 16));
        EXPECT_EQ(bitmap, PaintMenuBitmap(table[k].bitmap, 16).toImage());
        EXPECT_EQ(image(commands().Action(table[k].id)->icon(), 16), bitmap);
        distinct.insert(QByteArray(reinterpret_cast<const char*>(bitmap.constBits()), bitmap.sizeInBytes()));
    }
    EXPECT_EQ(distinct.size(), 12);   // 246 marks both measure items
    EXPECT_EQ(image(commands().Action(ID_CMD_BLACK_CAL)->icon(), 16), PaintMenuBitmap(236, 16).toImage());

    // "设为标样" has its own image in the menu; the button keeps the
    // toolbar's, also when the command changes.
    QToolButton* button = frame->ToolbarButton(14);
    QAction* setStandard = commands().Action(ID_CMD_SET_STANDARD);
    EXPECT_NE(image(button->icon(), 16), image(setStandard->icon(), 16));
    setStandard->setEnabled(false);
    setStandard->setText(QStringLiteral("x"));
    EXPECT_EQ(image(button->icon(), 44), image(ToolbarIcon(133), 44));
    setStandard->setEnabled(true);
    for (int i = 0; i < CMainFrame::kToolbarButtons; ++i) {
        if (QToolButton* b = frame->ToolbarButton(i)) {
            EXPECT_EQ(image(b->icon(), 44), image(ToolbarIcon(MainToolbarTable()[size_t(i)].image), 44)) << i;
        }
    }
}

TEST_F(MainFrameTest, StatusPanesShareTheWidthAndShowTheLinkState)
{
    Create();
    EXPECT_EQ(frame->PaneText(3), QStringLiteral("未连接"));
    EXPECT_EQ(frame->PaneText(2), QString());
    EXPECT_EQ(frame->PaneText(1), QString());
    EXPECT_EQ(g_hwndStatusBar, frame->StatusBar());

    frame->show();
    for (int width : {803, 1000, 640}) {
        frame->resize(width, 600);
        QCoreApplication::processEvents();
        ASSERT_EQ(frame->width(), width);
        for (int pane = 0; pane < 4; ++pane) {
            EXPECT_EQ(frame->StatusBar()->PaneWidth(pane), width / 4) << width << " pane " << pane;
            const QRect r = frame->StatusBar()->PaneRect(pane);
            EXPECT_TRUE(r.left() >= pane * (width / 4) && r.right() < (pane + 1) * (width / 4))
                << width << " pane " << pane;
        }
    }

    // The prompt of the item under the pointer goes to pane 0.
    commands().Action(ID_CMD_SAVE)->showStatusText(frame.get());
    EXPECT_EQ(frame->PaneText(0), QStringLiteral("保存"));
}

TEST_F(MainFrameTest, CaptionsOfCreationNewAndSave)
{
    Create();
    // The framework's caption: no blank before "[*]", shown as written.
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela[*]"));
    frame->show();
    QCoreApplication::processEvents();
    ASSERT_NE(frame->windowHandle(), nullptr);
    EXPECT_EQ(frame->windowHandle()->title(), QStringLiteral("Orvela[*]"));

    frame->UpdateMainTitle();
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela [*]"));
    EXPECT_EQ(frame->windowHandle()->title(), QStringLiteral("Orvela [*]"));

    doc->SetPathName(QStringLiteral("/data/run [*] 1.lus"), true);
    frame->UpdateMainTitle();
    EXPECT_EQ(frame->windowHandle()->title(), QStringLiteral("Orvela [/data/run [*] 1.lus]"));
}

TEST_F(MainFrameTest, DeviceInformationAdaptsMenusToolbarPanelsAndBrand)
{
    Create();
    struct Case {
        uint16_t type;
        bool linkUp;
        uint8_t neutral;
        bool aperture;
        bool testStandard;
        bool hazeOnly;
        bool auxButton;
        const char* brand;
    };
    const Case cases[] = {
        {1285, true, 0, true, true, true, false, "Quillon科技有限公司"},
        {1284, true, 0, false, false, true, false, "Quillon科技有限公司"},
        {1286, true, 1, false, true, false, true, ""},
        {1281, false, 0, false, true, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A fresh window for each type: hidden buttons stay hidden.
        frame.reset();
        g_bFirstDeviceInfo = 1;
        view = RecordingView();
        Create();
        if (c.linkUp)
            link->Plug();
        doc->m_nModelCode = c.type;
        doc->m_bNeutralBranding = c.neutral;
        doc->m_nHazeStandard = 1;
        frame->ShowDeviceInfo();

        EXPECT_EQ(commands().RuleAllows(ID_CMD_APERTURE), c.aperture);
        EXPECT_EQ(commands().RuleAllows(ID_CMD_TEST_STANDARD), c.testStandard);
        EXPECT_EQ(frame->ToolbarButtonText(7), c.hazeOnly ? QStringLiteral("校准") : QStringLiteral("雾度校准"));
        EXPECT_EQ(commands().Action(ID_CMD_WHITE_CAL)->text(), QStringLiteral("雾度校准(&W)\tF4"));
        EXPECT_EQ(view.panelsShown, !c.hazeOnly);
        EXPECT_EQ(frame->IsToolbarButtonVisible(8), c.auxButton);
        EXPECT_EQ(frame->PaneText(2), QString::fromUtf8(c.brand));
        EXPECT_EQ(doc->m_nHazeStandard, c.type == 1286 ? 0 : 1);
        EXPECT_EQ(view.columnLoads, 1);
    }

    // Another report applies the rules again; a hidden button stays hidden
    // and the columns are loaded only the first time.
    link->Plug();
    doc->m_nModelCode = 1286;
    frame->ShowDeviceInfo();
    EXPECT_TRUE(view.panelsShown);
    EXPECT_TRUE(commands().RuleAllows(ID_CMD_TEST_STANDARD));
    EXPECT_FALSE(commands().RuleAllows(ID_CMD_APERTURE));
    EXPECT_FALSE(frame->IsToolbarButtonVisible(8));
    EXPECT_EQ(view.columnLoads, 1);
}

TEST_F(MainFrameTest, CloseAsksAndCancelKeepsTheWindow)
{
    Create();
    frame->show();
    QCoreApplication::processEvents();

    // The window's close and the File menu's exit ask the same question.
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(frame->close());
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_TRUE(frame->ExecuteCommand(ID_APP_EXIT));
    EXPECT_TRUE(frame->isVisible());
    ASSERT_EQ(prompts.calls.size(), 2u);
    for (const auto& call : prompts.calls) {
        EXPECT_EQ(call.text, QStringLiteral("是否关闭? (请确认数据保存后再关闭！)"));
        EXPECT_EQ(call.caption, QStringLiteral("提示"));
        EXPECT_EQ(call.type, MB_OKCANCEL | MB_ICONQUESTION);
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Language.ini"))));

    // OK closes the window and the document, which keeps its settings.
    QFile::remove(path(QStringLiteral("setup.ini")));
    prompts.QueueAnswer(IDOK);
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("setup.ini"))));
}

TEST_F(MainFrameTest, LanguageMenuShowsAndRecordsTheChoice)
{
    struct Case {
        const char* index;
        bool checks[3];
    };
    for (const Case& c : {Case{"1", {false, true, false}}, Case{"5", {false, false, false}},
                          Case{"2", {false, false, true}}}) {
        SCOPED_TRACE(c.index);
        ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Default"), QStringLiteral("Index"),
                                              QString::fromLatin1(c.index), LanguageIniPath()));
        frame.reset();
        Create();
        EXPECT_EQ(commands().Action(ID_CMD_LANG_SIMPLIFIED)->isChecked(), c.checks[0]);
        EXPECT_EQ(commands().Action(ID_CMD_LANG_TRADITIONAL)->isChecked(), c.checks[1]);
        EXPECT_EQ(commands().Action(ID_CMD_LANG_ENGLISH)->isChecked(), c.checks[2]);
    }

    // Choosing a language moves the check mark at once and writes the index;
    // the texts stay those of this run.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_LANG_TRADITIONAL));
    EXPECT_EQ(ReadLanguageIndex(), 1);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_LANG_ENGLISH));
    EXPECT_EQ(ReadLanguageIndex(), 2);
    EXPECT_TRUE(commands().Action(ID_CMD_LANG_ENGLISH)->isChecked());
    EXPECT_FALSE(commands().Action(ID_CMD_LANG_TRADITIONAL)->isChecked());
    EXPECT_FALSE(commands().Action(ID_CMD_LANG_SIMPLIFIED)->isChecked());
    EXPECT_EQ(commands().Action(ID_CMD_NEW)->text(), QStringLiteral("新建(&N)\tCtrl+N"));
    // Choosing the checked item again keeps it checked.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_LANG_ENGLISH));
    EXPECT_TRUE(commands().Action(ID_CMD_LANG_ENGLISH)->isChecked());
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(MainFrameTest, HelpOpensTheFileOfTheLanguageChosenLast)
{
    Create();
    testsupport::StubDesktopOpener opener;
    ASSERT_TRUE(opener.IsValid());
    ASSERT_TRUE(WriteAll(path(QStringLiteral("resources/help_en.pdf")), "help"));
    ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("Language2"), QStringLiteral("Help"),
                                          QStringLiteral("resources\\help_en.pdf"), LanguageIniPath()));
    ASSERT_TRUE(frame->ExecuteCommand(ID_CMD_LANG_ENGLISH));
    EXPECT_TRUE(frame->ExecuteCommand(ID_HELP_FINDER));
    EXPECT_EQ(opener.Opened(), QStringList{QFileInfo(path(QStringLiteral("resources/help_en.pdf"))).absoluteFilePath()});
}

TEST_F(MainFrameTest, NewClearsTheDocumentUnlessTheUserCancels)
{
    // Before the link start-up timer the window has no document yet.
    Create(false);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
    EXPECT_EQ(view.rebuilds, 0);
    frame->OnTimer(CMainFrame::IDT_LINK_START);

    doc->SetDirty();
    frame->m_bAutoNameSamples = true;
    prompts.QueueAnswer(IDCANCEL);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_TRUE(frame->m_bAutoNameSamples);
    EXPECT_EQ(view.rebuilds, 0);
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela[*]"));

    prompts.QueueAnswer(IDNO);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_NEW));
    EXPECT_FALSE(doc->IsDirty());
    EXPECT_FALSE(frame->m_bAutoNameSamples);
    EXPECT_FALSE(frame->IsBusy());
    EXPECT_EQ(view.rebuilds, 1);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela [*]"));
    EXPECT_EQ(prompts.MessageTexts().size(), 2u);
}

TEST_F(MainFrameTest, SaveNeedsAStandardAndSaveAsACurrentColour)
{
    Create();
    // An empty document: neither command asks anything.
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE_AS));
    EXPECT_TRUE(prompts.calls.empty());

    // A haze standard: Save without a path and Save As ask for a name.
    doc->SetHazeStandard(2.5f, 90.0f, 0);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE));
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE_AS));
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].kind, ScriptedPrompts::Kind::SaveFile);
    EXPECT_EQ(prompts.calls[0].caption, QStringLiteral("保存"));
    EXPECT_EQ(prompts.calls[1].caption, QStringLiteral("另存为"));

    // Save As to a .lus file writes it and puts the path in the caption.
    const QString file = path(QStringLiteral("out/run.lus"));
    QDir().mkpath(path(QStringLiteral("out")));
    prompts.QueuePath(file);
    EXPECT_TRUE(frame->ExecuteCommand(ID_CMD_SAVE_AS));
    EXPECT_TRUE(QFileInfo(file).size() > 8);
    EXPECT_EQ(frame->Caption(), QStringLiteral("Orvela [%1]").arg(file));
}

TEST_F(MainFrameTest, ResultTextsTakeTheDocumentsOptions)
{
    Create();
    auto param = [](const char* name) { return FindResultParam(QString::fromUtf8(name)); };
    QString sci[kResultParamCount], sce[kResultParamCount];

    // The standard's offsets apply unless raw; the document's tolerance
    // record gives the verdicts.
    auto* standard = new CColor(60.0f, 5.0f, 5.0f, DataTypeLab, Observer10, IllD65, nullptr, 0);
    standard->m_bLabOffset = 1;
    standard->m_fOffsetL = 1.0f;
    standard->m_fOffsetA = -0.5f;
    standard->m_fOffsetB = 0.25f;
    doc->SetStandardColor(standard);
    doc->m_pNorm->m_fTolDEab = 1000.0f;
    doc->m_pNorm->m_strPassDEab = QStringLiteral("pass here");
    doc->m_nDegreeMode[1] = Observer2;
    doc->m_nGyType[1] = IllC;
    CColor sample(50.0f, 2.0f, 3.0f, DataTypeLab, Observer10, IllD65, nullptr, 0);
    sample.CompareWithStandard(standard);
    const QString L = QString::asprintf("%1.2f", double(sample.m_resSci.m_fL));

    EXPECT_EQ(frame->FormatResultValues(sample, sci, sce, false), 0);
    EXPECT_EQ(sci[param("L*")], QString::asprintf("%1.2f", double(sample.m_resSci.m_fL - 1.0f)));
    EXPECT_EQ(sce[param("b*")], QString::asprintf("%1.2f", double(sample.m_resSce.m_fB - 0.25f)));
    EXPECT_EQ(sci[param("P/F DE*ab")], QStringLiteral("pass here"));
    frame->FormatResultValues(sample, sci, sce, true);
    EXPECT_EQ(sci[param("L*")], L);

    // "Milm": the record against its own L*a*b* under set 2, which is also
    // left in the document's reference points.
    CColor xyz(20.0f, 30.0f, 40.0f, DataTypeXyz, Observer10, IllD65, nullptr, 0);
    const CColor atSet2(20.0f, 30.0f, 40.0f, DataTypeXyz, Observer2, IllC, nullptr, 0);
    frame->FormatResultValues(xyz, sci, sce, true);
    EXPECT_EQ(doc->m_fRefLabSci[0], atSet2.m_resSci.m_fL);
    EXPECT_EQ(doc->m_fRefLabSce[2], atSet2.m_resSce.m_fB);
    const float d[3] = {xyz.m_resSci.m_fL - atSet2.m_resSci.m_fL, xyz.m_resSci.m_fA - atSet2.m_resSci.m_fA,
                        xyz.m_resSci.m_fB - atSet2.m_resSci.m_fB};
    EXPECT_EQ(sci[param("Milm")],
              QString::asprintf("%.2f", double(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]))));
    EXPECT_NE(sci[param("Milm")], QStringLiteral("0.00"));
    doc->m_nDegreeMode[1] = Observer10;
    doc->m_nGyType[1] = IllD65;
    frame->FormatResultValues(xyz, sci, sce, true);
    EXPECT_EQ(sci[param("Milm")], QStringLiteral("0.00"));
}

} // namespace
