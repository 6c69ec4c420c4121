// The working copy of one archive entry that the view and run commands hand to
// the editor, the ANSI viewer or another program: extracted under its file name
// into a private folder of its own (made exclusively, mode 0700, in the
// temporary directory) that is removed with everything in it when the command
// ends.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <string>

class ArchiveEngine;

class EntryWorkFile {
public:
    EntryWorkFile(ArchiveEngine& zip, std::size_t index);

    // The folder could be made.
    bool Ready() const { return folder_.isValid(); }
    // The entry's file name and the path of its working copy.
    const QString& Name() const { return name_; }
    const QString& Path() const { return path_; }

    // Extracts the entry (asking for the password of an encrypted one, kept in
    // `password`); true when it came out sound. The copy is left writable for its user.
    bool Extract(std::string& password);
    // True when the working copy no longer holds the entry: its time or size
    // differs from the entry's and its bytes are not the entry's bytes.
    bool Changed();

private:
    ArchiveEngine& zip_;
    std::size_t index_;
    QTemporaryDir folder_;
    QString name_;
    QString path_;
};
