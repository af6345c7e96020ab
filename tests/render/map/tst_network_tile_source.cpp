// Downloads of tiles without the network: a stand-in fetcher answers when the test says,
// and file:// folders go through Qt Network's own path. At most two downloads at once, a
// capped queue, the cache filled and used, failures not asked again at once, offline
// drawing from the cache only.

#include "render/map/NetworkTileSource.h"
#include "render/map/OsmAttribution.h"

#include "TilePicture.h"

#include <QBuffer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// Holds every download until the test answers it.
struct HeldFetches {
    struct Fetch {
        QUrl url;
        QByteArray user_agent;
        TileFetchDone done;
        TileFetchRequest request;
    };
    QList<Fetch> pending;
    QList<QUrl> all_urls;

    TileFetcher fetcher() {
        return [this](const TileFetchRequest& request, TileFetchDone done) {
            pending.append({request.url, request.user_agent, std::move(done), request});
            all_urls.append(request.url);
        };
    }
    void answer(int index, const TileFetchReply& reply) {
        Fetch fetch = pending.takeAt(index);
        fetch.done(reply);
    }
};

const QString kTemplate = QStringLiteral("https://tiles.test.invalid/{z}/{x}/{y}.png");

QUrl urlOf(const TileKey& key) {
    return QUrl(
        QStringLiteral("https://tiles.test.invalid/%1/%2/%3.png").arg(key.zoom).arg(key.x).arg(key.y));
}

} // namespace

Q_DECLARE_METATYPE(trevano::TileFetchReply)

class TestNetworkTileSource : public QObject {
    Q_OBJECT

private:
    QDateTime m_now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

    std::unique_ptr<NetworkTileSource> makeSource(const QTemporaryDir& dir, HeldFetches& held,
                                                  TileNetworkMode mode = TileNetworkMode::Online) {
        auto source = std::make_unique<NetworkTileSource>(std::make_unique<TileDiskCache>(dir.path()),
                                                          kTemplate, mode, held.fetcher());
        source->setClockForTesting([this] { return m_now; });
        return source;
    }

private slots:
    void urlsAndUserAgent() {
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        QCOMPARE(source->tileUrl({5, 17, 9}), QUrl(QStringLiteral("https://tiles.test.invalid/5/17/9.png")));
        source->request({5, 17, 9});
        QCOMPARE(held.pending.size(), 1);
        QCOMPARE(held.pending[0].url, QUrl(QStringLiteral("https://tiles.test.invalid/5/17/9.png")));
        QVERIFY(held.pending[0].user_agent.startsWith("Trevano/1."));
        QCOMPARE(NetworkTileSource::defaultUrlTemplate(),
                 QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        // The credit goes with the server.
        QCOMPARE(source->attribution(), QString());
        NetworkTileSource osm(std::make_unique<TileDiskCache>(dir.path()),
                              NetworkTileSource::defaultUrlTemplate(), TileNetworkMode::Offline);
        QCOMPARE(osm.attribution(), OsmAttribution::text());
    }

    void atMostTwoAtOnce_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("in_flight");
        QTest::addColumn<int>("queued");
        QTest::newRow("one") << 1 << 1 << 0;
        QTest::newRow("two") << 2 << 2 << 0;
        QTest::newRow("five") << 5 << 2 << 3;
        QTest::newRow("the queue's limit")
            << NetworkTileSource::kMaxQueued + 2 << 2 << NetworkTileSource::kMaxQueued;
        QTest::newRow("far beyond it") << 500 << 2 << NetworkTileSource::kMaxQueued;
    }
    void atMostTwoAtOnce() {
        QFETCH(int, requested);
        QFETCH(int, in_flight);
        QFETCH(int, queued);
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        for (int i = 0; i < requested; ++i)
            source->request({12, i, 7});
        // Asked twice: still once.
        source->request({12, 0, 7});
        source->request({12, requested - 1, 7});
        QCOMPARE(source->inFlightCount(), in_flight);
        QCOMPARE(held.pending.size(), in_flight);
        QCOMPARE(source->queuedCount(), queued);

        // Answering them all: never more than two at once, the newest requests kept.
        QSignalSpy arrived(source.get(), &NetworkTileSource::tileArrived);
        QSignalSpy idle(source.get(), &NetworkTileSource::becameIdle);
        const QByteArray png = test::pngTileBytes(Qt::cyan);
        int answered = 0;
        while (!held.pending.isEmpty()) {
            QVERIFY(held.pending.size() <= NetworkTileSource::kMaxInFlight);
            held.answer(0, {png, "max-age=3600", {}, {}});
            ++answered;
        }
        QCOMPARE(answered, in_flight + queued);
        QCOMPARE(arrived.size(), answered);
        QVERIFY(source->idle());
        QVERIFY(idle.size() >= 1);
        QVERIFY(held.all_urls.contains(urlOf({12, requested - 1, 7})));
        if (requested > NetworkTileSource::kMaxQueued + 2)
            QVERIFY(!held.all_urls.contains(urlOf({12, 2, 7})));
    }

