// The main window's command table: texts, accelerators, prompts, update
// rules, and that a disabled command does nothing from any source.

#include "CommandIds.h"
#include "test_frame_support.h"

#include <QAction>
#include <QSignalBlocker>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace frametest;

namespace {

enum class Rule { Always, Link, Explicit };

struct ExpectedCommand {
    unsigned id;
    const char* text;    // menu text (zh_CN), "\t" a tab
    const char* key;     // accelerator, "" none
    Rule rule;
    const char* prompt;  // string of the id, "" none
};

const ExpectedCommand kCommands[] = {
    {32772, "新建(&N)\tCtrl+N", "Ctrl+N", Rule::Always, "新建\n新建"},
    {32773, "打开(&O)...\tCtrl+O", "Ctrl+O", Rule::Always, "打开\n打开"},
    {32774, "保存(&S)\tCtrl+S", "Ctrl+S", Rule::Always, "保存\n保存"},
    {32775, "另存为(&A)...", "", Rule::Always, "另存为\n另存为"},
    {32776, "打印(&P)...\tCtrl+P", "Ctrl+P", Rule::Always, "打印\n打印"},
    {32777, "打印设置(&R)...", "", Rule::Always, "打印设置\n打印设置"},
    {57665, "退出(&X)", "", Rule::Always, "退出应用程序；提示保存文档\n退出"},
    {32938, "数据拟合", "", Rule::Always, ""},
    {32784, "容差设置", "", Rule::Always, "容差设置\n容差设置"},
    {32870, "测试标准", "", Rule::Explicit, "测试模式\n测试模式"},
    {32902, "光源设置", "", Rule::Always, ""},
    {32879, "手动输入标样", "", Rule::Always, ""},
    {32884, "列表选项", "", Rule::Always, ""},
    {32889, "打印选项", "", Rule::Always, "色差图:"},
    {32940, "测量口径", "", Rule::Explicit, ""},
    {32867, "雾度校准(&W)\tF4", "F4", Rule::Link, "白校准\n白校准"},
    {32866, "0%校(&B)\tF3", "F3", Rule::Link, "黑校准\n黑校准"},
    {32779, "测试标样(&T)\tF5", "F5", Rule::Link, "测试标样\n测试标样"},
    {32780, "测试试样(&S)\tF6", "F6", Rule::Link, "测试试样\n测试试样"},
    {32919, "单次测试", "", Rule::Always, "单次测试\n单次测试"},
    {32920, "平均测试", "", Rule::Always, "平均测试\n平均测试"},
    {32782, "删除", "", Rule::Always, "删除\n删除"},
    {32783, "设为标样", "", Rule::Always, "设为标样\n设为标样"},
    {32785, "获取仪器数据", "", Rule::Link, "从仪器上获得数据"},
    {32868, "新建标样到仪器", "", Rule::Link, "新建标样到仪器"},
    {32778, "标准库操作", "", Rule::Always, "标准库操作\n标准库操作"},
    {32781, "添加到标准库", "", Rule::Always, "添加到标准库\n添加到标准库"},
    {57670, "帮助(&H)\tF1", "F1", Rule::Always, "帮助"},
    {57664, "关于 Orvela(&A)...", "", Rule::Always, ""},
    {32945, "中文简体", "", Rule::Always, ""},
    {32947, "中文繁體", "", Rule::Always, ""},
    {32948, "English", "", Rule::Always, ""},
    {32939, "C Cali", "", Rule::Link, ""},
};

// Commands this window carries out itself so far (57664 is the
// application's).
const unsigned kWired[] = {32772, 32773, 32774, 32775, 32782, 32783, 57665, 57670, 32945, 32947, 32948,
                           32784, 32870, 32902, 32884, 32889, 32779, 32780, 32919, 32920, 32938, 32879,
                           32940, 32868};

const unsigned kLinkCommands[] = {32866, 32867, 32779, 32780, 32785, 32868, 32939};

bool isWired(unsigned id)
{
    return std::find(std::begin(kWired), std::end(kWired), id) != std::end(kWired);
}

class CommandTest : public FrameTest
{
protected:
    // Gives the link commands counting handlers.
    void countLinkCommands()
    {
        for (unsigned id : kLinkCommands)
            commands().SetHandler(id, [this, id] { ++counts[id]; });
    }
    // The instrument plugged in or pulled, as the port's opening and its
    // loss make it.
    void Plugged(bool up)
    {
        if (up && !link->IsUp())
            link->Plug();
        else if (!up && link->IsUp())
            link->Unplug();
    }
    // The same, unseen by the frame: its menus and buttons keep what their
    // last update showed.
    void PluggedUnseen(bool up)
    {
        const QSignalBlocker quiet(link);
        Plugged(up);
    }
    std::map<unsigned, int> counts;
};

TEST_F(CommandTest, EveryCommandHasItsTextAcceleratorPromptAndRule)
{
    Create();
    ASSERT_EQ(commands().Ids().size(), std::size(kCommands) + 2);  // + hidden 32865, 32899
    for (const ExpectedCommand& c : kCommands) {
        SCOPED_TRACE(c.id);
        QAction* a = commands().Action(c.id);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.key)));
        const QString prompt = QString::fromUtf8(c.prompt);
        EXPECT_EQ(a->statusTip(), CCommandRegistry::StatusPart(prompt));
        if (prompt.contains(u'\n')) {
            EXPECT_EQ(a->toolTip(), CCommandRegistry::ToolTipPart(prompt));
        }

        Plugged(false);
        EXPECT_EQ(commands().RuleAllows(c.id), c.rule != Rule::Link);
        Plugged(true);
        EXPECT_TRUE(commands().RuleAllows(c.id));

        // Commands whose target is not built yet are shown disabled.
        Plugged(false);
        frame->UpdateCommandUI();
        const bool wired = isWired(c.id);
        EXPECT_EQ(commands().IsEnabled(c.id), wired && c.rule != Rule::Link);
        EXPECT_EQ(a->isEnabled(), wired && c.rule != Rule::Link);
    }
    // Single test is checked at start; no other test-mode item is.
    EXPECT_TRUE(commands().Action(ID_CMD_SINGLE_TEST)->isChecked());
    EXPECT_FALSE(commands().Action(ID_CMD_AVERAGE_TEST)->isChecked());
}

