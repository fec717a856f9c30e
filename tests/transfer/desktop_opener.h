#pragma once
// While it lives, what the program hands the desktop to open (a folder for
// the file manager) is noted here and goes no further: it is installed as
// the toolkit's handler of file URLs.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

class DesktopOpener : public QObject
{
    Q_OBJECT
public:
    DesktopOpener() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopOpener() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    // The local paths given so far, in order.
    QStringList opened;
    QString Last() const { return opened.isEmpty() ? QString() : opened.last(); }

public slots:
    void open(const QUrl& url) { opened << url.toLocalFile(); }
};
