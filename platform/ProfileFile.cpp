/*
 * Reads and edits INI-style settings files while keeping every byte that is not changed. Load
 * keeps the raw bytes, and parse splits them into Line records holding byte offsets (start, end,
 * next) and the classified text. SetValue edits m_raw in place and shifts the offsets of every
 * later line, so the rest of the file keeps its encoding, byte order mark and line breaks, and
 * Save writes m_raw back. A missing file can be read from a default path registered in a
 * process-wide map guarded by a mutex. The free functions each load the file afresh on every call.
 */
#include "ProfileFile.h"

#include "AnsiCodec.h"
#include "SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

// Files read from their defaults while they are missing, by absolute path.
QMutex g_defaultsMutex;
// Keyed by the cleaned absolute path (defaultsKey), so a relative and an absolute form of one path
// find the same default.
QHash<QString, QString> g_readDefaults;

QString defaultsKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString readDefaultOf(const QString& path)
{
    QMutexLocker lock(&g_defaultsMutex);
    // When no default is registered at all, no key is built.
    return g_readDefaults.isEmpty() ? QString() : g_readDefaults.value(defaultsKey(path));
}

enum class Kind { Blank, Comment, Section, Key };

struct Classified {
    Kind kind = Kind::Blank;
    QString name;             // section or key name, trimmed
    qsizetype valueStart = -1; // index of the value in the line, -1 without "="
};

