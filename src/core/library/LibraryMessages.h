#pragma once

#include <QDir>
#include <QString>

namespace trevano {

// What the windows that read the library say when there is nothing to read, and what
// the library's readers and its build say when the file cannot be used.
struct LibraryMessages {
    static QString noDatabase() {
        return QStringLiteral("blackbox.db does not exist. Click MakeDB to create it.");
    }
    static QString noRows() { return QStringLiteral("There are no rows in the database"); }

    static QString damaged(const QString& database_path) {
        return QStringLiteral("The library %1 is damaged or not a Trevano library. Build it again (MakeDB, "
                              "or trevano-cli index): the damaged file is then kept beside it under a dated "
                              "name.")
            .arg(QDir::toNativeSeparators(database_path));
    }
    static QString readOnly(const QString& database_path) {
        return QStringLiteral("The library %1 is read-only: the file or its folder cannot be written, so the "
                              "library cannot be built there.")
            .arg(QDir::toNativeSeparators(database_path));
    }
    static QString cannotWrite(const QString& database_path, const QString& reason) {
        return QStringLiteral("The library %1 could not be written (%2): the disk may be full or failing.")
            .arg(QDir::toNativeSeparators(database_path), reason);
    }
    static QString inUse(const QString& database_path) {
        return QStringLiteral("The library %1 is in use by another program (or another copy of this one); "
                              "close it and try again.")
            .arg(QDir::toNativeSeparators(database_path));
    }
    static QString cannotOpen(const QString& database_path, const QString& reason) {
        return QStringLiteral("The library %1 cannot be opened (%2).")
            .arg(QDir::toNativeSeparators(database_path), reason);
    }
    static QString movedAside(const QString& database_path, const QString& aside_path) {
        return QStringLiteral("The library %1 was damaged or not a Trevano library: it was moved aside to %2 "
                              "and a new library was built.")
            .arg(QDir::toNativeSeparators(database_path), QDir::toNativeSeparators(aside_path));
    }
    static QString olderBuild(const QString& database_path) {
        return QStringLiteral(
                   "The library %1 was built by an earlier version of Trevano, which kept no vehicle, "
                   "GPS time or place of its recordings: build it again (MakeDB, or trevano-cli index) "
                   "to search by them.")
            .arg(QDir::toNativeSeparators(database_path));
    }
    static QString builtWithoutEvents(const QString& database_path) {
        return QStringLiteral(
                   "The library %1 was built by an earlier version of Trevano, which kept no driving "
                   "events of its recordings: build it again (MakeDB, or trevano-cli index) to search by "
                   "them.")
            .arg(QDir::toNativeSeparators(database_path));
    }
    static QString keptUnchanged(const QString& database_path) {
        return QStringLiteral("The library %1 was left as it was.")
            .arg(QDir::toNativeSeparators(database_path));
    }
};

} // namespace trevano
