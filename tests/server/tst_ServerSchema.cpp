#include "PostgresServer.h"
#include "store/ServerConnection.h"
#include "store/ServerProbe.h"
#include "store/ServerSchema.h"
#include "store/ServerSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

// The server's tables: made, upgraded and refused by the program itself; the
// project file's [Server] group; what "Test connection" tells.
class tst_ServerSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void createsTablesOnce();
    void upgradesAnOlderSchemaKeepingRows();
    void refusesASchemaOfANewerProgram();
    void concurrentRecordersCreateOnce();
    void projectFileServerGroup();
    void connectionSettings();
    void probeTellsWhatItFinds();

private:
    QString database() const { return m_server.connectionString("moravin_admin", m_db); }
    QString scalar(const QString &sql) { return m_server.query(sql, nullptr, m_db); }

    PostgresServer m_server;
    QString m_db;
    int m_count = 0;
};

void tst_ServerSchema::initTestCase()
{
    QString error;
    QVERIFY2(m_server.setUp(&error), qPrintable(error));
}

// Every case on a database of its own.
void tst_ServerSchema::init()
{
    m_db = QStringLiteral("schema%1").arg(++m_count);
    QString error;
    QVERIFY2(m_server.exec(QStringLiteral("create database %1").arg(m_db), &error),
             qPrintable(error));
}

void tst_ServerSchema::createsTablesOnce()
{
    ServerConnection c;
    QVERIFY2(c.open(database(), 10000), qPrintable(c.lastError()));
    QString message;
    QCOMPARE(ServerSchema::storedVersion(c, &message), 0);
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Created);
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QCOMPARE(scalar("select version from moravin_schema"), QString::number(ServerSchema::Version));
    QCOMPARE(scalar("select count(*) from pg_tables where tablename like 'moravin\\_%'"),
             QStringLiteral("6"));
    // The range read's index exists and covers the values.
    QVERIFY(scalar("select indexdef from pg_indexes where indexname = "
                   "'moravin_readings_device_time'")
                .contains("INCLUDE (channel1, channel2)"));
    const QString changed = scalar("select changed from moravin_schema");
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Current);
    QCOMPARE(scalar("select count(*) from moravin_schema"), QStringLiteral("1"));
    QCOMPARE(scalar("select changed from moravin_schema"), changed);
}

void tst_ServerSchema::upgradesAnOlderSchemaKeepingRows()
{
    ServerConnection c;
    QVERIFY2(c.open(database(), 10000), qPrintable(c.lastError()));
    QString message;
    QCOMPARE(ServerSchema::ensure(c, &message, 1), ServerSchema::Outcome::Created);
    QCOMPARE(scalar("select version from moravin_schema"), QStringLiteral("1"));
    QCOMPARE(scalar("select to_regclass('moravin_devices') is null"), QStringLiteral("t"));
    QVERIFY(m_server.exec(
        "insert into moravin_readings values (1, 7, 'A1', 21.5, null, 1600000000)", nullptr, m_db));

    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Upgraded);
    QCOMPARE(scalar("select version from moravin_schema"), QString::number(ServerSchema::Version));
    QCOMPARE(scalar("select to_regclass('moravin_devices') is not null"), QStringLiteral("t"));
    QCOMPARE(scalar("select serialno || ' ' || channel1 || ' ' || pointdate from moravin_readings "
                    "where store_key = 1 and local_id = 7"),
             QStringLiteral("A1 21.5 1600000000"));
    QVERIFY(ServerSchema::checkReadable(c, &message));
}

void tst_ServerSchema::refusesASchemaOfANewerProgram()
{
    ServerConnection c;
    QVERIFY2(c.open(database(), 10000), qPrintable(c.lastError()));
    QString message;
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Created);
    // A later program changed the layout so that this one can neither
    // write nor read it.
    QVERIFY(m_server.exec("update moravin_schema set version = 9, readable_by = 9, changed = 1",
                          nullptr, m_db));
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Newer);
    QVERIFY2(message.contains("newer Moravin") && message.contains("version 9") &&
                 message.contains("Nothing is written"),
             qPrintable(message));
    QCOMPARE(scalar("select version || ' ' || changed from moravin_schema"), QStringLiteral("9 1"));
    QVERIFY(!ServerSchema::checkReadable(c, &message));
    QVERIFY2(message.contains("update this program"), qPrintable(message));

    // A newer layout that older readers still understand: read yes, write no.
    QVERIFY(m_server.exec("update moravin_schema set readable_by = 2", nullptr, m_db));
    QVERIFY2(ServerSchema::checkReadable(c, &message), qPrintable(message));
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Newer);
}

void tst_ServerSchema::concurrentRecordersCreateOnce()
{
    ServerSchema::Outcome outcomes[3];
    QString messages[3];
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            ServerConnection c;
            if (!c.open(database(), 10000)) {
                outcomes[i] = ServerSchema::Outcome::Failed;
                messages[i] = c.lastError();
                return;
            }
            outcomes[i] = ServerSchema::ensure(c, &messages[i]);
        });
    for (std::thread &t : threads)
        t.join();
    int created = 0;
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(outcomes[i] == ServerSchema::Outcome::Created ||
                     outcomes[i] == ServerSchema::Outcome::Current,
                 qPrintable(messages[i]));
        created += outcomes[i] == ServerSchema::Outcome::Created;
    }
    QCOMPARE(created, 1);
    QCOMPARE(scalar("select count(*) from moravin_schema"), QStringLiteral("1"));
}

