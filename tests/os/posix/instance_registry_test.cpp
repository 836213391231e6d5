#include "qt_print.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Copies of the probe, each a real process that answers the previous-instance question for a
// program folder and then holds its registration until told to go or killed.
class InstanceQuery : public ::testing::Test {
protected:
    QTemporaryDir runtime; // stands in for the user's private runtime folder
    QTemporaryDir folders;
    std::vector<std::unique_ptr<QProcess>> copies;

    void TearDown() override
    {
        for (auto& copy : copies) {
            copy->kill();
            copy->waitForFinished();
        }
    }

    QString folder(const char* name)
    {
        QDir(folders.path()).mkpath(name);
        return folders.filePath(name);
    }

    // Starts a probe for programFolder; with a command, as that command's last argument list.
    QProcess* launch(const QString& programFolder, QStringList command = {},
                     QStringList probeArguments = {})
    {
        auto copy = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        copy->setProcessEnvironment(env);
        command << QStringLiteral(INSTANCE_PROBE) << programFolder << probeArguments;
        copy->start(command.takeFirst(), command);
        copies.push_back(std::move(copy));
        return copies.back().get();
    }

    static QString answerOf(QProcess* copy)
    {
        if (!copy->canReadLine() && !copy->waitForReadyRead(10000)) {
            copy->waitForFinished(1000);
            return QStringLiteral("(no answer; exit %1; %2)")
                .arg(copy->exitCode())
                .arg(QString::fromLocal8Bit(copy->readAllStandardError()));
        }
        return QString::fromLocal8Bit(copy->readLine()).trimmed();
    }

    QString start(const QString& programFolder) { return answerOf(launch(programFolder)); }

    // A background copy and a settings copy of programFolder, as their answers tell.
    struct Pair {
        QProcess* background;
        QProcess* settings;
    };
    Pair startBoth(const QString& programFolder)
    {
        Pair pair{launch(programFolder), nullptr};
        EXPECT_EQ(answerOf(pair.background), "first");
        pair.settings = launch(programFolder);
        EXPECT_EQ(answerOf(pair.settings), "previous");
        return pair;
    }

    static void kill(QProcess* copy)
    {
        copy->kill();
        copy->waitForFinished();
    }
};

TEST_F(InstanceQuery, EveryLiveCopyOfTheSameFolderCounts)
{
    const QString here = folder("here");
    const Pair copies = startBoth(here);
    // With the background copy gone, the settings copy alone still counts.
    kill(copies.background);
    EXPECT_EQ(start(here), "previous");
}

TEST_F(InstanceQuery, CopiesOfAnotherFolderNeverCount)
{
    ASSERT_EQ(start(folder("one")), "first");
    EXPECT_EQ(start(folder("two")), "first");
}

TEST_F(InstanceQuery, KilledCopiesLeaveNothingThatCounts)
{
    const QString here = folder("here");
    const Pair copies = startBoth(here);
    kill(copies.background);
    kill(copies.settings);
    EXPECT_EQ(start(here), "first");
}

TEST_F(InstanceQuery, CopyThatEndsNormallyDeregisters)
{
    const QString here = folder("here");
    QProcess* a = launch(here);
    ASSERT_EQ(answerOf(a), "first");
    a->closeWriteChannel();
    ASSERT_TRUE(a->waitForFinished());
    EXPECT_EQ(start(here), "first");
}

TEST_F(InstanceQuery, OfCopiesStartedTogetherExactlyOneIsFirst)
{
    const QString here = folder("here");
    std::vector<QProcess*> started;
    for (int i = 0; i < 12; ++i)
        started.push_back(launch(here));
    int first = 0;
    for (QProcess* copy : started) {
        const QString answer = answerOf(copy);
        ASSERT_TRUE(answer == "first" || answer == "previous") << answer.toStdString();
        first += answer == "first" ? 1 : 0;
    }
    EXPECT_EQ(first, 1);
}