TEST_F(CommandTest, MenusAreThoseOfTheMainWindow)
{
    Create();
    // "-" separator; "> " a submenu with its items up to "<".
    const std::vector<std::pair<const char*, std::vector<const char*>>> expected = {
        {"文件(&F)", {"新建(&N)\tCtrl+N", "打开(&O)...\tCtrl+O", "保存(&S)\tCtrl+S", "另存为(&A)...", "-",
                    "打印(&P)...\tCtrl+P", "打印设置(&R)...", "-", "退出(&X)"}},
        {"设置(&S)", {"数据拟合", "容差设置", "测试标准", "光源设置", "-", "手动输入标样", "-", "列表选项",
                    "打印选项", "-", "测量口径"}},
        {"测量操作(&M)", {"雾度校准(&W)\tF4", "-", "测试标样(&T)\tF5", "测试试样(&S)\tF6",
                        "> 平均/单次测试...", "单次测试", "平均测试", "<", "-", "删除", "设为标样"}},
        {"数据传输(&T)", {"获取仪器数据", "新建标样到仪器"}},
        {"标准库(&D)", {"标准库操作", "添加到标准库"}},
        {"帮助(&H)", {"帮助(&H)\tF1", "-", "关于 Orvela(&A)..."}},
        {"语言", {"中文简体", "中文繁體", "English"}},
    };
    const auto flatten = [](QMenu* menu) {
        QStringList items;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                items << QStringLiteral("-");
            } else if (a->menu()) {
                items << QStringLiteral("> ") + a->text();
                for (QAction* sub : a->menu()->actions())
                    items << sub->text();
                items << QStringLiteral("<");
            } else {
                items << a->text();
            }
        }
        return items;
    };
    const QList<QAction*> top = frame->menuBar()->actions();
    ASSERT_EQ(top.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(top[qsizetype(i)]->text(), QString::fromUtf8(expected[i].first));
        QStringList want;
        for (const char* s : expected[i].second)
            want << QString::fromUtf8(s);
        EXPECT_EQ(flatten(top[qsizetype(i)]->menu()), want) << expected[i].first;
    }
    // No item of 32866; F3 reaches it all the same (below).
    for (QAction* a : frame->menuBar()->actions())
        for (QAction* item : a->menu()->actions())
            EXPECT_NE(item, commands().Action(ID_CMD_BLACK_CAL));
}