void tst_ServerSchema::projectFileServerGroup()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.qpj");
    {
        QSettings file(path, QSettings::IniFormat);
        file.setValue("projectName", "site");
        file.setValue("databaseName", "site.dat");
    }
    QVERIFY(!ServerSettings::read(path).namesServer());

    QString message;
    ServerSettings s;
    s.connection = "host=db.site port=5432 dbname=moravin user=recorder password=secret";
    QVERIFY(!ServerSettings::write(path, s, &message));
    QCOMPARE(message, ServerSettings::passwordRefusal());
    s.connection = "postgresql://recorder:secret@db.site/moravin";
    QVERIFY(!ServerSettings::write(path, s, &message));
    QVERIFY(!QSettings(path, QSettings::IniFormat).contains("Server/Connection"));

    s.connection = "host=db.site dbname=moravin user=recorder";
    s.readConnection = "replica";
    QVERIFY2(ServerSettings::write(path, s, &message), qPrintable(message));
    const QUuid id = ServerSettings::ensureStoreId(path);
    QVERIFY(!id.isNull());
    QCOMPARE(ServerSettings::ensureStoreId(path), id);
    const ServerSettings back = ServerSettings::read(path);
    QCOMPARE(back.connection, s.connection);
    QCOMPARE(back.readerConnection(), QStringLiteral("replica"));
    QCOMPARE(back.storeId, id);
    // The existing keys keep their meaning.
    QCOMPARE(QSettings(path, QSettings::IniFormat).value("databaseName").toString(),
             QStringLiteral("site.dat"));
    QVERIFY(!ServerSettings::isSiteProject(path));

    const QString sitePath = dir.filePath("whole-site.qpj");
    {
        QSettings file(sitePath, QSettings::IniFormat);
        file.setValue("projectName", "whole-site");
        file.setValue("Server/Connection", "service=moravin");
    }
    QVERIFY(ServerSettings::isSiteProject(sitePath));
    QCOMPARE(ServerSettings::read(sitePath).readerConnection(), QStringLiteral("service=moravin"));
}

void tst_ServerSchema::connectionSettings()
{
    QCOMPARE(ServerConnection::connectionString("moravin"), QStringLiteral("service=moravin"));
    QCOMPARE(ServerConnection::connectionString(" host=a dbname=b "),
             QStringLiteral("host=a dbname=b"));
    QCOMPARE(ServerConnection::connectionString("postgresql://a/b"),
             QStringLiteral("postgresql://a/b"));
    QVERIFY(!ServerConnection::containsPassword("host=a dbname=b"));
    QVERIFY(ServerConnection::containsPassword("host=a password='x y'"));

    // An unknown service and a closed port: clear words, bounded time.
    ServerConnection c;
    QVERIFY(!c.open("no-such-moravin-service", 5000));
    QVERIFY2(c.lastError().contains("no-such-moravin-service"), qPrintable(c.lastError()));
    QVERIFY(!c.open(
        QStringLiteral("host=127.0.0.1 port=%1 dbname=x").arg(ServerProcess::freeLoopbackPort()),
        5000));
    QVERIFY2(c.lastError().contains("refused") || c.lastError().contains("connect"),
             qPrintable(c.lastError()));
    QVERIFY(!c.open("host=127.0.0.1 dbname=x sslmode=nonsense", 5000));
    QVERIFY2(c.lastError().contains("sslmode"), qPrintable(c.lastError()));
}

void tst_ServerSchema::probeTellsWhatItFinds()
{
    ServerProbe::Result r = ServerProbe::run(database());
    QVERIFY2(r.ok && !r.readable, qPrintable(r.text));
    QVERIFY2(r.text.contains("will be created") && r.text.contains("PostgreSQL 15"),
             qPrintable(r.text));

    ServerConnection c;
    QVERIFY(c.open(database(), 10000));
    QString message;
    QCOMPARE(ServerSchema::ensure(c, &message), ServerSchema::Outcome::Created);
    r = ServerProbe::run(database());
    QVERIFY2(r.ok && r.readable && r.text.contains("tables are there"), qPrintable(r.text));

    QVERIFY(m_server.exec(QStringLiteral("do $$ begin if not exists (select from pg_roles where "
                                         "rolname = 'viewer') then create role viewer login; end "
                                         "if; end $$; grant select on all tables in schema public "
                                         "to viewer"),
                          &message, m_db));
    r = ServerProbe::run(m_server.connectionString("viewer", m_db));
    QVERIFY2(!r.ok && r.readable && r.text.contains("may not write"), qPrintable(r.text));

    r = ServerProbe::run(QString());
    QVERIFY(!r.ok && r.text.contains("No server named"));
    r = ServerProbe::run(m_server.connectionString("moravin_admin", "no_such_db"));
    QVERIFY2(!r.ok && r.text.contains("cannot be reached") && r.text.contains("no_such_db"),
             qPrintable(r.text));
}

QTEST_GUILESS_MAIN(tst_ServerSchema)
#include "tst_ServerSchema.moc"
