/*
 * Keeps one process-wide table of texts by id, read from per-language folders of tab-separated
 * files, and parses and checks those folders. ReadStringFolder lists a folder's *.txt files by
 * name and feeds each one to ParseStringFile, which collects the texts, their "file:line" origins
 * and every fault into one StringFolderContents. The active table lives in a static built on first
 * use and guarded by a read-write lock. LoadStringTables fills it at once, SetResLanguage only
 * marks it stale, and the next LoadResString reloads it under the write lock. LoadResStringOf and
 * CheckStringTables read folders straight from disk and do not change the active table.
 */
#include "StringTable.h"

#include "AppPaths.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QReadWriteLock>
#include <QStringDecoder>
#include <QtGlobal>

#include <cctype>

namespace {

// Shared state behind every public call, read and written only under lock. When loaded is false,
// texts no longer match language and must be reloaded before they are used.
struct ActiveTable {
    QReadWriteLock lock;
    QHash<unsigned int, QString> texts;
    QString root;       // empty: DefaultStringsRoot()
    int language = 0;
    bool loaded = false;
};

// A function-local static is initialised once, even when several threads reach the first call
// together.
ActiveTable& table()
{
    static ActiveTable t;
    return t;
}

int normalLanguage(int language)
{
    return (language >= 0 && language <= 2) ? language : 0;
}

// Loads into t (write lock held). False when the folder holds no file.
bool loadLocked(ActiveTable& t, const QString& root, int language)
{
    const QString base = root.isEmpty() ? DefaultStringsRoot() : root;
    StringFolderContents c = ReadStringFolder(base + u'/' + StringLanguageFolder(language));
    for (const QString& e : std::as_const(c.errors))
        qWarning("string table: %s", qPrintable(e));
    // On failure t is left as it was, so the previous texts, language and loaded flag stay in
    // force.
    if (c.files.isEmpty())
        return false;
    QHash<unsigned int, QString> texts;
    texts.reserve(qsizetype(c.texts.size()));
    // c.texts keeps the first text seen for an id. Files are read in name order, so across files
    // the alphabetically first file wins.
    for (auto& [id, text] : c.texts)
        texts.insert(id, text);
    t.texts = std::move(texts);
    t.language = language;
    t.loaded = true;
    return true;
}

} // namespace

QString StringLanguageFolder(int language)
{
    switch (normalLanguage(language)) {
    case 1: return QStringLiteral("zh_TW");
    case 2: return QStringLiteral("en");
    default: return QStringLiteral("zh_CN");
    }
}

QString DefaultStringsRoot() { return ResourcesFolder() + QStringLiteral("strings"); }

void ParseStringFile(const QByteArray& bytes, const QString& fileName,
                     StringFolderContents& contents)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QList<QByteArray> lines = data.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray raw = lines[n];
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString where = fileName + u':' + QString::number(n + 1);
        if (raw.trimmed().isEmpty() || raw.startsWith('#'))
            continue;
        const qsizetype tab = raw.indexOf('\t');
        const QByteArray idText = tab < 0 ? raw : raw.left(tab);
        bool ok = false;
        const uint id = idText.toUInt(&ok, 10);
        // Rejects a line with no tab, an id that is not a number, an id above 0xFFFF (70000 fails)
        // or an id whose first character is not a digit, so " 12" or "+12" is turned away.
        if (tab < 0 || !ok || id > 0xFFFF || idText.isEmpty() || !std::isdigit(uchar(idText.at(0)))) {
            contents.errors << where + QStringLiteral(": not \"<id><TAB><text>\"");
            contents.faultyLines << where;
            continue;
        }
        // Every tab after the id is skipped, so "12<TAB><TAB>OK" yields "OK"; a text can only
        // begin with a tab through the \t escape.
        qsizetype start = tab;
        while (start < raw.size() && raw.at(start) == '\t')
            ++start;
        // Bytes that are not UTF-8 (a file saved in another code page) are
        // kept as replacement characters, and the line is reported.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // The decoder is made afresh for each line, so a broken byte sequence cannot run on into
        // the next line.
        const QString in = utf8.decode(raw.mid(start));
        bool faulty = utf8.hasError();
        if (faulty)
            contents.errors << where + QStringLiteral(": text is not valid UTF-8");
        QString text;
        text.reserve(in.size());
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QChar ch = in.at(i);
            if (ch != u'\\') {
                text += ch;
                continue;
            }
            // A backslash at the end of the line meets a null QChar and falls to the default
            // branch.
            const QChar next = i + 1 < in.size() ? in.at(i + 1) : QChar();
            switch (next.unicode()) {
            case u'n': text += u'\n'; ++i; break;
            case u'r': text += u'\r'; ++i; break;
            case u't': text += u'\t'; ++i; break;
            case u'\\': text += u'\\'; ++i; break;
            // The backslash is kept and the following character is read on the next pass, so "\q"
            // stays "\q" in the text.
            default:
                contents.errors << where + QStringLiteral(": unknown escape \"\\%1\"").arg(next);
                faulty = true;
                text += ch;
                break;
            }
        }
        // The first definition of an id wins. A later one is reported and dropped, even when it is
        // otherwise well formed.
        if (contents.texts.count(id)) {
            contents.errors << where + QStringLiteral(": id %1 already defined at %2")
                                           .arg(id).arg(contents.where.value(id));
            contents.faultyLines << where;
            continue;
        }
        if (faulty)
            contents.faultyLines << where;
        contents.texts.emplace(id, text);
        contents.where.insert(id, where);
    }
}

