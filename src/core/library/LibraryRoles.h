#pragma once

#include <QString>
#include <QStringList>

namespace trevano {

// The two roles of a library on a server, made by its owner (trevano-cli roles):
// trevano_ingest may add recordings (and read the library), never change or delete what
// is there except the rows of a recording whose file changed; trevano_viewer may only
// read. Both are group roles without login: people log in as their own roles, made
// members of one of them. Nothing else in the database is granted to either.
class LibraryRoles {
public:
    // Makes the library's tables where missing, the two roles where missing, grants their
    // rights, and makes the named existing roles members. Returns what was done, a line
    // each. Throws DatabaseError with a sentence (a role that may not create roles, say).
    static QStringList create(const QString& library_address, const QStringList& ingest_members,
                              const QStringList& viewer_members);
};

} // namespace trevano
