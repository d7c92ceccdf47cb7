// The host with the real library on a fresh folder: --screenshot saves the apportionment list
// once the demo month's rows show, and a run that cannot save it fails.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QString hostPath = QStringLiteral(KAVRO_BINARY_DIR "/host/kavro-host");

struct HostRun {
    int exitCode = -1;
    QString errors;
};

HostRun runHost(const QStringList& arguments)
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    host.setProcessEnvironment(env);
    host.start(hostPath, arguments);
    EXPECT_TRUE(host.waitForFinished(120000));
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromUtf8(host.readAllStandardError())};
}

TEST(HostScreenshot, SavesTheListWithTheDemoMonthsRows)
{
    QTemporaryDir folder;
    const QString file = QStringLiteral(KAVRO_BINARY_DIR "/screenshots/TF_ApuracaoReinf.png");
    QDir().mkpath(QFileInfo(file).path());
    QFile::remove(file);
    const HostRun run = runHost({"--data-dir", folder.filePath("demo"), "--screenshot", file, "--close-at-once"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(
        QStringLiteral("screenshot of \"Apuração REINF\" with 2 rows saved to %1").arg(file)))
        << run.errors.toStdString();
    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 600);
    EXPECT_GE(picture.height(), 300);
    // The current row is painted in the selection colour: the picture is not one plain colour.
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
        for (int x = 0; x < picture.width(); x += 4)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 5);
}

TEST(HostScreenshot, AScreenshotThatCannotBeSavedFailsTheRun)
{
    QTemporaryDir folder;
    const HostRun run = runHost({"--data-dir", folder.filePath("demo"), "--screenshot",
                                 folder.filePath("missing/folder/list.png"), "--close-at-once"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("cannot save the screenshot to")) << run.errors.toStdString();
    // Asked for without a file name, the run does not start.
    const HostRun empty = runHost({"--data-dir", folder.filePath("demo"), "--screenshot", ""});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.errors.contains("--screenshot needs a file")) << empty.errors.toStdString();
}

} // namespace
