/*
 * Records the start-up objects before run, whose event loop creates them.
 */
#include "app/KorvelViewer.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    KorvelViewer app(argc, argv);
    registerStartupObjects(app);
    return app.run();
}