// Without a private runtime folder (here: another user's folder planted where ours should be),
// the copies of a folder still agree on one first copy, through the program folder.
TEST_F(InstanceQuery, WithoutAPrivateRuntimeFolderTheCopiesStillAgree)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a folder of another user";
    QTemporaryDir planted;
    ASSERT_EQ(::chown(QFile::encodeName(planted.path()).constData(), 65534, 65534), 0);
    const QString here = folder("here");
    QProcess* first = launch(here, {}, {planted.path()});
    ASSERT_EQ(answerOf(first), "first");
    EXPECT_EQ(answerOf(launch(here, {}, {planted.path()})), "previous");
    EXPECT_TRUE(QDir(planted.path()).isEmpty()) << "wrote into another user's folder";
    kill(first);
}

// A dead copy's PID taken by a live process of another folder: the kernel lock died with the
// dead copy, so nothing of it counts. PID namespaces give the new process the same PID.
TEST_F(InstanceQuery, APidTakenOverByAnotherProcessDoesNotCount)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable("unshare").isEmpty() ||
        QStandardPaths::findExecutable("nsenter").isEmpty())
        GTEST_SKIP() << "needs root, unshare and nsenter for PID namespaces";
    if (QProcess::execute("unshare", {"--pid", "--fork", "--mount-proc", "true"}) != 0)
        GTEST_SKIP() << "no PID namespace can be made here";
    const QStringList namespaced{"unshare", "--pid", "--fork", "--mount-proc", "--kill-child"};
    const QString here = folder("here");
    QProcess* dead = launch(here, namespaced); // PID 1 of its namespace
    ASSERT_EQ(answerOf(dead), "first");
    kill(dead);

    QProcess* other = launch(folder("elsewhere"), namespaced); // PID 1 again, and alive
    ASSERT_EQ(answerOf(other), "first");
    QFile children(QString("/proc/%1/task/%1/children").arg(other->processId()));
    ASSERT_TRUE(children.open(QIODevice::ReadOnly));
    const QString inner = QString::fromLatin1(children.readAll()).trimmed().section(' ', 0, 0);
    ASSERT_FALSE(inner.isEmpty());
    // The next copy of `here` runs beside it, where PID 1 is the other folder's live copy.
    EXPECT_EQ(answerOf(launch(here, {"nsenter", "-t", inner, "--pid", "--mount", "--"})), "first");
}

// Another user's copies live under that user's own runtime folder, and ours under ours: a copy
// of theirs in the same program folder neither counts for us nor sees ours.
TEST_F(InstanceQuery, CopiesOfAnotherUserNeverCount)
{
    if (geteuid() != 0 || QStandardPaths::findExecutable("runuser").isEmpty())
        GTEST_SKIP() << "needs root and runuser to run a copy as another user";
    if (QProcess::execute("runuser", {"-u", "nobody", "--", "/bin/true"}) != 0)
        GTEST_SKIP() << "the user nobody cannot run programs here";
    QTemporaryDir shared;
    ASSERT_TRUE(QFile::setPermissions(shared.path(), QFileDevice::Permissions(0x7755)));
    const QString probe = shared.filePath("instance_probe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(INSTANCE_PROBE), probe));
    const QString here = shared.path();

    const auto startTheirs = [&] {
        auto theirs = std::make_unique<QProcess>();
        QProcessEnvironment env;
        env.insert("PATH", qEnvironmentVariable("PATH"));
        theirs->setProcessEnvironment(env); // no XDG_RUNTIME_DIR: Qt makes nobody's own
        theirs->start("runuser", {"-u", "nobody", "--", probe, here});
        copies.push_back(std::move(theirs));
        return answerOf(copies.back().get());
    };
    ASSERT_EQ(startTheirs(), "first");
    EXPECT_EQ(start(here), "first");
    EXPECT_EQ(startTheirs(), "previous");
}

} // namespace
