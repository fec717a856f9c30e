/*
 * Collects how the record list's standards are saved and, for the CSV mode, into which folder;
 * nothing is written here. CSaveFileDlg switches between archive mode (m_nSaveType 0, a .lus file
 * from the save prompt) and CSV mode (1, a folder from CPathDialog plus a ticked list of
 * standards). On OK it leaves the path in m_strPath and the ticked list rows in *m_pSelection. The
 * caller sets m_pStandards and m_pSelection before OnInitDialog fills the list. CPathDialog runs
 * modally through DoModal and accepts only a folder that ValidateFolderPath passes, creating
 * missing levels after asking.
 */
#include "SaveFileDlg.h"

#include "Prompt.h"
#include "SourceColor.h"
#include "StringTable.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr unsigned IDS_NO_PATH = 41172;         // "没有选择路径"
constexpr unsigned IDS_BROWSE = 41173;          // "浏览"
constexpr unsigned IDS_CHOOSE_FOLDER = 41174;   // "请选择文件夹"
constexpr unsigned IDS_SAVE_FILE = 21301;
constexpr unsigned IDS_AS_ARCHIVE = 21307;
constexpr unsigned IDS_AS_CSV = 21308;
constexpr unsigned IDS_SAVE_PATH = 21309;
constexpr unsigned IDS_CHOOSE_ITEMS = 21310;

} // namespace

// --- save dialog ---------------------------------------------------------------------------

