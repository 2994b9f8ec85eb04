// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "directorywatcher.h"
#include "renamerun.h"
#include "ui_Zorvel100.h"

#include <QWidget>

// The main window: where the user picks the directory, checks its files and types the new names.
// Its controls are public fields, because the confirmation dialog works on them directly.
class TForm1 : public QWidget, public Ui::TForm1
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);

    // The base name as the bytes that go into the file names.
    QByteArray baseName() const;

    void Button1Click();
    // From the confirmation to the acknowledgement the list stays as the confirmation counted it.
    void setListHeld(bool held);

protected:
    void closeEvent(QCloseEvent *event) override;
    // A folder dropped from a file manager is chosen as the directory list would choose it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void FormCreate();
    // The directory the drag carries, where one may be chosen now; empty otherwise.
    QByteArray directoryToTake(const QDropEvent *event) const;
    // The start button cannot be pressed while the list is not yet of the directory chosen, nor while
    // its own re-read is going.
    void followReading();

    zorvel::DirectoryWatcher *m_watcher;
    bool m_listHeld = false;
    bool m_startAsked = false;
};

extern TForm1 *Form1;