StringFolderContents ReadStringFolder(const QString& folder)
{
    StringFolderContents c;
    const QDir dir(folder);
    // QDir::Name sorts the names, which fixes the order of files, of errors and of the first-wins
    // rule for ids.
    const QStringList names = dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // The listing leaves out fifos and devices but not links to them.
        QFile f(dir.filePath(name));
        if (!OpenRegularFile(f)) {
            c.errors << name + QStringLiteral(": cannot be read");
            c.unreadable << name;
            continue;
        }
        c.files << name;
        ParseStringFile(f.readAll(), name, c);
    }
    return c;
}

StringTableCheck CheckStringTables(const QString& stringsRoot, int language)
{
    const QString base = stringsRoot.isEmpty() ? DefaultStringsRoot() : stringsRoot;
    StringTableCheck check;
    check.folder = base + u'/' + StringLanguageFolder(language);
    const StringFolderContents c = ReadStringFolder(check.folder);
    check.unreadable = c.unreadable;
    check.faultyLines = c.faultyLines;
    // Unreadable files alone do not mean there are no tables; they are reported in unreadable
    // instead.
    check.noTables = c.files.isEmpty() && c.unreadable.isEmpty();
    if (check.noTables)
        return check;
    // The tables are the same files in every language folder.
    const QStringList present = QDir(check.folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    QStringList expected;
    // Takes the union of the *.txt names in all three folders, this one included, so a file found
    // only here is never counted as missing.
    for (int other = 0; other <= 2; ++other)
        expected += QDir(base + u'/' + StringLanguageFolder(other)).entryList({QStringLiteral("*.txt")}, QDir::Files);
    expected.removeDuplicates();
    expected.sort();
    for (const QString& name : std::as_const(expected))
        if (!present.contains(name))
            check.missing << name;
    return check;
}

bool LoadStringTables(const QString& stringsRoot, int language)
{
    ActiveTable& t = table();
    QWriteLocker lock(&t.lock);
    if (!loadLocked(t, stringsRoot, normalLanguage(language)))
        return false;
    // root is stored only after a successful load, so later lazy reloads keep using the last root
    // that worked.
    t.root = stringsRoot;
    return true;
}

void SetResLanguage(int language)
{
    ActiveTable& t = table();
    QWriteLocker lock(&t.lock);
    t.language = normalLanguage(language);
    // The old texts stay in memory, but with loaded false the next LoadResString reloads them for
    // the new language.
    t.loaded = false;
}

int ResLanguage()
{
    ActiveTable& t = table();
    QReadLocker lock(&t.lock);
    return t.language;
}

QString LoadResString(unsigned int id)
{
    ActiveTable& t = table();
    {
        QReadLocker lock(&t.lock);
        // Fast path: once loaded, lookups need only the shared lock.
        if (t.loaded)
            return t.texts.value(id);
    }
    // Another thread may have loaded the table between the two locks, so loaded is tested again
    // under the write lock.
    QWriteLocker lock(&t.lock);
    if (!t.loaded) {
        // A language without tables falls back to the program's own texts.
        if (!loadLocked(t, t.root, t.language) && !(t.language != 0 && loadLocked(t, t.root, 0))) {
            t.texts.clear();
            t.loaded = true;  // nothing to load: do not search again on every call
        }
    }
    return t.texts.value(id);
}

QString LoadResStringOf(int language, unsigned int id)
{
    const int wanted = normalLanguage(language);
    QString root;
    {
        ActiveTable& t = table();
        QReadLocker lock(&t.lock);
        // The texts in memory are used only when the wanted language is the loaded one and has
        // texts. Otherwise the folder is read and parsed from disk on every call, with no lock
        // held.
        if (t.loaded && t.language == wanted && !t.texts.isEmpty())
            return t.texts.value(id);
        root = t.root.isEmpty() ? DefaultStringsRoot() : t.root;
    }
    const StringFolderContents c = ReadStringFolder(root + u'/' + StringLanguageFolder(wanted));
    const auto it = c.texts.find(id);
    return it != c.texts.end() ? it->second : QString();
}