CSaveFileDlg::CSaveFileDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CSaveFileDlg"));
    setWindowTitle(LoadResString(IDS_SAVE_FILE));
    m_radioArchive = new QRadioButton(LoadResString(IDS_AS_ARCHIVE), this);
    m_radioArchive->setObjectName(QStringLiteral("1039"));
    m_radioCsv = new QRadioButton(LoadResString(IDS_AS_CSV), this);
    m_radioCsv->setObjectName(QStringLiteral("1040"));
    auto* pathLabel = new QLabel(LoadResString(IDS_SAVE_PATH), this);
    m_editPath = new QLineEdit(this);
    m_editPath->setObjectName(QStringLiteral("1000"));
    m_editPath->setReadOnly(true);
    m_btnBrowse = new QPushButton(LoadResString(IDS_BROWSE), this);
    m_btnBrowse->setObjectName(QStringLiteral("1042"));
    m_btnBrowse->setAutoDefault(false);
    m_labelItems = new QLabel(LoadResString(IDS_CHOOSE_ITEMS), this);
    m_labelItems->setObjectName(QStringLiteral("1043"));
    m_listStandards = new QListWidget(this);
    m_listStandards->setObjectName(QStringLiteral("1030"));
    auto* ok = new QPushButton(LoadResString(IDS_BUTTON_OK), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(LoadResString(IDS_BUTTON_CANCEL), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);

    // The standards list spans rows 5 to 7 of column 0, beside OK and Cancel; stretching row 5
    // gives any extra height to the list.
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_radioArchive, 0, 0, 1, 2);
    grid->addWidget(m_radioCsv, 1, 0, 1, 2);
    grid->addWidget(pathLabel, 2, 0, 1, 2);
    grid->addWidget(m_editPath, 3, 0);
    grid->addWidget(m_btnBrowse, 3, 1);
    grid->addWidget(m_labelItems, 4, 0);
    grid->addWidget(m_listStandards, 5, 0, 3, 1);
    grid->addWidget(ok, 6, 1);
    grid->addWidget(cancel, 7, 1, Qt::AlignTop);
    grid->setRowStretch(5, 1);
    resize(484, 380);

    connect(m_radioArchive, &QRadioButton::clicked, this, &CSaveFileDlg::OnSaveAsArchive);
    connect(m_radioCsv, &QRadioButton::clicked, this, &CSaveFileDlg::OnSaveAsCsv);
    connect(m_btnBrowse, &QPushButton::clicked, this, &CSaveFileDlg::OnBrowse);
    connect(ok, &QPushButton::clicked, this, &CSaveFileDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CSaveFileDlg::OnInitDialog()
{
    // Each run starts in archive mode with the list hidden. The list is rebuilt in the order of
    // m_pStandards, so list row i is standard i, which OnOK's selection indices rely on. Without
    // m_pStandards the list stays empty.
    m_radioArchive->setChecked(true);
    ShowStandardList(false);
    m_listStandards->clear();
    if (!m_pStandards)
        return;
    for (const auto& standard : *m_pStandards) {
        auto* item = new QListWidgetItem(standard->m_strName);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every standard starts ticked, so accepting the CSV mode unchanged selects all of them.
        item->setCheckState(Qt::Checked);
        m_listStandards->insertItem(m_listStandards->count(), item);
    }
}

void CSaveFileDlg::ShowStandardList(bool show)
{
    m_labelItems->setVisible(show);
    m_listStandards->setVisible(show);
}

void CSaveFileDlg::OnSaveAsArchive()
{
    m_nSaveType = 0;
    m_radioArchive->setChecked(true);
    ShowStandardList(false);
}

void CSaveFileDlg::OnSaveAsCsv()
{
    m_nSaveType = 1;
    m_radioCsv->setChecked(true);
    ShowStandardList(true);
}

void CSaveFileDlg::OnBrowse()
{
    // Archive mode asks for one file name; CSV mode asks for a folder instead.
    if (m_nSaveType == 0) {
        const QString filter = QStringLiteral("(*.lus)|*.lus|");
        QString path = Prompts().GetSaveFileName(QString(), QStringLiteral("test.lus"), filter);
        if (path.isEmpty())
            return;
        // A name without a suffix gets .lus: "batch" becomes "batch.lus", while "batch.txt" is
        // kept as typed.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".lus");
        m_editPath->setText(path);
        return;
    }
    // The null initial folder makes the picker start at the current working directory.
    CPathDialog picker(LoadResString(IDS_BROWSE), LoadResString(IDS_CHOOSE_FOLDER), QString(), nullptr);
    if (picker.DoModal() == IDOK)
        m_editPath->setText(picker.GetFolderPath());
}

void CSaveFileDlg::OnOK()
{
    m_strPath = m_editPath->text();
    // An empty path keeps the dialog open after the message, so the user can still browse.
    if (m_strPath.isEmpty()) {
        Prompts().MessageBox(LoadResString(IDS_NO_PATH), QString(), MB_OK);
        return;
    }
    // The selection holds list row indices in ascending order: ticks on rows 0 and 2 of three give
    // {0, 2}. It is rewritten only in CSV mode, so an archive save leaves the caller's vector as
    // it was.
    if (m_nSaveType == 1 && m_pSelection) {
        m_pSelection->clear();
        for (int i = 0; i < m_listStandards->count(); ++i)
            if (m_listStandards->item(i)->checkState() == Qt::Checked)
                m_pSelection->push_back(i);
    }
    accept();
}

// --- folder picker ----------------------------------------------------------------------------

CPathDialog::CPathDialog(const QString& caption, const QString& title, const QString& initialFolder,
                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CPathDialog"));
    setWindowTitle(caption);
    auto* label = new QLabel(title, this);
    m_editFolder = new QLineEdit(this);
    m_editFolder->setObjectName(QStringLiteral("14148"));
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    // Only the name column stays visible; the model's other columns are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    auto* box = new QDialogButtonBox(this);
    m_btnOk = box->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    box->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_editFolder);
    layout->addWidget(m_tree, 1);
    layout->addWidget(box);
    resize(420, 460);

    // Picking a tree node copies its path into the edit field, which fires textChanged, so
    // OnChangeFolderEdit keeps m_szFolder in step with the tree as well.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        const QString path = m_model->filePath(index);
        m_btnOk->setEnabled(!path.isEmpty());
        m_editFolder->setText(path);
    });
    connect(m_editFolder, &QLineEdit::textChanged, this, &CPathDialog::OnChangeFolderEdit);
    connect(box, &QDialogButtonBox::accepted, this, &CPathDialog::OnOK);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A null initialFolder means the current directory; an empty but non-null one selects nothing.
    const QString start = initialFolder.isNull() ? QDir::currentPath() : initialFolder;
    if (!start.isEmpty())
        m_tree->setCurrentIndex(m_model->index(start));
}