    void arrivedTileIsCachedWithItsExpiry() {
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        const TileKey key{14, 2800, 6500};
        QVERIFY(!source->tile(key));
        source->request(key);
        QSignalSpy arrived(source.get(), &NetworkTileSource::tileArrived);
        held.answer(0, {test::pngTileBytes(Qt::magenta), "public, max-age=600", {}, {}});
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0][0].value<TileKey>(), key);
        const auto image = source->tile(key);
        QVERIFY(image);
        QCOMPARE(image->pixelColor(5, 5), QColor(Qt::magenta));
        const auto entry = source->cache().find(key, m_now);
        QVERIFY(entry);
        QCOMPARE(entry->expires_utc, m_now.addSecs(600));
        // Fresh: asking again fetches nothing.
        source->request(key);
        QVERIFY(held.pending.isEmpty() || held.pending.size() == 1);
        source->tile(key);
        QCOMPARE(held.all_urls.count(urlOf(key)), held.pending.size() + 1);
    }

    void expiredTileShownAndFetchedAgain() {
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        const TileKey key{9, 100, 200};
        QVERIFY(source->cache().store(key, test::pngTileBytes(Qt::gray), m_now.addSecs(-10)));
        const auto stale = source->tile(key);
        QVERIFY(stale);
        QCOMPARE(held.pending.size(), 1);
        QCOMPARE(held.pending[0].url, urlOf(key));
        // Redrawn while the download runs: the stale tile again, no second download.
        QCOMPARE(source->tile(key)->pixelColor(0, 0), QColor(Qt::gray));
        QCOMPARE(held.all_urls.size(), 1);
        held.answer(0, {test::pngTileBytes(Qt::darkGreen), {}, {}, {}});
        QCOMPARE(source->tile(key)->pixelColor(0, 0), QColor(Qt::darkGreen));
        QCOMPARE(source->cache().find(key, m_now)->expires_utc,
                 m_now.addSecs(TileDiskCache::kDefaultLifetime_s));
    }

    void unchangedTileIsNotSentAgain() {
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        const TileKey key{11, 300, 700};
        source->request(key);
        QVERIFY(held.pending[0].request.if_none_match.isEmpty());
        TileFetchReply first{test::pngTileBytes(Qt::darkRed), "max-age=60", {}, {}, 200};
        first.etag = "\"v1-abc\"";
        first.last_modified = "Sun, 01 Mar 2026 10:00:00 GMT";
        held.answer(0, first);
        QCOMPARE(source->cache().validators(key).etag, QByteArray("\"v1-abc\""));

        // Expired: asked for with what identifies the cached version.
        m_now = m_now.addSecs(120);
        NetworkTileSource later(std::make_unique<TileDiskCache>(dir.path()), kTemplate,
                                TileNetworkMode::Online, held.fetcher());
        later.setClockForTesting([this] { return m_now; });
        QSignalSpy failed(&later, &NetworkTileSource::tileFailed);
        QVERIFY(later.tile(key));
        QCOMPARE(held.pending.size(), 1);
        QCOMPARE(held.pending[0].request.if_none_match, QByteArray("\"v1-abc\""));
        QCOMPARE(held.pending[0].request.if_modified_since, QByteArray("Sun, 01 Mar 2026 10:00:00 GMT"));
        held.answer(0, {{}, "max-age=3600", {}, {}, 304});
        QCOMPARE(failed.size(), 0);
        const auto renewed = later.cache().find(key, m_now);
        QVERIFY(renewed);
        QCOMPARE(renewed->freshness, TileFreshness::Fresh);
        QCOMPARE(renewed->expires_utc, m_now.addSecs(3600));
        QCOMPARE(renewed->image.pixelColor(1, 1), QColor(Qt::darkRed));
        QCOMPARE(renewed->validators.etag, QByteArray("\"v1-abc\""));
        QVERIFY(later.idle());

        // 304 for a tile no longer cached is a failure, not a blank tile.
        later.request({11, 1, 1});
        held.answer(0, {{}, {}, {}, {}, 304});
        QCOMPARE(failed.size(), 1);
    }

    void offlineUsesTheCacheOnly() {
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held, TileNetworkMode::Offline);
        const TileKey cached{9, 1, 2};
        const TileKey expired{9, 1, 3};
        QVERIFY(source->cache().store(cached, test::pngTileBytes(Qt::red), m_now.addDays(1)));
        QVERIFY(source->cache().store(expired, test::pngTileBytes(Qt::blue), m_now.addDays(-1)));
        QVERIFY(source->tile(cached));
        QVERIFY(source->tile(expired));
        QVERIFY(!source->tile({9, 1, 4}));
        source->request({9, 1, 4});
        QVERIFY(held.all_urls.isEmpty());
        QVERIFY(source->idle());
        // Going online fetches what is asked from then on.
        source->setNetworkMode(TileNetworkMode::Online);
        source->request({9, 1, 4});
        QCOMPARE(held.all_urls.size(), 1);
        // Going offline drops the queue.
        for (int i = 0; i < 5; ++i)
            source->request({9, 2, i});
        source->setNetworkMode(TileNetworkMode::Offline);
        QCOMPARE(source->queuedCount(), 0);
    }

    void failuresAreNotAskedAgainAtOnce_data() {
        QTest::addColumn<TileFetchReply>("reply");
        QTest::newRow("network error") << TileFetchReply{{}, {}, {}, QStringLiteral("Host not found")};
        QTest::newRow("not a picture") << TileFetchReply{QByteArray("<html>busy</html>"), {}, {}, {}};
        QTest::newRow("nothing") << TileFetchReply{};
    }
    void failuresAreNotAskedAgainAtOnce() {
        QFETCH(TileFetchReply, reply);
        QTemporaryDir dir;
        HeldFetches held;
        auto source = makeSource(dir, held);
        const TileKey key{6, 10, 20};
        QSignalSpy failed(source.get(), &NetworkTileSource::tileFailed);
        source->request(key);
        held.answer(0, reply);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed[0][1].toString().isEmpty());
        QVERIFY(!source->tile(key));
        QVERIFY(!QFile::exists(source->cache().tilePath(key)));
        source->request(key);
        QVERIFY(held.pending.isEmpty());
        m_now = m_now.addSecs(NetworkTileSource::kRetryAfter_s + 1);
        source->request(key);
        QCOMPARE(held.pending.size(), 1);
    }

    void answeredAtOnce() {
        // A fetcher that answers before it returns (a cache in front, say) must not recurse
        // past the limits or lose requests.
        QTemporaryDir dir;
        int fetched = 0;
        const QByteArray png = test::pngTileBytes(Qt::yellow);
        NetworkTileSource source(std::make_unique<TileDiskCache>(dir.path()), kTemplate,
                                 TileNetworkMode::Online, [&](const TileFetchRequest&, TileFetchDone done) {
                                     ++fetched;
                                     done({png, {}, {}, {}});
                                 });
        for (int i = 0; i < 10; ++i)
            source.request({8, i, 0});
        QCOMPARE(fetched, 10);
        QVERIFY(source.idle());
        for (int i = 0; i < 10; ++i)
            QVERIFY(source.tile({8, i, 0}));
    }

    void throughQtNetworkFromAFolder() {
        // file:// takes the same Qt Network path as a server, without any network.
        QTemporaryDir served;
        QTemporaryDir cache_dir;
        QVERIFY(QDir().mkpath(served.filePath(QStringLiteral("4/3"))));
        QFile tile(served.filePath(QStringLiteral("4/3/5.png")));
        QVERIFY(tile.open(QIODevice::WriteOnly));
        tile.write(test::pngTileBytes(Qt::darkBlue));
        tile.close();
        NetworkTileSource source(std::make_unique<TileDiskCache>(cache_dir.path()),
                                 QUrl::fromLocalFile(served.path()).toString() +
                                     QStringLiteral("/{z}/{x}/{y}.png"));
        QSignalSpy arrived(&source, &NetworkTileSource::tileArrived);
        QSignalSpy failed(&source, &NetworkTileSource::tileFailed);
        source.request({4, 3, 5});
        source.request({4, 3, 6}); // not there
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size() + failed.size(), 2, 10000);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].value<TileKey>(), (TileKey{4, 3, 6}));
        QVERIFY(source.tile({4, 3, 5}));
        QVERIFY(QFile::exists(cache_dir.filePath(QStringLiteral("4/3/5.png"))));
    }
};

QTEST_MAIN(TestNetworkTileSource)
#include "tst_network_tile_source.moc"
