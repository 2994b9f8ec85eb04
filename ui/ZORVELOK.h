// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "renamerun.h"
#include "ui_ZORVELOK.h"

#include <QDialog>
#include <QElapsedTimer>

// The dialog between the start button and the renaming: it asks for confirmation, shows the run going and
// reports its end. It works on the main window's controls through Form1.
class TOKBottomDlg : public QDialog, public Ui::TOKBottomDlg
{
    Q_OBJECT

public:
    explicit TOKBottomDlg(QWidget *parent = nullptr);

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
    zorvel::RenameReport renameFiles();
    static void dropInputGivenDuringRun();
    void showFinishedView(const zorvel::RenameReport &report);
    void setMainWindowBusy(bool busy);
    void showProgress(int pass, int done, int total);
    void showFailures(const zorvel::RenameReport &report);
    void recoverFromError();
    void setMessage(QLabel *label, const QString &text);

    View m_view = View::Confirm;
    QString m_confirmHeading;
    QElapsedTimer m_sinceRepaint;
};

extern TOKBottomDlg *OKBottomDlg;