TEST_F(CommandTest, LinkDownRefusesInstrumentCommandsFromEverySource)
{
    Create();
    countLinkCommands();

    Plugged(false);
    frame->UpdateCommandUI();
    for (unsigned id : kLinkCommands) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(commands().Action(id)->isEnabled());
        EXPECT_FALSE(frame->ExecuteCommand(id));
        frame->PostCommand(id);  // as the instrument's measure key posts it
    }
    // Buttons of the instrument commands are disabled too.
    for (int index : {7, 8, 16, 17})
        EXPECT_FALSE(frame->ToolbarButton(index)->isEnabled()) << index;
    QCoreApplication::processEvents();
    for (unsigned id : kLinkCommands)
        EXPECT_EQ(counts[id], 0) << id;

    // A command posted while the link was up runs under the rule that holds
    // when it arrives.
    Plugged(true);
    frame->PostCommand(ID_CMD_MEASURE_SAMPLE);
    Plugged(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(counts[ID_CMD_MEASURE_SAMPLE], 0);

    Plugged(true);
    for (unsigned id : kLinkCommands)
        frame->PostCommand(id);
    QCoreApplication::processEvents();
    for (unsigned id : kLinkCommands)
        EXPECT_EQ(counts[id], 1) << id;
    frame->UpdateCommandUI();
    for (int index : {7, 8, 16, 17})
        EXPECT_TRUE(frame->ToolbarButton(index)->isEnabled()) << index;
}

TEST_F(CommandTest, AcceleratorsWorkAlsoWithoutVisibleButton)
{
    Create();
    countLinkCommands();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));

    // F3's button is hidden and it has no menu item.
    EXPECT_FALSE(frame->IsToolbarButtonVisible(6));
    Plugged(false);
    frame->UpdateCommandUI();
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
        QTest::keyClick(frame.get(), key);
    EXPECT_EQ(counts[ID_CMD_BLACK_CAL] + counts[ID_CMD_WHITE_CAL] + counts[ID_CMD_MEASURE_STANDARD]
                  + counts[ID_CMD_MEASURE_SAMPLE],
              0);

    Plugged(true);
    frame->UpdateCommandUI();
    for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6})
        QTest::keyClick(frame.get(), key);
    EXPECT_EQ(counts[ID_CMD_BLACK_CAL], 1);
    EXPECT_EQ(counts[ID_CMD_WHITE_CAL], 1);
    EXPECT_EQ(counts[ID_CMD_MEASURE_STANDARD], 1);
    EXPECT_EQ(counts[ID_CMD_MEASURE_SAMPLE], 1);

    // The rule is asked when the key arrives, whatever state the last update
    // pass left: a stale enabled state lets nothing through, and a command
    // enabled since then answers its key at once.
    PluggedUnseen(false);  // no UpdateCommandUI: the action still shows enabled
    QTest::keyClick(frame.get(), Qt::Key_F5);
    EXPECT_EQ(counts[ID_CMD_MEASURE_STANDARD], 1);
    frame->UpdateCommandUI();
    PluggedUnseen(true);  // the action still shows disabled
    QTest::keyClick(frame.get(), Qt::Key_F6);
    QTest::keyClick(frame.get(), Qt::Key_F3);
    EXPECT_EQ(counts[ID_CMD_MEASURE_SAMPLE], 2);
    EXPECT_EQ(counts[ID_CMD_BLACK_CAL], 2);
}

TEST_F(CommandTest, CommandsOfOtherWindowsAndUnknownIdsDoNothing)
{
    Create();
    // Removed from the menus (data transfer, settings, view, instrument),
    // and the hidden buttons 32865 and 32899.
    for (unsigned id : {32882u, 32936u, 32937u, 32872u, 32875u, 32927u, 32928u, 32909u, 32865u, 32899u,
                        59392u, 59393u})
        EXPECT_FALSE(frame->ExecuteCommand(id)) << id;
    EXPECT_FALSE(frame->IsToolbarButtonVisible(5));
    EXPECT_FALSE(frame->IsToolbarButtonVisible(18));
}

} // namespace
