#include "NewStdDatabaseDlg.h"

#include "AppPaths.h"
#include "Prompt.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool hasFileNoCase(const QDir& dir, const QString& name)
{
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

QString WithDatabaseExtension(const QString& path)
{
    return path.isEmpty() || !QFileInfo(path).suffix().isEmpty() ? path : path + QStringLiteral(".mdb");
}

bool IsResourcesFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    const QDir dir(canonical);
    // The program's own folder, however it is named, and any folder that
    // holds both its databases.
    const QString own = QFileInfo(ResourcesFolder()).canonicalFilePath();
    if (!own.isEmpty() && own == canonical)
        return true;
    return hasFileNoCase(dir, QStringLiteral("databaseII.mdb"))
           && hasFileNoCase(dir, QStringLiteral("stddatabase.mdb"));
}

bool IsInResourcesFolder(const QString& filePath)
{
    if (filePath.isEmpty())
        return false;
    // The folder as written ("..", a linked folder: resolved by the folder
    // test), and, for a link, the folder of the file it leads to, link by
    // link (a link whose target does not exist yet included).
    QFileInfo info(QFileInfo(filePath).absoluteFilePath());
    if (IsResourcesFolder(info.absolutePath()))
        return true;
    for (int hops = 0; hops < 40 && info.isSymLink(); ++hops) {
        info = QFileInfo(info.symLinkTarget());
        if (IsResourcesFolder(info.absolutePath()))
            return true;
    }
    const QString canonical = QFileInfo(filePath).canonicalFilePath();
    return !canonical.isEmpty() && IsResourcesFolder(QFileInfo(canonical).absolutePath());
}

CNewStdDatabaseDlg::CNewStdDatabaseDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(LoadResString(IDS_DLG_NEW));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LoadResString(IDS_NEW_LABEL), this), 0, 0, 1, 3);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("edit1001"));
    m_edit->setMinimumWidth(320);
    grid->addWidget(m_edit, 1, 0, 1, 2);
    auto* browse = new QPushButton(LoadResString(IDS_BROWSE), this);
    browse->setObjectName(QStringLiteral("button1003"));
    browse->setAutoDefault(false);
    grid->addWidget(browse, 1, 2);
    auto* ok = new QPushButton(LoadResString(IDS_OK), this);
    ok->setObjectName(QStringLiteral("button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(IDS_CANCEL), this);
    cancel->setObjectName(QStringLiteral("button2"));
    cancel->setAutoDefault(false);
    grid->addWidget(ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(browse, &QPushButton::clicked, this, &CNewStdDatabaseDlg::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CNewStdDatabaseDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    browse->setFocus();
}

void CNewStdDatabaseDlg::OnBrowse()
{
    // The database dialog asks before it replaces an existing file.
    const QString path = WithDatabaseExtension(Prompts().GetSaveFileName(
        LoadResString(IDS_BROWSE_TITLE), QString(), QStringLiteral("Database File(*.mdb)|*.mdb||"), nullptr,
        OverwriteQuestion::Caller));
    if (path.isEmpty())
        return;
    if (IsInResourcesFolder(path)) {
        Prompts().MessageBox(LoadResString(IDS_OTHER_FOLDER), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
        return;
    }
    m_strPath = path;
    m_strFileName = QFileInfo(path).fileName();
    m_edit->setText(path);
}

void CNewStdDatabaseDlg::OnOK()
{
    const QString typed = m_edit->text().trimmed();
    if (typed.isEmpty()) {
        m_strPath.clear();
        Prompts().MessageBox(LoadResString(IDS_CHOOSE_PATH), LoadResString(IDS_PROMPT_CAPTION),
                             MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A typed path is refused in the resources folder like a browsed one,
    // and taken as the absolute path it names now: it is remembered so.
    if (IsInResourcesFolder(typed)) {
        Prompts().MessageBox(LoadResString(IDS_OTHER_FOLDER), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
        return;
    }
    m_strPath = QFileInfo(typed).absoluteFilePath();
    done(QDialog::Accepted);
}