// Leading blanks are ignored. A line starting with ";" is a comment, and one starting with "[" is
// a section named up to its last "]". Anything else is a key. The "=" is searched in the untrimmed
// text so that valueStart indexes the line as stored: "  a = 1" gives name "a" and valueStart 6.
Classified classify(const QString& text)
{
    Classified c;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return c;
    if (t.startsWith(u';')) {
        c.kind = Kind::Comment;
        return c;
    }
    if (t.startsWith(u'[')) {
        c.kind = Kind::Section;
        const qsizetype close = t.lastIndexOf(u']');
        // A header without "]", such as "[abc", takes the rest of the line as its name.
        c.name = (close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed();
        return c;
    }
    c.kind = Kind::Key;
    const qsizetype eq = text.indexOf(u'=');
    // A line without "=" still counts as a key, with valueStart -1, so reading it gives an empty
    // value rather than the caller's default.
    if (eq < 0) {
        c.name = t;
        return c;
    }
    c.name = text.left(eq).trimmed();
    qsizetype v = eq + 1;
    while (v < text.size() && text.at(v).isSpace())
        ++v;
    c.valueStart = v;
    return c;
}

QString valueOf(const QString& text, qsizetype valueStart)
{
    if (valueStart < 0)
        return QStringLiteral("");
    QString v = text.mid(valueStart).trimmed();
    // One pair of matching quotes around the value is removed: "\"a b\"" reads as a b. A lone
    // quote character stays, since the size must exceed 1.
    if (v.size() > 1 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString stripTrailingBlanks(const QString& s)
{
    // Only trailing blanks go; leading ones are kept.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

} // namespace

// ---------------------------------------------------------------------------

void ProfileFile::setText(Line& line, const QString& text)
{
    const Classified c = classify(text);
    line.text = text;
    line.kind = int(c.kind);
    line.name = c.name;
    line.valueStart = c.valueStart;
}

// When the path does not exist, looks in its directory for a file whose name differs only in case;
// the first match in entryList order wins. Otherwise the path comes back unchanged, also when the
// directory is missing.
QString ProfileFile::ResolvePath(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.exists())
        return path;
    const QDir dir = fi.absoluteDir();
    if (!dir.exists())
        return path;
    const QString name = fi.fileName();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& e : entries) {
        if (sameName(e, name))
            return dir.filePath(e);
    }
    return path;
}

void ProfileFile::ReadDefaultInPlaceOf(const QString& path, const QString& defaultPath)
{
    QMutexLocker lock(&g_defaultsMutex);
    if (defaultPath.isEmpty())
        g_readDefaults.remove(defaultsKey(path));
    else
        g_readDefaults.insert(defaultsKey(path), defaultPath);
}

bool ProfileFile::Load(const QString& path)
{
    // Reset first, so a missing or unreadable file leaves an empty ANSI profile unless a default
    // fills it.
    m_raw.clear();
    m_lines.clear();
    m_encoding = Encoding::Ansi;
    m_bomSize = 0;
    const QString resolved = ResolvePath(path);
    const QString defaultPath = readDefaultOf(path);
    // Loads the default through Load itself, so a default registered for the default path applies
    // in turn.
    const auto loadDefault = [&] {
        if (!defaultPath.isEmpty() && QFileInfo::exists(defaultPath))
            Load(defaultPath);
    };
    if (!QFileInfo::exists(resolved)) {
        loadDefault();
        // A missing file is a success, so a write goes on and creates it, starting from its
        // default's text when there is one.
        return true;
    }
    // A settings file holds a few kilobytes. A larger one is damaged or no
    // settings file: its lines would take up to a hundred times its size in
    // memory (a file of line breaks), so it is not read. Neither is anything
    // but a regular file (a fifo would hold the start until some program
    // wrote to it). What cannot be read gives what its default holds, and
    // false: it is not to be written over.
    if (!ReadWholeFile(resolved, &m_raw, kMaxFileSize)) {
        m_raw.clear();
        loadDefault();
        return false;
    }
    // Without a byte order mark the file counts as ANSI. The mark stays in m_raw; parse skips it
    // by m_bomSize, and Save writes it back.
    if (m_raw.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LE;
        m_bomSize = 2;
    } else if (m_raw.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8;
        m_bomSize = 3;
    }
    parse();
    return true;
}

void ProfileFile::parse()
{
    m_lines.clear();
    const qsizetype unit = m_encoding == Encoding::Utf16LE ? 2 : 1;
    // An odd trailing byte in UTF-16 is left out of every line but kept in m_raw: 7 bytes with a
    // 2-byte mark give (7 - 2) % 2 = 1, so size is 6.
    const qsizetype size = m_raw.size() - (m_raw.size() - m_bomSize) % unit;
    const auto* p = reinterpret_cast<const unsigned char*>(m_raw.constData());
    auto at = [&](qsizetype i) -> unsigned {
        return unit == 2 ? unsigned(p[i]) | (unsigned(p[i + 1]) << 8) : unsigned(p[i]);
    };
    qsizetype i = m_bomSize;
    while (i < size) {
        Line line;
        line.start = i;
        // A line ends at CR, at LF or at CR LF. end excludes the break and next is where the
        // following line starts; a last line without a break has next equal to end.
        while (i < size && at(i) != '\r' && at(i) != '\n')
            i += unit;
        line.end = i;
        if (i < size && at(i) == '\r')
            i += unit;
        if (i < size && at(i) == '\n')
            i += unit;
        line.next = i;
        const QByteArray content = m_raw.mid(line.start, line.end - line.start);
        switch (m_encoding) {
        case Encoding::Ansi: setText(line, AnsiDecode(content)); break;
        case Encoding::Utf8: setText(line, QString::fromUtf8(content)); break;
        case Encoding::Utf16LE:
            // A new decoder for each line, so no decoding state carries from one line to the next.
            setText(line, QStringDecoder(QStringConverter::Utf16LE).decode(content));
            break;
        }
        m_lines.push_back(std::move(line));
    }
}

QByteArray ProfileFile::encode(const QString& text) const
{
    switch (m_encoding) {
    case Encoding::Utf8: return text.toUtf8();
    case Encoding::Utf16LE: return QStringEncoder(QStringConverter::Utf16LE).encode(text);
    case Encoding::Ansi: break;
    }
    return AnsiEncode(text);
}

// The first section of a name wins; a later duplicate is never read or written.
int ProfileFile::findSection(const QString& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == int(Kind::Section) && sameName(m_lines[i].name, section))
            return int(i);
    }
    return -1;
}

