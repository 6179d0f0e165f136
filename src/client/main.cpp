/*
 * Starts the Qt client and ends the event loop once the main window is destroyed.
 */
#include "client/ui/ClientApp.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto client = dv::client::StartClient();
    QObject::connect(&client->main, &QWidget::destroyed, &app, &QApplication::quit);
    return app.exec();
}
