#include "fakes/FakeBackendServer.h"
#include "support/RunTask.h"

#include <QCoro/QCoroProcess>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessary::test;

namespace {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs tessary-inspect without blocking the event loop, so the in-process server can answer it.
QCoro::Task<Outcome> inspect(QStringList arguments, QProcessEnvironment environment, QByteArray input)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    co_await qCoro(process).start(QStringLiteral(TESSARY_INSPECT), arguments);
    process.write(input);
    process.closeWriteChannel();
    co_await qCoro(process).waitForFinished(60000);
    co_return Outcome{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                      process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

// tessary-inspect's backend commands against the in-process server, with the real settings and
// token stores in a throw-away home and no Secret Service, so the token lands in the file.
class InspectBackendCommands : public ::testing::Test {
protected:
    Outcome run(QStringList arguments, QByteArray input = {})
    {
        arguments << "--backend" << server.url().toString();
        return runTask(inspect(arguments, environment(), input));
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        return environment;
    }
    // A backend given for one run has a token of its own, known by its host and port.
    QString tokenFile() const
    {
        return home.filePath("data/tessary/" TESSARY_APP_ID ".installToken@" + server.url().authority());
    }

    QTemporaryDir home;
    FakeBackendServer server;
};

TEST_F(InspectBackendCommands, AccountsRegisterOnceAndTheTokenSaysOnlyWhereItIsKept)
{
    server.script("v1/accounts", ScriptedReply::json(200, R"({"accounts": [
        {"id": "a1", "provider": "gmail", "email": "me@gmail.com", "status": "active"}]})"));
    const Outcome accounts = run({"accounts"});
    ASSERT_EQ(accounts.exitCode, 0) << accounts.err;
    const QJsonArray list = QJsonDocument::fromJson(accounts.out).array();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).toObject().value("email").toString(), "me@gmail.com");
    ASSERT_TRUE(QFileInfo::exists(tokenFile()));

    const Outcome token = run({"token"});
    ASSERT_EQ(token.exitCode, 0) << token.err;
    EXPECT_FALSE(token.out.contains("token-1")); // where it is kept, never what it is
    const QJsonObject where = QJsonDocument::fromJson(token.out).object();
    EXPECT_EQ(where.value("store").toString(), "file");
    EXPECT_EQ(where.value("location").toString(), tokenFile());
    // The report is for attaching to a bug: a password in the backend's address stays out of it.
    const QStringList withPassword{"token", "--backend", "https://me:s3cret@backend.example.org"};
    EXPECT_FALSE(runTask(inspect(withPassword, environment(), {})).out.contains("s3cret"));

    ASSERT_EQ(run({"ids"}).exitCode, 1); // fallback reply {} lacks "ids"
    EXPECT_EQ(server.issuedTokens(), 1);
    EXPECT_EQ(server.requestsTo("v1/messages/ids").at(0).header("Authorization"), "Bearer token-1");
}

// A failure's message is the last line on stderr, after any warning of the session's services
// (here: no Secret Service).
TEST_F(InspectBackendCommands, FailuresEndWithTheUsersTextAndExitOne)
{
    server.script("v1/messages/trash", ScriptedReply::json(500, ""));
    server.script("v1/accounts/remove", ScriptedReply::json(404, R"({"error": "No such inbox"})"));
    const std::pair<QStringList, QByteArray> rows[] = {{{"trash", "m1"}, "Server error 500"},
                                                       {{"remove", "a9"}, "No such inbox"}};
    for (const auto& [command, message] : rows) {
        const Outcome failed = run(command);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.err.trimmed().split('\n').last(), message);
        EXPECT_TRUE(failed.out.isEmpty());
    }
    EXPECT_EQ(server.requests.last().body, R"({"accountId":"a9"})");
}

// The login item starts the tessary found, and with none found says so rather than write an entry
// that would start nothing at login.
TEST_F(InspectBackendCommands, TheLoginItemStartsTheTessaryItFinds)
{
    QProcessEnvironment environment = this->environment();
    environment.insert("PATH", home.filePath("bin"));
    const Outcome none = runTask(inspect({"login-item", "on"}, environment, {}));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.isEmpty()) << none.out;

    ASSERT_TRUE(QDir().mkpath(home.filePath("bin")));
    QFile program(home.filePath("bin/tessary"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly) &&
                program.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    const Outcome on = runTask(inspect({"login-item", "on"}, environment, {}));
    ASSERT_EQ(on.exitCode, 0) << on.err;
    QFile entry(home.filePath("config/autostart/" TESSARY_APP_ID ".desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=" + program.fileName().toUtf8() + "\n"));
}

// A time that is no number of seconds one can wait is refused before anything runs, not waited for
// forever or at once; so is an empty backend address, which would reach some other backend.
TEST_F(InspectBackendCommands, ValuesThatCannotBeUsedAreBadInput)
{
    const QStringList rows[] = {{"accounts", "--backend", ""},     {"type", "1", "--delay", "nan"},
                                {"type", "1", "--delay", "1e300"}, {"type", "1", "--delay", "2200000"},
                                {"sms", "--wait", "inf"},          {"sms", "--minutes", "nan"}};
    for (const QStringList& arguments : rows) {
        const Outcome refused = runTask(inspect(arguments, environment(), {}));
        EXPECT_EQ(refused.exitCode, 2) << arguments.join(' ').toStdString() << ": " << refused.err;
    }
}

