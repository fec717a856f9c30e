#pragma once
// Standard databases of many records for the benchmarks.

#include "Color.h"
#include "Database.h"
#include "StdRecordStore.h"

#include <QFile>
#include <QString>

// A copy of the template at path with n spectral records (made once per
// path). testModes 3 cycles the records through SCI, SCE and both; 1 makes
// them all SCI.
inline QString MakeBenchDatabase(const QString& path, int n, int testModes)
{
    if (QFile::exists(path))
        return path;
    QFile::copy(QStringLiteral(ORVELA_BINARY_DIR "/resources/stddatabase.mdb"), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    CStdRecordStore s;
    s.m_strDatabasePath = path;
    s.OpenDatabase();
    float sci[kSpectrumSlots] = {}, sce[kSpectrumSlots] = {};
    QString error;
    s.Connection()->BeginTransaction(&error);
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < kSpectrumPoints; ++k) {
            sci[k] = 20.0f + float((i + k) % 60);
            sce[k] = sci[k] - 1.5f;
        }
        CColor c(sci, sce, i % testModes, 0, 4, nullptr, 0);
        c.m_strName = QStringLiteral("record %1").arg(i);
        c.m_strRemark = QStringLiteral("batch %1").arg(i % 97);
        s.AddRecord(&c);
    }
    s.Connection()->Commit(&error);
    return path;
}
