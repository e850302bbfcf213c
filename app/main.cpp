#include "app/mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The icon lives in the core library, a static one: its resource must be
    // registered by hand.
    Q_INIT_RESOURCE(tesvalun);
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
