/*
 * Picks the prompt service the program talks to: an atomic pointer that SetPromptService or a
 * ScopedPromptService swaps, falling back to the widget implementation while it is null. It also
 * holds helpers that both services share: the first and the cancel button of a message-box type,
 * and conversions between the classic "|" filter form and Qt's ";;" form. ScriptedPrompts, the
 * test double, appends each call to calls and then pops its answer from the matching queue.
 */
#include "Prompt.h"

#include "StringTable.h"

#include <QRegularExpression>
#include <atomic>

namespace {

// Not owned. Prompts reads it on every call, so an installed service takes effect from the next
// prompt.
std::atomic<IPromptService*> g_service{nullptr};

} // namespace

IPromptService& Prompts()
{
    IPromptService* s = g_service.load();
    return s ? *s : WidgetPromptService();
}

void SetPromptService(IPromptService* service) { g_service.store(service); }

// exchange installs the new service and keeps the old one in a single step. Nested scopes restore
// the right service only when they end in the reverse order of their creation, as locals do.
ScopedPromptService::ScopedPromptService(IPromptService* service)
    : m_previous(g_service.exchange(service))
{
}

ScopedPromptService::~ScopedPromptService() { g_service.store(m_previous); }

int AfxMessageBox(const QString& text, unsigned type)
{
    // The caption is loaded on each call, so it follows the string table's active language.
    return Prompts().MessageBox(text, LoadResString(AFX_IDS_APP_TITLE), type);
}

int AfxMessageBox(unsigned int idPrompt, unsigned type)
{
    return AfxMessageBox(LoadResString(idPrompt), type);
}

// Only the low four bits choose the buttons. MB_YESNO | MB_ICONQUESTION (0x24) masks to 4 and
// gives IDYES. Values 6 to 15 fall to IDOK, as MB_OK does.
int FirstButtonOf(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
    }
}

// Abort-retry-ignore has no Cancel, so Abort is the button that backs out.
int CancelButtonOf(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNO: return IDNO;
    default: return IDOK;
    }
}

QString QtFileFilter(const QString& filter)
{
    // A filter without "|" is taken to be in Qt's form already.
    if (!filter.contains(u'|'))
        return filter;
    QStringList parts = filter.split(u'|');
    // The closing "||" leaves empty parts at the end. "Text (*.txt)|*.txt|All (*.*)|*.*||" splits
    // into 6 parts; dropping the two empty ones keeps the pair loop from making an empty entry.
    while (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // Removes the description's own trailing "(...)" so that the rebuilt entry does not list its
    // patterns twice: "All (*.*)" becomes "All".
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList out;
    // Parts are taken in pairs, so a last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        description.remove(trailingGroup);
        QStringList patterns;
        for (QString p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            // The result for the example above is "Text (*.txt);;All (*)", since "*.*" is written
            // as "*".
            patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
        }
        out << description.trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QStringList FilterPatterns(const QString& filter)
{
    QStringList out;
    if (filter.contains(u'|')) {
        QStringList parts = filter.split(u'|');
        for (qsizetype i = 1; i < parts.size(); i += 2) {
            // Only a pair with both halves empty ends the list. An entry with an empty description
            // but with patterns still counts.
            if (parts[i - 1].isEmpty() && parts[i].isEmpty())
                break;   // the closing "||"
            out << parts[i].trimmed();
        }
        return out;
    }
    // Qt's form: the patterns between the last parentheses of each entry.
    static const QRegularExpression group(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    for (const QString& entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = group.match(entry);
        // An entry without a trailing "(...)" is taken whole as its patterns. "B (*.b *.c)" gives
        // "*.b;*.c".
        const QString patterns = m.hasMatch() ? m.captured(1) : entry;
        out << patterns.split(u' ', Qt::SkipEmptyParts).join(u';');
    }
    return out;
}

QString DefaultExtensionOf(const QString& patterns, const QString& fallback)
{
    // Only the first pattern counts: "*.lus;*.txt" gives ".lus". "*", "*.*" and "*.t?t" give
    // fallback, because the extension may hold no "*", "?", ".", bracket or blank.
    const QString first = patterns.section(u';', 0, 0).trimmed();
    static const QRegularExpression plain(QStringLiteral("^\\*\\.([^*?.\\[\\]\\s]+)$"));
    const QRegularExpressionMatch m = plain.match(first);
    return m.hasMatch() ? u'.' + m.captured(1) : fallback;
}

// ---------------------------------------------------------------------------

int ScriptedPrompts::MessageBox(const QString& text, const QString& caption, unsigned type)
{
    // Recorded before the answer is taken. With no queued answer, MB_YESNO is answered IDYES.
    calls.push_back({Kind::MessageBox, text, caption, type, {}, {}, {}, {}, false});
    if (answers.empty())
        return FirstButtonOf(type);
    const int a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedPrompts::nextPath()
{
    // An empty queue answers "", which callers read as cancelled.
    if (paths.empty())
        return QString();
    QString p = paths.front();
    paths.pop_front();
    return p;
}

QString ScriptedPrompts::GetOpenFileName(const QString& caption, const QString& dir,
                                         const QString& filter)
{
    calls.push_back({Kind::OpenFile, {}, caption, 0, dir, filter, {}, {}, false});
    return nextPath();
}

QString ScriptedPrompts::GetSaveFileName(const QString& caption, const QString& dir,
                                         const QString& filter, QString* chosenFilter,
                                         OverwriteQuestion overwrite)
{
    QString path = nextPath();
    QString chosen;
    // A filter is consumed only when a path is answered, so a cancelled dialog records "" as its
    // chosen filter, as the widget service does.
    if (!path.isEmpty()) {
        if (!filters.empty()) {
            chosen = filters.front();
            filters.pop_front();
        } else {
            // With no queued filter, the first entry's patterns are used: "*.a" for "A
            // (*.a)|*.a||".
            const QStringList entries = FilterPatterns(filter);
            chosen = entries.isEmpty() ? QString() : entries.first();
        }
    }
    calls.push_back({Kind::SaveFile, {}, caption, 0, dir, filter, {}, chosen,
                     overwrite == OverwriteQuestion::Dialog});
    if (chosenFilter)
        *chosenFilter = chosen;
    return path;
}

QString ScriptedPrompts::GetExistingDirectory(const QString& caption, const QString& dir)
{
    calls.push_back({Kind::Directory, {}, caption, 0, dir, {}, {}, {}, false});
    return nextPath();
}

std::vector<QString> ScriptedPrompts::MessageTexts() const
{
    std::vector<QString> texts;
    for (const Call& c : calls) {
        if (c.kind == Kind::MessageBox)
            texts.push_back(c.text);
    }
    return texts;
}
