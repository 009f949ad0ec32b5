// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/bundle.h"
#include "testenvironment.h"
#include "widgetkit/coinlogocache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QTest>

using namespace Vantrell;

namespace {

QByteArray pngBytes(QSize size, QColor color = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray svgBytes()
{
    return QByteArrayLiteral(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32">)"
                             R"(<circle cx="16" cy="16" r="16" fill="#F7931A"/></svg>)");
}

// A BMP header announcing a canvas of `side` × `side` pixels, without the pixels.
QByteArray hugeBmpHeader(qint32 side)
{
    QByteArray header(54, '\0');
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(54 + 16, header.data() + 2);
    qToLittleEndian<quint32>(54, header.data() + 10);
    qToLittleEndian<quint32>(40, header.data() + 14);
    qToLittleEndian<qint32>(side, header.data() + 18);
    qToLittleEndian<qint32>(side, header.data() + 22);
    qToLittleEndian<quint16>(1, header.data() + 26);
    qToLittleEndian<quint16>(32, header.data() + 28);
    return header + QByteArray(16, '\x7f');
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class TestCoinLogoCache final : public QObject
{
    Q_OBJECT

    Test::IsolatedXdg m_xdg;

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void validatedLogoURL_data()
    {
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<bool>("accepted");

        const auto row = [](const char *name, const char *text, bool accepted) {
            QTest::newRow(name) << std::optional<QString>(QString::fromUtf8(text)) << accepted;
        };
        row("assets host", "https://assets.coingecko.com/coins/images/1/large/bitcoin.png?1547033579", true);
        row("coin-images host", "https://coin-images.coingecko.com/coins/images/1/large/bitcoin.png", true);
        row("explicit default port", "https://assets.coingecko.com:443/coins/1.png", true);
        row("plain http on an allowed host", "http://assets.coingecko.com/coins/1.png", false);
        row("upper-case scheme", "HTTPS://assets.coingecko.com/coins/1.png", false);
        row("other scheme", "ftp://assets.coingecko.com/coins/1.png", false);
        row("other host", "https://example.org/coins/1.png", false);
        row("parent domain only", "https://coingecko.com/coins/1.png", false);
        row("look-alike suffix", "https://assets.coingecko.com.evil.org/x.png", false);
        row("look-alike prefix", "https://evilassets.coingecko.com/x.png", false);
        row("subdomain of an allowed host", "https://cdn.assets.coingecko.com/x.png", false);
        row("trailing dot", "https://assets.coingecko.com./x.png", false);
        row("userinfo hiding the real host", "https://assets.coingecko.com@evil.org/x", false);
        row("userinfo before an allowed host", "https://user:pass@assets.coingecko.com/x.png", false);
        row("other port", "https://assets.coingecko.com:8443/x.png", false);
        row("cyrillic look-alike (IDN)", "https://\xd0\xb0ssets.coingecko.com/x.png", false);
        row("punycode look-alike", "https://xn--ssets-3ve.coingecko.com/x.png", false);
        row("no host", "https:///coins/1.png", false);
        row("relative", "/coins/images/1/large/bitcoin.png", false);
        row("garbage", "not a url at all", false);
        row("space in host", "https://assets coingecko.com/x.png", false);
        row("empty", "", false);
        QTest::newRow("absent") << std::optional<QString>() << false;
    }

    void validatedLogoURL()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(bool, accepted);
        const std::optional<QUrl> url = Vantrell::validatedLogoURL(text);
        QCOMPARE(url.has_value(), accepted);
        if (url)
            QCOMPARE(url->scheme(), QStringLiteral("https"));
    }

    void safeIDs_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("safe");
        QTest::newRow("catalog id") << QStringLiteral("bitcoin-cash") << true;
        QTest::newRow("digits") << QStringLiteral("0x") << true;
        QTest::newRow("inner dot") << QStringLiteral("a.b") << true;
        QTest::newRow("128 characters") << QString(128, QLatin1Char('a')) << true;
        QTest::newRow("129 characters") << QString(129, QLatin1Char('a')) << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("dot") << QStringLiteral(".") << false;
        QTest::newRow("parent") << QStringLiteral("..") << false;
        QTest::newRow("hidden") << QStringLiteral(".bitcoin") << false;
        QTest::newRow("path") << QStringLiteral("../settings") << false;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("space") << QStringLiteral("a b") << false;
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << false;
        QTest::newRow("non-ASCII") << QStringLiteral("m\u00fcnze") << false;
    }

    void safeIDs()
    {
        QFETCH(QString, id);
        QFETCH(bool, safe);
        QCOMPARE(CoinLogoCache::isSafeID(id), safe);
        const CoinLogoCache cache {QStringLiteral("/tmp/logos")};
        QCOMPARE(cache.fileURL(id).has_value(), safe);
    }

    void sharedContainerLocation()
    {
        QTemporaryDir bundleDir;
        Test::writeTestBundle(bundleDir.path());
        const CoinLogoCache cache = CoinLogoCache::inSharedContainer(Bundle(bundleDir.path()));
        QCOMPARE(cache.directory.value_or(QString()),
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                + QStringLiteral("/vantrell-test/CoinLogos"));

        QTemporaryDir noGroup;
        Test::writeTestBundle(noGroup.path(), R"({"bundleIdentifier":"org.vantrell.Test"})");
        QVERIFY(!CoinLogoCache::inSharedContainer(Bundle(noGroup.path())).directory);
    }

    void listing()
    {
        QTemporaryDir dir;
        for (const char *name : {"bitcoin.img", "ethereum.img", "notes.png", ".img", "shouty.IMG", "bad id.img",
                 "bitcoin.img.tmp", "tether.img.XyZ12"})
            QVERIFY(writeFile(dir.filePath(QString::fromUtf8(name)), "x"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.img")));

        const CoinLogoCache cache {dir.path()};
        QCOMPARE(cache.listCachedIDs(), (QSet<QString> {QStringLiteral("bitcoin"), QStringLiteral("ethereum")}));
        QVERIFY(CoinLogoCache {dir.filePath(QStringLiteral("missing"))}.listCachedIDs().isEmpty());
        QVERIFY(CoinLogoCache {}.listCachedIDs().isEmpty());
    }

    void storing()
    {
        QTemporaryDir root;
        const QString directory = root.filePath(QStringLiteral("container/CoinLogos"));
        const CoinLogoCache cache {directory};

        QString error;
        QVERIFY2(cache.storeLogo(pngBytes({8, 8}), QStringLiteral("bitcoin"), &error), qPrintable(error));
        QVERIFY(QFile::exists(directory + QStringLiteral("/bitcoin.img")));
        QCOMPARE(cache.loadImage(QStringLiteral("bitcoin")).pixelColor(4, 4), QColor(Qt::red));

        // Replacing keeps exactly one file, with the new bytes.
        QVERIFY(cache.storeLogo(pngBytes({8, 8}, Qt::blue), QStringLiteral("bitcoin")));
        QCOMPARE(cache.loadImage(QStringLiteral("bitcoin")).pixelColor(4, 4), QColor(Qt::blue));
        QCOMPARE(QDir(directory).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("bitcoin.img")});
        QCOMPARE(cache.listCachedIDs(), QSet<QString> {QStringLiteral("bitcoin")});

        QVERIFY(cache.removeLogo(QStringLiteral("bitcoin")));
        QVERIFY(cache.listCachedIDs().isEmpty());
        QVERIFY(cache.removeLogo(QStringLiteral("bitcoin")));
    }

    void storingRefused_data()
    {
        QTest::addColumn<bool>("withDirectory");
        QTest::addColumn<QString>("id");
        QTest::newRow("no directory") << false << QStringLiteral("bitcoin");
        QTest::newRow("path in id") << true << QStringLiteral("../escaped");
        QTest::newRow("hidden file") << true << QStringLiteral(".bitcoin");
        QTest::newRow("empty id") << true << QString();
    }

    void storingRefused()
    {
        QFETCH(bool, withDirectory);
        QFETCH(QString, id);
        QTemporaryDir root;
        const QString directory = root.filePath(QStringLiteral("CoinLogos"));
        const CoinLogoCache cache {withDirectory ? std::optional<QString>(directory) : std::nullopt};

        QString error;
        QVERIFY(!cache.storeLogo(pngBytes({4, 4}), id, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList {});
    }

    void storingIntoABlockedDirectory()
    {
        QTemporaryDir root;
        const QString directory = root.filePath(QStringLiteral("CoinLogos"));
        QVERIFY(writeFile(directory, "a file where the folder should be"));
        QString error;
        QVERIFY(!CoinLogoCache {directory}.storeLogo(pngBytes({4, 4}), QStringLiteral("bitcoin"), &error));
        QVERIFY(!error.isEmpty());
    }

    void loading_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("size");
        QTest::newRow("png") << pngBytes({40, 20}) << QSize(40, 20);
        QTest::newRow("svg rendered at the logo size") << svgBytes() << QSize(256, 256);
        QTest::newRow("large png scaled down") << pngBytes({1024, 512}) << QSize(256, 128);
        QTest::newRow("not an image") << QByteArray("<html>rate limited</html>") << QSize(0, 0);
        QTest::newRow("empty") << QByteArray() << QSize(0, 0);
        QTest::newRow("truncated png") << pngBytes({64, 64}).left(40) << QSize(0, 0);
        QTest::newRow("huge canvas in a tiny file") << hugeBmpHeader(30000) << QSize(0, 0);
        QTest::newRow("larger than any stored logo")
            << pngBytes({4, 4}) + QByteArray(maxLogoBytes, '\0') << QSize(0, 0);
    }

    void loading()
    {
        QFETCH(QByteArray, content);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("coin.img")), content));
        const QImage image = CoinLogoCache {dir.path()}.loadImage(QStringLiteral("coin"));
        QCOMPARE(image.size(), size);
        QVERIFY(CoinLogoCache {dir.path()}.loadImage(QStringLiteral("absent")).isNull());
    }

    void decodingBoundary()
    {
        // The cap is on the bytes, not on the image: a padded logo of exactly
        // the limit decodes, as the store relies on.
        QByteArray body = svgBytes();
        body.append(QByteArray(maxLogoBytes - body.size(), ' '));
        QCOMPARE(body.size(), maxLogoBytes);
        QVERIFY(!decodeLogoImage(body).isNull());
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("coin.img")), body));
        QVERIFY(!CoinLogoCache {dir.path()}.loadImage(QStringLiteral("coin")).isNull());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("coin.img")), body + ' '));
        QVERIFY(CoinLogoCache {dir.path()}.loadImage(QStringLiteral("coin")).isNull());
    }
};

QTEST_MAIN(TestCoinLogoCache)
#include "tst_coinlogocache.moc"
