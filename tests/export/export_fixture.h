#pragma once
// A document with the export writers installed, a view whose result list is
// a plain table model, and a way to read the files back with Python.

#include "test_doc_fixture.h"

#include "ExportWriters.h"
#include "ViewServices.h"

#include <QProcess>
#include <QStandardItemModel>

#include <clocale>
#include <functional>
#include <string>

namespace exporttest {

struct TableView : IViewServices
{
    QStandardItemModel list;
    const QAbstractItemModel* ResultListModel() const override { return &list; }

    void SetTable(const QStringList& captions, const std::vector<QStringList>& rows)
    {
        list.clear();
        list.setColumnCount(int(captions.size()));
        list.setHorizontalHeaderLabels(captions);
        for (const QStringList& row : rows) {
            QList<QStandardItem*> items;
            for (const QString& cell : row)
                items.append(new QStandardItem(cell));
            list.appendRow(items);
        }
    }
};

class ExportFixture : public doctest::DocFixture
{
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        doc.SetViewServices(&view);
        RegisterExportWriters(doc);
    }

    // Save As to a name in the test folder; an existing file is replaced
    // (the question is answered OK).
    bool saveAs(const QString& name)
    {
        prompts.calls.clear();
        return doc.SaveAsPath(path(name));
    }
    QString lastMessage() const
    {
        const auto texts = prompts.MessageTexts();
        return texts.empty() ? QString() : texts.back();
    }

    TableView view;
};

// Runs a Python script with the given arguments; its standard output, or
// the error output after "FAILED:" when it fails.
inline QString RunPython(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return QStringLiteral("FAILED:") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs f under LC_ALL=de_DE.UTF-8 (false when the locale is missing).
inline bool UnderGermanLocale(const std::function<void()>& f)
{
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return false;
    f();
    std::setlocale(LC_ALL, saved.c_str());
    return true;
}

} // namespace exporttest
