#include "ofMain.h"
#include "testApp.h"

int main() {
    ofAppGlutWindow window;
    ofSetupOpenGL(&window, 1024, 768, OF_WINDOW);
    // The kit owns the application from here on and never returns.
    ofRunApp(new testApp());
    return 0;
}