int CPathDialog::DoModal()
{
    // Only OnOK sets the flag, and only after validation passed, so Cancel or closing the window
    // gives -1 even when an earlier run was accepted.
    m_bAccepted = false;
    Prompts().RunModal(*this);
    return m_bAccepted ? IDOK : -1;
}

void CPathDialog::OnChangeFolderEdit()
{
    // Cutting to 259 characters keeps the text under the 260 bound that CreateFolderLevels
    // enforces.
    m_szFolder = m_editFolder->text().left(259);
    m_btnOk->setEnabled(!m_szFolder.isEmpty());
}

void CPathDialog::OnOK()
{
    m_szFolder = m_editFolder->text().left(259);
    // A refused folder keeps the dialog open with focus back in the edit field. ValidateFolderPath
    // has already shown a message for an invalid or uncreatable one.
    if (ValidateFolderPath(m_szFolder) != 0) {
        m_editFolder->setFocus();
        return;
    }
    m_bAccepted = true;
    accept();
}

bool CPathDialog::IsValidFolderName(const QString& name)
{
    if (name.isEmpty())
        return false;
    // Leading or trailing tabs, spaces and dots are refused, which also rules out the names "."
    // and "..".
    const auto edge = [](QChar c) { return c == u'\t' || c == u' ' || c == u'.'; };
    if (edge(name.front()) || edge(name.back()))
        return false;
    for (const QChar c : name)
        if (QStringView(u"\"*/:<>?\\|").contains(c))
            return false;
    return true;
}

int CPathDialog::CreateFolderLevels(const QString& path, bool validateOnly)
{
    // Only absolute paths under 260 characters pass: "data/out", with no leading slash, returns 1
    // before any level is looked at.
    if (path.isEmpty() || path.size() >= 260 || path.front() != u'/')
        return 1;
    if (path == QLatin1String("/"))
        return validateOnly || QFileInfo(path).isDir() ? 0 : 2;
    // Levels after the root, one by one; an empty level (a trailing "/" or
    // two in a row) is invalid.
    qsizetype pos = 1;
    // For "/data/out", pos 1 finds the slash at 5 and checks "data" (creating "/data"); pos 6 then
    // finds no slash, checks "out" up to the end and returns 0. "/data/" fails on its empty last
    // level.
    while (true) {
        const qsizetype slash = path.indexOf(u'/', pos);
        const qsizetype end = slash < 0 ? path.size() : slash;
        const QString so_far = path.left(end);
        if (!IsValidFolderName(path.mid(pos, end - pos)))
            return 1;
        if (!validateOnly) {
            // mkdir's result is ignored. The isDir check accepts a level that already existed as
            // well as one just made, and rejects a plain file of that name.
            QDir().mkdir(so_far);
            if (!QFileInfo(so_far).isDir())
                return 2;
        }
        if (slash < 0)
            return 0;
        pos = slash + 1;
    }
}

int CPathDialog::ValidateFolderPath(const QString& path)
{
    // The validation pass runs first, so nothing is created for a path that is invalid at any
    // level; only then is existence checked.
    int code = CreateFolderLevels(path, true);
    if (code == 0) {
        if (QFileInfo::exists(path))
            return 0;
        const QString ask = QStringLiteral("The folder:\n\n%1\n\ndoes not exist. Do you want the folder to be created?")
                                .arg(path);
        // Declining returns -1 without a further message.
        if (Prompts().MessageBox(ask, QString(), MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -1;
        // Creation goes level by level from the root, so a failure at a deeper level leaves the
        // shallower levels already created.
        code = CreateFolderLevels(path, false);
        if (code == 0)
            return 0;
    }
    // Code 1 can come only from the validation pass, and code 2 only from creation.
    const QString text = code == 1
                             ? QStringLiteral("The folder:\n\n%1\n\nis invalid. Please reenter.").arg(path)
                             : QStringLiteral("The folder:\n\n%1\n\ncan not be created. Please double check.").arg(path);
    Prompts().MessageBox(text, QString(), MB_OK | MB_ICONEXCLAMATION);
    return code;
}
