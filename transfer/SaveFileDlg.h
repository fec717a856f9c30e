#pragma once
// "保存文件" (162): how the record list's standards are saved, either all of
// them as one archive file or one record CSV file per ticked standard into a
// folder. The dialog only collects the choice; its caller writes.
//
// CPathDialog is the folder picker of the CSV mode: a folder tree with an
// edit field in which a folder can be typed; a typed folder is checked level
// by level, and a missing one is created on request. "/" is the root; levels
// are split at "/".

#include <QDialog>
#include <QString>

#include <memory>
#include <vector>

class CSourceColor;
class QButtonGroup;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;

class CSaveFileDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 162;
    explicit CSaveFileDlg(QWidget* parent = nullptr);

    void OnInitDialog();
    void OnSaveAsArchive();
    void OnSaveAsCsv();
    void ShowStandardList(bool show);
    void OnBrowse();
    void OnOK();

    QListWidget* m_listStandards = nullptr;   // 1030
    int m_nSaveType = 0;
    const std::vector<std::unique_ptr<CSourceColor>>* m_pStandards = nullptr;
    QString m_strPath;
    std::vector<int>* m_pSelection = nullptr;

    QRadioButton* m_radioArchive = nullptr;   // 1039
    QRadioButton* m_radioCsv = nullptr;       // 1040
    QLineEdit* m_editPath = nullptr;          // 1000
    QPushButton* m_btnBrowse = nullptr;       // 1042
    QLabel* m_labelItems = nullptr;           // 1043
};

class CPathDialog : public QDialog
{
    Q_OBJECT
public:
    CPathDialog(const QString& caption, const QString& title, const QString& initialFolder,
                QWidget* parent = nullptr);

    // IDOK when a folder was accepted, else -1.
    int DoModal();
    QString GetFolderPath() const { return m_szFolder; }

    // 0 the folder exists or was created, -1 the user declined to create it,
    // 1 invalid, 2 cannot be created (a message says which).
    static int ValidateFolderPath(const QString& path);
    // 0 valid (when creating: every level exists), 1 invalid, 2 a level
    // cannot be created.
    static int CreateFolderLevels(const QString& path, bool validateOnly);
    static bool IsValidFolderName(const QString& name);

    // The edit field changed / OK was pressed.
    void OnChangeFolderEdit();
    void OnOK();

    QString m_szFolder;
    bool m_bAccepted = false;
    QLineEdit* m_editFolder = nullptr;   // 14148
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
    QPushButton* m_btnOk = nullptr;
};
