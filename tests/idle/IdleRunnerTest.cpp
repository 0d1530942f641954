// The runner between a source the test drives and a short show program: one show per idle
// period, none while one runs or while inhibited, and the delay counted again from the
// release of the last inhibition.
#include "idle/IdleRunner.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

constexpr int kDelayMs = 300;

class TDrivenSource : public TIdleSource {
public:
    QString Name() const override { return QStringLiteral("driven"); }
    qint64 IdleMs() override { return 0; }
    void Watch(qint64 delayMs) override { WatchedMs = delayMs; }
    qint64 WatchedMs = -1;
};

class IdleRunner : public ::testing::Test {
protected:
    void SetUp() override { TestApplication(); }
    // A show that lasts ShowMs.
    std::unique_ptr<TIdleRunner> Runner(int showMs) {
        auto runner = std::make_unique<TIdleRunner>(
            Source, TShowCommand{"sh", {"-c", QStringLiteral("sleep %1").arg(showMs / 1000.0)}},
            kDelayMs, [this] { return Inhibited; });
        runner->Start();
        return runner;
    }

    TDrivenSource Source;
    bool Inhibited = false;
};

TEST_F(IdleRunner, OneShowPerIdlePeriodNoneBesideARunningOne) {
    auto runner = Runner(1000);
    EXPECT_EQ(Source.WatchedMs, kDelayMs);
    QSignalSpy started(runner.get(), &TIdleRunner::ShowStarted);
    QSignalSpy ended(runner.get(), &TIdleRunner::ShowEnded);
    emit Source.Idle();
    ASSERT_TRUE(started.wait(5000));
    emit Source.Active();
    emit Source.Idle(); // the next period while the show still runs
    ASSERT_TRUE(ended.wait(5000));
    EXPECT_EQ(started.count(), 1);
    emit Source.Active();
    emit Source.Idle();
    EXPECT_TRUE(started.wait(5000));
    EXPECT_EQ(started.count(), 2);
}

TEST_F(IdleRunner, ReleaseWhileIdleStartsTheShowADelayLater) {
    auto runner = Runner(100);
    QSignalSpy started(runner.get(), &TIdleRunner::ShowStarted);
    Inhibited = true;
    emit Source.Idle();
    EXPECT_FALSE(started.wait(2 * kDelayMs)) << "a show while inhibited";
    Inhibited = false;
    runner->InhibitionsReleased();
    QCoreApplication::processEvents();
    EXPECT_FALSE(runner->ShowRunning()) << "the show came at the release, not a delay later";
    EXPECT_TRUE(started.wait(5000));
}

TEST_F(IdleRunner, ReleaseAfterInputWaitsForTheNextIdlePeriod) {
    auto runner = Runner(100);
    QSignalSpy started(runner.get(), &TIdleRunner::ShowStarted);
    Inhibited = true;
    emit Source.Idle();
    Inhibited = false;
    runner->InhibitionsReleased();
    emit Source.Active(); // input before the delay after the release ran out
    EXPECT_FALSE(started.wait(3 * kDelayMs));
    emit Source.Idle();
    EXPECT_TRUE(started.wait(5000));
}

} // namespace
