/*
 * Runs the standard-database dialog, which is itself the record store. Its buttons create, open,
 * copy or import a database file, and page through or search its records; the list shows the
 * current page, each row pointing at its record. DoModal calls OnInitDialog first, which sets up
 * the columns, takes observer and illuminant from the document, opens the remembered database and
 * loads page one. m_nContextItem, the row last clicked, is the row that the edit, L*a*b*, standard
 * and single-download commands act on, and most of them set it back to -1. Closing the window
 * saves the parameters and closes the database.
 */
#include "StdDatabaseOperateDlg.h"

#include "AppPaths.h"
#include "AuditLog.h"
#include "ChangeDataName.h"
#include "Color.h"
#include "KestrelDoc.h"
#include "FrameContext.h"
#include "ModifyRemarksAndName.h"
#include "MyListCtrl.h"
#include "NewStdDatabaseDlg.h"
#include "NumberFormat.h"
#include "SafeFile.h"
#include "SourceColor.h"
#include "StandardLab.h"
#include "StdDbLinkServices.h"
#include "StdDbViewAccess.h"
#include "StdDbStrings.h"
#include "StringTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A filter in "description|pattern||" form, given to both the open and the save prompts.
const QString kDbFilter = QStringLiteral("Database (*.mdb)|*.mdb||");

// The clash question of the add command: a fixed text, the same in every
// language.
const QString kAddClashText = QStringLiteral(
    "此条数据与数据库中标样名称冲突！\r\nYES 覆盖原有数据;\r\nNO 修改数据名称;\r\nCANCEL 取消本次操作。");

// This flag is file-wide, so SetContextMenuEnabled affects every instance of the dialog at once.
// When it is false, a right click still remembers its row.
bool g_contextMenuEnabled = true;

} // namespace

void CStdDatabaseOperateDlg::SetContextMenuEnabled(bool enabled)
{
    g_contextMenuEnabled = enabled;
}

CStdDatabaseOperateDlg::CStdDatabaseOperateDlg(QWidget* parent) : QDialog(parent)
{
    // Without a frame context the document is not taken, and each later use of m_pDoc is guarded
    // by a test.
    m_pFrame = AfxGetFrameContext();
    if (m_pFrame)
        m_pDoc = m_pFrame->document();
    buildControls();
}

CStdDatabaseOperateDlg::~CStdDatabaseOperateDlg()
{
    // The list goes with the widgets; the records and the connection with
    // the store.
    m_list->DeleteAllItems();
}

QPushButton* CStdDatabaseOperateDlg::makeButton(int id, unsigned textId)
{
    // A zero text id gives an empty caption; the page buttons set their own symbol text
    // afterwards.
    auto* b = new QPushButton(textId ? LoadResString(textId) : QString(), this);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    // No default button: Enter ends the dialog (keyPressEvent).
    b->setAutoDefault(false);
    return b;
}

