#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <libpq-fe.h>

#include <memory>
#include <optional>

#include <csignal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A private PostgreSQL cluster for one test program (or one benchmark run): initdb into a
// temporary folder, the server listening on a Unix socket in that folder only (no TCP
// port), stopped and removed when the object goes, also when a test failed. Tests run as
// root and PostgreSQL refuses to, so as root the server runs as the system user
// "postgres" (runuser); as anyone else it runs as that user. A watchdog process stops and
// removes the cluster if the program dies without its destructor (a crash, kill -9).
// Start-up takes about 2 s: one cluster per program.
namespace trevano::test {

class PostgresCluster {
public:
    struct Options {
        // Settings for a test: no waiting for the disk.
        QStringList settings = {"fsync=off", "synchronous_commit=off", "full_page_writes=off",
                                "shared_buffers=32MB", "max_connections=40"};
    };

    // The folder of the server's programs (pg_ctl, initdb, postgres): the newest
    // /usr/lib/postgresql/*/bin, or $TREVANO_PG_BIN. Empty when they are not installed.
    static QString binDir() {
        const QString given = qEnvironmentVariable("TREVANO_PG_BIN");
        if (!given.isEmpty())
            return QFile::exists(given + QStringLiteral("/pg_ctl")) ? given : QString();
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(found.begin(), found.end(),
                  [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
        for (const QString& version : found) {
            const QString bin = versions.filePath(version + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/pg_ctl")) &&
                QFile::exists(bin + QStringLiteral("/initdb")))
                return bin;
        }
        return {};
    }
    static bool available() { return !binDir().isEmpty(); }
    static QString missingReason() {
        return QStringLiteral(
            "the PostgreSQL server's programs are not installed (no /usr/lib/postgresql/*/bin/"
            "pg_ctl; Debian packages postgresql-15 postgresql-15-postgis-3)");
    }

    PostgresCluster()
        : PostgresCluster(Options{}) {}
    explicit PostgresCluster(const Options& options)
        : options_(options) {
        if (!prepareFolder())
            return;
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), dataDir(), QStringLiteral("-A"), QStringLiteral("trust"),
                  QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-N"),
                  QStringLiteral("--no-locale"), QStringLiteral("-E"), QStringLiteral("UTF8")}))
            return;
        ok_ = start();
    }

    ~PostgresCluster() {
        stop();
        if (watchdog_pid_ > 0)
            ::kill(pid_t(watchdog_pid_), SIGTERM);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ok() const { return ok_; }
    QString error() const { return error_; }
    QString folder() const { return folder_ ? folder_->path() : QString(); }
    QString dataDir() const { return folder() + QStringLiteral("/data"); }
    QString socketDir() const { return folder(); }
    int port() const { return 5432; }
    bool running() const { return running_; }

    // libpq's URL of a database on this cluster, as role user (trust: no password).
    QString url(const QString& database, const QString& user = QStringLiteral("postgres")) const {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=%4")
            .arg(database, socketDir())
            .arg(port())
            .arg(user);
    }

    bool start() {
        QStringList server_options = {QStringLiteral("-c listen_addresses=''"),
                                      QStringLiteral("-c unix_socket_directories='%1'").arg(socketDir()),
                                      QStringLiteral("-p %1").arg(port())};
        for (const QString& setting : options_.settings)
            server_options << QStringLiteral("-c ") + setting;
        running_ =
            run(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), dataDir(), QStringLiteral("-l"), folder() + QStringLiteral("/log"),
                 QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                 server_options.join(QLatin1Char(' ')), QStringLiteral("start")});
        return running_;
    }
    // Stops at once, as a crash or a pulled cable would (clients see the connection drop).
    bool stop() {
        if (!running_)
            return true;
        running_ = !run(QStringLiteral("pg_ctl"),
                        {QStringLiteral("-D"), dataDir(), QStringLiteral("-m"), QStringLiteral("immediate"),
                         QStringLiteral("-w"), QStringLiteral("stop")});
        return !running_;
    }
    bool reload() {
        return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dataDir(), QStringLiteral("reload")});
    }

    // Runs sql (one or more statements, no values) on database as the superuser (or as
    // user); empty when it worked, else the server's message.
    QString exec(const QString& database, const QString& sql,
                 const QString& user = QStringLiteral("postgres")) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
            PQconnectdb(url(database, user).toUtf8().constData()), &PQfinish);
        if (PQstatus(connection.get()) != CONNECTION_OK)
            return QString::fromUtf8(PQerrorMessage(connection.get())).trimmed();
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexec(connection.get(), sql.toUtf8().constData()), &PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            return QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed();
        return {};
    }
    // The first column of every row of a query, as text (NULL as "NULL"); an error as
    // one row "error: …".
    QStringList rows(const QString& database, const QString& sql) const {
        std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
            PQconnectdb(url(database).toUtf8().constData()), &PQfinish);
        if (PQstatus(connection.get()) != CONNECTION_OK)
            return {QStringLiteral("error: ") +
                    QString::fromUtf8(PQerrorMessage(connection.get())).trimmed()};
        std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexec(connection.get(), sql.toUtf8().constData()), &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
            return {QStringLiteral("error: ") +
                    QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed()};
        QStringList values;
        for (int row = 0; row < PQntuples(result.get()); ++row)
            values << (PQgetisnull(result.get(), row, 0)
                           ? QStringLiteral("NULL")
                           : QString::fromUtf8(PQgetvalue(result.get(), row, 0)));
        return values;
    }
    // The one number a count gives; -1 when it fails.
    qint64 count(const QString& database, const QString& sql) const {
        const QStringList values = rows(database, sql);
        bool read = false;
        const qint64 number = values.size() == 1 ? values.first().toLongLong(&read) : -1;
        return read ? number : -1;
    }

    // A new database with PostGIS (copied from a template made once, which is quick).
    QString createDatabase(const QString& name, bool with_postgis = true) {
        const QString template_name =
            with_postgis ? QStringLiteral("postgis_template") : QStringLiteral("template0");
        if (with_postgis && !postgis_template_made_) {
            if (const QString failed =
                    exec(QStringLiteral("postgres"), QStringLiteral("create database postgis_template"));
                !failed.isEmpty())
                return failed;
            if (const QString failed =
                    exec(QStringLiteral("postgis_template"), QStringLiteral("create extension postgis"));
                !failed.isEmpty())
                return failed;
            postgis_template_made_ = true;
        }
        return exec(QStringLiteral("postgres"),
                    QStringLiteral("create database \"%1\" template %2").arg(name, template_name));
    }

    // Clients connecting as role over the socket must give its password (scram), everyone
    // else is trusted as before.
    bool requirePassword(const QString& role) {
        QFile hba(dataDir() + QStringLiteral("/pg_hba.conf"));
        if (!hba.open(QIODevice::ReadOnly))
            return false;
        const QByteArray rules = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        hba.write(QStringLiteral("local all %1 scram-sha-256\n").arg(role).toUtf8() + rules);
        hba.close();
        return reload();
    }

    // A streaming replica of this cluster (pg_basebackup -R) in a folder of its own,
    // started: it follows every change the primary commits and takes no writes.
    std::unique_ptr<PostgresCluster> replica() const {
        std::unique_ptr<PostgresCluster> copy(new PostgresCluster(options_, Replica{}));
        if (!copy->prepareFolder())
            return copy;
        if (!copy->run(QStringLiteral("pg_basebackup"),
                       {QStringLiteral("-D"), copy->dataDir(), QStringLiteral("-R"), QStringLiteral("-X"),
                        QStringLiteral("stream"), QStringLiteral("-h"), socketDir(), QStringLiteral("-p"),
                        QString::number(port()), QStringLiteral("-U"), QStringLiteral("postgres"),
                        QStringLiteral("-c"), QStringLiteral("fast"), QStringLiteral("--no-sync"),
                        QStringLiteral("--no-manifest")}))
            return copy;
        copy->ok_ = copy->start();
        return copy;
    }

