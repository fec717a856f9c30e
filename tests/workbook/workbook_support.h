#pragma once
// Workbook fixtures made and read by Python's openpyxl and xlwt
// (workbook_files.py beside this file).

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace wbtest {

// Runs workbook_files.py; the test fails on a non-zero exit.
inline QByteArray RunFixtureScript(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral(ORVELA_SOURCE_DIR "/tests/workbook/workbook_files.py")} + args);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

inline void MakeFixture(const QString& kind, const QString& path)
{
    RunFixtureScript({kind, path});
}

// The workbook as openpyxl reads it: sheet name -> cell ("A1") -> [type,
// value, number format].
struct Dumped
{
    QStringList names;
    QJsonObject sheets;
    QJsonArray Cell(const QString& sheet, const QString& ref) const
    {
        return sheets.value(sheet).toObject().value(ref).toArray();
    }
    int CellCount(const QString& sheet) const { return int(sheets.value(sheet).toObject().size()); }
};

inline Dumped DumpWithOpenpyxl(const QString& path)
{
    Dumped d;
    const QJsonArray all = QJsonDocument::fromJson(RunFixtureScript({QStringLiteral("dump"), path})).array();
    for (const auto& s : all) {
        const QString name = s.toObject().value(QStringLiteral("name")).toString();
        d.names.append(name);
        d.sheets.insert(name, s.toObject().value(QStringLiteral("cells")));
    }
    return d;
}

inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace wbtest
