#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication a(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("Orvela"));
    w.showMaximized();
    return a.exec();
}