// A section runs to the next header or to the end of the file. Lines before the first header
// belong to no section.
int ProfileFile::sectionEnd(int header) const
{
    for (size_t i = size_t(header) + 1; i < m_lines.size(); ++i) {
        if (m_lines[i].kind == int(Kind::Section))
            return int(i);
    }
    return int(m_lines.size());
}

int ProfileFile::findKey(int header, const QString& key) const
{
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const Line& line = m_lines[size_t(i)];
        if (line.kind == int(Kind::Key) && sameName(line.name, key))
            return i;
    }
    return -1;
}

bool ProfileFile::Contains(const QString& section, const QString& key) const
{
    // Trimmed so that it matches the trimmed names classify stores.
    const int header = findSection(section.trimmed());
    return header >= 0 && findKey(header, key.trimmed()) >= 0;
}

QString ProfileFile::Value(const QString& section, const QString& key,
                           const QString& defaultValue) const
{
    const int header = findSection(section.trimmed());
    if (header < 0)
        return defaultValue;
    const int k = findKey(header, key.trimmed());
    if (k < 0)
        return defaultValue;
    const Line& line = m_lines[size_t(k)];
    return valueOf(line.text, line.valueStart);
}

bool ProfileFile::SetValue(const QString& sectionIn, const QString& keyIn, const QString& valueIn)
{
    const QString section = sectionIn.trimmed();
    const QString key = keyIn.trimmed();
    auto hasBreak = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    // Refuses a key that would read back as a section or a comment, or would split on "=", and any
    // line break in the key or section.
    if (key.isEmpty() || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';')
        || hasBreak(key) || hasBreak(section))
        return false;
    QString value = valueIn;
    // Line breaks in the value become spaces, so the value stays on its one line.
    value.replace(u'\r', u' ').replace(u'\n', u' ');

    // CR LF in the file's own encoding: 2 bytes in ANSI or UTF-8, 4 in UTF-16LE.
    const QByteArray crlf = encode(QStringLiteral("\r\n"));

    // Replaces the content of line idx, keeping its line break.
    auto replaceLine = [&](size_t idx, const QString& text) {
        Line& line = m_lines[idx];
        const QByteArray bytes = encode(text);
        // Replacing "a=1" (3 bytes) with "a=100" gives a delta of 2, and the loop below moves
        // every later line's offsets by 2.
        const qsizetype delta = bytes.size() - (line.end - line.start);
        m_raw.replace(line.start, line.end - line.start, bytes);
        line.end += delta;
        line.next += delta;
        setText(line, text);
        for (size_t j = idx + 1; j < m_lines.size(); ++j) {
            m_lines[j].start += delta;
            m_lines[j].end += delta;
            m_lines[j].next += delta;
        }
    };
    // Inserts whole lines (each ended by CR LF) after line idx (-1: at the
    // start of the text).
    auto insertAfter = [&](int idx, const QStringList& texts) {
        // With idx -1 the new lines go right after the byte order mark.
        qsizetype pos = m_bomSize;
        if (idx >= 0) {
            Line& prev = m_lines[size_t(idx)];
            if (prev.next == prev.end) {  // last line without a line break
                m_raw.insert(prev.end, crlf);
                prev.next += crlf.size();
            }
            pos = prev.next;
        }
        std::vector<Line> added;
        QByteArray bytes;
        for (const QString& t : texts) {
            Line line;
            line.start = pos + bytes.size();
            bytes += encode(t);
            line.end = pos + bytes.size();
            bytes += crlf;
            line.next = pos + bytes.size();
            setText(line, t);
            added.push_back(std::move(line));
        }
        m_raw.insert(pos, bytes);
        // Only the last line can lack a break, so inserting its CR LF never requires moving a
        // later line.
        for (size_t j = size_t(idx + 1); j < m_lines.size(); ++j) {
            m_lines[j].start += bytes.size();
            m_lines[j].end += bytes.size();
            m_lines[j].next += bytes.size();
        }
        // The new lines take the places after idx, so m_lines stays in file order.
        m_lines.insert(m_lines.begin() + (idx + 1), added.begin(), added.end());
    };

    if (m_raw.isEmpty())
        m_encoding = Encoding::Ansi;

    const int header = findSection(section);
    if (header < 0) {
        // A new section goes at the end of the file; with no lines at all, idx -1 places it after
        // the mark.
        insertAfter(int(m_lines.size()) - 1,
                    {u'[' + section + u']', key + u'=' + value});
        return true;
    }
    const int k = findKey(header, key);
    if (k >= 0) {
        const QString text = m_lines[size_t(k)].text;
        const qsizetype valueStart = m_lines[size_t(k)].valueStart;
        if (valueStart >= 0) {
            // Only the value changes: the blanks around it stay as they were.
            const qsizetype valueEnd = std::max(valueStart, stripTrailingBlanks(text).size());
            replaceLine(size_t(k), text.left(valueStart) + value + text.mid(valueEnd));
        } else {
            // A key line without "=" gains "=" and the value after its text.
            replaceLine(size_t(k), stripTrailingBlanks(text) + u'=' + value);
        }
        return true;
    }
    // After the last key of the section (its header when it has none).
    const int end = sectionEnd(header);
    // The new key follows the section's last key, so comments and blank lines at the section's end
    // stay after it.
    int last = header;
    for (int i = header + 1; i < end; ++i) {
        if (m_lines[size_t(i)].kind == int(Kind::Key))
            last = i;
    }
    insertAfter(last, {key + u'=' + value});
    return true;
}

