#include "core/library/LibraryAddress.h"

#include <QDir>

#include <libpq-fe.h>

#include <memory>

namespace trevano {

namespace {

struct ConninfoOptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// libpq reads the scheme in lower case only.
QString withLowerCaseScheme(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return text.left(colon).toLower() + text.mid(colon);
}

} // namespace

QByteArray LibraryAddress::connectionUrl() const {
    return withLowerCaseScheme(text_).toUtf8();
}

bool LibraryAddress::looksLikeServer(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

LibraryAddress LibraryAddress::parse(const QString& text) {
    LibraryAddress address;
    address.text_ = text;
    if (!looksLikeServer(text))
        return address;
    address.kind_ = Kind::Server;
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, ConninfoOptionsDeleter> options(
        PQconninfoParse(withLowerCaseScheme(text).toUtf8().constData(), &error));
    if (!options) {
        // The parser's words, not the URL: a mistyped URL may still hold a password.
        const QString reason = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        address.problem_ =
            QStringLiteral("The library address is not a PostgreSQL URL that can be read (%1); write it as "
                           "postgresql://[user@]host[:port]/dbname.")
                .arg(reason);
        return address;
    }
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (qstrcmp(option->keyword, "password") == 0 && option->val && *option->val) {
            address.text_.clear();
            address.problem_ = QStringLiteral(
                "The library address holds a password. Leave it out of the address: PostgreSQL reads it "
                "from your password file (~/.pgpass), a service file or the PGPASSWORD variable, so it is "
                "never shown, logged or kept in the settings.");
            return address;
        }
    }
    return address;
}

QString LibraryAddress::displayText() const {
    return isServer() ? text_ : QDir::toNativeSeparators(text_);
}

} // namespace trevano
