#pragma once

#include <QByteArray>
#include <QListWidget>
#include <vector>

namespace zorvel {

class FileListBox;

// The directory list: one line per level of the current path from its volume's mount point down, then
// the current directory's subdirectories. Opening a line makes it the process's current directory and
// the linked file list's directory.
class DirectoryListBox : public QListWidget
{
    Q_OBJECT

public:
    // Shows the process's current directory.
    explicit DirectoryListBox(QWidget *parent = nullptr);

    // Each line's full path, as the bytes the file system gave.
    static constexpr int PathRole = Qt::UserRole;

    void setFileList(FileListBox *fileList);

    // Absolute, as the process's current directory reads after entering it.
    const QByteArray &directory() const { return m_directory; }

    // Enters the path, lists it and sets it on the file list; throws IoError and then leaves all as it was.
    void setDirectory(const QByteArray &path);

Q_SIGNALS:
    void directoryChanged(const QByteArray &directory);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openLine(QListWidgetItem *line);
    // The levels of the current directory, then the subdirectories given.
    void showLines(std::vector<QByteArray> subdirectories);

    QByteArray m_directory;
    FileListBox *m_fileList = nullptr;
};

} // namespace zorvel
