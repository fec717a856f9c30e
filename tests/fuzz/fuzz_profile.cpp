// Profile files (setup.ini, Language.ini): load, read every key, change one
// value, save and load again. A write keeps every other value, and the value
// written reads back.
#include "FuzzMain.h"

#include "AnsiCodec.h"
#include "ProfileFile.h"
#include "Settings.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <utility>

namespace {

// (section, key) of the first key lines, decoded as the reader decodes them.
std::vector<std::pair<QString, QString>> keysOf(const QByteArray& bytes, const ProfileFile& f)
{
    std::vector<std::pair<QString, QString>> keys;
    QString section;
    QString text;
    // The encoding is the one Load detected, so the keys are decoded as the reader decodes them.
    switch (f.FileEncoding()) {
    case ProfileFile::Encoding::Utf16LE:
        // Skips the two-byte BOM and drops an odd last byte: for 7 bytes, (7 - 2) & ~1 leaves 4
        // bytes to decode.
        text = QStringDecoder(QStringConverter::Utf16LE).decode(bytes.mid(2, (bytes.size() - 2) & ~1));
        break;
    // Skips the three-byte UTF-8 BOM.
    case ProfileFile::Encoding::Utf8: text = QString::fromUtf8(bytes.mid(3)); break;
    case ProfileFile::Encoding::Ansi: text = AnsiDecode(bytes); break;
    }
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'['))
            section = line.mid(1, line.indexOf(u']') - 1);
        else if (line.contains(u'='))
            keys.emplace_back(section, line.left(line.indexOf(u'=')));
        // At most 16 keys are gathered, which keeps each run short.
        if (keys.size() >= 16)
            break;
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QByteArray ini("; settings\r\n[setup]\r\nm_nGyType=4\r\nDegree_mode = 1 \r\n"
                         "test_mode=\"2\"\r\n[DEcmc]\r\nl=1.500000\r\nc=1.000000\r\n"
                         "[printset]\r\nncount=2\r\n0=L*\r\n1=a*");
    QByteArray wide("\xFF\xFE", 2);
    const QString text = QString::fromLatin1(ini) + QStringLiteral("\r\n2=色差");
    wide += QStringEncoder(QStringConverter::Utf16LE).encode(text);
    fuzz::WriteSeedsIfAsked({ini, wide, QByteArray("\xEF\xBB\xBF") + text.toUtf8(),
                             QByteArray("[Default]\nIndex=2\n[Language2]\rHelp=help\\en.chm")});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = fuzz::ScratchPath(QStringLiteral("setup.ini"));
    const QByteArray bytes = fuzz::Bytes(data, size);
    fuzz::Check(fuzz::WriteFile(path, bytes));
    ProfileFile f;
    // Load must accept any bytes, and Bytes() must return exactly the bytes that were read.
    fuzz::Check(f.Load(path));
    fuzz::Check(f.Bytes() == bytes);

    auto keys = keysOf(bytes, f);
    // m_nGyType in setup is read every time, whether the file has it or not.
    keys.emplace_back(QStringLiteral("setup"), QStringLiteral("m_nGyType"));
    std::vector<QString> values;
    for (const auto& [section, key] : keys) {
        const QString v = f.Value(section, key, QStringLiteral("<none>"));
        // The results are thrown away; these calls only run the number parsers on arbitrary text.
        SettingsTextToInt(v);
        SettingsTextToDouble(v);
        ProfileStringToInt(v);
        values.push_back(v);
    }

    // Change a value as the program does and read everything back.
    const QString section = QStringLiteral("setup"), key = QStringLiteral("test_mode");
    // When SetValue refuses the file, the run ends without a save.
    if (!f.SetValue(section, key, QStringLiteral("fuzz value")))
        return 0;
    fuzz::Check(f.Save(path));
    ProfileFile g;
    fuzz::Check(g.Load(path));
    fuzz::Check(g.Value(section, key) == QStringLiteral("fuzz value"));
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& [s, k] = keys[i];
        // The changed key is skipped. Names compare trimmed and without case, so "Test_Mode " in
        // [SETUP] counts as that key.
        if (s.trimmed().compare(section, Qt::CaseInsensitive) == 0
            && k.trimmed().compare(key, Qt::CaseInsensitive) == 0)
            continue;
        fuzz::Check(g.Value(s, k, QStringLiteral("<none>")) == values[i]);
    }
    return 0;
}
