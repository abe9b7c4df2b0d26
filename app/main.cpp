#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Korvel Viewer"));
    label.show();
    return QApplication::exec();
}
