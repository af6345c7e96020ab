#pragma once

#include <QByteArray>
#include <QString>

namespace trevano {

// Where a library is kept: a file on this computer (blackbox.db, as always) or a
// PostgreSQL database on a server, given as libpq's URL
// (postgresql://[user@]host[:port]/dbname[?param=value…]). The password never travels in
// the address: libpq takes it from its password file, a service file or PGPASSWORD, so an
// address can be printed, logged and kept in the preferences as it is.
class LibraryAddress {
public:
    enum class Kind { File, Server };

    // Never throws: an address that cannot be used says why in problem().
    static LibraryAddress parse(const QString& text);
    static bool looksLikeServer(const QString& text);

    Kind kind() const { return kind_; }
    bool isServer() const { return kind_ == Kind::Server; }
    bool isFile() const { return kind_ == Kind::File; }

    // The address as given (a file path, or the URL, which holds no password).
    QString text() const { return text_; }
    // How messages name it: the file with the system's separators, or the URL.
    QString displayText() const;
    // For libpq: the URL as given (Server only).
    QByteArray connectionUrl() const;
    // Empty when the address can be used; otherwise a sentence saying why not (a URL that
    // does not read, or one that holds a password).
    QString problem() const { return problem_; }

private:
    Kind kind_ = Kind::File;
    QString text_;
    QString problem_;
};

} // namespace trevano
