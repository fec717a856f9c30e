#pragma once
// Dialog 228 "标准数据库": one standard database at a time, listed twenty
// records a page, searched by name or remark, extended with the measurements
// selected in the result list, renamed, deleted from, imported into, and a
// stored record taken as the document's standard.
//
// The record store it derives from touches no control: an object of this
// class that is never shown (or a plain CStdRecordStore) stores records too.
// OnInitDialog builds nothing but the contents; DoModal runs it through
// Prompts().

#include "Prompt.h"
#include "StdRecordStore.h"

#include <QDialog>

class CKestrelDoc;
class CFrameContext;
class CMyListCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class CStdDatabaseOperateDlg : public QDialog, public CStdRecordStore
{
    Q_OBJECT
public:
    explicit CStdDatabaseOperateDlg(QWidget* parent = nullptr);
    ~CStdDatabaseOperateDlg() override;

    // Fills the dialog as it opens: search column, list columns from the
    // result list, the remembered database, its first page.
    void OnInitDialog();
    // OnInitDialog, then the modal run; the result of the run.
    int DoModal();

    // --- handlers ------------------------------------------------------------
    void OnSearch();
    void OnKeywordChange(const QString& text);
    void OnFirstPage();
    void OnPreviousPage();
    void OnNextPage();
    void OnLastPage();
    void OnClickList(int row);
    void OnRClickList(int row, const QPoint& globalPos);
    void OnNewDatabase();
    void OnSaveDatabaseAs();
    void OnOpenDatabase();
    void OnImportDatabase();
    void OnAddSelected();
    void OnMeasureAsStandard();
    void OnEditNameRemark();
    void OnDeleteRecords();
    // Command 32912: the L*a*b* offsets of the record of the remembered row
    // (dialog 218); stored, then shown in the record's rows.
    void OnModifyLab();
    // Button 1178: the selected records to the instrument (hidden button).
    void OnDownloadToInstrument();
    // The dialog's command map: 32911, 32912 and 32913; false for another id.
    bool OnCommand(unsigned id);

    // The progress bar of a transfer to the instrument, moved by the link.
    void SetDownloadProgress(int position);
    // Hides the bar and sets it to 0 (end of the queue, full memory).
    void EndDownloadProgress();
    // The window's close button: remembers the database, closes it.
    void OnClose();

    void ShowPageLabel();
    void ShowDatabasePath();

    // Empties the list and the records of the page; the remembered row too.
    void ClearList() override;

    // --- members -------------------------------------------------------------
    int m_bAddMode = 0;
    int m_nContextItem = -1;
    CKestrelDoc* m_pDoc = nullptr;     // the document (from the main frame)
    CFrameContext* m_pFrame = nullptr;    // null in tests without a frame

    CMyListCtrl* m_list = nullptr;          // 1030
    QProgressBar* m_progress = nullptr;     // 1038
    QLabel* m_labelPath = nullptr;          // 1070
    QLabel* m_labelPage = nullptr;          // 1020
    QComboBox* m_comboColumn = nullptr;     // 1034
    QLineEdit* m_editKeyword = nullptr;     // 1000
    QPushButton* m_buttonAdd = nullptr;     // 1181

    // Test hook: right clicks do not run the context menu when false.
    static void SetContextMenuEnabled(bool enabled);

protected:
    void OnPageRead() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* makeButton(int id, unsigned textId);
    void buildControls();
    int messageBox(unsigned textId, unsigned type = MB_OK);
    // The open dialog; "" when cancelled or when the file lies in the
    // program's resources folder (refused with a message).
    QString chooseDatabaseToOpen();
    // Copies the template to path (replacing a file there): false, with the
    // reason shown, when it cannot; the open database is then unchanged.
    bool createFromTemplate(const QString& path);
    // Writes a whole copy of the open database to path (a new file).
    bool copyDatabase(const QString& path);
    // The row to change has left the file: says so and reads the page again.
    void rowGone();
};

// Shows a remembered database in a label: its path, or, when the path is
// empty or its file has gone (both strings are then emptied), the text of
// emptyTextId in dark red.
void ShowRememberedDatabase(QLabel& label, QString& path, QString& file, unsigned emptyTextId);
