#pragma once
// The record list dialog "取数据" (262): the standards and samples read from
// the instrument's memory or from a .lus / .cpx file, a list of the standards,
// a result list of the chosen standard with its samples, a progress bar and
// four buttons that move the records into the document, the standard
// database or files. The buttons leave the dialog open.

#include "RecordListBase.h"

#include <QTimer>

#include <memory>
#include <vector>

class CColor;
class CKestrelDoc;
class CFrameContext;
class CNorm;
class CSourceColor;
class IViewServices;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class ThGetFileDlg : public CRecordListBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 262;
    static constexpr int IDT_START_READER = 2;
    static constexpr int kProgressEnd = 9895;   // 98,953 blocks / 10
    static constexpr int kFillChunk = 256;      // standards listed per turn of the event loop

    explicit ThGetFileDlg(QWidget* parent = nullptr);
    ~ThGetFileDlg() override;

    // --- CRecordListBase ------------------------------------------------------
    void OnInitDialog() override;
    void OnMemoryReadProgress(int position) override;
    void OnMemoryReadWaits(bool waits) override;
    void OnMemoryReadDone() override;
    bool LoadArchiveFile(const QString& path) override;
    bool LoadJsonFile(const QString& path) override;

    // Timer 2 starts the listing of records read from a file.
    void OnTimer(int id);
    // Lists standards from m_nFillNext on, a chunk at a time, then sets the
    // bar to its end.
    void FillStandardList();
    bool IsFilling() const { return m_fillTimer.isActive() || m_startTimer.isActive(); }
    // The list box's selection changed: the result list shows that standard.
    void OnSelChangeStandards();
    // Ends the dialog as Esc does: a running memory read is stopped.
    void OnCancel();

    // --- transfers ---------------------------------------------------------------
    void OnLoadSelected();
    void OnLoadAll();
    void OnSaveToStdDatabase();
    void OnSaveFile();
    bool ReadStdDbParameters();
    // Writes the CSV file of a standard into folder; false when it cannot be
    // created (a name that is not one file-name component included). The
    // files written earlier in the same save (written) are not replaced: the
    // file is then "<name> (2).csv" and so on; its path is appended there.
    bool WriteRecordCsv(int standardIndex, const QString& folder, QStringList* written = nullptr);
    // The archive of every standard with its samples and the tolerance record;
    // false, nothing written, when it cannot be written or would be larger
    // than the open command reads (LusArchive::kMaxFileBytes).
    bool WriteArchive(const QString& path, QString* error);

    // --- members -------------------------------------------------------------
    QString m_strDatabasePath;
    QString m_strDatabaseFile;
    int m_nLastSelection = -1;
    QTableWidget* m_listRecords = nullptr;   // 1030
    std::vector<std::unique_ptr<CSourceColor>> m_arrStandards;
    std::vector<std::unique_ptr<CSourceColor>> m_arrSamples;
    std::unique_ptr<CNorm> m_pNorm;
    QProgressBar* m_progress = nullptr;      // 1038
    QListWidget* m_listStandards = nullptr;  // 1031
    QPushButton* m_btnSaveFile = nullptr;    // 1234
    QPushButton* m_btnLoad = nullptr;        // 1036
    QPushButton* m_btnToDatabase = nullptr;  // 1035
    QPushButton* m_btnLoadAll = nullptr;     // 1037
    // The record of each row of the result list.
    std::vector<CSourceColor*> m_rowRecords;
    // The document, view and frame the dialog works with (the running
    // program's unless a test sets them).
    CKestrelDoc* m_pDoc = nullptr;
    IViewServices* m_pView = nullptr;
    CFrameContext* m_pFrame = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void clearRecords();
    // A file refused: nothing read is kept, and the message textId says
    // why, naming the file (damaged; cannot be read: missing, no ordinary
    // file or not readable by the user; more records than a file of its
    // size holds).
    void refuseFile(unsigned textId, const QString& path);
    // A file above bound: said with the bound, nothing kept; true when
    // refused.
    bool refuseTooBigFile(const QString& path, qint64 bound);
    // Index of the first sample of standard k.
    int firstSample(int k) const;
    // The listed standard of list-box row s, or -1 when it has no record yet.
    int listedStandard(int s) const;
    void appendListItem(int k);
    // The loads' common end: view rebuilt, path and caption.
    void finishLoad(bool tookWholeFile);
    // The document's set-1 colour of a record.
    std::unique_ptr<CColor> colorOf(const CSourceColor& record, CColor* standard) const;
    void addResultRow(CColor& color, CSourceColor* record, const QString& testStandard);
    // Widens every column of the result list to its caption and its cells.
    void fitColumns();

    QTimer m_startTimer;
    QTimer m_fillTimer;
    int m_nFillNext = 0;
    mutable std::vector<int> m_firstSample;
    bool m_bEnded = false;
};

// A new record list dialog, as the main frame creates one for each read.
std::unique_ptr<CRecordListBase> CreateRecordListDialog();
