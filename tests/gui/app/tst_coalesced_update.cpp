#include "gui/app/CoalescedUpdate.h"

#include <QTest>
#include <QThread>

#include <atomic>

using trevano::CoalescedUpdate;

class TestCoalescedUpdate : public QObject {
    Q_OBJECT
private slots:
    // A burst from another thread runs few updates, on the UI thread, ending with the latest value.
    void burstFromAnotherThreadCoalesces() {
        QList<int32_t> seen;
        bool on_ui_thread = true;
        CoalescedUpdate update([&](int32_t value) {
            seen << value;
            on_ui_thread = on_ui_thread && QThread::currentThread() == qApp->thread();
        });
        QVERIFY(update.start());
        constexpr int kRequests = 10000;
        std::unique_ptr<QThread> producer(QThread::create([&] {
            for (int32_t i = 1; i <= kRequests; ++i)
                update.request(i);
        }));
        producer->start();
        QVERIFY(producer->wait(10000));
        QTRY_VERIFY(!seen.isEmpty() && seen.last() == kRequests);
        QVERIFY(on_ui_thread);
        QVERIFY2(seen.size() < kRequests, "every request ran its own update");
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    void requestsDuringAnUpdateRunAgain() {
        QList<int32_t> seen;
        CoalescedUpdate* self = nullptr;
        CoalescedUpdate update([&](int32_t value) {
            seen << value;
            if (value == 1)
                self->request(2);
        });
        self = &update;
        update.start();
        update.request(1);
        QTRY_COMPARE(seen, (QList<int32_t>{1, 2}));
    }

    void stopDropsQueuedUpdates() {
        int runs = 0;
        CoalescedUpdate update([&](int32_t) { ++runs; });
        update.start();
        update.request(5);
        update.stop();
        QTest::qWait(20);
        QCOMPARE(runs, 0);
    }

    void secondStartIsRefused() {
        CoalescedUpdate update([](int32_t) {});
        QVERIFY(update.start());
        QVERIFY(!update.start());
        update.stop();
        QVERIFY(update.start());
    }
};

QTEST_MAIN(TestCoalescedUpdate)
#include "tst_coalesced_update.moc"