void CStdDatabaseOperateDlg::buildControls()
{
    setWindowTitle(LoadResString(IDS_DLG_TITLE));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* top = new QVBoxLayout(this);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(LoadResString(IDS_OPEN_DB_LABEL), this));
    m_labelPath = new QLabel(QStringLiteral("Database.db"), this);
    m_labelPath->setObjectName(QStringLiteral("label1070"));
    m_labelPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pathRow->addWidget(m_labelPath, 1);
    top->addLayout(pathRow);

    auto* controls = new QHBoxLayout;
    auto* search = new QGroupBox(LoadResString(IDS_SEARCH_GROUP), this);
    auto* searchRow = new QHBoxLayout(search);
    m_comboColumn = new QComboBox(search);
    m_comboColumn->setObjectName(QStringLiteral("combo1034"));
    m_editKeyword = new QLineEdit(search);
    m_editKeyword->setObjectName(QStringLiteral("edit1000"));
    m_editKeyword->setMinimumWidth(160);
    auto* find = makeButton(1003, IDS_FIND);
    searchRow->addWidget(m_comboColumn);
    searchRow->addWidget(m_editKeyword, 1);
    searchRow->addWidget(find);
    controls->addWidget(search, 1);

    auto* pages = new QGroupBox(LoadResString(IDS_PAGES_GROUP), this);
    auto* pageGrid = new QGridLayout(pages);
    // The order is first, previous, next, last, and pageButton[0..3] are connected below in this
    // same order.
    const struct { int id; const char* text; unsigned label; } pageButtons[] = {
        {1004, "|<", IDS_FIRST}, {1005, "<<", IDS_PREVIOUS}, {1006, ">>", IDS_NEXT}, {1007, ">|", IDS_LAST}};
    QPushButton* pageButton[4];
    for (int i = 0; i < 4; ++i) {
        pageGrid->addWidget(new QLabel(LoadResString(pageButtons[i].label), pages), 0, i, Qt::AlignCenter);
        pageButton[i] = makeButton(pageButtons[i].id, 0);
        pageButton[i]->setText(QString::fromLatin1(pageButtons[i].text));
        pageGrid->addWidget(pageButton[i], 1, i);
    }
    pageGrid->addWidget(new QLabel(LoadResString(IDS_PAGE_SHOWN), pages), 0, 4, Qt::AlignCenter);
    m_labelPage = new QLabel(QStringLiteral("1/1"), pages);
    m_labelPage->setObjectName(QStringLiteral("label1020"));
    m_labelPage->setAlignment(Qt::AlignCenter);
    pageGrid->addWidget(m_labelPage, 1, 4);
    controls->addWidget(pages);
    top->addLayout(controls);

    m_list = new CMyListCtrl(this);
    m_list->setObjectName(QStringLiteral("list1030"));
    // Right clicks arrive as customContextMenuRequested. Its position gives the row through rowAt,
    // which is -1 below the last row.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setMinimumSize(760, 360);
    top->addWidget(m_list, 1);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress1038"));
    m_progress->hide();
    top->addWidget(m_progress);

    auto* buttons = new QGridLayout;
    auto* newDb = makeButton(1175, IDS_NEW_DB);
    auto* saveDb = makeButton(1176, IDS_SAVE_DB);
    auto* openDb = makeButton(1177, IDS_OPEN_DB);
    auto* download = makeButton(1178, IDS_DOWNLOAD);
    // The button is created hidden, but its click still goes to OnDownloadToInstrument.
    download->hide();
    connect(download, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnDownloadToInstrument);
    auto* importDb = makeButton(1180, IDS_IMPORT_DB);
    m_buttonAdd = makeButton(1181, IDS_ADD_SELECTED);
    auto* asStandard = makeButton(1182, IDS_AS_STANDARD);
    buttons->addWidget(newDb, 0, 0);
    buttons->addWidget(saveDb, 0, 1);
    buttons->addWidget(openDb, 0, 2);
    buttons->addWidget(importDb, 0, 3);
    buttons->addWidget(m_buttonAdd, 1, 0, 1, 2);
    buttons->addWidget(asStandard, 1, 2, 1, 2);
    top->addLayout(buttons);

    connect(find, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnSearch);
    connect(pageButton[0], &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnFirstPage);
    connect(pageButton[1], &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnPreviousPage);
    connect(pageButton[2], &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnNextPage);
    connect(pageButton[3], &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnLastPage);
    connect(m_editKeyword, &QLineEdit::textChanged, this, &CStdDatabaseOperateDlg::OnKeywordChange);
    connect(newDb, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnNewDatabase);
    connect(saveDb, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnSaveDatabaseAs);
    connect(openDb, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnOpenDatabase);
    connect(importDb, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnImportDatabase);
    connect(m_buttonAdd, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnAddSelected);
    connect(asStandard, &QPushButton::clicked, this, &CStdDatabaseOperateDlg::OnMeasureAsStandard);
    // A left click only remembers the row for later commands.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int) { OnClickList(row); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        OnRClickList(m_list->rowAt(pos.y()), m_list->viewport()->mapToGlobal(pos));
    });
}

int CStdDatabaseOperateDlg::messageBox(unsigned textId, unsigned type)
{
    return Prompts().MessageBox(LoadResString(textId), LoadResString(IDS_PROMPT_CAPTION), type);
}

// --- opening and closing ---------------------------------------------------------

