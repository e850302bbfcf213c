#pragma once

// Called before the application object is made. Nothing in these programs
// draws with OpenGL, yet the xcb platform loads the GL driver at start-up for
// every window: about 50 MB and 50 ms, and a driver whose one-time set-up
// memory outlives its unloading. Turns that integration off unless the
// environment already chooses one (QT_XCB_GL_INTEGRATION).
void preferNoOpenGLIntegration();
