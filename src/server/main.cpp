// The server program: its start-up order lives in ServerProgram.

#include "ServerProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    dv::ServerProgram program;
    if (!program.start())
        return 1;
    return app.exec();
}