void CStdDatabaseOperateDlg::OnInitDialog()
{
    m_editKeyword->setPlaceholderText(LoadResString(IDS_SEARCH_CUE));
    m_comboColumn->clear();
    m_comboColumn->addItem(LoadResString(IDS_NAME));
    m_comboColumn->addItem(LoadResString(IDS_REMARK));
    m_comboColumn->setCurrentIndex(0);

    // The list has four fixed columns, then one column per result caption from the view. The
    // result columns therefore start at 4: AppendRow centres them, OnPageRead passes their
    // captions, and OnModifyLab writes into columns 5 to 7.
    const QStringList fixed{LoadResString(IDS_NAME), LoadResString(IDS_REMARK), LoadResString(IDS_LIGHT_SOURCE),
                            LoadResString(IDS_TEST_STANDARD)};
    const QStringList captions = StdDbViewAccess().ResultColumnCaptions();
    m_list->setColumnCount(int(fixed.size() + captions.size()));
    m_list->setHorizontalHeaderLabels(fixed + captions);
    const int widths[] = {90, 80, 80, 80};
    // The fixed columns start at 90, 80, 80 and 80 pixels and result columns at 80; each is
    // widened when its heading needs more.
    for (int c = 0; c < m_list->columnCount(); ++c)
        SetColumnWidthForHeading(*m_list, c, c < 4 ? widths[c] : 80);

    if (m_pDoc) {
        // The first entries of the document's observer and illuminant arrays are kept here; the
        // download falls back on them when there is no document.
        m_nObserver = m_pDoc->m_nDegreeMode[0];
        m_nIlluminant = m_pDoc->m_nGyType[0];
    }
    LoadInitParameters();
    // ShowDatabasePath runs before OpenDatabase and clears a remembered path whose file no longer
    // exists.
    ShowDatabasePath();
    OpenDatabase();
    LoadFirstPage();
    ShowPageLabel();

    // The add button is enabled only in add mode, and OnAddSelected disables it again after a
    // complete run.
    m_buttonAdd->setEnabled(m_bAddMode != 0);
    if (m_bAddMode)
        m_buttonAdd->setFocus();
}

int CStdDatabaseOperateDlg::DoModal()
{
    // The controls are filled before the modal loop starts, and RunModal's result is returned
    // unchanged.
    OnInitDialog();
    return Prompts().RunModal(*this);
}

void CStdDatabaseOperateDlg::OnClose()
{
    // Parameters are saved before the database is closed.
    SaveInitParameters();
    CloseDatabase();
}

void CStdDatabaseOperateDlg::closeEvent(QCloseEvent* event)
{
    OnClose();
    QDialog::closeEvent(event);
}

void CStdDatabaseOperateDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc end the dialog without remembering the database.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // accept and reject end the dialog without a close event, so OnClose does not run for
        // these keys.
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CStdDatabaseOperateDlg::ShowPageLabel()
{
    // Shows the current page over the page count, for example "2/5".
    m_labelPage->setText(QStringLiteral("%1/%2").arg(m_nCurPage).arg(m_nPageCount));
}

void CStdDatabaseOperateDlg::ShowDatabasePath()
{
    ShowRememberedDatabase(*m_labelPath, m_strDatabasePath, m_strDatabaseFile, IDS_NEW_OR_OPEN_FILE);
}

void ShowRememberedDatabase(QLabel& label, QString& path, QString& file, unsigned emptyTextId)
{
    // A remembered file that no longer exists is forgotten. Both the path and the file name are
    // cleared through the references, so the caller's members change too.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        path.clear();
        file.clear();
    }
    if (path.isEmpty()) {
        // With no database, the prompt text is shown in red; otherwise the path is shown with the
        // default style.
        label.setText(LoadResString(emptyTextId));
        label.setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    } else {
        label.setText(path);
        label.setStyleSheet(QString());
    }
}

// --- list ---------------------------------------------------------------------------

void CStdDatabaseOperateDlg::ClearList()
{
    // The list rows go before the store's own list is cleared. The remembered row index is dropped
    // because it no longer names a row.
    m_list->DeleteAllItems();
    CStdRecordStore::ClearList();
    m_nContextItem = -1;
}

void CStdDatabaseOperateDlg::OnPageRead()
{
    // Painting is suspended while every row is rebuilt from PageRows. The headings of the result
    // columns (from 4 on) are passed to RowCells, so each row's cells follow the column order.
    m_list->setUpdatesEnabled(false);
    m_list->DeleteAllItems();
    m_nContextItem = -1;
    QStringList captions;
    for (int c = 4; c < m_list->columnCount(); ++c)
        captions << m_list->horizontalHeaderItem(c)->text();
    for (const PageRow& row : PageRows())
        m_list->AppendRow(RowCells(row, captions), row.record);
    m_list->setUpdatesEnabled(true);
}

void CStdDatabaseOperateDlg::OnClickList(int row)
{
    m_nContextItem = row;
}

void CStdDatabaseOperateDlg::OnRClickList(int row, const QPoint& globalPos)
{
    // The row is remembered even when it is -1, so a right click below the rows clears the target
    // of later commands. The menu items go through OnCommand.
    m_nContextItem = row;
    if (row < 0 || !g_contextMenuEnabled)
        return;
    QMenu menu(this);
    menu.addAction(LoadResString(IDS_MENU_EDIT), this, [this] { OnCommand(ID_STDDB_EDIT_NAME_REMARK); });
    menu.addAction(LoadResString(IDS_MENU_DELETE), this, [this] { OnCommand(ID_STDDB_DELETE); });
    menu.exec(globalPos);
}

// --- search and pages ----------------------------------------------------------------