// DISPLAY names an X server that is not there (gone, or never started): each live command says so
// and exits with status 1, even those that need the display before anything else runs. Without a
// session bus nothing holds accessibility's switch nor reaches KDE Connect: status says the bus is
// missing, rather than still looking for KDE Connect.
TEST_F(InspectBackendCommands, AnUnreachableDisplayOrSessionBusIsSaidAndExitsOne)
{
    const Outcome status = runTask(inspect({"status"}, environment(), {}));
    EXPECT_EQ(status.exitCode, 1);
    EXPECT_TRUE(status.err.contains("no D-Bus session bus")) << status.err;
    EXPECT_TRUE(status.out.contains("\"reason\":\"There is no D-Bus session bus")) << status.out;

    QProcessEnvironment environment = this->environment();
    environment.insert("DISPLAY", ":59999");
    for (const char* name : {"XDG_SESSION_TYPE", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    const QStringList rows[] = {
        {"engine", "--duration", "1"}, {"grab", "Super+F5"}, {"type", "1", "--delay", "0"}};
    for (const QStringList& arguments : rows) {
        const Outcome failed = runTask(inspect(arguments, environment, {}));
        EXPECT_EQ(failed.exitCode, 1) << arguments.join(' ').toStdString() << ": " << failed.err;
        EXPECT_TRUE(failed.err.contains("\":59999\" cannot be opened")) << failed.err;
    }
}

TEST_F(InspectBackendCommands, ImapTakesThePasswordFromStdinAndIdsDefaultToThreeMinutesAgoSorted)
{
    server.script("v1/accounts/imap", ScriptedReply::json(200, R"({"account":
        {"id": "a3", "provider": "imap", "email": "me@fastmail.com", "status": "active"}})"));
    const Outcome added = run({"imap", "me@fastmail.com", "imap.fastmail.com"}, "abcd efgh ijkl\n");
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(QJsonDocument::fromJson(added.out).object().value("id").toString(), "a3");
    const QJsonObject body =
        QJsonDocument::fromJson(server.requestsTo("v1/accounts/imap").at(0).body).object();
    EXPECT_EQ(body.value("password").toString(), "abcd efgh ijkl");
    EXPECT_FALSE(added.out.contains("abcd"));

    server.script("v1/messages/ids", ScriptedReply::json(200, R"({"ids": ["c", "a", "c", "b"]})"));
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    const Outcome ids = run({"ids"});
    ASSERT_EQ(ids.exitCode, 0) << ids.err;
    EXPECT_EQ(QJsonDocument::fromJson(ids.out).array(), (QJsonArray{"a", "b", "c"}));
    const QJsonObject asked =
        QJsonDocument::fromJson(server.requestsTo("v1/messages/ids").at(0).body).object();
    EXPECT_NEAR(asked.value("since").toDouble(), now - 180, 30);
}

TEST_F(InspectBackendCommands, LiveCodesPrintTheBestCodeJustAsCodesPrintsIt)
{
    const QByteArray mail = R"({"messages": [
        {"id": "m1", "subject": "Your code", "sender": "GitHub <noreply@github.com>",
         "text": "Your verification code is 482913", "receivedAt": "2026-12-06T10:50:00Z"},
        {"id": "m2", "subject": "Sign-in code", "sender": "Shop <no-reply@shop.example>",
         "text": "Use 771204 to sign in"}]})";
    server.script("v1/messages", ScriptedReply::json(200, mail));
    server.script("v1/messages", ScriptedReply::json(200, mail));
    server.script("v1/messages", ScriptedReply::json(200, R"({"messages": []})"));

    const Outcome live = run({"codes", "--live", "--since", "1765015200.25", "--site", "github.com"});
    ASSERT_EQ(live.exitCode, 0) << live.err;
    EXPECT_EQ(QJsonDocument::fromJson(live.out).object().value("messageId").toString(), "m1");
    EXPECT_EQ(server.requestsTo("v1/messages").at(0).body, R"({"since":1765015200.25})");

    // `messages` writes a mailbox file; `codes FILE` ranks it; its best line is the live answer.
    const Outcome messages = run({"messages"});
    ASSERT_EQ(messages.exitCode, 0) << messages.err;
    QFile mailbox(home.filePath("mailbox.json"));
    ASSERT_TRUE(mailbox.open(QIODevice::WriteOnly));
    mailbox.write(messages.out);
    mailbox.close();
    const Outcome ranked =
        runTask(inspect({"codes", mailbox.fileName(), "--site", "github.com"}, environment(), {}));
    ASSERT_EQ(ranked.exitCode, 0) << ranked.err;
    EXPECT_EQ(ranked.out.split('\n').value(1).trimmed(), live.out.trimmed() + ',');

    const Outcome none = run({"codes", "--live"});
    ASSERT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out.trimmed(), "null");
}
