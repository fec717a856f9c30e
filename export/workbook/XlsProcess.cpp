// .xls files are read by a process of their own (xls-reader/), which hands
// the workbook back through a pipe.
#include "WorkbookIo.h"
#include "xls-reader/XlsStream.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFileInfo>
#include <QProcess>

namespace {

// This limit is in milliseconds; the timeout message divides it by 1000 to show 120 s.
constexpr int kReaderTimeoutMs = 120000;

QString ReaderPath()
{
    // Without a QCoreApplication instance applicationDirPath cannot be used, so the folder comes
    // from /proc/self/exe. section(u'/', 0, -2) drops the last component, turning
    // "/opt/app/bin/prog" into "/opt/app/bin".
    const QString folder = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    return folder + QStringLiteral("/orvela-xls-reader");
}

} // namespace

bool ReadXlsFile(const QString& path, SheetList& sheets, QString* detail)
{
    // An oversized file is refused before any process is started.
    if (QFileInfo(path).size() > Workbook::kMaxXlsFileBytes) {
        *detail = QStringLiteral("the file is larger than %1 MiB").arg(Workbook::kMaxXlsFileBytes >> 20);
        return false;
    }
    QProcess reader;
    // The channel is read-only because nothing is written to the reader; its only argument is the
    // absolute path of the file.
    reader.start(ReaderPath(), {QFileInfo(path).absoluteFilePath()}, QIODevice::ReadOnly);
    if (!reader.waitForStarted()) {
        *detail = QStringLiteral("the .xls reader %1 cannot be started: %2").arg(ReaderPath(), reader.errorString());
        return false;
    }
    if (!reader.waitForFinished(kReaderTimeoutMs)) {
        // After kill the process is waited for again, so it has ended before the function returns.
        reader.kill();
        reader.waitForFinished();
        *detail = QStringLiteral("reading took longer than %1 s").arg(kReaderTimeoutMs / 1000);
        return false;
    }
    if (reader.exitStatus() != QProcess::NormalExit) {
        *detail = QStringLiteral("the file is damaged (its reader stopped)");
        return false;
    }
    if (reader.exitCode() != 0) {
        *detail = QString::fromUtf8(reader.readAllStandardError().left(1000)).trimmed();
        if (detail->isEmpty())
            *detail = QStringLiteral("the file is damaged");
        return false;
    }

    const QByteArray bytes = reader.readAllStandardOutput();
    QDataStream s(bytes);
    // A fixed stream version keeps the decoding of QString and double independent of the Qt
    // version that is running.
    s.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    s >> magic;
    SheetList result;
    qint64 cells = 0;
    bool ended = false;
    // The stream is a magic number followed by tagged records: 'S' and a name start a sheet, 'N'
    // or 'T' with a row and a column add a number or text cell to the latest sheet, and 'E' ends
    // the stream. A wrong magic number stops the loop at once.
    while (magic == kXlsStreamMagic && !ended && s.status() == QDataStream::Ok) {
        quint8 tag = 0;
        s >> tag;
        if (tag == 'S') {
            QString name;
            s >> name;
            result.push_back(std::make_unique<Worksheet>(name));
            continue;
        }
        if (tag == 'E') {
            ended = true;
            break;
        }
        qint32 row = 0, column = 0;
        s >> row >> column;
        // An unknown tag, a cell before any sheet, a cell outside the grid or one cell too many
        // breaks out with `ended` still false.
        if ((tag != 'N' && tag != 'T') || result.empty() || !Worksheet::InGrid(row, column)
            || ++cells > Workbook::kMaxCells)
            break;
        if (tag == 'N') {
            double value = 0;
            s >> value;
            result.back()->SetNumber(row, column, value);
        } else {
            QString text;
            s >> text;
            result.back()->SetText(row, column, text);
        }
    }
    // Only an 'E' record reached with every read intact counts as success; the check on the stream
    // status also catches truncated output.
    if (!ended || s.status() != QDataStream::Ok) {
        *detail = QStringLiteral("the .xls reader gave no workbook");
        return false;
    }
    // A stream that ends without any 'S' record is refused here.
    return TakeSheets(result, sheets, detail);
}
