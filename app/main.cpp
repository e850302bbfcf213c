#include "app/mainwindow.h"
#include "core/platformsetup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The icon lives in the window library, a static one: its resource must
    // be registered by hand.
    Q_INIT_RESOURCE(tesvalun);
    preferNoOpenGLIntegration();
    QApplication app(argc, argv);
    MainWindow window;
    window.show();
    return app.exec();
}
