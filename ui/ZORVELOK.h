// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "renamerun.h"
#include "ui_ZORVELOK.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <memory>

class QThread;

// The dialog between the start button and the renaming: it asks for confirmation, shows the run going and
// reports its end. It works on the main window's controls through Form1.
class TOKBottomDlg : public QDialog, public Ui::TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TOKBottomDlg(QWidget *parent = nullptr);

    // Its top-left corner on the main window's, wherever that has been moved.
    void moveOntoMainWindow();
    // The run that OK performs, made when the start button was pressed.
    void prepareRun(std::unique_ptr<zorvel::RenameRun> run);
    bool isRunning() const { return m_view == View::Running; }
    // Ends the program once the run going now has ended.
    void endAfterRun() { m_endAfterRun = true; }

    void OKBtnClick();
    void CancelBtnClick();
    void Button1Click();

    // The frame's close box and Alt+F4 come here.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class View
    {
        Confirm,
        Running,
        Finished
    };

    void FormCreate();
    void FormShow();
    void showConfirmView();
    void showRunningView();
    void keepInFront();
    void followRun();
    void runEnded();
    void endProgram();
    void showFinishedView(const zorvel::RenameReport &report);
    void setMainWindowBusy(bool busy);
    void showFailures(const zorvel::RenameReport &report);
    void showBelow(const QString &summary, bool withList);
    void showStopInFinishedView(const std::exception_ptr &stopped);
    void recoverFromError(const zorvel::RenameReport &done);
    void showStopped(const zorvel::RenameReport &done);
    void setMessage(QLabel *label, const QString &text);

    View m_view = View::Confirm;
    QString m_confirmHeading;
    std::unique_ptr<zorvel::RenameRun> m_run;
    QThread *m_worker = nullptr;
    zorvel::RenameReport m_report;
    std::exception_ptr m_stopped;
    QTimer m_progressTimer;
    zorvel::RunProgress m_shownProgress;
    QElapsedTimer m_sinceProgress;
    bool m_endAfterRun = false;
    // From showing the main window for a run until its first exposure.
    bool m_ownerUnmapped = false;
};

extern TOKBottomDlg *OKBottomDlg;
