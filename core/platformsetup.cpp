/*
 * Sets an environment default that Qt reads when its platform starts.
 */
#include "core/platformsetup.h"

#include <QByteArray>
#include <QtGlobal>

void preferNoOpenGLIntegration()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
