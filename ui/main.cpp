#include "Zorvel100.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/zorvel-32.png")));
    TForm1 form;
    Form1 = &form;
    form.show();
    return app.exec();
}
