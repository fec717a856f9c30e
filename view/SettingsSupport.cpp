#include "SettingsSupport.h"

#include "AuditLog.h"
#include "ProfileFile.h"
#include "Prompt.h"
#include "Settings.h"
#include "StringTable.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QWidget>

namespace settings {

namespace {

struct KeptKey {
    QString section;
    QString key;
    QString value;
};

// Keys chosen this run that the settings file could not take, by the file's
// absolute path, in the order they were chosen (user-interface thread only).
QHash<QString, std::vector<KeptKey>>& keptKeys()
{
    static QHash<QString, std::vector<KeptKey>> kept;
    return kept;
}

QString keptKeysOf(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool sameKey(const KeptKey& k, const QString& section, const QString& key)
{
    return k.section.compare(section, Qt::CaseInsensitive) == 0 && k.key.compare(key, Qt::CaseInsensitive) == 0;
}

// Remembers the keys for the run (stored: the file holds them now, and they
// are forgotten).
void keepForTheRun(const QString& path, const QString& section,
                   const std::vector<std::pair<QString, QString>>& keys, bool stored)
{
    auto& all = keptKeys();
    const QString file = keptKeysOf(path);
    if (stored && !all.contains(file))
        return;
    std::vector<KeptKey>& kept = all[file];
    for (const auto& [key, value] : keys) {
        std::erase_if(kept, [&](const KeptKey& k) { return sameKey(k, section, key); });
        if (!stored)
            kept.push_back({section, key, value});
    }
    if (kept.empty())
        all.remove(file);
}

} // namespace

QString Text(unsigned id)
{
    return LoadResString(id);
}

void Log(unsigned id, const QString& tail)
{
    LogInfo(LoadResString(id) + tail);
}

bool WriteSetupKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys)
{
    InstallDefaultSetupIni();
    const QString path = SetupIniPath();
    ProfileFile ini;
    bool stored = ini.Load(path);
    if (!stored) {
        qWarning("setup.ini cannot be read; [%s] not saved", qPrintable(section));
    } else {
        for (const auto& [key, value] : keys)
            ini.SetValue(section, key, value);
        stored = ini.Save(path);
        if (!stored)
            qWarning("setup.ini cannot be written; [%s] not saved", qPrintable(section));
    }
    keepForTheRun(path, section, keys, stored);
    return stored;
}

ProfileFile LoadSetupIni(const QString& path)
{
    ProfileFile ini;
    ini.Load(path);
    const auto kept = keptKeys().constFind(keptKeysOf(path));
    if (kept != keptKeys().cend()) {
        for (const KeptKey& k : *kept)
            ini.SetValue(k.section, k.key, k.value);
    }
    return ini;
}

void SetControlId(QWidget* widget, int id)
{
    widget->setObjectName(QStringLiteral("IDC_%1").arg(id));
}

OkCancel MakeOkCancel(QDialog* dialog)
{
    auto* box = new QDialogButtonBox(dialog);
    QPushButton* ok = box->addButton(LoadResString(IDS_BUTTON_OK), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    QPushButton* cancel = box->addButton(LoadResString(IDS_BUTTON_CANCEL), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("IDCANCEL"));
    return {box, ok, cancel};
}

} // namespace settings
