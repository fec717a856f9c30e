#pragma once
// Dialog 229 "新建标准数据库": the path of a new standard database, chosen
// with the browse button or typed into edit 1001.

#include <QDialog>
#include <QString>

class QLineEdit;

class CNewStdDatabaseDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CNewStdDatabaseDlg(QWidget* parent = nullptr);

    // Button 1003: the save dialog; a file in the program's resources folder
    // is refused.
    void OnBrowse();
    // OK: the path from edit 1001, trimmed; empty is refused.
    void OnOK();

    QLineEdit* PathEdit() const { return m_edit; }

    QString m_strFileName;
    QString m_strPath;

private:
    QLineEdit* m_edit = nullptr;
};

// A file name typed without an extension gets ".mdb", as the save dialogs'
// default extension gives it.
QString WithDatabaseExtension(const QString& path);

// Whether a folder is the program's resources folder, recognised by holding
// both databaseII.mdb and stddatabase.mdb (names compared without case).
bool IsResourcesFolder(const QString& folder);
// The same for the folder of a file path, typed or chosen: a relative path,
// "..", a linked folder or a link to a file there all count.
bool IsInResourcesFolder(const QString& filePath);
