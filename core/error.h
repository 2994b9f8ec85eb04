// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace zorvel {

// An error that ends the handler it was raised in and is shown to the user as its message.
class Error : public std::exception
{
public:
    explicit Error(QString message);
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // A second line for the user: where the files stand after it. Empty unless set.
    const QString &detail() const noexcept { return m_detail; }
    void setDetail(QString detail) { m_detail = std::move(detail); }

private:
    QString m_message;
    QByteArray m_utf8;
    QString m_detail;
};

// A directory that cannot be entered or read; the code is one of the classic I/O error numbers.
class IoError : public Error
{
public:
    explicit IoError(int code);
};

// The listed directory deleted or moved away while nobody acted on it, with what is listed now (the
// same path when nothing could be) on a line below.
class DirectoryGoneError : public IoError
{
public:
    DirectoryGoneError(const QByteArray &gone, const QByteArray &listed);
};

// A base name that the run refuses before it touches any file.
class BaseNameError : public Error
{
public:
    using Error::Error;
};

// A directory sync that failed: the medium may not have kept the names given since the last one.
class SyncError : public Error
{
public:
    explicit SyncError(int err);
};

// A file of the run that is not in the directory any more: a failed rename took it with it (err is its
// errno), or, with err 0 or ENOENT, someone else removed or renamed it, or put something else in its place.
class LostFileError : public Error
{
public:
    LostFileError(const QByteArray &name, int err, bool replaced = false);
};

// A run stopped because the program was asked to end.
class StoppedError : public Error
{
public:
    StoppedError();
};

// A rename that could neither be finished nor undone: the file is under both names. The run stops here,
// or every further file would be doubled too.
class TwoNamesError : public Error
{
public:
    TwoNamesError(const QByteArray &name, const QByteArray &otherName);
};

// The classic text for an I/O error number: 2, 3, 4, 5, 100, 101, 106 have their own, the rest "I/O ｴﾗｰ (n)".
QString ioErrorMessage(int code);

// The I/O error number shown for an errno value. Only the causes those numbers name reach a number
// with a text of its own; every other errno value reads "I/O ｴﾗｰ (n)".
int ioErrorCodeFromErrno(int err);

// Why one file could not be renamed, for the report.
QString failureReason(int err);

} // namespace zorvel