void CStdDatabaseOperateDlg::OnSearch()
{
    m_strKeyword = m_editKeyword->text();
    // An empty keyword only shows the cue as a tool tip under the edit and ends searching, without
    // reloading. A non-empty keyword is used untrimmed.
    if (m_strKeyword.isEmpty()) {
        QToolTip::showText(m_editKeyword->mapToGlobal(QPoint(0, m_editKeyword->height())),
                           LoadResString(IDS_SEARCH_CUE), m_editKeyword);
        m_bSearch = false;
        return;
    }
    // Combo index 0 searches the name column; any other index searches the remark column.
    m_strSearchColumn = m_comboColumn->currentIndex() == 0 ? QStringLiteral("name") : QStringLiteral("remark");
    m_bSearch = true;
    // The list is emptied before the first page of results is loaded.
    ClearList();
    OnFirstPage();
}

void CStdDatabaseOperateDlg::OnKeywordChange(const QString& text)
{
    // Searching ends only when the text becomes blank, spaces counting as blank, and page one then
    // reloads. Any other edit waits for the Find button.
    if (!text.trimmed().isEmpty())
        return;
    m_bSearch = false;
    OnFirstPage();
}

// Each page button loads its page and then updates the page label.
void CStdDatabaseOperateDlg::OnFirstPage()
{
    LoadFirstPage();
    ShowPageLabel();
}

void CStdDatabaseOperateDlg::OnPreviousPage()
{
    LoadPreviousPage();
    ShowPageLabel();
}

void CStdDatabaseOperateDlg::OnNextPage()
{
    LoadNextPage();
    ShowPageLabel();
}

void CStdDatabaseOperateDlg::OnLastPage()
{
    LoadLastPage();
    ShowPageLabel();
}

// --- database files ----------------------------------------------------------------------

bool CStdDatabaseOperateDlg::createFromTemplate(const QString& path)
{
    // The template is stddatabase.mdb in the resources folder, and the new database is a byte copy
    // of it.
    QFile source(ResourcesFolder() + QStringLiteral("stddatabase.mdb"));
    // Opened only when it is a regular file (a fifo would hold the dialog in
    // the open).
    if (!OpenRegularFile(source)) {
        // The reason given is the file error when the open attempt set one; otherwise it is
        // whether the file exists at all.
        const QString why = source.error() != QFileDevice::NoError ? source.errorString()
                            : QFileInfo::exists(source.fileName()) ? QStringLiteral("not a regular file")
                                                                   : QStringLiteral("the file does not exist");
        reportDbError(QStringLiteral("%1: %2").arg(source.fileName(), why), DbFailure::Other);
        return false;
    }
    // The whole template is read before the target is touched.
    const QByteArray bytes = source.readAll();
    // A connection to the file being replaced is closed first and opened
    // again when the replacement fails.
    const bool wasOpen = m_pConnection && m_pConnection->IsOpen()
                         && QFileInfo(m_pConnection->Path()) == QFileInfo(path);
    // QFileInfo equality compares file locations, so a path written differently from the open
    // database's path still counts as the same file.
    if (wasOpen)
        m_pConnection->Close();
    QString error;
    if (!WriteFileReplacing(path, bytes, &error)) {
        // A failed write reopens the database that was closed for it, and only then is the error
        // shown.
        if (wasOpen)
            OpenDatabase();
        reportDbError(error, DbFailure::Other);
        return false;
    }
    return true;
}