bool ProfileFile::Save(const QString& path) const
{
    // Written to the resolved path, so a file found under another case is replaced in place rather
    // than duplicated.
    return WriteFileReplacing(ResolvePath(path), m_raw);
}

// ---------------------------------------------------------------------------

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path)
{
    ProfileFile file;
    file.Load(path);   // a file that cannot be read: its default's, or none
    // The default loses its trailing blanks; a value found in the file has already been trimmed by
    // valueOf.
    return file.Value(section, key, stripTrailingBlanks(defaultValue));
}

QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& path,
                                int bufferChars)
{
    // bufferChars counts one place for a terminator, so the text is cut to bufferChars - 1
    // characters; a size of 1 gives an empty text.
    if (bufferChars <= 0)
        return QStringLiteral("");
    return GetPrivateProfileString(section, key, defaultValue, path).left(bufferChars - 1);
}

int ProfileStringToInt(const QString& text)
{
    // Skips leading blanks, takes one sign and reads digits up to the first non-digit: "12abc"
    // gives 12, and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    uint32_t total = 0;  // wraps like the Windows conversion
    for (; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (ch < u'0' || ch > u'9')
            break;
        total = total * 10u + uint32_t(ch - u'0');
    }
    if (negative)
        total = 0u - total;
    const auto result = static_cast<int32_t>(total);
    // Negative results become 0: "-5" wraps to 4294967291, which is -5 as int32_t, so it gives 0.
    // "4294967297" wraps to 1.
    return result < 0 ? 0 : result;
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue,
                         const QString& path)
{
    const QString text = GetPrivateProfileString(section, key, QString(), path);
    // Only a missing key or an empty value gives the default; any other text, even one that is not
    // a number, is converted.
    if (text.isEmpty())
        return defaultValue;
    return ProfileStringToInt(text);
}

bool WritePrivateProfileString(const QString& section, const QString& key,
                               const QString& value, const QString& path)
{
    ProfileFile file;
    // A file that cannot be read is not written over; a missing one is created.
    if (!file.Load(path))
        return false;
    if (!file.SetValue(section, key, value))
        return false;
    return file.Save(path);
}
