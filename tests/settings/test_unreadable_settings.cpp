// A setup.ini or Language.ini that is there but cannot be read (a file the
// user may not read, a fifo, a folder, a link to a fifo) reads as its
// default in resources/, as one that could not be made: the result list and
// the printed report get the default columns, the language and the manuals
// are the default's. Nothing is said, and nothing is written over it.

#include "settings_fixture.h"
#include "../fifo_without_writer.h"
#include "../folder_for_another_user.h"

#include "ColumnSections.h"
#include "Language.h"
#include "SelectOpption.h"
#include "ViewSettingsDialogs.h"

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace settingstest;
using frametest::BuildResources;

namespace {

enum class Kind { NotReadable, Fifo, Folder, LinkToFifo };

const char* nameOf(Kind kind)
{
    switch (kind) {
    case Kind::NotReadable: return "a file the user may not read";
    case Kind::Fifo: return "a fifo";
    case Kind::Folder: return "a folder";
    case Kind::LinkToFifo: return "a link to a fifo";
    }
    return "";
}

constexpr Kind kKinds[] = {Kind::NotReadable, Kind::Fifo, Kind::Folder, Kind::LinkToFifo};

class UnreadableSettingsTest : public RealViewTest
{
protected:
    void SetUp() override
    {
        RealViewTest::SetUp();
        // The user nobody, whom root becomes for a file it may not read,
        // reads the folder and its resources (copies in place of the links).
        if (geteuid() == 0) {
            ASSERT_TRUE(anotheruser::MakeReadableByAll(home.path()));
        }
    }

    // Puts a settings file of kind at path (nothing may be there). A file
    // the user may not read: mode 000, and as root one of root's of mode
    // 600 that the test reads as the user nobody (user()).
    void Make(Kind kind, const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        switch (kind) {
        case Kind::NotReadable:
            ASSERT_TRUE(WriteAll(path, ReadAll(BuildResources() + u'/' + QFileInfo(path).fileName())));
            ASSERT_EQ(::chmod(name.constData(), geteuid() == 0 ? 0600 : 0000), 0);
            break;
        case Kind::Fifo:
            fifo.emplace(path);
            ASSERT_TRUE(fifo->Made());
            break;
        case Kind::Folder:
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/sub")));
            break;
        case Kind::LinkToFifo:
            fifo.emplace(path + QStringLiteral(".fifo"));
            ASSERT_TRUE(fifo->Made());
            ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(path).fileName() + QStringLiteral(".fifo")).constData(),
                                name.constData()),
                      0);
            break;
        }
    }
    // The user who may not read a file of kind: as root, the user nobody.
    void BecomeUserWhoMayNotRead(Kind kind, const QString& path)
    {
        if (kind != Kind::NotReadable)
            return;
        if (geteuid() == 0) {
            nobody.emplace();
            ASSERT_TRUE(nobody->Taken());
        }
        QFile file(path);
        ASSERT_FALSE(file.open(QIODevice::ReadOnly)) << "the test's user may read it";
    }
    // Back to the test's user; the file or the fifo gone.
    void Remove(Kind kind, const QString& path)
    {
        nobody.reset();
        if (fifo) {
            EXPECT_FALSE(fifo->OpenedByReader()) << "the fifo was opened";
            EXPECT_TRUE(fifo->StillAFifo()) << "the fifo was replaced";
            fifo.reset();
        }
        if (kind == Kind::LinkToFifo) {
            EXPECT_TRUE(QFile::remove(path + QStringLiteral(".fifo")));
        }
        if (kind == Kind::Folder) {
            EXPECT_TRUE(QFileInfo(path + QStringLiteral("/sub")).isDir()) << "the folder was replaced";
            EXPECT_TRUE(QDir(path).removeRecursively());
        } else {
            EXPECT_TRUE(QFile::remove(path));
        }
    }

    std::optional<FifoWithoutWriter> fifo;
    std::optional<anotheruser::EffectivelyNobody> nobody;
};

TEST_F(UnreadableSettingsTest, ASetupIniThatCannotBeReadGivesTheDefaultColumns)
{
    frame->SetSettingsDialogs(CreateSettingsDialogs(*frame));
    const QString defaults = BuildResources() + QStringLiteral("/setup.ini");
    const QStringList listColumns = ReadColumnSection(defaults, ResultColumnSection(1286));
    const QStringList printColumns = ReadColumnSection(defaults, QStringLiteral("printset"));
    ASSERT_EQ(listColumns.size(), 16);
    ASSERT_EQ(printColumns.size(), 7);
    const QString setupIni = SetupIniPath();
    ASSERT_TRUE(QFile::remove(setupIni));
    for (Kind kind : kKinds) {
        SCOPED_TRACE(nameOf(kind));
        Make(kind, setupIni);
        BecomeUserWhoMayNotRead(kind, setupIni);
        if (HasFatalFailure())
            return;
        // A new document and the main window's start read the settings.
        ASSERT_TRUE(doc->OnNewDocument());
        frame->LoadPrintSettings();
        realView->LoadParameterColumns();
        EXPECT_EQ(Captions().mid(4), listColumns);
        QStringList printed;
        for (int i = 0; i < frame->m_nPrintParamCount; ++i)
            printed << frame->m_strPrintParams[size_t(i)];
        EXPECT_EQ(printed, printColumns);
        // 打印选项 offers them as chosen.
        QStringList offered;
        prompts.QueueModal([&offered](QDialog& d) {
            offered = dynamic_cast<CSelectOpption&>(d).ChosenCaptions();
            return Click(d, "IDCANCEL");
        });
        frame->OnPrintOptions();
        EXPECT_EQ(offered, printColumns);
        EXPECT_TRUE(prompts.MessageTexts().empty());
        Remove(kind, setupIni);
    }
}

// The default names English and a manual of each language.
TEST_F(UnreadableSettingsTest, ALanguageIniThatCannotBeReadGivesTheDefaultLanguageAndManuals)
{
    const QString defaults = home.path() + QStringLiteral("/resources/Language.ini");
    QByteArray text = ReadAll(BuildResources() + QStringLiteral("/Language.ini"));
    ASSERT_TRUE(text.contains("Index=0"));
    text.replace("Index=0", "Index=2");
    ASSERT_TRUE(QFile::remove(defaults));
    ASSERT_TRUE(WriteAll(defaults, text));
    ASSERT_EQ(::chmod(QFile::encodeName(defaults).constData(), 0644), 0);
    const QString languageIni = LanguageIniPath();
    for (Kind kind : kKinds) {
        SCOPED_TRACE(nameOf(kind));
        Make(kind, languageIni);
        BecomeUserWhoMayNotRead(kind, languageIni);
        if (HasFatalFailure())
            return;
        InstallDefaultLanguageIni();
        EXPECT_EQ(ReadLanguageIndex(), 2);
        EXPECT_EQ(GetPrivateProfileString(QStringLiteral("Language2"), QStringLiteral("Help"), QStringLiteral("0"),
                                          languageIni),
                  QStringLiteral("resources\\help\\Language2.html"));
        // A choice in the Language menu is not written over it.
        EXPECT_FALSE(WriteLanguageIndex(1));
        EXPECT_EQ(ReadLanguageIndex(), 2);
        Remove(kind, languageIni);
    }
}

} // namespace
