#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace trevano {

// Where a recording the library holds is on this computer: the result of looking.
struct RecordingLocation {
    QString library_path; // as the library holds it
    QString local_path;   // where this computer looked
    bool reachable = false;
    // Empty when reachable; otherwise a sentence naming the path tried and why it failed.
    QString problem;
};

// The folders of a library's recordings as this computer mounts them. A library on a
// server holds paths into a shared folder (/srv/fleet/…) that each computer mounts where
// it likes (/mnt/fleet/…, Z:\…): a rule maps the library's prefix to this computer's.
// Prefixes match whole folder names (/srv/fleet matches /srv/fleet/a, not /srv/fleet2);
// the longest matching rule wins; a path no rule matches stays as it is.
class LibraryPathMap {
public:
    struct Rule {
        QString library_prefix;
        QString local_prefix;
        bool operator==(const Rule&) const = default;
    };

    LibraryPathMap() = default;
    explicit LibraryPathMap(QList<Rule> rules);

    // "LIBRARY_PREFIX=LOCAL_PREFIX" (the command line's form); none when it does not read.
    static std::optional<Rule> parseRule(const QString& text);

    void add(const Rule& rule);
    const QList<Rule>& rules() const { return rules_; }
    bool isEmpty() const { return rules_.isEmpty(); }

    // The library's path as this computer finds it.
    QString localPath(const QString& library_path) const;
    // This computer's path as the library keeps it (what an ingest stores, so every
    // computer finds it through its own rule).
    QString libraryPath(const QString& local_path) const;
    // Maps the path and looks whether a file is there.
    RecordingLocation locate(const QString& library_path) const;

private:
    QList<Rule> rules_;
};

} // namespace trevano