void CStdDatabaseOperateDlg::OnNewDatabase()
{
    LogInfo(LoadResString(IDS_LOG_NEW_DB));
    CNewStdDatabaseDlg dlg(this);
    // When the dialog is cancelled or closed, nothing changes.
    if (Prompts().RunModal(dlg) != IDOK)
        return;
    // The dialog refuses the program's resources folder; a path that reaches
    // it in another way by now is refused here too.
    const QString path = QFileInfo(dlg.m_strPath).absoluteFilePath();
    if (IsInResourcesFolder(path)) {
        messageBox(IDS_OTHER_FOLDER);
        return;
    }
    // An existing file is replaced only after a Yes.
    if (QFileInfo::exists(path) && messageBox(IDS_DB_EXISTS, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The file is replaced only by a whole copy of the template.
    if (!createFromTemplate(path))
        return;
    // The path and file name are remembered only once the template copy has succeeded.
    m_strDatabasePath = path;
    m_strDatabaseFile = dlg.m_strFileName;
    OpenDatabase();
    // A file the program makes gets its journal beside it, removed after
    // each change.
    if (m_pConnection && m_pConnection->IsOpen())
        m_pConnection->Execute(QStringLiteral("PRAGMA journal_mode=DELETE"), {}, nullptr);
    ShowDatabasePath();
    // The old page is dropped and page one of the new database is loaded.
    ClearList();
    LoadFirstPage();
    ShowPageLabel();
}

void CStdDatabaseOperateDlg::OnSaveDatabaseAs()
{
    // The loop asks again only after an existing file was chosen; every other outcome returns.
    for (;;) {
        if (!m_pConnection) {
            messageBox(IDS_OPEN_OR_NEW_FIRST);
            return;
        }
        LogInfo(LoadResString(IDS_LOG_SAVE_DB));
        QString path =
            WithDatabaseExtension(Prompts().GetSaveFileName(LoadResString(IDS_STDDB_SAVE_TITLE), QString(),
                                                            kDbFilter, nullptr, OverwriteQuestion::Caller));
        if (path.isEmpty())
            return;
        path = QFileInfo(path).absoluteFilePath();
        if (QFileInfo::exists(path)) {
            // An existing file is never overwritten: this message is followed by a new save
            // prompt.
            messageBox(IDS_FILE_EXISTS, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // This test ends the command instead of asking again.
        if (IsInResourcesFolder(path)) {
            messageBox(IDS_OTHER_FOLDER);
            return;
        }
        if (copyDatabase(path))
            messageBox(IDS_SAVED);
        else
            Prompts().MessageBox(QStringLiteral("SAVE ERROR 002！"), LoadResString(IDS_PROMPT_CAPTION), MB_OK);
        return;
    }
}

bool CStdDatabaseOperateDlg::copyDatabase(const QString& path)
{
    // A database in WAL mode keeps changes in its -wal file until they are
    // checkpointed: the engine writes the copy whole. Other files are copied
    // byte for byte.
    QVariant mode;
    // The journal mode is asked of the open connection, and "WAL" matches too because the
    // comparison ignores case. VACUUM INTO takes the path as a bound value and writes a new file
    // there, and the caller has already made sure no file exists at that path.
    if (m_pConnection && m_pConnection->IsOpen()
        && m_pConnection->QueryValue(QStringLiteral("PRAGMA journal_mode"), {}, mode, nullptr)
        && mode.toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
        return m_pConnection->Execute(QStringLiteral("VACUUM INTO ?"), {path}, nullptr);
    // Otherwise, or without an open connection, the remembered database file is copied;
    // QFile::copy does not overwrite an existing target.
    return QFile::copy(m_strDatabasePath, path);
}

QString CStdDatabaseOperateDlg::chooseDatabaseToOpen()
{
    // The result is empty when the prompt is cancelled or the file lies in the resources folder;
    // both callers stop on empty.
    QString path = Prompts().GetOpenFileName(QString(), QString(), kDbFilter);
    if (path.isEmpty())
        return path;
    path = QFileInfo(path).absoluteFilePath();
    if (IsInResourcesFolder(path)) {
        messageBox(IDS_OTHER_FOLDER);
        return QString();
    }
    return path;
}

void CStdDatabaseOperateDlg::OnOpenDatabase()
{
    LogInfo(LoadResString(IDS_LOG_OPEN_DB));
    const QString path = chooseDatabaseToOpen();
    if (path.isEmpty())
        return;
    // The chosen file is tried before anything changes.
    {
        // The trial connection lives only in this block, so it is gone before OpenDatabase opens
        // the file for the dialog.
        CDbConnection trial;
        QString error;
        DbFailure failure = DbFailure::None;
        if (!trial.Open(path, &error)) {
            reportDbError(error, trial.LastFailure());
            return;
        }
        // The file must hold the standard table too; a database without it is refused before any
        // member changes.
        if (!CheckStandardTable(trial, &error, &failure)) {
            reportDbError(error, failure);
            return;
        }
    }
    // Only now is the path remembered, shown and opened, and page one loaded.
    m_strDatabasePath = path;
    m_strDatabaseFile = QFileInfo(path).fileName();
    ShowDatabasePath();
    OpenDatabase();
    LoadFirstPage();
    ShowPageLabel();
}

void CStdDatabaseOperateDlg::OnImportDatabase()
{
    // Import needs an open database to import into.
    if (!m_pConnection) {
        messageBox(IDS_OPEN_OR_NEW_FIRST);
        return;
    }
    LogInfo(LoadResString(IDS_LOG_IMPORT));
    const QString path = chooseDatabaseToOpen();
    if (path.isEmpty())
        return;
    // A failed import leaves the page as it was.
    if (ImportDatabase(path)) {
        LoadFirstPage();
        ShowPageLabel();
        messageBox(IDS_IMPORT_OK);
    } else {
        messageBox(IDS_IMPORT_FAILED);
    }
}

// --- record commands -------------------------------------------------------------------------

void CStdDatabaseOperateDlg::OnAddSelected()
{
    if (!m_pConnection) {
        messageBox(IDS_NEW_OR_OPEN_FILE);
        return;
    }
    LogInfo(LoadResString(IDS_LOG_ADD_SELECTED));
    IStdDbViewAccess& view = StdDbViewAccess();
    const CColor* standard = m_pDoc ? m_pDoc->m_pStandardColor : nullptr;
    // Each row selected in the view is stored in turn. A row without a colour stops the whole
    // command, and rows already stored stay in the database.
    for (unsigned row : view.SelectedRows()) {
        int flag = 0;
        CColor* record = view.GetRowColor(int(row), flag);
        if (!flag || !record) {
            messageBox(IDS_SELECT_ROWS_TO_ADD, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        // A colour made for a sample's row is the caller's to delete.
        std::unique_ptr<CColor> owned(record == standard ? nullptr : record);
        // The original name is kept so it can be put back after storing.
        const QString name = record->m_strName;
        int found = 0;
        if (!FindByName(found, name)) {
            // The lookup failed (shown): nothing is stored for this entry.
            messageBox(IDS_ADD_FAILED, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        bool replace = false;
        if (found) {
            // Yes overwrites the rows of that name, and No stores the record under a name asked
            // for now. Cancel, or a cancelled name prompt, ends the command, and the unique_ptr
            // still deletes an owned colour on those returns.
            const int answer = Prompts().MessageBox(kAddClashText, LoadResString(IDS_PROMPT_CAPTION), MB_YESNOCANCEL);
            if (answer == IDYES) {
                replace = true;
            } else if (answer == IDNO) {
                QString newName = name;
                if (!CChangeDataName::Ask(newName, this))
                    return;
                record->m_strName = newName;
            } else {
                return;
            }
        }
        // Overwriting deletes the rows of the name and stores the record as
        // one change.
        const bool stored = replace ? ReplaceByName(name, record) : AddRecord(record);
        if (!stored)
            messageBox(IDS_ADD_FAILED, MB_OK | MB_ICONEXCLAMATION);
        // The name is put back after storing, so the document's standard colour, which is not
        // deleted here, keeps its own name.
        record->m_strName = name;
    }
    LoadFirstPage();
    ShowPageLabel();
    // The add button is disabled only when the loop ran to its end; an early return leaves it
    // enabled.
    m_buttonAdd->setEnabled(false);
}

void CStdDatabaseOperateDlg::OnMeasureAsStandard()
{
    // The command is logged before the database check.
    LogInfo(LoadResString(IDS_LOG_AS_STANDARD));
    if (!m_pConnection) {
        messageBox(IDS_OPEN_OR_NEW_FIRST);
        return;
    }
    CColor* record = m_list->RecordOf(m_nContextItem);
    // Both the remembered row and its record are needed; a row outside the list gives a null
    // record.
    if (m_nContextItem < 0 || !record) {
        messageBox(IDS_SELECT_DATA_FIRST, MB_OK | MB_ICONEXCLAMATION);
        m_nContextItem = -1;
        return;
    }
    if (m_pDoc) {
        // The view is told first that the standard now comes from the library.
        StdDbViewAccess().SetStdFromLibrary();
        // The record's source colour is copied, and a new colour is made from the copy with the
        // document's current observer and illuminant. Both go to ReplaceStandard, and the frame's
        // standard name is set before that call.
        auto* copy = new CSourceColor(static_cast<const CSourceColor&>(*record));
        auto* color = new CColor(*copy, m_pDoc->m_nDegreeMode[0], m_pDoc->m_nGyType[0], nullptr);
        if (m_pFrame)
            m_pFrame->m_strStandardName = record->m_strName;
        m_pDoc->ReplaceStandard(copy, color);
        // The view's result list is rebuilt against the new standard before the displays are
        // refreshed.
        StdDbViewAccess().RebuildResultList();
        StdDbViewAccess().RefreshDisplays();
    }
    // Without a document nothing is replaced, but the remembered row is still dropped.
    m_nContextItem = -1;
}

void CStdDatabaseOperateDlg::OnEditNameRemark()
{
    CColor* record = m_list->RecordOf(m_nContextItem);
    if (m_nContextItem < 0 || !record) {
        Prompts().MessageBox(LoadResString(IDS_CHOOSE_DATA_FIRST), QStringLiteral(" "), MB_OK | MB_ICONEXCLAMATION);
        m_nContextItem = -1;
        return;
    }
    // The dialog tests name clashes against this dialog's own store.
    CModify_remarks_and_name dlg(this, this);
    dlg.m_pRecord = record;
    dlg.OnInitDialog();
    // Only OnConfirm ends the dialog with IDD; Enter, Esc or closing give another result, and
    // nothing is stored.
    if (Prompts().RunModal(dlg) == CModify_remarks_and_name::IDD) {
        // Failed leaves everything as it is, and Gone reloads the page. Only an update that was
        // stored is copied into the record.
        const RowUpdate result = UpdateNameRemark(record->m_nDbID, dlg.m_strName, dlg.m_strRemark);
        if (result == RowUpdate::Failed)
            return;  // the error was shown; nothing changes
        if (result == RowUpdate::Gone) {
            rowGone();
            return;
        }
        record->m_strName = dlg.m_strName;
        record->m_strRemark = dlg.m_strRemark;
        // Every row showing the same database id gets the new name and remark.
        for (int row = 0; row < m_list->rowCount(); ++row) {
            const CColor* r = m_list->RecordOf(row);
            if (r && r->m_nDbID == record->m_nDbID) {
                m_list->item(row, 0)->setText(dlg.m_strName);
                m_list->item(row, 1)->setText(dlg.m_strRemark);
            }
        }
    }
    m_nContextItem = -1;
}

void CStdDatabaseOperateDlg::OnDeleteRecords()
{
    // Nothing happens without a selection, and the confirmation is asked once for all rows.
    if (m_list->SelectedRowsInOrder().isEmpty())
        return;
    if (messageBox(IDS_CONFIRM_DELETE, MB_OKCANCEL) != IDOK)
        return;
    // The selection is read again on every pass because removed rows shift the indices. For
    // example, take rows 2 and 5 with different ids: the first pass removes row 2, row 5 becomes
    // row 4 and stays selected, and the second pass handles it.
    for (QList<int> selected = m_list->SelectedRowsInOrder(); !selected.isEmpty();
         selected = m_list->SelectedRowsInOrder()) {
        const int first = selected.first();
        const CColor* record = m_list->RecordOf(first);
        if (!record) {
            // A row without a record is deselected so that the next pass moves on.
            m_list->selectionModel()->select(m_list->model()->index(first, 0),
                                             QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            continue;
        }
        // The rows go only when the database let the record go.
        if (!DeleteById(record->m_nDbID))
            break;
        const int id = record->m_nDbID;
        // Every row of the deleted id is removed, from the bottom up, so rows still to be checked
        // keep their index.
        for (int row = m_list->rowCount() - 1; row >= 0; --row) {
            const CColor* r = m_list->RecordOf(row);
            if (r && r->m_nDbID == id)
                m_list->removeRow(row);
        }
    }
    m_nContextItem = -1;
}

bool CStdDatabaseOperateDlg::OnCommand(unsigned id)
{
    // Returns true for the three commands handled here and false for any other id.
    switch (id) {
    case ID_STDDB_EDIT_NAME_REMARK:
        OnEditNameRemark();
        return true;
    case ID_STDDB_MODIFY_LAB:
        OnModifyLab();
        return true;
    case ID_STDDB_DELETE:
        OnDeleteRecords();
        return true;
    default:
        return false;
    }
}

void CStdDatabaseOperateDlg::OnModifyLab()
{
    CColor* record = m_list->RecordOf(m_nContextItem);
    if (m_nContextItem < 0 || !record) {
        Prompts().MessageBox(LoadResString(IDS_CHOOSE_DATA_FIRST), QStringLiteral(" "), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CStandardLab dlg(this);
    dlg.m_pRecord = record;
    dlg.OnInitDialog();
    // Only OK with all three values in range gives IDD.
    if (Prompts().RunModal(dlg) != CStandardLab::IDD)
        return;
    const int flag = dlg.m_bUseAsStandard ? 1 : 0;
    const CColorResult& measured = record->m_resSci;
    // The stored offsets are measured minus entered. For example, measured L* 52.0 entered as 50.0
    // gives an offset of 2.0, and the dialog shows 52.0 - 2.0 = 50.0 next time.
    const float offL = measured.m_fL - dlg.m_fL;
    const float offA = measured.m_fA - dlg.m_fA;
    const float offB = measured.m_fB - dlg.m_fB;
    // The database is checked only after the dialog has closed; without one, the entered values
    // are not stored.
    if (!m_pConnection) {
        ShowDbError(LoadResString(IDS_OPEN_OR_NEW_FIRST));
        return;
    }
    const RowUpdate result = UpdateLabOffsets(record->m_nDbID, flag, offL, offA, offB);
    if (result == RowUpdate::Failed)
        return;  // the error was shown; the remembered row stays
    if (result == RowUpdate::Gone) {
        rowGone();
        return;
    }
    // Each row with the record's id gets the entered values as text in columns 5 to 7. Missing
    // items are created, and columns past the last are skipped. Each such row's record also gets
    // the new offsets and flag.
    const int id = record->m_nDbID;
    const QString texts[3] = {FormatFixed(dlg.m_fL, 2), FormatFixed(dlg.m_fA, 2), FormatFixed(dlg.m_fB, 2)};
    for (int row = 0; row < m_list->rowCount(); ++row) {
        CColor* r = m_list->RecordOf(row);
        if (!r || r->m_nDbID != id)
            continue;
        for (int k = 0; k < 3 && 5 + k < m_list->columnCount(); ++k) {
            if (QTableWidgetItem* item = m_list->item(row, 5 + k))
                item->setText(texts[k]);
            else
                m_list->setItem(row, 5 + k, new QTableWidgetItem(texts[k]));
        }
        r->m_fOffsetL = offL;
        r->m_fOffsetA = offA;
        r->m_fOffsetB = offB;
        r->m_bLabOffset = flag;
    }
    m_nContextItem = -1;
}

void CStdDatabaseOperateDlg::rowGone()
{
    // Nothing is shown as done: the list shows the file as it is now.
    messageBox(IDS_ROW_GONE, MB_OK | MB_ICONEXCLAMATION);
    // The current page is read again so the vanished row disappears from the list.
    ReloadPage();
    ShowPageLabel();
    m_nContextItem = -1;
}

// --- sending records to the instrument ------------------------------------------------------

void CStdDatabaseOperateDlg::SetDownloadProgress(int position)
{
    // The position is counted in queued standards, within the range set by OnDownloadToInstrument.
    m_progress->setValue(position);
}

void CStdDatabaseOperateDlg::EndDownloadProgress()
{
    // The bar is hidden and reset to 0 for the next download.
    m_progress->hide();
    m_progress->setValue(0);
}

void CStdDatabaseOperateDlg::OnDownloadToInstrument()
{
    if (!m_pConnection) {
        messageBox(IDS_OPEN_OR_NEW_FIRST);
        return;
    }
    LogInfo(LoadResString(IDS_LOG_DOWNLOAD));
    IStdDbLinkServices& link = StdDbLinkServices();
    if (!link.IsLinkUp()) {
        messageBox(IDS_USB_NOT_CONNECTED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const QList<int> selected = m_list->SelectedRowsInOrder();
    // With exactly one row selected, the remembered row's record is sent through the
    // single-standard path, and the queue is left alone. The remembered row is the one last
    // clicked, not necessarily the selected one.
    if (selected.size() == 1) {
        if (m_nContextItem < 0) {
            messageBox(IDS_SELECT_DOWNLOAD_FIRST, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        if (CColor* record = m_list->RecordOf(m_nContextItem)) {
            link.SetSingleStdDownload(true);
            link.SendRenamedStandard(record);
        }
        m_nContextItem = -1;
        return;
    }
    // The previous queue goes first, also when nothing is selected: the
    // record being sent is forgotten with it.
    link.ClearDownloadStandards();
    if (selected.isEmpty()) {
        messageBox(IDS_SELECT_DOWNLOAD_FIRST, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Observer and illuminant come from the document, or else from the values OnInitDialog stored.
    const int observer = m_pDoc ? m_pDoc->m_nDegreeMode[0] : m_nObserver;
    const int illuminant = m_pDoc ? m_pDoc->m_nGyType[0] : m_nIlluminant;
    int lastId = 0;
    int queued = 0;
    for (int row : selected) {
        // Rows come in list order, and a record is queued only when its id differs from the last
        // one queued, so adjacent rows of one record are sent once. For example, rows 1, 2 and 4
        // with ids 3, 3 and 8 queue two standards, and the progress range becomes 0..2.
        if (const CColor* r = m_list->RecordOf(row); r && r->m_nDbID != lastId) {
            auto c = std::make_unique<CColor>(r->m_fSci, r->m_fSce, r->m_nTestMode, observer, illuminant, nullptr, 0);
            c->m_strName = r->m_strName;
            lastId = r->m_nDbID;
            link.AppendDownloadStandard(std::move(c));
            ++queued;
        }
        // Each processed row is deselected, whether it was queued or not.
        m_list->selectionModel()->select(m_list->model()->index(row, 0),
                                         QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    m_progress->setRange(0, queued);
    m_progress->setValue(0);
    m_progress->show();
    // The queue is started only after the progress bar is shown at 0.
    link.SendNextNewStandard();
}