private:
    struct Replica {};
    PostgresCluster(const Options& options, Replica)
        : options_(options) {}

    bool asRoot() const { return ::geteuid() == 0; }

    bool prepareFolder() {
        if (!available()) {
            error_ = missingReason();
            return false;
        }
        folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trevano-pg-XXXXXX"));
        if (!folder_->isValid()) {
            error_ = QStringLiteral("no temporary folder: %1").arg(folder_->errorString());
            return false;
        }
        const QByteArray path = QFile::encodeName(folder());
        // The server's user must reach and write the folder (mktemp makes it 0700).
        if (asRoot()) {
            const passwd* user = ::getpwnam("postgres");
            if (!user) {
                error_ =
                    QStringLiteral("the tests run as root and there is no system user postgres to run the "
                                   "server as (it comes with the postgresql-15 package)");
                return false;
            }
            if (::chown(path.constData(), user->pw_uid, user->pw_gid) != 0) {
                error_ = QStringLiteral("cannot give %1 to the user postgres").arg(folder());
                return false;
            }
        }
        ::chmod(path.constData(), 0755);
        // Every folder above must be searchable too (the temporary folder's parent is).
        const QString token = QString::number(QRandomGenerator::global()->generate64(), 16);
        QFile mark(folder() + QStringLiteral("/cluster-") + token);
        mark.open(QIODevice::WriteOnly);
        mark.close();
        startWatchdog(token);
        return true;
    }

    // Stops and removes the cluster when this program is gone without doing so itself.
    void startWatchdog(const QString& token) {
        const QString stop_command =
            QStringLiteral("%1%2/pg_ctl -D %3 -m immediate stop")
                .arg(asRoot() ? QStringLiteral("runuser -u postgres -- ") : QString(), binDir(), dataDir());
        const QString script =
            QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; %2 >/dev/null 2>&1; "
                           "if [ -f '%3/cluster-%4' ]; then rm -rf '%3'; fi")
                .arg(QCoreApplication::applicationPid())
                .arg(stop_command, folder(), token);
        qint64 pid = 0;
        if (QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script}, QString(),
                                    &pid))
            watchdog_pid_ = pid;
    }

    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = binDir() + QLatin1Char('/') + program;
        if (asRoot())
            process.start(
                QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} +
                    arguments);
        else
            process.start(path, arguments);
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            error_ = QStringLiteral("%1 did not finish within 120 s").arg(program);
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            error_ = QStringLiteral("%1 failed: %2")
                         .arg(program, QString::fromLocal8Bit(process.readAll()).trimmed());
            return false;
        }
        return true;
    }

    Options options_;
    std::unique_ptr<QTemporaryDir> folder_;
    bool ok_ = false;
    bool running_ = false;
    bool postgis_template_made_ = false;
    qint64 watchdog_pid_ = 0;
    QString error_;
};

} // namespace trevano::test
