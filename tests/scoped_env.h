#pragma once
// An environment variable a test changes and gives back. The program reads
// ORVELA_HOME (its folder) and ORVELA_DOCUMENTS (the documents folder) on
// every call: a test points them at its own folders with these, and the
// value found before (or its absence) returns when the guard restores or
// ends.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

class ScopedEnvVar
{
public:
    // Remembers the variable's value; changes nothing yet.
    explicit ScopedEnvVar(const char* name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
    }
    ScopedEnvVar(const char* name, const QString& value) : ScopedEnvVar(name) { Set(value); }
    ~ScopedEnvVar() { Restore(); }
    ScopedEnvVar(const ScopedEnvVar&) = delete;
    ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

    void Set(const QString& value) { qputenv(m_name, QFile::encodeName(value)); }
    // Puts back the value remembered, or removes the variable when it was
    // not set.
    void Restore()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// The program folder (ORVELA_HOME).
class ScopedProgramFolder : public ScopedEnvVar
{
public:
    ScopedProgramFolder() : ScopedEnvVar("ORVELA_HOME") {}
    explicit ScopedProgramFolder(const QString& folder) : ScopedEnvVar("ORVELA_HOME", folder) {}
};

// The documents folder, where the audit log goes (ORVELA_DOCUMENTS).
class ScopedDocumentsFolder : public ScopedEnvVar
{
public:
    ScopedDocumentsFolder() : ScopedEnvVar("ORVELA_DOCUMENTS") {}
    explicit ScopedDocumentsFolder(const QString& folder) : ScopedEnvVar("ORVELA_DOCUMENTS", folder) {}
};
